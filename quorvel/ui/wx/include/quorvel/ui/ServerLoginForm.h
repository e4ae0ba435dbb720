// The server login window and its component: pick a server, enter the
// user name and password, log on through the shared server connection and
// remember up to ten servers in the login file (TLoginServers).
#pragma once

#include "quorvel/client/QelObserver.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelTimer.h"
#include "quorvel/ui/ServerLogin.h"

#include <functional>
#include <string>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace quorvel {

class TFormSecurityDialog : public TQelForm, public iObserver {
public:
    explicit TFormSecurityDialog(wxWindow* owner);
    ~TFormSecurityDialog() override;

    wxStaticBox* GrpBoxSecurity;
    wxComboBox* cbServers;
    wxStaticText* LblUsername;
    wxTextCtrl* EditUserName;
    wxStaticText* LblPassword;
    wxTextCtrl* EditPassword;
    wxCheckBox* cbRemember;
    wxCheckBox* cbAutomatic;
    wxStaticText* LblNoSecurity;
    wxButton* BtnOK;
    wxButton* BtnCancel;
    wxButton* BtnHelp;
    TQelTimer TimerConnecting{this};

    TLoginServers Servers;
    // Messages of the window (text, Windows message-box flags); the
    // program's message box unless a test sets its own.
    std::function<int(const std::string& text, unsigned flags)> ShowMessage;

    TServerConnection* ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection* connection);
    bool AutoLogin() const { return Servers.AutoLogin; }
    void SetAutoLogin(bool value);
    bool ShowNoSecurityText() const { return FShowNoSecurityText; }
    void SetShowNoSecurityText(bool value);
    bool Connecting() const { return connecting; }

    void loadLoginInfo(const std::string& fileName);
    void writeLoginInfo();
    void setServerInfo(const std::string& host, std::int32_t port, const std::string& user,
                       const std::string& password);
    void doConnect(bool save);

    // What the window does when it is shown (fill the list, idle state).
    void FormShow();
    // The dialog result once the window closed (wxID_OK or wxID_CANCEL).
    void Finish(int result);

    void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;

private:
    void ShowEntry();
    void AutomaticRule();
    void SetConnecting(bool value);
    void BtnOKClick();
    void BtnCancelClick();
    std::string ConnectingCaption() const;

    TServerConnection* FServerConnection = nullptr;
    bool connecting = false;
    bool busyCursor = false;
    bool FShowNoSecurityText = true;
};

// The login window's component.
class TQELSecurityDialog {
public:
    explicit TQELSecurityDialog(wxWindow* owner);
    ~TQELSecurityDialog();
    TQELSecurityDialog(const TQELSecurityDialog&) = delete;
    TQELSecurityDialog& operator=(const TQELSecurityDialog&) = delete;

    TServerConnection* ServerConnection = nullptr;
    bool ForceLocalHost = false;
    bool ShowNoSecurityText = true;
    std::string host = "localhost";
    std::int32_t ipPort = kDefaultServerPort;
    std::string username;
    std::string password;
    bool autoLogin = false;
    std::int32_t defaultLocalhostPort = kDefaultServerPort;
    const std::string& LoginFilename() const { return FLoginFilename; }
    // Doubled back slashes become single ones.
    void SetLoginFilename(const std::string& name);
    bool Showing() const;

    void loadLoginInfo();
    // Shows the window (or logs on at once when automatic log-in is on and
    // no explicit show was asked); true when the window closed with OK or
    // the log-on was started.
    bool Execute(bool explicitShow);
    // How the window is shown: modally unless a test sets its own.
    std::function<int(TFormSecurityDialog&)> ShowWindow;

    TFormSecurityDialog* FormSecurityDialog;

private:
    void Prepare();
    std::string FLoginFilename;
};

}  // namespace quorvel
