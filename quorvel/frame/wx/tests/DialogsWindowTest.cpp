// Message, progress, activity, run-option and folder windows driven through
// their buttons, radios and checks.
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/frame/ProgressDialogs.h"
#include "quorvel/frame/QelFileDialogs.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/frame/RunOptionsForms.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirctrl.h>
#include <wx/gauge.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace quorvel;
using quorvel::test::Click;
using quorvel::test::Pump;

namespace {

std::vector<wxButton*> buttonsOf(wxWindow* w) {
    std::vector<wxButton*> out;
    for (wxWindow* c : w->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(c)) out.push_back(b);
    return out;
}

void check(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(value);
    box->GetEventHandler()->ProcessEvent(ev);
}

void choose(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent ev(wxEVT_RADIOBUTTON, radio->GetId());
    ev.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(ev);
}

void choose(wxRadioBox* box, int index) {
    box->SetSelection(index);
    wxCommandEvent ev(wxEVT_RADIOBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(index);
    box->GetEventHandler()->ProcessEvent(ev);
}

}  // namespace

TEST(MessageDialogWindow, ButtonsRolesClicksAndCopyText) {
    using B = TQelMsgDlgBtn;
    int clicked = 0;
    TQelMessageForm* dlg = CreateQelMessageDialog("Retry the connection?", TQelMsgDlgType::mt_Warning,
                                                  {B::mb_Ignore, B::mb_Abort, B::mb_Retry}, nullptr, false,
                                                  [&](void*) { ++clicked; });
    const auto buttons = buttonsOf(dlg);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->GetLabel(), "&Abort");
    EXPECT_EQ(buttons[1]->GetLabel(), "&Retry");
    EXPECT_EQ(buttons[2]->GetLabel(), "&Ignore");
    EXPECT_LT(buttons[0]->GetPosition().x, buttons[1]->GetPosition().x);
    EXPECT_EQ(dlg->GetDefaultItem(), buttons[1]);
    EXPECT_EQ(dlg->GetEscapeId(), wxID_NONE) << "no cancel button";
    EXPECT_EQ(dlg->GetTitle(), "Warning");
    const std::string d(27, '-');
    EXPECT_EQ(dlg->ClipboardText(), d + "\r\nWarning\r\n" + d + "\r\nRetry the connection?\r\n" + d +
                                        "\r\nAbort   Retry   Ignore   \r\n" + d + "\r\n");
    dlg->Show();
    Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(dlg, "message_dialog"));
    Click(buttons[1]);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(dlg->ModalResult(), mrRetry);
    EXPECT_FALSE(dlg->IsShown());
    dlg->Destroy();
    Pump();
}

// A question with line breaks of its own (a carriage return, or CR LF)
// shows those lines and no others: the box is sized to them and does not
// wrap them again. Ctrl+C still copies the text as it was given.
// A message box asked with its second button as the default (0x100, as a
// question that deletes or overwrites is): Enter would answer No.
TEST(MessageDialogWindow, TheSecondButtonCanBeTheDefault) {
    for (const unsigned flags : {0x24u, 0x124u}) {
        wxString defaultLabel, focused;
        wxTheApp->CallAfter([&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* dlg = dynamic_cast<TQelMessageForm*>(top); dlg && dlg->IsShown()) {
                    Pump();
                    if (auto* b = dynamic_cast<wxButton*>(dlg->GetDefaultItem())) defaultLabel = b->GetLabel();
                    if (wxWindow* f = wxWindow::FindFocus()) focused = f->GetLabel();
                    if (flags == 0x124u) EXPECT_TRUE(quorvel::test::Screenshot(dlg, "message_box_no_default"));
                    dlg->EndModal(mrNo);
                }
        });
        EXPECT_EQ(ShowMessageBox("Overwrite the file?", "Quorvel", flags), mrNo);
        EXPECT_EQ(defaultLabel, flags == 0x124u ? "&No" : "&Yes") << flags;
        if (flags == 0x124u) EXPECT_EQ(focused, "&No");
    }
}

