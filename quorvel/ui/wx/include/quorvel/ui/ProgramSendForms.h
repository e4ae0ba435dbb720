// The program send window and its component, the compile results window
// and the program file summary. The send window's server clients, their
// events and the send rules live in TDownloadModel, the summary's in
// TSendSummaryModel; these windows carry the controls and the dialogs.
#pragma once

#include "quorvel/ui/DownloadModel.h"
#include "quorvel/frame/ProgressDialogs.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/ui/SendSummaryModel.h"
#include "quorvel/ui/ServerLoginForm.h"

#include <functional>
#include <memory>
#include <string>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxListCtrl;
class wxNotebook;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace quorvel {

class TFormFillInfo;

// ---- program file summary ------------------------------------------------------------

class TFormSendSummary : public TQelForm, private iSendSummaryView {
public:
    explicit TFormSendSummary(wxWindow* owner);

    wxNotebook* PageControl;
    wxListCtrl* lvFiles;
    wxStaticText* FreeBytesLabel;
    wxButton* OK;
    wxButton* HelpButton;
    TFormFillInfo* FillForm;
    // The window's logic: its clients, the rows and their sort.
    TSendSummaryModel Model{*this};

    TServerConnection* ServerConnection = nullptr;
    TNotifyEvent OnSummaryClose;

    void Execute(const std::string& station);
    void Finish();

private:
    // iSendSummaryView
    void Hourglass(bool busy) override;
    void ShowSummary(const TSendSummaryList& list) override;
};

class TSendSummary {
public:
    explicit TSendSummary(wxWindow* owner) : FOwner(owner) {}
    TServerConnection* ServerConnection = nullptr;
    TNotifyEvent OnSummaryClosed;
    void Execute(const std::string& station);
    TFormSendSummary* FormSendSummary = nullptr;

private:
    wxWindow* FOwner;
};

// ---- compile results --------------------------------------------------------------------

class TFormCompileResults : public TQelForm {
public:
    explicit TFormCompileResults(wxWindow* owner);

    wxTextCtrl* Memo;
    wxButton* OKButton;
    wxButton* DetailsButton;
    TSendSummary summary{this};
    std::string currStation;
    TServerConnection* ServerConnection = nullptr;
    // How the window is shown: modally unless a test sets its own.
    std::function<void(TFormCompileResults&)> ShowWindow;

    void Execute(const std::string& station, const std::string& results);
    void DetailsClick();
    void Finish();

private:
    bool summaryBound = false;
};

class TCompileResults {
public:
    explicit TCompileResults(wxWindow* owner) : FOwner(owner) {}
    TServerConnection* ServerConnection = nullptr;
    std::function<void(TFormCompileResults&)> ShowWindow;
    void Execute(const std::string& station, const std::string& results);
    TFormCompileResults* FormCompileResults = nullptr;

private:
    wxWindow* FOwner;
};

// ---- the send window --------------------------------------------------------------------

// succeeded: the logger took the program (see iDownloadView::SendFinished);
// false after a failed, refused or cancelled send.
using TSendEvent = std::function<void(void* Sender, const std::string& stationName, const std::string& fileName,
                                      TOvsDevType stationType, bool succeeded)>;

class TFormDownload : public TQelForm, private iDownloadWindow {
public:
    explicit TFormDownload(wxWindow* owner);
    ~TFormDownload() override;

    wxStaticText* ActionLabel;
    wxStaticText* Label1;
    wxListBox* lbStations;
    wxCheckBox* cbRunNow;
    wxStaticBox* gbRunNow;
    wxRadioButton* rbKeepFiles;
    wxRadioButton* rbDeleteFiles;
    wxCheckBox* cbRunOnPowerUp;
    wxCheckBox* cbCompress;
    wxButton* SendButton;
    wxButton* CancelButton;
    wxButton* HelpButton;
    wxButton* SelectButton;

