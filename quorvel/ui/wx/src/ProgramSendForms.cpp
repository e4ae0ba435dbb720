#include "quorvel/ui/ProgramSendForms.h"

#include "quorvel/collect/FillInfoForm.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <sstream>

namespace quorvel {

namespace {

constexpr int kSendHelpContext = 465;
constexpr int kSummaryHelpContext = 466;

void PsfFinish(wxDialog* dlg, int result) {
    if (dlg->IsModal()) {
        dlg->EndModal(result);
    } else {
        dlg->SetReturnCode(result);
        dlg->Hide();
    }
}

}  // namespace

// ---- program file summary ------------------------------------------------------------

TFormSendSummary::TFormSendSummary(wxWindow* owner)
    : TQelForm(owner, "FormSendSummary", "Program File Summary", wxSize(677, 402)) {
    PageControl = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "PageControl");
    auto* files = new wxPanel(PageControl, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "tsFiles");
    lvFiles = new wxListCtrl(files, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "lvFiles");
    lvFiles->AppendColumn("FileName", wxLIST_FORMAT_LEFT, 200);
    lvFiles->AppendColumn("Run Options", wxLIST_FORMAT_LEFT, 125);
    lvFiles->AppendColumn("File Size", wxLIST_FORMAT_LEFT, 90);
    lvFiles->AppendColumn("Modified", wxLIST_FORMAT_LEFT, 150);
    lvFiles->AppendColumn("Attributes", wxLIST_FORMAT_LEFT, 80);
    FreeBytesLabel = new wxStaticText(files, wxID_ANY, "CPU Bytes Free:", wxDefaultPosition, wxDefaultSize, 0,
                                      "FreeBytesLabel");
    auto* fs = new wxBoxSizer(wxVERTICAL);
    fs->Add(lvFiles, 1, wxEXPAND | wxALL, 4);
    fs->Add(FreeBytesLabel, 0, wxALL, 4);
    files->SetSizer(fs);
    PageControl->AddPage(files, "File System");
    auto* table = new wxPanel(PageControl, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "tsTable");
    PageControl->AddPage(table, "Table Fill Times");
    // The fill window's "Table Information" group with its list lives in
    // this tab; the fill window keeps its logic.
    FillForm = new TFormFillInfo(this);
    auto* ts = new wxBoxSizer(wxVERTICAL);
    auto* group = dynamic_cast<wxStaticBox*>(FillForm->lvTables->GetParent());
    wxSizer* groupSizer = FillForm->lvTables->GetContainingSizer();
    if (group && groupSizer && FillForm->GetSizer() && FillForm->GetSizer()->Detach(groupSizer)) {
        group->Reparent(table);
        ts->Add(groupSizer, 1, wxEXPAND | wxALL, 4);
    } else {
        if (groupSizer) groupSizer->Detach(FillForm->lvTables);
        FillForm->lvTables->Reparent(table);
        ts->Add(FillForm->lvTables, 1, wxEXPAND | wxALL, 4);
    }
    table->SetSizer(ts);

    OK = NamedButton(this, "OK", "OK", wxID_OK);
    HelpButton = NamedButton(this, "HelpButton", "Help", wxID_HELP);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(OK, 0, wxRIGHT, 6);
    buttons->Add(HelpButton);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(PageControl, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(top);
    SetClientSize(wxSize(677, 402));
    Layout();
    CentreOnScreen();
    SetHelpContext(this, kSummaryHelpContext);

    lvFiles->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { Model.SortBy(e.GetColumn()); });
    OK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(); });
    HelpButton->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kSummaryHelpContext); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(); });
}

void TFormSendSummary::Execute(const std::string& station) {
    Model.Open(ServerConnection, station);
    FillForm->Execute(ServerConnection, station);
    FillForm->Hide();
    lvFiles->DeleteAllItems();
    Hourglass(true);
    Show();
}

void TFormSendSummary::Hourglass(bool busy) {
    if (busy && !wxIsBusy())
        wxBeginBusyCursor();
    else if (!busy && wxIsBusy())
        wxEndBusyCursor();
}