TEST(MessageDialogWindow, TheTextsOwnLineBreaksAreItsOnlyOnes) {
    using B = TQelMsgDlgBtn;
    const struct {
        std::string text, shown;
    } cases[] = {
        {"The program execution will stop immediately. Any data\r   files associated with the program may be "
         "erased.\r          Are you sure that you wish to proceed?",
         "The program execution will stop immediately. Any data\n   files associated with the program may be "
         "erased.\n          Are you sure that you wish to proceed?"},
        {"This action will replace the current fields with the original default fields.\r" + std::string(23, ' ') +
             "Are you sure that you wish to proceed?",
         "This action will replace the current fields with the original default fields.\n" + std::string(23, ' ') +
             "Are you sure that you wish to proceed?"},
        {"Error executing Pembrix.\r\nThe file \"\" does not exist.\r\nYou will need to select the location of "
         "the application",
         "Error executing Pembrix.\nThe file \"\" does not exist.\nYou will need to select the location of the "
         "application"},
        {"a\tb", "a        b"},
    };
    for (const auto& c : cases) {
        TQelMessageForm* dlg =
            CreateQelMessageDialog(c.text, TQelMsgDlgType::mt_Confirmation, {B::mb_Yes, B::mb_No}, nullptr, false, {});
        EXPECT_EQ(dlg->Message->GetLabel().utf8_string(), c.shown);
        // As high as its lines, and inside the box.
        const int lines = 1 + int(std::count(c.shown.begin(), c.shown.end(), '\n'));
        const int lineHeight = dlg->Message->GetTextExtent("Ag").y;
        EXPECT_LT(dlg->Message->GetBestSize().y, (lines + 1) * lineHeight) << c.shown;
        const wxRect text(dlg->Message->GetPosition(), dlg->Message->GetBestSize());
        EXPECT_TRUE(wxRect(wxPoint(0, 0), dlg->GetClientSize()).Contains(text)) << c.shown;
        const std::string d(27, '-');
        EXPECT_EQ(dlg->ClipboardText(),
                  d + "\r\nConfirm\r\n" + d + "\r\n" + c.text + "\r\n" + d + "\r\nYes   No   \r\n" + d + "\r\n");
        if (&c == &cases[0]) {
            dlg->Show();
            Pump();
            EXPECT_TRUE(quorvel::test::Screenshot(dlg, "message_dialog_lines"));
        }
        dlg->Destroy();
        Pump();
    }
}

TEST(ActivityWindow, ProgressFiguresCancelAndCloseSelf) {
    SetFormatSettings(TFormatSettings{});
    TActivityDialog activity;
    int cancels = 0;
    activity.OnCancel = [&](void*) { ++cancels; };
    activity.Execute("Collect", "Collecting data from the datalogger", true, false, false, true);
    Pump();
    TFormActivity* w = activity.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetTitle(), "Collect");
    activity.UpdateProgress(5, 0, "records");
    EXPECT_EQ(w->ProgressLabel->GetLabel(), "5 out of 5 records");
    EXPECT_EQ(w->Gauge->GetValue(), 100);
    activity.UpdateProgress(3, 10, "records");
    EXPECT_EQ(w->Gauge->GetValue(), 30);
    activity.SetBytesPerSec(12345);
    activity.SetRecsPerSec(120);
    TSystemTime left, elapsed;
    left.wMinute = 2;
    left.wSecond = 5;
    elapsed.wSecond = 42;
    activity.SetEstimatedTime(left);
    activity.SetElapsedTime(elapsed);
    EXPECT_EQ(w->StatusBar->GetStatusText(0), "12,345  Bps");
    EXPECT_EQ(w->StatusBar->GetStatusText(2), "Time Left: 00:02:05");
    // The gauge's fill is animated by the toolkit: let it reach 30 % for
    // the picture.
    for (int i = 0; i < 30; ++i) {
        Pump();
        wxMilliSleep(15);
    }
    EXPECT_TRUE(quorvel::test::Screenshot(w, "activity_window"));

    Click(w->CancelButton);
    Pump();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(activity.Window(), nullptr) << "the closed window is forgotten";

    activity.Execute("Send", "Sending the Program to the Station", false, true, false, true);
    Pump();
    EXPECT_TRUE(activity.Window()->ToLogger());
    activity.CloseSelf();
    Pump();
    EXPECT_EQ(cancels, 1) << "a finished action fires no cancel";
}

