// The file control window on real widgets against the in-process stand-in.
#include "quorvel/collect/FileControlForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/frame/QelForms.h"

#include "qel/platform/mirex_standin_files.h"
#include "qel/platform/window_storage.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fstream>

#include <wx/filename.h>
#include <wx/image.h>

namespace {

using namespace quorvel;
using netmaptest::Rig;

std::vector<std::string> Column(wxListCtrl* list, int column) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column).utf8_string());
    return out;
}

TEST(FileControlWindow, ShowsDrivesFilesAndDeletesAndSendsFiles) {
    SetFormatSettings(TFormatSettings{});  // "," and "."
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Canyon", "USR", 1000000));
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    std::vector<std::string> asked;
    w->AskHook = [&](const std::string& text, const std::string&, TFcButtons) {
        asked.push_back(text);
        return TFcAnswer::Yes;
    };
    std::vector<std::string> said;
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    EXPECT_EQ(w->GetTitle(), "File Control: Canyon");
    EXPECT_EQ(Column(w->lvDevices, 0), (std::vector<std::string>{"CPU", "CRD", "USR"}));
    const auto free = Column(w->lvDevices, 1);
    EXPECT_EQ(free[2], "1,000.00 KB");  // USR: empty, 1,000,000 bytes
    EXPECT_EQ(free[1].substr(free[1].size() - 2), "GB");
    EXPECT_EQ(Column(w->lvFiles, 0), (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));
    EXPECT_EQ(Column(w->lvFiles, 1)[0], "running, power up");
    EXPECT_EQ(w->StatusBar->GetStatusText(0), "2 files");
    EXPECT_NE(w->reSummary->GetValue().Find("Running Program: Pump.qpa"), wxNOT_FOUND);

    // Size sort, both ways.
    w->SortFiles(2);
    const auto up = Column(w->lvFiles, 0);
    w->SortFiles(2);
    const auto down = Column(w->lvFiles, 0);
    EXPECT_EQ(up, (std::vector<std::string>{"Calib.qpa", "Pump.qpa"}));
    EXPECT_EQ(down, (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));
    // The running program's row was selected when the list was built and
    // stays selected through both sorts.
    EXPECT_TRUE(w->lvFiles->GetItemState(0, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED);
    EXPECT_FALSE(w->lvFiles->GetItemState(1, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED);
    EXPECT_EQ(w->Model.Ops->Selected, std::vector<std::string>{"Pump.qpa"});

    // Delete the calibration program through the button.
    for (long i = 0; i < w->lvFiles->GetItemCount(); ++i)
        w->lvFiles->SetItemState(i, w->lvFiles->GetItemText(i) == "Calib.qpa" ? wxLIST_STATE_SELECTED : 0,
                                 wxLIST_STATE_SELECTED);
    test::Pump();
    ASSERT_TRUE(w->tbDelete->IsEnabled());
    test::Click(w->tbDelete);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 1;
    }));
    EXPECT_FALSE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:Calib.qpa"));
    EXPECT_EQ(asked.size(), 1u);

    // A file sent by the window (as from a drop) lands on the drive shown.
    std::ofstream(rig.work / "notes.txt") << "hello";
    w->Model.Ops->RunOnSend = false;
    w->Model.Ops->SendFiles({(rig.work / "notes.txt").string()});
    EXPECT_TRUE(w->ActivityShown());
    EXPECT_FALSE(w->Close());  // not while the activity shows
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    EXPECT_TRUE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:notes.txt"));
    EXPECT_TRUE(said.empty()) << said.front();
    test::Screenshot(w, "file_control");
    // The tool bar's buttons stand apart, each whole inside the window.
    const std::vector<wxWindow*> tools = {w->tbSend,       w->tbFormat, w->tbRefresh, w->tbRetrieve,
                                          w->tbRunProgram, w->tbDelete, w->tbStop,    w->tbHelp};
    for (std::size_t i = 1; i < tools.size(); ++i)
        EXPECT_GE(tools[i]->GetPosition().x - tools[i - 1]->GetRect().GetRight(), 5) << tools[i]->GetName();
    EXPECT_LE(w->tbHelp->GetRect().GetRight(), w->GetClientSize().x);
    w->Destroy();
    test::Pump();
}

