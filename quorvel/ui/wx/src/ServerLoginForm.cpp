#include "quorvel/ui/ServerLoginForm.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"

#include "qel/platform/codepage.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kLoginHelpContext = 470;

std::string LoginText(const char* key, const char* def) {
    return GetTranslatedString(key, "QelSecurityDialogForm", def);
}

}  // namespace

TFormSecurityDialog::TFormSecurityDialog(wxWindow* owner)
    : TQelForm(owner, "QelSecurityDialogForm", "Log into Server", wxSize(490, 268),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "");
    GrpBoxSecurity = group->GetStaticBox();
    GrpBoxSecurity->SetName("GrpBoxSecurity");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(GrpBoxSecurity, wxID_ANY, "Server Address:", wxDefaultPosition, wxDefaultSize, 0,
                               "LblServer"),
              0, wxALIGN_CENTER_VERTICAL);
    cbServers = new wxComboBox(GrpBoxSecurity, wxID_ANY, "", wxDefaultPosition, wxSize(300, -1), 0, nullptr, 0,
                               wxDefaultValidator, "cbServers");
    grid->Add(cbServers, 1, wxEXPAND);
    LblUsername = new wxStaticText(GrpBoxSecurity, wxID_ANY, "Username:", wxDefaultPosition, wxDefaultSize, 0,
                                   "LblUsername");
    grid->Add(LblUsername, 0, wxALIGN_CENTER_VERTICAL);
    EditUserName = new wxTextCtrl(GrpBoxSecurity, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "EditUserName");
    grid->Add(EditUserName, 1, wxEXPAND);
    LblPassword = new wxStaticText(GrpBoxSecurity, wxID_ANY, "Password:", wxDefaultPosition, wxDefaultSize, 0,
                                   "LblPassword");
    grid->Add(LblPassword, 0, wxALIGN_CENTER_VERTICAL);
    EditPassword = new wxTextCtrl(GrpBoxSecurity, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD,
                                  wxDefaultValidator, "EditPassword");
    grid->Add(EditPassword, 1, wxEXPAND);
    group->Add(grid, 0, wxEXPAND | wxALL, 6);
    cbRemember = new wxCheckBox(GrpBoxSecurity, wxID_ANY, "Remember username and password", wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "cbRemember");
    cbAutomatic = new wxCheckBox(GrpBoxSecurity, wxID_ANY, "Automatically log into this server", wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "cbAutomatic");
    group->Add(cbRemember, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    group->Add(cbAutomatic, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    LblNoSecurity = new wxStaticText(GrpBoxSecurity, wxID_ANY,
                                     "Note: If security is not enabled, user name and password are not required.",
                                     wxDefaultPosition, wxDefaultSize, 0, "LblNoSecurity");
    LblNoSecurity->Wrap(430);
    group->Add(LblNoSecurity, 0, wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnOK = NamedButton(this, "BtnOK", "&OK", wxID_OK);
    BtnCancel = NamedButton(this, "BtnCancel", "&Cancel", wxID_CANCEL);
    BtnHelp = NamedButton(this, "BtnHelp", "&Help", wxID_HELP);
    buttons->Add(BtnOK, 0, wxRIGHT, 6);
    buttons->Add(BtnCancel, 0, wxRIGHT, 6);
    buttons->Add(BtnHelp);
    BtnOK->SetDefault();
    // Escape presses Cancel: it stops a log-on in progress, else closes.
    SetEscapeId(wxID_CANCEL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    Fit();
    wxSize loginSize = GetClientSize();
    loginSize.IncTo(wxSize(490, 268));
    SetClientSize(loginSize);
    Layout();
    SetHelpContext(this, kLoginHelpContext);

    ShowMessage = [](const std::string& text, unsigned flags) { return ShowMessageBox(text, "", flags); };
    Servers.OnNotice = [this](const std::string& text) {
        // Told without blocking: the log-on goes on.
        CallAfter([this, text] { ShowMessage(text, 0x30); });
    };
    TimerConnecting.SetInterval(1000);
    TimerConnecting.OnTimer = [this](void*) {
        const std::string connectingCaption = ConnectingCaption();
        const std::string caption = GetTitle().utf8_string();
        SetTitle(wxString::FromUTF8(caption.size() > connectingCaption.size() + 10 ? connectingCaption
                                                                                   : caption + "."));
    };

    cbServers->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        SetCheckedQuiet(cbAutomatic, false);
        ShowEntry();
    });
    cbServers->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        SetCheckedQuiet(cbAutomatic, false);
        ShowEntry();
    });
    cbServers->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != ' ') e.Skip();   // a space is never part of a server address
    });
    cbAutomatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { AutomaticRule(); });
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnOKClick(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnCancelClick(); });
    BtnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kLoginHelpContext); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { BtnCancelClick(); });
    TranslateTexts();
    SetConnecting(false);
}