// The collection's way: the activity window runs its own modal loop and is
// closed from inside it when the operation ends, then opened again for the
// next one. No toolkit critical on the way (the rig fails the test on one).
TEST(ActivityWindow, AModalActivityClosedFromItsLoopOpensAgain) {
    TActivityDialog dialog(nullptr);
    for (int round = 0; round < 2; ++round) {
        wxTimer done;
        int steps = 0;
        done.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ++steps;
            dialog.UpdateProgress(50, 100, "Bytes");
            dialog.CloseSelf();
        });
        done.StartOnce(50);
        dialog.Execute("Collecting", "Collecting data", true, false, true, true);
        EXPECT_EQ(steps, 1);
        EXPECT_FALSE(dialog.Visible());
        Pump();
    }
}

// Closed by an event handled in its own loop's idle turn: the window is
// destroyed only once its modal loop has returned (wx deletes pending
// windows in that same turn, before the loop gives its window back).
TEST(ActivityWindow, AModalActivityClosedInItsLoopsIdleTurnOutlivesTheLoop) {
    TActivityDialog dialog(nullptr);
    for (int round = 0; round < 2; ++round) {
        int steps = 0;
        wxTheApp->CallAfter([&] {
            ++steps;
            dialog.CloseSelf();
        });
        dialog.Execute("Collecting", "Collecting data", true, false, true, true);
        EXPECT_EQ(steps, 1);
        EXPECT_FALSE(dialog.Visible());
        Pump();
    }
}

TEST(ProgressWindow, LabelFollowsProgressUntilSetByHand) {
    TProgressDialog progress;
    progress.endingLabelText = "bytes have been sent";
    progress.SetLabelText("ignored before Start");
    progress.SetShowCancel(true);
    int cancels = 0;
    progress.OnCancel = [&](void*) { ++cancels; };
    progress.Start(nullptr);
    Pump();
    progress.updateProgress(3, 10);
    EXPECT_EQ(progress.Window()->UpdateLabel->GetLabel(), "3 of 10 bytes have been sent");
    EXPECT_EQ(progress.Window()->ProgressBar->GetValue(), 3);
    EXPECT_TRUE(quorvel::test::Screenshot(progress.Window(), "progress_dialog"));
    progress.SetLabelText("Almost there");
    progress.incrementProgress();
    EXPECT_EQ(progress.Window()->UpdateLabel->GetLabel(), "Almost there");
    Click(progress.Window()->BtnCancel);
    EXPECT_TRUE(progress.Canceled());
    EXPECT_TRUE(progress.Visible()) << "the window stays until Stop";
    EXPECT_EQ(cancels, 1);
    progress.Stop();
    EXPECT_FALSE(progress.Visible());
    EXPECT_EQ(progress.Progress(), 0);
    progress.Start(nullptr);
    progress.updateProgress(1, 2);
    EXPECT_EQ(progress.Window()->UpdateLabel->GetLabel(), "1 of 2 bytes have been sent");
    progress.Stop();
    Pump();
}

