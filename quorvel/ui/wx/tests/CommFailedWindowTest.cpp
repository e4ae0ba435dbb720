// The communication-failure window under Xvfb against the stand-in server:
// the path's warnings in blue and failures in red, Ctrl+A, reuse of the
// window, and the Quindle button.
#include "WxTestSupport.h"

#include "CommFailedSupport.h"
#include "IPCTestSupport.h"
#include "NetmapRig.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"
#include "LanguageTestSupport.h"
#include "quorvel/ui/CommFailedForm.h"

#include "qel/platform/desktop.h"
#include "qel/platform/mirex_standin_logs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>


using namespace netmaptest;

namespace {

using commfailedtest::kWorld;

wxColour ColourAt(wxRichTextCtrl* re, long pos) {
    wxRichTextAttr attr;
    re->GetStyle(pos, attr);
    return attr.GetTextColour();
}

}  // namespace

// A window made while another language is chosen shows that language's
// texts, looked up under the form's name.
TEST(CommFailedWindow, TakesTheChosenLanguagesTexts) {
    const std::filesystem::path langs =
        std::filesystem::temp_directory_path() / ("commfailed-langs-" + std::to_string(::getpid()));
    ASSERT_TRUE(maintest::UseGermanTestLanguage(langs));
    auto* form = new TFormCommFailed(nullptr, "", "");
    EXPECT_EQ(form->Label2->GetLabel(), "Fehlermeldungen");
    form->Destroy();
    quorvel::test::Pump();
    TStringLoader::Free();
    std::filesystem::remove_all(langs);
}

TEST(CommFailedWindow, ShowsThePathsMessagesAndReusesTheWindow) {
    Rig rig(false, kWorld);
    ipctest::MapNames names("commfailedwx");
    TCommFailedDialog dlg;
    dlg.IPCGlobalName = names.global;
    dlg.IPCLocalName = names.local;
    dlg.SetServerConnection(&rig.conn);
    dlg.Execute("Communication failure. Unable to reach the logger.", "Log", false);
    TFormCommFailed* form = dlg.CommFailedForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTitle(), "Communication Failure");
    EXPECT_FALSE(form->QuindleButton->IsShown());

    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return form->reMessages->GetNumberOfLines() >= 4; }));
    rig.Settle();
    EXPECT_EQ(qel::mirex::take_link_wf_requests(rig.stand()), (std::vector<std::string>{"Log", "Radio", "Com1"}));
    wxRichTextCtrl* re = form->reMessages;
    EXPECT_TRUE(re->GetLineText(0).StartsWith("Warning: "));
    EXPECT_EQ(re->GetLineText(1), "   Slow answer from the radio");
    EXPECT_TRUE(re->GetLineText(2).StartsWith("Failure: "));
    EXPECT_EQ(re->GetLineText(3), "   No answer from the logger");
    EXPECT_EQ(ColourAt(re, re->XYToPosition(2, 0)), *wxBLUE);
    EXPECT_EQ(ColourAt(re, re->XYToPosition(2, 2)), *wxRED);
    EXPECT_NE(ColourAt(re, re->XYToPosition(4, 1)), *wxRED);
    EXPECT_FALSE(form->stNoMessages->IsShown());

    quorvel::test::Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "comm_failed"));

    // Ctrl+A selects everything.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'A';
    key.SetControlDown(true);
    form->reMessagesKeyDown(key);
    EXPECT_TRUE(re->HasSelection());
    EXPECT_EQ(form->Model().PrintTitle(), "Log Error Messages");

    // A second station reuses the window and collects anew.
    quorvel::test::Click(form->OKButton);
    EXPECT_FALSE(form->IsShown());
    dlg.Execute("Another failure", "Radio", true);
    EXPECT_EQ(dlg.CommFailedForm(), form);
    EXPECT_TRUE(form->IsShown());
    EXPECT_TRUE(form->QuindleButton->IsShown());
    EXPECT_EQ(form->stErrMsg->GetLabel(), "Another failure");
    rig.Settle(200);
    EXPECT_EQ(qel::mirex::take_link_wf_requests(rig.stand()), (std::vector<std::string>{"Radio", "Com1"}));
    EXPECT_EQ(re->GetValue(), "");
    // No message on that path: the window says so and what to do.
    EXPECT_TRUE(form->stNoMessages->IsShown());
    std::string note = form->stNoMessages->GetLabel().utf8_string();
    std::replace(note.begin(), note.end(), '\n', ' ');  // wrapped to the window's width
    EXPECT_EQ(note.rfind("The server has recorded no warnings or faults on the way to Radio. Check that the "
                         "datalogger has power",
                         0),
              0u)
        << note;
    EXPECT_TRUE(wxRect(wxPoint(0, 0), form->GetClientSize()).Contains(form->stNoMessages->GetRect()));
    quorvel::test::Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "comm_failed_no_messages"));

    // A refused security code: the line worked, the note points at the
    // code; OK is the default button and has the focus, so Enter presses it.
    quorvel::test::Click(form->OKButton);
    dlg.Execute("Failed to connect to Radio.\r\nThe datalogger security code is not valid.", "Radio", false);
    rig.Settle(200);
    ASSERT_TRUE(form->stNoMessages->IsShown());
    note = form->stNoMessages->GetLabel().utf8_string();
    std::replace(note.begin(), note.end(), '\n', ' ');
    EXPECT_EQ(note,
              "Radio answered but did not accept the security code. Enter the datalogger's security code with "
              "Edit Datalogger Setup, then connect again.");
    EXPECT_EQ(note.find("power"), std::string::npos);
    EXPECT_TRUE(wxRect(wxPoint(0, 0), form->GetClientSize()).Contains(form->stNoMessages->GetRect()));
    quorvel::test::Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "comm_failed_security"));
    // Enter presses OK: it is the default button (which control has the
    // keyboard focus is the window manager's, none on a bare display).
    EXPECT_EQ(form->GetDefaultItem(), form->OKButton);

    // Without Quindle at the local IPC the button starts the program.
    fs::path out = commfailedtest::DummyQuindle(rig.work);
    form->Model().ProgramFolder = rig.work.string();
    dlg.Execute("Failure", "North Field 2", true);
    quorvel::test::Click(form->QuindleButton);
    EXPECT_FALSE(form->IsShown());
    ASSERT_TRUE(rig.Until([&] { return fs::exists(out) && fs::file_size(out) > 0; }));
    rig.Settle(100);
    std::ifstream in(out);
    std::string n, arg;
    std::getline(in, n);
    std::getline(in, arg);
    EXPECT_EQ(n, "1");
    EXPECT_EQ(arg, "/device=North Field 2");
}