void TFormSendSummary::ShowSummary(const TSendSummaryList& list) {
    lvFiles->DeleteAllItems();
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const TSummaryRow& r = list.rows[i];
        const long at = lvFiles->InsertItem(long(i), W(r.caption));
        for (int c = 1; c <= 4; ++c) lvFiles->SetItem(at, c, W(r.Column(c)));
        if (r.selected) lvFiles->SetItemState(at, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    FreeBytesLabel->SetLabel(W(list.freeBytes));
}

void TFormSendSummary::Finish() {
    Hourglass(false);
    Hide();
    if (OnSummaryClose) OnSummaryClose(this);
}

void TSendSummary::Execute(const std::string& station) {
    if (!FormSendSummary) {
        FormSendSummary = new TFormSendSummary(FOwner);
        FormSendSummary->ServerConnection = ServerConnection;
        FormSendSummary->OnSummaryClose = [this](void* sender) {
            if (OnSummaryClosed) OnSummaryClosed(sender);
        };
    }
    FormSendSummary->Execute(station);
}

// ---- compile results --------------------------------------------------------------------

TFormCompileResults::TFormCompileResults(wxWindow* owner)
    : TQelForm(owner, "FormCompileResults", "Compile Results", wxSize(443, 140)) {
    Memo = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxDefaultValidator, "Memo");
    OKButton = NamedButton(this, "OKButton", "OK", wxID_OK);
    DetailsButton = NamedButton(this, "DetailsButton", "Details", wxID_ANY);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(OKButton, 0, wxRIGHT, 6);
    buttons->Add(DetailsButton);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Memo, 1, wxEXPAND | wxALL, 4);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 6);
    SetSizer(top);
    SetClientSize(wxSize(443, 140));
    Layout();
    CentreOnScreen();
    ShowWindow = [](TFormCompileResults& f) { f.ShowModal(); };
    OKButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(); });
    DetailsButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DetailsClick(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(); });
    TranslateTexts();
}

void TFormCompileResults::Execute(const std::string& station, const std::string& results) {
    Memo->SetValue(W(results));
    currStation = station;
    SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
    ShowWindow(*this);
}

void TFormCompileResults::DetailsClick() {
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
    if (!summaryBound) {
        summaryBound = true;
        summary.ServerConnection = ServerConnection;
        summary.OnSummaryClosed = [this](void*) { Finish(); };
    }
    summary.Execute(currStation);
}

void TFormCompileResults::Finish() { PsfFinish(this, wxID_OK); }

void TCompileResults::Execute(const std::string& station, const std::string& results) {
    if (!FormCompileResults) {
        FormCompileResults = new TFormCompileResults(FOwner);
        FormCompileResults->ServerConnection = ServerConnection;
        if (ShowWindow) FormCompileResults->ShowWindow = ShowWindow;
    }
    FormCompileResults->Execute(station, results);
}

// ---- the send window --------------------------------------------------------------------