TEST(RunOptionsWindows, RunChoices) {
    TFormRunOptions& run = *new TFormRunOptions(nullptr);
    // Already running: Run Now checked but disabled.
    run.Prepare("prog.qpe", "old.qpe", true, true, false, false, TOvsDevType::ldiLX113);
    EXPECT_TRUE(run.cbRunNow->GetValue());
    EXPECT_FALSE(run.cbRunNow->IsEnabled());
    Click(run.BtnOK);
    EXPECT_EQ(run.Action, 2);
    check(run.cbRunOnPowerUp, false);
    Click(run.BtnOK);
    EXPECT_EQ(run.Action, -1);
    EXPECT_EQ(run.MsgStr, "");

    // Sending to a type 7 logger without a card: radios stay disabled.
    run.Prepare("prog.qpg", "", false, true, false, true, TOvsDevType::ldiLX117);
    EXPECT_FALSE(run.rbDeleteFiles->IsEnabled());
    Click(run.BtnOK);
    EXPECT_EQ(run.Action, 1);
    EXPECT_FALSE(run.MsgStr.empty());

    // Another table-based type while sending: the erase choice is offered.
    run.Prepare("prog.qpe", "old.qpe", false, false, false, true, TOvsDevType::ldiLX113);
    EXPECT_TRUE(run.rbDeleteFiles->IsEnabled());
    EXPECT_EQ(run.currProgramLabel->GetLabel(), "old.qpe");
    check(run.cbRunNow, false);
    EXPECT_FALSE(run.rbDeleteFiles->IsEnabled());
    choose(run.rbDeleteFiles);  // checks Run Now again
    EXPECT_TRUE(run.cbRunNow->GetValue());
    check(run.cbRunNow, true);
    EXPECT_FALSE(run.rbKeepFiles->GetValue());
    run.Show();
    EXPECT_TRUE(quorvel::test::Screenshot(&run, "run_options"));
    Click(run.BtnOK);
    EXPECT_EQ(run.Action, 14);
    EXPECT_FALSE(run.IsShown());

    run.Destroy();
    Pump();
}

TEST(RunOptionsWindows, StopChoices) {
    TFormStopOptions& stop = *new TFormStopOptions(nullptr);
    stop.SetFileName("prog.qpe");
    choose(stop.rgStopOptions, 1);
    EXPECT_TRUE(stop.cbPowerup->IsEnabled());
    check(stop.cbPowerup, false);
    choose(stop.rgStopOptions, 0);
    stop.Show();
    EXPECT_TRUE(quorvel::test::Screenshot(&stop, "stop_options"));
    Click(stop.BtnOK);
    EXPECT_FALSE(stop.EraseFiles);
    EXPECT_FALSE(stop.ClearPowerUp()) << "the box is disabled";

    stop.Destroy();
    Pump();
}

TEST(RunOptionsWindows, RestartChoices) {
    TFormRestartOptions& restart = *new TFormRestartOptions(nullptr);
    restart.Prepare("prog.qpe", false);
    Click(restart.BtnOK);
    EXPECT_EQ(restart.Action, 2);
    EXPECT_EQ(restart.ProgramName, "");
    restart.Prepare("prog.qpe", true);
    restart.Show();
    check(restart.cbRestart, true);
    EXPECT_TRUE(restart.rgRestartOptions->IsEnabled());
    choose(restart.rgRestartOptions, 1);
    EXPECT_TRUE(restart.cbRestart->GetValue());
    EXPECT_TRUE(quorvel::test::Screenshot(&restart, "restart_options"));
    Click(restart.BtnOK);
    EXPECT_EQ(restart.Action, 13);
    EXPECT_EQ(restart.ProgramName, "prog.qpe");
    restart.Destroy();
    Pump();
}