TEST(FileControlWindow, FreeSpaceFromTheStatusCloneAndADroppedFileIsSent) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(53, "Ridge", "IPPort_1");  // no full file information: free space from "Status"
    ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Ridge", "USR", 1000001));
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    const auto temp = rig.work / "sys" / "tempFC";
    dialog.SetParentWorkDir(rig.work.string());  // no window yet: nothing happens
    EXPECT_FALSE(std::filesystem::exists(temp));
    dialog.Execute("Ridge", 53, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    // The temporary folder of viewed files: made, later emptied of its files only.
    dialog.SetParentWorkDir(rig.work.string());
    ASSERT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_EQ(w->Model.Ops->TempFolder, (temp / "").string());
    std::ofstream(temp / "old.txt") << "old";
    std::filesystem::create_directories(temp / "keep");
    dialog.SetParentWorkDir(rig.work.string() + "/");
    EXPECT_FALSE(std::filesystem::exists(temp / "old.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "keep"));
    std::vector<std::string> said;
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    auto freeOf = [&](const std::string& device) {
        const long row = w->lvDevices->FindItem(-1, wxString::FromUTF8(device));
        return row == wxNOT_FOUND ? std::string() : w->lvDevices->GetItemText(row, 1).utf8_string();
    };
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return !freeOf("USR").empty() && !freeOf("CRD").empty() && !freeOf("CPU").empty();
        },
        10000))
        << w->Model.clonedStatus << " " << w->Model.collecting;
    EXPECT_EQ(w->Model.clonedStatus, "FC_Status");
    EXPECT_TRUE(w->Model.collecting);
    EXPECT_EQ(freeOf("USR"), "1.00 MB");
    EXPECT_EQ(freeOf("CRD"), "8.00 GB");

    // A file dropped on the file list goes to the device shown.
    std::ofstream(rig.work / "dropped.txt") << "dropped";
    auto* target = dynamic_cast<wxFileDropTarget*>(w->lvFiles->GetDropTarget());
    ASSERT_TRUE(target);
    wxArrayString names;
    names.Add(wxString::FromUTF8((rig.work / "dropped.txt").string()));
    std::filesystem::create_directories(rig.work / "a_folder");
    names.Add(wxString::FromUTF8((rig.work / "a_folder").string()));  // dropped with it, left out
    w->Model.Ops->RunOnSend = false;
    w->cbSetAttributes->SetValue(false);
    EXPECT_TRUE(target->OnDropFiles(5, 5, names));
    EXPECT_TRUE(w->ActivityShown());
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return qel::mirex::logger_file(rig.stand(), "Ridge", "CPU:dropped.txt").has_value() && !w->ActivityShown();
    }, 10000));
    EXPECT_TRUE(said.empty()) << said.front();
    // The cloned area's free space follows the files.
    test::Click(w->tbRefresh);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 3;
    }, 10000));
    w->Close(true);
    test::Pump();
    EXPECT_EQ(dialog.Window(), nullptr);
}