TFormDownload::TFormDownload(wxWindow* owner) : TQelForm(owner, "DownloadForm", "Send", wxSize(479, 252)) {
    ActionLabel = new wxStaticText(this, wxID_ANY, "Select the Destination", wxDefaultPosition, wxDefaultSize, 0,
                                   "ActionLabel");
    lbStations = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(200, 150), 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "lbStations");
    Label1 = new wxStaticText(this, wxID_ANY, "Run Options", wxDefaultPosition, wxDefaultSize, 0, "Label1");
    cbRunNow = new wxCheckBox(this, wxID_ANY, "Run Now", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "cbRunNow");
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "");
    gbRunNow = group->GetStaticBox();
    gbRunNow->SetName("gbRunNow");
    rbKeepFiles = new wxRadioButton(gbRunNow, wxID_ANY, "Do not erase the card data files", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "rbKeepFiles");
    rbDeleteFiles = new wxRadioButton(gbRunNow, wxID_ANY, "Erase all card data files", wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "rbDeleteFiles");
    group->Add(rbKeepFiles, 0, wxALL, 3);
    group->Add(rbDeleteFiles, 0, wxALL, 3);
    cbRunOnPowerUp = new wxCheckBox(this, wxID_ANY, "Run On Power-up", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "cbRunOnPowerUp");
    cbCompress = new wxCheckBox(this, wxID_ANY, "Compress File", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "cbCompress");
    SendButton = NamedButton(this, "SendButton", "Send", wxID_ANY);
    CancelButton = NamedButton(this, "CancelButton", "Cancel", wxID_CANCEL);
    HelpButton = NamedButton(this, "HelpButton", "Help", wxID_HELP);
    SelectButton = NamedButton(this, "SelectButton", "Select Server...", wxID_ANY);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(ActionLabel, 0, wxBOTTOM, 4);
    left->Add(lbStations, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(Label1, 0, wxBOTTOM, 4);
    right->Add(cbRunNow, 0, wxBOTTOM, 2);
    right->Add(group, 0, wxEXPAND | wxLEFT | wxBOTTOM, 8);
    right->Add(cbRunOnPowerUp, 0, wxBOTTOM, 10);
    right->Add(cbCompress);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 1, wxEXPAND | wxALL, 8);
    body->Add(right, 0, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {SendButton, CancelButton, HelpButton}) buttons->Add(b, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(SelectButton);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);
    Fit();
    wxSize sendSize = GetClientSize();
    sendSize.IncTo(wxSize(479, 252));
    SetClientSize(sendSize);
    Layout();
    CentreOnScreen();
    SetHelpContext(this, kSendHelpContext);

    cbRunNow->SetValue(true);
    rbKeepFiles->SetValue(true);
    EnableRunOptions(false);
    SelectButton->Show(false);
    SecurityDlg.ServerConnection = &Model.ServerConn;
    CompileResultsDlg.ServerConnection = &Model.ServerConn;

    ShowMessage = [](const std::string& text, unsigned flags) { return ShowMessageBox(text, "", flags); };
    ShowWindow = [](TFormDownload& f) { f.ShowModal(); };

    ActivityDialog.OnCancel = [this](void*) { Model.Logic.ActivityCancel(); };

    lbStations->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { lbStationsClick(); });
    cbRunNow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { cbRunNowClick(); });
    SendButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SendButtonClick(); });
    CancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
    HelpButton->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kSendHelpContext); });
    SelectButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SecurityDlg.Execute(true); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
    TranslateTexts();
}

TFormDownload::~TFormDownload() {
    if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
    // The results and summary windows use this window's connection: they go first.
    delete CompileResultsDlg.FormCompileResults;
    CompileResultsDlg.FormCompileResults = nullptr;
    SecurityDlg.ServerConnection = nullptr;
}

void TFormDownload::SetAllowRemote(bool value) {
    FAllowRemote = value;
    SecurityDlg.ForceLocalHost = !value;
    SelectButton->Show(value);
    Layout();
}

void TFormDownload::SetLoginFileName(const std::string& value) {
    FLoginFileName = value;
    if (value.empty()) return;
    SecurityDlg.SetLoginFilename(value);
    SecurityDlg.loadLoginInfo();
    if (FAllowRemote)
        Model.UseServer(SecurityDlg.host, static_cast<std::uint32_t>(SecurityDlg.ipPort), SecurityDlg.username,
                        SecurityDlg.password);
    else
        Model.UseLocalHost();
}

void TFormDownload::Execute(const std::string& file) {
    Model.Open(file, FAllowRemote);
    SetCheckedQuiet(cbRunOnPowerUp, FRunOnStart);
    SetCheckedQuiet(cbRunNow, FRunNow);
    SetCheckedQuiet(cbCompress, FCompress);
    rbKeepFiles->SetValue(!FEraseData);
    rbDeleteFiles->SetValue(FEraseData);
    FormShow();
    ShowWindow(*this);
}

void TFormDownload::FormShow() {
    SetTitle(W("Download " + std::filesystem::path(Model.FileName()).filename().string()));
    EnableRunOptions(!(Model.FileExtension() == ".dld" || !ShowRunOpts));
    if (Model.HasStations()) Model.RefreshDestinations();
    if (SendButton->IsEnabled()) SendButton->SetFocus();
}

void TFormDownload::EnableRunOptions(bool on) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{cbRunNow, rbKeepFiles, rbDeleteFiles, cbRunOnPowerUp})
        w->Enable(on);
}

void TFormDownload::SetRadioTexts(TOvsDevType type) {
    std::string keep, erase;
    if (SendRadioTexts(type, &keep, &erase)) {
        rbKeepFiles->SetLabel(W(keep));
        rbDeleteFiles->SetLabel(W(erase));
    }
}