TFormSecurityDialog::~TFormSecurityDialog() {
    TimerConnecting.SetEnabled(false);
    if (FServerConnection) FServerConnection->UnSubscribe(this);
}

void TFormSecurityDialog::SetServerConnection(TServerConnection* connection) {
    if (FServerConnection == connection) return;
    if (FServerConnection) FServerConnection->UnSubscribe(this);
    FServerConnection = connection;
    if (FServerConnection) FServerConnection->Subscribe(this);
}

TObsMessages TFormSecurityDialog::GetSubscribedMessages() {
    TObsMessages m;
    m.set(obsConnectionStatus);
    // A refused log-on leaves the status at "connecting" and is told as a
    // failure: the window returns to idle on it too.
    m.set(obsConnectionFailed);
    return m;
}

void TFormSecurityDialog::ObserverNotify(void*, std::uint32_t ObsMessage, std::intptr_t tag) {
    if (ObsMessage == obsConnectionFailed) {
        SetConnecting(false);
        return;
    }
    if (ObsMessage != obsConnectionStatus) return;
    TimerConnecting.SetEnabled(false);
    switch (tag) {
    case sc_Connecting: SetConnecting(true); break;
    case scConnected:
        if (FServerConnection) FServerConnection->SetAutoReconnect(true);
        SetConnecting(false);
        if (IsShown()) Finish(wxID_OK);
        break;
    case scNotYetConnected:
    case scDisconnected:
    case scDestroying: SetConnecting(false); break;
    default: break;
    }
}

void TFormSecurityDialog::SetAutoLogin(bool value) {
    Servers.AutoLogin = value;
    SetCheckedQuiet(cbAutomatic, value);
    AutomaticRule();
}

void TFormSecurityDialog::SetShowNoSecurityText(bool value) {
    FShowNoSecurityText = value;
    LblNoSecurity->Show(value);
    // The window's height follows the lowest visible element.
    SetClientSize(wxSize(GetClientSize().x, GetSizer()->GetMinSize().y));
    Layout();
}

void TFormSecurityDialog::loadLoginInfo(const std::string& fileName) {
    Servers.loadLoginInfo(fileName);
    SetCheckedQuiet(cbAutomatic, Servers.AutoLogin);
}

void TFormSecurityDialog::writeLoginInfo() { Servers.writeLoginInfo(); }

void TFormSecurityDialog::setServerInfo(const std::string& host, std::int32_t port, const std::string& user,
                                        const std::string& password) {
    Servers.setServerInfo(host, port, user, password);
}

void TFormSecurityDialog::FormShow() {
    cbServers->Clear();
    for (const TServer& s : Servers.Servers) cbServers->Append(wxString::FromUTF8(s.serverName().c_str()));
    if (!Servers.Servers.empty()) {
        SetItemIndexQuiet(cbServers, 0);
        ShowEntry();
    }
    SetConnecting(false);
    forceWindowOnMonitor();
    if (cbServers->IsEnabled()) cbServers->SetFocus();
    else EditUserName->SetFocus();
}

void TFormSecurityDialog::ShowEntry() {
    const int found = Servers.Find(cbServers->GetValue().utf8_string());
    if (found < 0) {
        SetTextQuiet(EditUserName, "");
        SetTextQuiet(EditPassword, "");
        SetCheckedQuiet(cbRemember, false);
        cbRemember->Enable(!connecting);
        SetCheckedQuiet(cbAutomatic, false);
        return;
    }
    const TServer& s = Servers.Servers[static_cast<std::size_t>(found)];
    SetTextQuiet(EditUserName, s.remember ? s.userName : std::string());
    SetTextQuiet(EditPassword, s.remember ? s.password : std::string());
    SetCheckedQuiet(cbRemember, s.remember);
    AutomaticRule();
}

void TFormSecurityDialog::AutomaticRule() {
    if (cbAutomatic->GetValue()) {
        SetCheckedQuiet(cbRemember, true);
        cbRemember->Enable(false);
    } else {
        cbRemember->Enable(!connecting);
    }
}

std::string TFormSecurityDialog::ConnectingCaption() const {
    const std::string app = wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string("Quorvel");
    return app + " - " + LoginText("STR_LoggingIn", "Logging in. Please wait.");
}