// The program a station-tools send put on the logger is the one File
// Control shows running: the logger's program has one truth in the server.
TEST(FileControlWindow, ShowsTheProgramJustSentAsRunning) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    TStationTools tools;
    tools.SetServerConnection(&rig.conn);
    std::vector<std::int32_t> sent;
    tools.OnFileSent = [&](void*, const std::string&, std::int32_t code) { sent.push_back(code); };
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    ASSERT_TRUE(rig.Until([&] { return tools.GetStationId("Canyon") != 0; }));
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    EXPECT_NE(w->reSummary->GetValue().Find("Running Program: Pump.qpa"), wxNOT_FOUND);

    std::ofstream(rig.work / "measure.bin") << "BeginProg\r\nEndProg\r\n";
    ASSERT_TRUE(tools.SendProgramToStation("Canyon", (rig.work / "measure.bin").string()));
    ASSERT_TRUE(rig.Until([&] { return !sent.empty(); }, 10000));
    EXPECT_EQ(sent, std::vector<std::int32_t>{0});
    ASSERT_TRUE(rig.Until([&] { return tools.GetCurrentProgram("Canyon") == "measure.bin"; }));
    test::Click(w->tbRefresh);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 3;
    }, 10000));
    const auto names = Column(w->lvFiles, 0);
    const auto flags = Column(w->lvFiles, 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(flags[i].find("running") != std::string::npos, names[i] == "measure.bin") << names[i] << flags[i];
    EXPECT_NE(w->reSummary->GetValue().Find("Running Program: measure.bin"), wxNOT_FOUND)
        << w->reSummary->GetValue();
    EXPECT_EQ(w->reSummary->GetValue().Find("Pump.qpa"), wxNOT_FOUND);
    test::Screenshot(w, "file_control_after_send");
    w->Close(true);
    test::Pump();
}

// The window lists a logger named in any letter case. The server closing
// the logger's session closes the window; a run-option change under way is
// over, and the dialog forgets the window.
TEST(FileControlWindow, AClosedSessionClosesTheWindow) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    int closings = 0;
    dialog.OnClosing = [&](void* sender) {
        EXPECT_EQ(sender, &dialog);
        ++closings;
    };
    dialog.Execute("canyon", 44, true);  // the map's "Canyon" in other letter case
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    // Opened again for the same logger, the window keeps its operations'
    // state (here a run-on-power-up program waiting for the next listing)
    // and the folder last chosen in it.
    w->Model.Ops->ProgToRunOnStart = "";
    w->Model.Ops->WorkDir = "/chosen/";
    dialog.WorkDir = "/given/";
    TFileControlOps* ops = w->Model.Ops.get();
    dialog.Execute("Canyon", 44, true);
    EXPECT_EQ(dialog.Window(), w);
    EXPECT_EQ(w->Model.Ops.get(), ops);
    EXPECT_EQ(w->Model.Ops->ProgToRunOnStart, "");
    EXPECT_EQ(w->Model.Ops->WorkDir, "/chosen/");
    w->Model.Ops->ProgToRunOnStart = "No Program";
    dialog.ChangingRunOptions = true;
    ASSERT_GT(rig.stand().close_device_sessions("Canyon"), 0u);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return dialog.Window() == nullptr;
    }));
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(dialog.ChangingRunOptions);
    test::Pump();
}

// The window takes its size from section "FileControl" of the ini file it
// is given and writes it back there when it closes.
TEST(FileControlWindow, SizeComesFromTheIniFileAndGoesBackOnClose) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    TMemIniFile ini;
    ini.WriteInteger("FileControl", "width", 760);
    ini.WriteInteger("FileControl", "height", 480);
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true, &ini);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    test::Pump();
    EXPECT_EQ(w->GetSize(), wxSize(760, 480));
    w->SetSize(800, 500);
    test::Pump();
    w->Close(true);
    test::Pump();
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_EQ(ini.ReadInteger("FileControl", "width", 0), 800);
    EXPECT_EQ(ini.ReadInteger("FileControl", "height", 0), 500);
}

void SelectOnly(wxListCtrl* list, const std::string& name) {
    for (long i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, list->GetItemText(i) == wxString::FromUTF8(name) ? wxLIST_STATE_SELECTED : 0,
                           wxLIST_STATE_SELECTED);
    test::Pump(1);
}

wxKeyEvent Key(int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    return key;
}