TEST(FolderPicker, MustIncludeFileKeepsOkDisabled) {
    const fs::path dir = fs::temp_directory_path() / ("qel_pick_" + std::to_string(::getpid()));
    fs::create_directories(dir / "with");
    fs::create_directories(dir / "without");
    std::ofstream(dir / "with" / "setup.xml") << "<x/>";
    auto* form = new TFormDirectorydialog(nullptr);
    form->MustIncludeFile = "setup.xml";
    form->RefreshDelayMs = 5000;   // outlasts the event pumps below, however slow the machine
    form->Show();
    Pump();
    form->SetDirectory((dir / "without").string());
    EXPECT_FALSE(form->BtnOK->IsEnabled());
    EXPECT_TRUE(form->BtnNewFolder->IsEnabled());
    form->SetDirectory((dir / "with").string());
    EXPECT_TRUE(form->BtnOK->IsEnabled());
    EXPECT_EQ(form->Directory(), (dir / "with").string() + "/");
    EXPECT_TRUE(quorvel::test::Screenshot(form, "directory_dialog"));
    const std::string made = form->NewFolder();
    EXPECT_EQ(made, (dir / "with" / "NewFolder").string());
    EXPECT_TRUE(fs::is_directory(made));

    // OK right after a name edit waits for the refresh that follows it.
    auto* tree = form->ShellTreeView->GetTreeCtrl();
    tree->EndEditLabel(tree->GetSelection(), true);
    wxTreeEvent edited(wxEVT_TREE_END_LABEL_EDIT, tree, tree->GetSelection());
    edited.SetLabel("Renamed");
    tree->GetEventHandler()->ProcessEvent(edited);
    EXPECT_TRUE(fs::is_directory(dir / "with" / "Renamed"));
    Pump();
    ASSERT_TRUE(form->Timer.IsRunning());
    EXPECT_FALSE(form->IsEnabled());
    Click(form->BtnOK);
    EXPECT_TRUE(form->IsShown()) << "the click is only remembered";
    for (int i = 0; i < 1000 && form->IsShown(); ++i) {
        wxMilliSleep(20);
        Pump(1);
    }
    EXPECT_FALSE(form->IsShown());
    EXPECT_EQ(form->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(form->IsEnabled());
    form->Destroy();
    Pump();
    fs::remove_all(dir);
}

TEST(FileDialogs, SaveAddsTheExtensionAndTheDragCursorLoads) {
    struct Fed : TQelSaveDialog {
        void feed(const std::string& name, int index) { Accept({name}, index); }
    } save;
    save.SetStationType(TOvsDevType::ldiLX104);
    save.feed("/tmp/test", 1);
    EXPECT_EQ(save.FileName, "/tmp/test.qpa");
    save.feed("/tmp/test.txt", 1);
    EXPECT_EQ(save.FileName, "/tmp/test.txt");
    TQelOpenDialog open;
    open.SetStationType(TOvsDevType::ldiLX105);
    EXPECT_EQ(open.Filter(), "Program Files (*.qpb)|*.qpb|LX105 Files (*.bin)|*.bin|");
    EXPECT_TRUE(open.MultiSelect());
    EXPECT_TRUE(DragCopyCursor().IsOk());
}

TEST(TimedMessageWindow, ShowsOverTheCallingFormAndClosesOnRequest) {
    auto* caller = new TQelForm(nullptr, "CallerForm", "Caller", wxSize(300, 200));
    caller->Show();
    Pump();
    TTimedMessage msg;
    AttachTimedMessage(msg, caller);
    msg.AutoEnableDisableParent = true;
    msg.minShowTime = 0;
    int closed = 0;
    msg.OnMessageClose = [&](void*) { ++closed; };
    msg.ShowMsg("Attempting to communicate with the datalogger.");
    Pump();
    TQelMessageForm* shown = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* f = dynamic_cast<TQelMessageForm*>(w); f && f->IsShown()) shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(shown->Message->GetLabel(), "Attempting to communicate with the datalogger.");
    EXPECT_FALSE(caller->IsEnabled()) << "the calling form waits while the message shows";
    msg.setMsgText("Connected.");
    EXPECT_EQ(shown->Message->GetLabel(), "Connected.");
    msg.Close();
    Pump();
    EXPECT_FALSE(msg.Showing());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(caller->IsEnabled());
    caller->Destroy();
    Pump();
}
