// The network backup window and its component: the server saves its whole
// network to a backup file or loads it back (TServerSettings' 915 and 917,
// sent by TNetworkBackupModel); the window names the file and reports the
// outcome.
#pragma once

#include "quorvel/ui/NetworkBackupModel.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
#include <string>

class wxButton;
class wxTextCtrl;

namespace quorvel {

class TFormBackup : public TQelForm, private iNetworkBackupView {
public:
    explicit TFormBackup(wxWindow* owner);
    ~TFormBackup() override;

    wxTextCtrl* EditFilename;
    wxButton* BtnBrowse;
    wxButton* BtnBackup;
    wxButton* BtnRestore;
    wxButton* BtnCancel;
    wxButton* BtnHelp;

    // The window's logic: its connection and server settings, the requests
    // and what their outcomes do (networkOperation, backupfiles,
    // defaultDirectory).
    TNetworkBackupModel Model{*this};

    TNotifyEvent OnBeforeBackup;
    TNotifyEvent OnBeforeRestore;
    // Messages (text, Windows message-box flags) and the file chooser; the
    // program's own unless a test sets them.
    std::function<int(const std::string& text, unsigned flags)> ShowMessage;
    std::function<std::string(const std::string& current)> ChooseFile;

    void BtnBackupClick();
    void BtnRestoreClick();
    void Finish(int result);

private:
    // iNetworkBackupView
    void ShowFileName(const std::string& name) override;
    bool Ask(const std::string& text) override;
    void Say(const std::string& text, bool error) override;
    void Waiting(bool on) override;
    void CloseWindow(bool ok) override;
    bool waiting = false;
};

class TSimpleBackupDialog {
public:
    explicit TSimpleBackupDialog(wxWindow* owner) : FOwner(owner) {}

    TNotifyEvent OnBeforeBackup;
    TNotifyEvent OnBeforeRestore;
    // How the window is shown: modally unless a test sets its own (it then
    // drives the window and returns its result).
    std::function<int(TFormBackup&)> ShowWindow;

    // True with the file name handed back when the window closed with OK.
    bool execute(const std::string& backupFiles, std::string& backupFileName, const std::string& defaultFolder);

    TFormBackup* FormBackup = nullptr;   // while execute runs

private:
    wxWindow* FOwner;
};

class TMemIniFile;

// The main window's Backup/Restore command over the server's working folder
// (serverDir): backups live in its "backups" folder, which the server alone
// accepts; the file name is kept in section "Main", key "backupfilename" of
// the program ini file (default: that folder + product + ".bkp"; a name
// remembered elsewhere moves into it). beforeRestore runs just before a
// restore is asked for.
bool ExecuteNetworkBackup(wxWindow* owner, TMemIniFile* ini, const std::string& serverDir,
                          const std::string& productName, const std::function<void()>& beforeRestore);

}  // namespace quorvel
