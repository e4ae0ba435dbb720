// The server login window under Xvfb: log on to the stand-in over TCP with
// security on, first with a wrong password, then with the right one; the
// login file remembers the server without the password in clear.
#include "WxTestSupport.h"

#include "NetmapRig.h"

#include "quorvel/ui/ServerLoginForm.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <fstream>

namespace {

std::string LwSlurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(LoginWindow, WrongThenRightPasswordLogsOnAndRemembersTheServer) {
    netmaptest::Rig rig(true);
    rig.stand().set_security(true);
    rig.stand().add_account("ann", "right", 5000);
    const std::string loginFile = (rig.work / "sys" / "login.xml").string();
    const std::string server = "127.0.0.1:" + std::to_string(rig.tcpServer.port());

    quorvel::TQELSecurityDialog dlg(nullptr);
    dlg.ServerConnection = &rig.conn;
    dlg.SetLoginFilename(loginFile);
    dlg.loadLoginInfo();
    EXPECT_EQ(dlg.host, "localhost");
    std::vector<std::string> messages;
    bool wrongRefused = false;
    dlg.ShowWindow = [&](quorvel::TFormSecurityDialog& f) {
        f.ShowMessage = [&](const std::string& t, unsigned) {
            messages.push_back(t);
            return 1;
        };
        f.FormShow();
        f.Show();
        EXPECT_EQ(f.cbServers->GetCount(), 1u);
        EXPECT_EQ(f.cbServers->GetValue(), "localhost");
        // Automatic log-in ticks and greys "Remember".
        f.cbAutomatic->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, f.cbAutomatic->GetId());
        tick.SetInt(1);
        f.cbAutomatic->GetEventHandler()->ProcessEvent(tick);
        EXPECT_TRUE(f.cbRemember->GetValue());
        EXPECT_FALSE(f.cbRemember->IsEnabled());
        f.cbAutomatic->SetValue(false);
        tick.SetInt(0);
        f.cbAutomatic->GetEventHandler()->ProcessEvent(tick);
        EXPECT_TRUE(f.cbRemember->IsEnabled());

        // An empty server name is refused.
        f.cbServers->SetValue("");
        quorvel::test::Click(f.BtnOK);
        EXPECT_EQ(messages, (std::vector<std::string>{"Enter a Server Name"}));
        f.cbServers->SetValue(wxString::FromUTF8(server));
        f.EditUserName->SetValue("ann");
        f.EditPassword->SetValue("wrong");
        f.cbRemember->SetValue(true);
        quorvel::test::Pump();
        quorvel::test::Screenshot(&f, "server_login");
        quorvel::test::Click(f.BtnOK);
        EXPECT_TRUE(f.Connecting());
        EXPECT_FALSE(f.BtnOK->IsEnabled());
        // The connection refuses the log-on; the window goes back to idle.
        wrongRefused = rig.Until([&] { return !f.Connecting(); }, 10000);
        EXPECT_TRUE(f.IsShown());
        EXPECT_FALSE(rig.conn.Connected());
        EXPECT_TRUE(f.BtnOK->IsEnabled());
        f.EditPassword->SetValue("right");
        quorvel::test::Click(f.BtnOK);
        EXPECT_TRUE(rig.Until([&] { return !f.IsShown(); }, 10000));
        return f.GetReturnCode();
    };
    EXPECT_TRUE(dlg.Execute(true));
    EXPECT_TRUE(wrongRefused);
    EXPECT_TRUE(rig.conn.Connected());
    EXPECT_EQ(rig.conn.Port(), rig.tcpServer.port());

    const std::string text = LwSlurp(loginFile);
    EXPECT_NE(text.find("<server name=\"" + server + "\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<username>ann</username>"), std::string::npos);
    EXPECT_EQ(text.find("right"), std::string::npos);
    quorvel::TQELSecurityDialog again(nullptr);
    again.SetLoginFilename(loginFile);
    again.loadLoginInfo();
    EXPECT_EQ(again.host, "127.0.0.1");
    EXPECT_EQ(again.password, "right");
}

// Escape is the Cancel button: with no log-on in progress it closes the
// window with Cancel.
TEST(LoginWindow, EscapePressesCancel) {
    netmaptest::Rig rig(true);
    quorvel::TQELSecurityDialog dlg(nullptr);
    dlg.ServerConnection = &rig.conn;
    dlg.SetLoginFilename((rig.work / "sys" / "login.xml").string());
    dlg.loadLoginInfo();
    dlg.ShowWindow = [&](quorvel::TFormSecurityDialog& f) {
        f.FormShow();
        f.Show();
        quorvel::test::Pump();
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(f.EditUserName);
        f.GetEventHandler()->ProcessEvent(escape);
        quorvel::test::Pump();
        EXPECT_FALSE(f.IsShown());
        EXPECT_FALSE(f.Connecting());
        return f.GetReturnCode();
    };
    EXPECT_FALSE(dlg.Execute(true));
    EXPECT_FALSE(rig.conn.Connected());
}
