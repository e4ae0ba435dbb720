// The communication-failure window: the failure text, the link warnings
// (blue) and failures (red) along the station's connection path, and the
// button that hands the station to Quindle. A thin view over
// TCommFailedModel; TCommFailedDialog owns it and shows it non-modally.
#pragma once

#include "quorvel/netmap/CommFailedForm.h"
#include "quorvel/frame/QelForms.h"

#include <memory>

class wxButton;
class wxMenu;
class wxRichTextCtrl;
class wxStaticText;
class wxKeyEvent;

namespace quorvel {

class TFormCommFailed : public TQelForm {
public:
    // ipc names: the local IPC block names (tests); empty: the defaults.
    explicit TFormCommFailed(wxWindow* owner, const std::string& ipcGlobal = std::string(),
                             const std::string& ipcLocal = std::string());
    ~TFormCommFailed() override;

    TCommFailedModel& Model() { return *FModel; }
    void SetServerConn(TServerConnection* c) { FModel->SetServerConn(c); }
    void SetErrMsg(const std::string& t) { FModel->SetErrMsg(t); }
    void SetCurrStation(const std::string& s) { FModel->SetCurrStation(s); }
    void SetShowQuindle(bool b) { FModel->SetShowQuindle(b); }
    // Shows the window (not modally) and collects the messages again.
    void ShowAndCollect();

    wxStaticText* stErrMsg;
    wxStaticText* Label2;
    wxRichTextCtrl* reMessages;
    wxButton* QuindleButton;
    wxButton* OKButton;
    std::unique_ptr<wxMenu> PopupMenu;

    void reMessagesKeyDown(wxKeyEvent& event);
    void miCopyClick();
    void miPrintClick();
    void QuindleButtonClick();
    void OKButtonClick();

    // Shown while the list holds no message: that the server recorded none
    // on the station's path, and what the user can do.
    wxStaticText* stNoMessages = nullptr;

private:
    void AddLine(const std::string& text, TCommFailedLine kind);
    void ShowNoMessages(bool show);
    bool SecurityFailure() const;
    std::unique_ptr<TCommFailedModel> FModel;
};

class TCommFailedDialog {
public:
    explicit TCommFailedDialog(wxWindow* owner = nullptr) : FOwner(owner) {}
    ~TCommFailedDialog();

    void Execute(const std::string& errMsg, const std::string& station, bool showQuindle);
    void Show();
    void Hide();
    void Close();
    wxWindow* ParentWindowHandle() const { return FParentWindowHandle; }
    void SetParentWindowHandle(wxWindow* h);
    TServerConnection* ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection* c) { FServerConnection = c; }
    TFormCommFailed* CommFailedForm() const { return FForm; }
    // Local IPC block names for the window (tests).
    std::string IPCGlobalName, IPCLocalName;

private:
    wxWindow* FOwner;
    TFormCommFailed* FForm = nullptr;
    wxWindow* FParentWindowHandle = nullptr;
    TServerConnection* FServerConnection = nullptr;
};

}  // namespace quorvel