void TFormSecurityDialog::SetConnecting(bool value) {
    connecting = value;
    const std::string app = wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string("Quorvel");
    SetTitle(wxString::FromUTF8(value ? ConnectingCaption() : app + " - " + LoginText("STR_Login", "Log into Server")));
    if (value != busyCursor) {
        busyCursor = value;
        if (value) wxBeginBusyCursor();
        else wxEndBusyCursor();
    }
    BtnOK->Enable(!value);
    EditUserName->Enable(!value);
    EditPassword->Enable(!value);
    cbAutomatic->Enable(!value);
    cbRemember->Enable(!value && !cbAutomatic->GetValue());
    cbServers->Enable(!value && !Servers.ForceLocalHost);
    TimerConnecting.SetEnabled(value);
    Refresh();
}

void TFormSecurityDialog::BtnOKClick() {
    std::string error;
    if (!Servers.TakeEnteredServer(cbServers->GetValue().utf8_string(), EditUserName->GetValue().utf8_string(),
                                   EditPassword->GetValue().utf8_string(), cbRemember->GetValue(), &error)) {
        ShowMessage(error, 0x30);
        return;
    }
    Servers.AutoLogin = cbAutomatic->GetValue();
    doConnect(true);
}

void TFormSecurityDialog::doConnect(bool save) {
    if (!FServerConnection || Servers.Servers.empty()) return;
    if (FServerConnection->Connected()) FServerConnection->Disconnect();
    SetConnecting(true);
    const TServer& s = Servers.Servers.front();
    std::string host = s.Host();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    FServerConnection->SetHost(host);
    FServerConnection->SetPort(static_cast<std::uint32_t>(s.ipPort()));
    FServerConnection->SetUsername(qel::platform::codepage::utf8_to_utf16(s.userName));
    FServerConnection->SetPassword(qel::platform::codepage::utf8_to_utf16(s.password));
    FServerConnection->Connect();
    if (save) writeLoginInfo();
}

void TFormSecurityDialog::BtnCancelClick() {
    if (connecting) {
        if (FServerConnection) FServerConnection->CancelConnection();
        SetConnecting(false);
        return;
    }
    Finish(wxID_CANCEL);
}

void TFormSecurityDialog::Finish(int result) {
    TimerConnecting.SetEnabled(false);
    SetConnecting(false);
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

// ---- the component ----------------------------------------------------------------------

TQELSecurityDialog::TQELSecurityDialog(wxWindow* owner) : FormSecurityDialog(new TFormSecurityDialog(owner)) {
    ShowWindow = [](TFormSecurityDialog& form) {
        form.FormShow();
        return form.ShowModal();
    };
}

TQELSecurityDialog::~TQELSecurityDialog() {
    FormSecurityDialog->SetServerConnection(nullptr);
    FormSecurityDialog->Destroy();
}

void TQELSecurityDialog::SetLoginFilename(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        out += name[i];
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') ++i;
    }
    FLoginFilename = out;
}

bool TQELSecurityDialog::Showing() const { return FormSecurityDialog->IsShown(); }

void TQELSecurityDialog::Prepare() {
    FormSecurityDialog->Servers.defaultLocalhostPort = defaultLocalhostPort;
    FormSecurityDialog->Servers.ForceLocalHost = ForceLocalHost;
    FormSecurityDialog->SetShowNoSecurityText(ShowNoSecurityText);
}

void TQELSecurityDialog::loadLoginInfo() {
    Prepare();
    FormSecurityDialog->loadLoginInfo(FLoginFilename);
    if (const TServer* s = FormSecurityDialog->Servers.Current()) {
        host = s->Host();
        ipPort = s->ipPort();
        username = s->userName;
        password = s->password;
    }
    autoLogin = FormSecurityDialog->AutoLogin();
}

bool TQELSecurityDialog::Execute(bool explicitShow) {
    if (!ServerConnection || Showing()) return false;
    const bool keepAutoLogin = ServerConnection->AutoLogin();
    const bool keepAutoReconnect = ServerConnection->AutoReconnect();
    FormSecurityDialog->SetServerConnection(ServerConnection);
    FormSecurityDialog->Servers.ForceLocalHost = ForceLocalHost;
    FormSecurityDialog->SetShowNoSecurityText(ShowNoSecurityText);
    FormSecurityDialog->setServerInfo(host, ipPort, username, password);
    bool result = true;
    if (explicitShow || !autoLogin) {
        ServerConnection->SetAutoLogin(false);
        ServerConnection->SetAutoReconnect(false);
        ServerConnection->SetAutoReconnectInterval(30000);
        result = ShowWindow(*FormSecurityDialog) == wxID_OK;
    } else {
        FormSecurityDialog->doConnect(false);
    }
    ServerConnection->SetAutoLogin(keepAutoLogin);
    ServerConnection->SetAutoReconnect(keepAutoReconnect);
    return result;
}

}  // namespace quorvel