    // The window's logic: its connection, clients, log-on decisions and the
    // send (Model.Logic).
    TDownloadModel Model{*this};
    TActivityDialog ActivityDialog{this};
    TCompileResults CompileResultsDlg{this};
    TQELSecurityDialog SecurityDlg{this};

    bool ShowRunOpts = true;
    bool FRunOnStart = false, FRunNow = true, FCompress = false, FEraseData = false;
    bool AllowRemote() const { return FAllowRemote; }
    void SetAllowRemote(bool value);
    const std::string& LoginFileName() const { return FLoginFileName; }
    void SetLoginFileName(const std::string& value);
    TNotifyEvent OnSendStart;
    TSendEvent OnSendFinished;

    // Messages (text, Windows message-box flags) and whether the activity
    // window is modal; tests set their own.
    std::function<int(const std::string& text, unsigned flags)> ShowMessage;
    bool ModalActivity = true;
    // How the window is shown by Execute: modally unless a test sets its own.
    std::function<void(TFormDownload&)> ShowWindow;

    void Execute(const std::string& fileName);
    void FormShow();
    void lbStationsClick();
    void cbRunNowClick();
    void SendButtonClick();
    const std::string& FileName() const { return Model.FileName(); }
    TOvsDevType FileType() const { return Model.FileType().fileType; }

private:
    void EnableRunOptions(bool on);
    void SetRadioTexts(TOvsDevType type);
    void Finish(int result);
    // iDownloadWindow
    bool WindowShown() const override { return IsShown(); }
    void ShowDestinations(const TSendDestinations& destinations) override;
    void ShowLogin(bool explicitShow) override;
    void Message(const std::string& text, TDownloadBox box) override;
    void ShowCompileResults(const std::string& station, const std::string& text) override;
    void ActivityExecute(const std::string& title, const std::string& action) override;
    bool ActivityVisible() override;
    void ActivityCloseSelf() override;
    void ActivityClose() override;
    void ActivityTitle(const std::string& title) override;
    void ActivityAction(const std::string& action) override;
    void ActivityProgress(std::uint32_t done, std::uint32_t total, const std::string& units) override;
    void ActivityProgressText(const std::string& text) override;
    void ActivityHideCancel() override;
    void SendButtonsEnabled(bool enabled) override;
    void CloseWindow() override;
    void SendFinished(const std::string& station, const std::string& file, TOvsDevType type,
                      bool succeeded) override;

    bool FAllowRemote = false;
    std::string FLoginFileName;
};

class TDownloadDialog {
public:
    explicit TDownloadDialog(wxWindow* owner) : FOwner(owner) {}
    ~TDownloadDialog();
    TDownloadDialog(const TDownloadDialog&) = delete;
    TDownloadDialog& operator=(const TDownloadDialog&) = delete;

    bool Compress() const;
    bool RunOnStart() const;
    bool EraseData() const;
    bool RunNow() const;
    bool FCompress = false, FRunOnStart = false, FEraseData = false, FRunNow = true;
    std::string LoginFileName;
    std::string TargetStation;
    bool AllowRemote = false;
    bool ServerAutoReconnect = true;
    TNotifyEvent OnSendStart;
    TSendEvent OnSendFinished;
    // Set on every new window before it shows (tests drive it).
    std::function<void(TFormDownload&)> PrepareWindow;

    void Execute(const std::string& fileName, bool showRunOptions);
    TFormDownload* DownloadWindow = nullptr;

private:
    wxWindow* FOwner;
};

// The main window's program-send request (a file forwarded by a sibling
// program): the dialog starts from section "DownloadOptions" of the program
// ini file and writes its options and the station back after the send.
// started() when a send starts, finished(succeeded) when it ended.
// prepare, when set, gets the window before it shows (tests drive it).
void ExecuteProgramSendRequest(wxWindow* owner, TMemIniFile* ini, const std::string& fileName,
                               const std::function<void()>& started,
                               const std::function<void(bool succeeded)>& finished,
                               const std::function<void(TFormDownload&)>& prepare = {});

}  // namespace quorvel