void TFormDownload::ShowDestinations(const TSendDestinations& d) {
    if (d.anyStation) cbCompress->Enable(d.lastStationType != TOvsDevType::ldiLX105);
    SetRadioTexts(d.fileType.fileType);
    lbStations->Clear();
    if (d.stations.empty()) {
        ShowMessage(d.noLogger, 0);
    } else {
        for (const std::string& k : d.stations) lbStations->Append(W(k));
        if (d.selected >= 0) lbStations->SetSelection(d.selected);
        ActionLabel->SetLabel(W(d.actionLabel));
    }
    if (d.wiringFile) {
        EnableRunOptions(false);
    } else {
        const bool blp5 = TOrvaneDevice::IsBlp5Logger(d.fileType.fileType);
        rbKeepFiles->Enable(FRunNow && blp5);
        rbDeleteFiles->Enable(FRunNow && blp5);
        cbRunNow->Enable(blp5);
        cbRunOnPowerUp->Enable(blp5);
    }
    cbCompress->Enable(d.fileType.fileType != TOvsDevType::ldiLX105 && !d.wiringFile);
}

void TFormDownload::ShowLogin(bool explicitShow) { SecurityDlg.Execute(explicitShow); }

void TFormDownload::lbStationsClick() {
    const int at = lbStations->GetSelection();
    if (at == wxNOT_FOUND) return;
    const TOvsDevType stationType = Model.SelectStation(lbStations->GetString(at).utf8_string());
    cbCompress->Enable(stationType != TOvsDevType::ldiLX105);
    const bool on = cbRunNow->IsEnabled() && cbRunNow->GetValue() && TOrvaneDevice::IsBlp5Logger(stationType);
    rbKeepFiles->Enable(on);
    rbDeleteFiles->Enable(on);
    SetRadioTexts(stationType);
}

void TFormDownload::cbRunNowClick() {
    const bool on = cbRunNow->GetValue() && TOrvaneDevice::IsBlp5Logger(Model.StationType());
    rbKeepFiles->Enable(on);
    rbDeleteFiles->Enable(on);
}

void TFormDownload::SendButtonClick() {
    const int at = lbStations->GetSelection();
    if (!Model.CheckStation(at == wxNOT_FOUND ? std::string() : lbStations->GetString(at).utf8_string())) return;
    TDownloadRequest r;
    r.station = lbStations->GetString(at).utf8_string();
    FRunOnStart = cbRunOnPowerUp->GetValue();
    FRunNow = cbRunNow->GetValue();
    FCompress = cbCompress->GetValue();
    FEraseData = rbDeleteFiles->GetValue();
    // A box that is disabled (LX105 family, wiring files) never compresses,
    // whatever it shows from earlier options.
    if (cbCompress->IsEnabled() && cbCompress->GetValue() && !Model.CompressFile()) return;
    r.stationType = Model.SelectStation(r.station);
    cbCompress->Enable(r.stationType != TOvsDevType::ldiLX105);
    r.runNowEnabled = cbRunNow->IsEnabled();
    r.runNow = cbRunNow->GetValue();
    r.erase = rbDeleteFiles->GetValue();
    r.runOnPowerUp = cbRunOnPowerUp->GetValue();
    if (OnSendStart) OnSendStart(this);
    Model.Send(r);
}

void TFormDownload::Finish(int result) {
    lbStations->Clear();
    if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
    Model.Closing();
    PsfFinish(this, result);
}

// iDownloadWindow ---------------------------------------------------------------------------