// Shows the pop-up menu over the window and saves the screen under both
// (a pop-up menu is a window of its own), then closes it with Escape.
void ScreenshotOfPopup(wxWindow* window, wxWindow* list, wxMenu* menu, const std::string& name) {
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Read from the display itself: a screen device context may hand
        // back what the screen showed when it was first read.
        const wxRect r = window->GetScreenRect();
        std::vector<unsigned char> rgb;
        if (qel::platform::grab_screen(r.x, r.y, r.width, r.height, rgb)) {
            wxImage image(r.width, r.height, rgb.data(), true);
            wxFileName::Mkdir(QEL_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            image.SaveFile(wxString(QEL_SCREENSHOT_DIR) + "/" + wxString::FromUTF8(name) + ".png", wxBITMAP_TYPE_PNG);
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.StartOnce(2000);  // time for the menu to be drawn on a busy display
    list->PopupMenu(menu, wxPoint(80, 60));
}

TEST(FileControlWindow, PopupMenusKeysHelpInPlaceRenameAndMoveToAnotherDevice) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    std::vector<std::string> asked, said;
    w->AskHook = [&](const std::string& text, const std::string&, TFcButtons) {
        asked.push_back(text);
        return TFcAnswer::Yes;
    };
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    EXPECT_TRUE(w->NamesEditable());
    // The menus follow the selection like the buttons.
    EXPECT_EQ(w->miRetrieve->GetItemLabel(), "&Retrieve File...");
    EXPECT_EQ(w->miSend->GetItemLabel(), "&Send File...");
    EXPECT_TRUE(w->miRetrieve->IsEnabled());
    EXPECT_TRUE(w->miView->IsEnabled());
    EXPECT_TRUE(w->miFormat->IsEnabled());
    SelectOnly(w->lvFiles, "");
    EXPECT_FALSE(w->miDelete->IsEnabled());
    EXPECT_FALSE(w->miRename->IsEnabled());
    SelectOnly(w->lvFiles, "Calib.qpa");
    EXPECT_TRUE(w->miDelete->IsEnabled());
    EXPECT_TRUE(w->miRename->IsEnabled());
    EXPECT_TRUE(w->miRunOptions->IsEnabled());
    ScreenshotOfPopup(w, w->lvFiles, w->pmFiles, "quorvel-file_control_menu");
    ScreenshotOfPopup(w, w->lvDevices, w->pmDevices, "quorvel-file_control_device_menu");

    // Ctrl+A selects every file; F5 refreshes.
    EXPECT_TRUE(w->WindowKey(Key('A', wxMOD_CONTROL), true));
    EXPECT_EQ(w->lvFiles->GetSelectedItemCount(), 2);
    EXPECT_FALSE(w->WindowKey(Key('A', wxMOD_CONTROL), false));  // elsewhere in the window
    EXPECT_TRUE(w->WindowKey(Key(WXK_F5), false));
    EXPECT_EQ(w->StatusBar->GetStatusText(1), "Refreshing the file information");
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->StatusBar->GetStatusText(1).empty();
    }));

    // Help opens the window's help context.
    std::vector<int> contexts;
    const THelpHandler before = QelHelpHandler;
    QelHelpHandler = [&](int, int context, const std::string&) { contexts.push_back(context); };
    test::Click(w->tbHelp);
    QelHelpHandler = before;
    EXPECT_EQ(contexts, std::vector<int>{258});

    // In-place rename: a name in other letter case is not unique; a new one is sent.
    auto endEdit = [&](const std::string& oldName, const std::string& newName) {
        const long row = w->lvFiles->FindItem(-1, wxString::FromUTF8(oldName));
        wxListEvent edit(wxEVT_LIST_END_LABEL_EDIT, w->lvFiles->GetId());
        edit.SetEventObject(w->lvFiles);
        edit.SetIndex(row);
        wxListItem item;
        item.SetId(row);
        item.SetText(wxString::FromUTF8(newName));
        edit.SetItem(item);
        w->lvFiles->GetEventHandler()->ProcessEvent(edit);
        return edit.IsAllowed();
    };
    EXPECT_FALSE(endEdit("Calib.qpa", "PUMP.QPA"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Unable to rename the file because the name is not unique. Please try again.");
    EXPECT_TRUE(endEdit("Calib.qpa", "Cal2.qpa"));
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->FindItem(-1, "Cal2.qpa") != wxNOT_FOUND;
    }));
    EXPECT_TRUE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:Cal2.qpa"));

    // Dropped on the USR row, the selected program moves there and USR is shown.
    SelectOnly(w->lvFiles, "Cal2.qpa");
    w->DropOnDevice("USR");
    EXPECT_EQ(w->Model.currDevice, "USR");
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return qel::mirex::logger_file(rig.stand(), "Canyon", "USR:Cal2.qpa").has_value() &&
               w->lvFiles->FindItem(-1, "Cal2.qpa") != wxNOT_FOUND;
    }));

    // The Delete key deletes the selection after the question.
    SelectOnly(w->lvFiles, "Cal2.qpa");
    asked.clear();
    EXPECT_TRUE(w->WindowKey(Key(WXK_DELETE), true));
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !qel::mirex::logger_file(rig.stand(), "Canyon", "USR:Cal2.qpa").has_value() &&
               w->lvFiles->GetItemCount() == 0;
    }));
    EXPECT_EQ(said.size(), 1u);
    w->Destroy();
    test::Pump();
}

}  // namespace

