#include "quorvel/ui/NetworkBackupForm.h"

#include "quorvel/frame/QelIniFile.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>

namespace quorvel {

namespace {

constexpr int kBackupHelpContext = 450;

}  // namespace

TFormBackup::TFormBackup(wxWindow* owner)
    : TQelForm(owner, "FormBackup", "Backup/Restore", wxSize(434, 191)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Select Backup to save a copy of the network to a file.",
                              wxDefaultPosition, wxDefaultSize, 0, "Label1"),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "Select Restore to restore the network settings from a backup file.",
                              wxDefaultPosition, wxDefaultSize, 0, "Label2"),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "Backup File:", wxDefaultPosition, wxDefaultSize, 0, "Label3"), 0,
             wxLEFT | wxRIGHT | wxTOP, 10);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    EditFilename = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                  "EditFilename");
    BtnBrowse = NamedButton(this, "BtnBrowse", "...", wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    line->Add(EditFilename, 1, wxRIGHT, 4);
    line->Add(BtnBrowse);
    top->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnBackup = NamedButton(this, "BtnBackup", "&Backup", wxID_ANY);
    BtnRestore = NamedButton(this, "BtnRestore", "&Restore", wxID_ANY);
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL);
    BtnHelp = NamedButton(this, "BtnHelp", "Help", wxID_HELP);
    for (wxButton* b : {BtnBackup, BtnRestore, BtnCancel}) buttons->Add(b, 0, wxRIGHT, 6);
    buttons->Add(BtnHelp);
    top->AddStretchSpacer();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizer(top);
    Fit();
    wxSize backupSize = GetClientSize();
    backupSize.IncTo(wxSize(434, 191));
    SetClientSize(backupSize);
    Layout();
    CentreOnParent();
    SetHelpContext(this, kBackupHelpContext);

    Model.OnBeforeBackup = [this] {
        if (OnBeforeBackup) OnBeforeBackup(this);
    };
    Model.OnBeforeRestore = [this] {
        if (OnBeforeRestore) OnBeforeRestore(this);
    };

    ShowMessage = [](const std::string& text, unsigned flags) { return ShowMessageBox(text, "", flags); };
    ChooseFile = [this](const std::string& current) {
        const std::filesystem::path p(current);
        wxFileDialog dlg(this, "Select File to Backup/Restore", wxString::FromUTF8(p.parent_path().string()),
                         wxString::FromUTF8(p.filename().string()), "Backup Files|*.bkp|All Files|*.*", wxFD_OPEN);
        return dlg.ShowModal() == wxID_OK ? dlg.GetPath().utf8_string() : std::string();
    };

    BtnBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::string chosen = ChooseFile(EditFilename->GetValue().utf8_string());
        if (!chosen.empty()) EditFilename->SetValue(wxString::FromUTF8(chosen));
    });
    BtnBackup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnBackupClick(); });
    BtnRestore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnRestoreClick(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
    BtnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kBackupHelpContext); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
    TranslateTexts();
}

TFormBackup::~TFormBackup() { Waiting(false); }

void TFormBackup::Waiting(bool value) {
    if (value == waiting) return;
    waiting = value;
    if (value) wxBeginBusyCursor();
    else wxEndBusyCursor();
}

void TFormBackup::BtnBackupClick() { Model.Backup(EditFilename->GetValue().utf8_string()); }

void TFormBackup::BtnRestoreClick() { Model.Restore(EditFilename->GetValue().utf8_string()); }

void TFormBackup::ShowFileName(const std::string& name) { EditFilename->SetValue(wxString::FromUTF8(name)); }

// The one question: whether to overwrite a backup file; No is its default.
bool TFormBackup::Ask(const std::string& text) { return ShowMessage(text, 0x124) == 6 /* IDYES */; }

// Every outcome, failure or success, is told in a plain message box.
void TFormBackup::Say(const std::string& text, bool) { ShowMessage(text, 0); }

void TFormBackup::CloseWindow(bool ok) { Finish(ok ? wxID_OK : wxID_CANCEL); }

void TFormBackup::Finish(int result) {
    Waiting(false);
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

bool TSimpleBackupDialog::execute(const std::string& backupFiles, std::string& backupFileName,
                                  const std::string& defaultFolder) {
    auto* form = new TFormBackup(FOwner);
    FormBackup = form;
    form->Model.backupfiles = backupFiles;
    form->EditFilename->SetValue(wxString::FromUTF8(backupFileName));
    form->Model.defaultDirectory = defaultFolder;
    form->OnBeforeBackup = [this](void*) {
        if (OnBeforeBackup) OnBeforeBackup(this);
    };
    form->OnBeforeRestore = [this](void*) {
        if (OnBeforeRestore) OnBeforeRestore(this);
    };
    const int result = ShowWindow ? ShowWindow(*form) : form->ShowModal();
    const bool ok = result == wxID_OK;
    if (ok) backupFileName = form->EditFilename->GetValue().utf8_string();
    FormBackup = nullptr;
    form->Destroy();
    return ok;
}

bool ExecuteNetworkBackup(wxWindow* owner, TMemIniFile* ini, const std::string& serverDir,
                          const std::string& productName, const std::function<void()>& beforeRestore) {
    // The server keeps backups in a folder of their own inside its working
    // folder and refuses any other place; a name remembered elsewhere (from
    // before that folder existed) is moved into it.
    const std::string work = serverDir.empty() || serverDir.back() == '/' ? serverDir : serverDir + "/";
    const std::string folder = work + "backups/";
    std::string name = folder + productName + ".bkp";
    if (ini) name = ini->ReadString("Main", "backupfilename", name);
    const std::filesystem::path remembered(name);
    if (remembered.parent_path() != std::filesystem::path(folder).parent_path())
        name = folder + remembered.filename().string();
    TSimpleBackupDialog dlg(owner);
    dlg.OnBeforeRestore = [&](void*) {
        if (beforeRestore) beforeRestore();
    };
    if (!dlg.execute(folder + "*.*", name, folder)) return false;
    if (ini) {
        ini->WriteString("Main", "backupfilename", name);
        ini->UpdateFile();
    }
    return true;
}

}  // namespace quorvel