void TFormDownload::Message(const std::string& text, TDownloadBox box) {
    ShowMessage(text, box == TDownloadBox::Error ? 0x10 : box == TDownloadBox::Information ? 0x40 : 0);
}
void TFormDownload::ShowCompileResults(const std::string& s, const std::string& text) {
    CompileResultsDlg.Execute(s, text);
}
void TFormDownload::ActivityExecute(const std::string& title, const std::string& action) {
    ActivityDialog.Execute(title, action, true, true, ModalActivity, true);
}
bool TFormDownload::ActivityVisible() { return ActivityDialog.Visible(); }
void TFormDownload::ActivityCloseSelf() { ActivityDialog.CloseSelf(); }
void TFormDownload::ActivityClose() { ActivityDialog.Close(); }
void TFormDownload::ActivityTitle(const std::string& t) { ActivityDialog.SetTitle(t); }
void TFormDownload::ActivityAction(const std::string& a) { ActivityDialog.SetActionText(a); }
void TFormDownload::ActivityProgress(std::uint32_t d, std::uint32_t t, const std::string& u) {
    ActivityDialog.UpdateProgress(d, t, u);
}
void TFormDownload::ActivityProgressText(const std::string& t) { ActivityDialog.SetProgressText(t); }
void TFormDownload::ActivityHideCancel() { ActivityDialog.HideCancel(); }
void TFormDownload::SendButtonsEnabled(bool on) {
    SendButton->Enable(on);
    CancelButton->Enable(on);
}
void TFormDownload::CloseWindow() { Finish(wxID_OK); }
void TFormDownload::SendFinished(const std::string& s, const std::string& f, TOvsDevType type, bool succeeded) {
    if (OnSendFinished) OnSendFinished(this, s, f, type, succeeded);
}

// ---- the component ------------------------------------------------------------------------

TDownloadDialog::~TDownloadDialog() { delete DownloadWindow; }

bool TDownloadDialog::Compress() const { return DownloadWindow ? DownloadWindow->cbCompress->GetValue() : FCompress; }
bool TDownloadDialog::RunOnStart() const {
    return DownloadWindow ? DownloadWindow->cbRunOnPowerUp->GetValue() : FRunOnStart;
}
bool TDownloadDialog::EraseData() const {
    return DownloadWindow ? DownloadWindow->rbDeleteFiles->GetValue() : FEraseData;
}
bool TDownloadDialog::RunNow() const { return DownloadWindow ? DownloadWindow->cbRunNow->GetValue() : FRunNow; }

void TDownloadDialog::Execute(const std::string& fileName, bool showRunOptions) {
    if (DownloadWindow) DownloadWindow->Destroy();
    DownloadWindow = new TFormDownload(FOwner);
    DownloadWindow->OnSendStart = [this](void*) {
        if (OnSendStart) OnSendStart(this);
    };
    DownloadWindow->OnSendFinished = [this](void*, const std::string& s, const std::string& f, TOvsDevType t,
                                            bool succeeded) {
        if (OnSendFinished) OnSendFinished(this, s, f, t, succeeded);
    };
    DownloadWindow->ShowRunOpts = showRunOptions;
    DownloadWindow->Model.TargetStation = TargetStation;
    DownloadWindow->FCompress = FCompress;
    DownloadWindow->FRunOnStart = FRunOnStart;
    DownloadWindow->FEraseData = FEraseData;
    DownloadWindow->FRunNow = FRunNow;
    DownloadWindow->SetAllowRemote(AllowRemote);
    DownloadWindow->SetLoginFileName(LoginFileName);
    DownloadWindow->Model.ServerConn.SetAutoReconnect(ServerAutoReconnect);
    if (PrepareWindow) PrepareWindow(*DownloadWindow);
    DownloadWindow->Execute(fileName);
}

void ExecuteProgramSendRequest(wxWindow* owner, TMemIniFile* ini, const std::string& fileName,
                               const std::function<void()>& started,
                               const std::function<void(bool succeeded)>& finished,
                               const std::function<void(TFormDownload&)>& prepare) {
    TDownloadDialog dlg(owner);
    TDownloadOptions options;
    if (ini) LoadDownloadOptions(*ini, options);
    dlg.FCompress = options.Compress;
    dlg.FEraseData = options.EraseData;
    dlg.FRunNow = options.RunNow;
    dlg.FRunOnStart = options.RunOnStart;
    dlg.TargetStation = options.TargetStation;
    dlg.PrepareWindow = prepare;
    dlg.OnSendStart = [&](void*) {
        if (started) started();
    };
    dlg.OnSendFinished = [&](void*, const std::string& station, const std::string&, TOvsDevType, bool succeeded) {
        if (ini) {
            TDownloadOptions done{dlg.Compress(), dlg.EraseData(), dlg.RunNow(), dlg.RunOnStart(), station};
            SaveDownloadOptions(*ini, done);
        }
        if (finished) finished(succeeded);
    };
    dlg.Execute(fileName, true);
}

}  // namespace quorvel