namespace {

// "View File" retrieves the file into the temporary folder and hands it to
// the desktop's opener; only a file that nothing opens is shown as text,
// and a picture that nothing opens is not shown at all.
TEST(FileControlWindow, ViewOpensTheFileWithTheDesktopAndFallsBackToText) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    ASSERT_TRUE(qel::mirex::put_logger_file(rig.stand(), "Canyon", "CPU:logo.png", {1, 2, 3}));
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    dialog.SetParentWorkDir(rig.work.string());
    const std::string temp = (rig.work / "sys" / "tempFC" / "").string();
    std::vector<std::string> said, opened, shown;
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    int pid = 0;
    w->ShellHook = [&](const std::string& file, const std::string& folder) {
        opened.push_back(file);
        EXPECT_EQ(folder + "/", temp);
        EXPECT_TRUE(std::filesystem::exists(file));
        return pid;
    };
    w->TextViewHook = [&](const std::string& file) { shown.push_back(file); };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 3;
    }));
    auto view = [&](const std::string& name) {
        SelectOnly(w->lvFiles, name);
        const std::size_t before = opened.size();
        wxCommandEvent click(wxEVT_MENU, w->miView->GetId());
        w->pmFiles->ProcessEvent(click);
        ASSERT_TRUE(rig.Until([&] {
            test::Pump(1);
            return opened.size() > before;
        })) << name;
        test::Pump();
    };
    pid = 4321;  // the desktop opened it
    view("Calib.qpa");
    EXPECT_EQ(opened.back(), temp + "Calib.qpa");
    EXPECT_TRUE(shown.empty());
    pid = 0;  // nothing opens it: shown as text
    view("Calib.qpa");
    EXPECT_EQ(shown, (std::vector<std::string>{temp + "Calib.qpa"}));
    view("logo.png");  // a picture nothing opens: not shown as text
    EXPECT_EQ(opened.back(), temp + "logo.png");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(said.empty());
    w->Destroy();
    test::Pump();
}

TEST(StationNameChangeWindow, FileControlButtonFiresItsEventAndKeepsTheWarningOpen) {
    auto* w = new quorvel::TFormStationNameChange(nullptr);
    int clicks = 0;
    w->OnFileControlClick = [&](quorvel::TFormStationNameChange* form) {
        EXPECT_EQ(form, w);
        ++clicks;
    };
    w->Show();
    quorvel::test::Pump();
    EXPECT_EQ(w->GetTitle(), "Change Reported Station Name");
    quorvel::test::Click(w->BtnFileControl);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w->IsShown());
    EXPECT_EQ(w->BtnContinue->GetId(), wxID_OK);
    EXPECT_EQ(w->BtnCancel->GetId(), wxID_CANCEL);
    quorvel::test::Screenshot(w, "station_name_change");
    w->Destroy();
    quorvel::test::Pump();
}

}  // namespace

namespace {

using namespace quorvel;
using netmaptest::Rig;

std::vector<std::string> SelectedNames(wxListCtrl* list) {
    std::vector<std::string> out;
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        out.push_back(list->GetItemText(i).utf8_string());
    return out;
}

// A click on a row's first cell, `x` pixels into it, as the list's own
// window receives it: a press and a release with the keys held (events to
// the window, so another program on the display cannot take them).
void ClickRow(wxListCtrl* list, const std::string& name, int modifiers = wxMOD_NONE, int x = 20) {
    const long row = list->FindItem(-1, wxString::FromUTF8(name));
    ASSERT_NE(row, wxNOT_FOUND) << name;
    wxRect r;
    ASSERT_TRUE(list->GetItemRect(row, r));
    const wxPoint screen = list->ClientToScreen(wxPoint(r.x + x, r.y + r.height / 2));
    wxWindow* rows = nullptr;
    for (wxWindow* part : list->GetChildren())
        if (part->GetScreenRect().Contains(screen)) rows = part;
    ASSERT_NE(rows, nullptr);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetPosition(rows->ScreenToClient(screen));
        e.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        e.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        e.SetLeftDown(type == wxEVT_LEFT_DOWN);
        e.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(e);
    }
    test::Pump(2);
}

// The running program's row is selected when the list is built; a plain
// click on another file then selects that file alone, Ctrl adds to it, and
// Delete asks about the files selected.
TEST(FileControlWindow, APlainClickSelectsOnlyItsRowAndDeleteAsksAboutThem) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    std::vector<std::string> asked;
    w->AskHook = [&](const std::string& text, const std::string&, TFcButtons) {
        asked.push_back(text);
        return TFcAnswer::No;
    };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    w->Raise();
    test::Pump();
    EXPECT_EQ(SelectedNames(w->lvFiles), std::vector<std::string>{"Pump.qpa"});

    ClickRow(w->lvFiles, "Calib.qpa");
    EXPECT_EQ(SelectedNames(w->lvFiles), std::vector<std::string>{"Calib.qpa"});
    EXPECT_EQ(w->Model.Ops->Selected, std::vector<std::string>{"Calib.qpa"});
    test::Screenshot(w, "file_control_click");

    // Delete asks about the one file clicked.
    ASSERT_TRUE(w->WindowKey(Key(WXK_DELETE), true));
    const std::string question =
        "This action will delete the selected file(s)\rfrom the station. Do you wish to proceed?";
    EXPECT_EQ(asked, std::vector<std::string>{question});

    // Ctrl adds a row; Delete then takes both.
    ClickRow(w->lvFiles, "Pump.qpa", wxMOD_CONTROL);
    EXPECT_EQ(SelectedNames(w->lvFiles), (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));
    EXPECT_EQ(w->Model.Ops->Selected, (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));
    ASSERT_TRUE(w->WindowKey(Key(WXK_DELETE), true));
    EXPECT_EQ(asked, (std::vector<std::string>{question, question}));
    // A plain click on one of them leaves it alone.
    ClickRow(w->lvFiles, "Pump.qpa", wxMOD_NONE, 80);
    EXPECT_EQ(SelectedNames(w->lvFiles), std::vector<std::string>{"Pump.qpa"});
    EXPECT_TRUE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:Calib.qpa"));
    w->Close(true);
    test::Pump();
}

}  // namespace
