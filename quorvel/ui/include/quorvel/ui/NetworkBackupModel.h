// The network backup window's logic without widgets: its own view of the
// server connection and its server-settings client, which asks the server
// to write the network to a backup file or to load it back, and what the
// outcomes tell the user and do to the window. The window (TFormBackup in
// quorvel/ui/wx) implements iNetworkBackupView.
#pragma once

#include "quorvel/client/ServerConnection.h"
#include "quorvel/netmap/ServerSettings.h"
#include "quorvel/ui/NetworkBackup.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

class iNetworkBackupView {
public:
    virtual ~iNetworkBackupView() = default;
    // The backup's name as it will be written, shown in place of the edited one.
    virtual void ShowFileName(const std::string& name) = 0;
    // A Yes/No question; true for Yes.
    virtual bool Ask(const std::string& text) = 0;
    // An outcome's message, shown as an error or as a plain message.
    virtual void Say(const std::string& text, bool error) = 0;
    // The busy cursor while the server works.
    virtual void Waiting(bool on) = 0;
    // The window closes with OK (ok) or Cancel.
    virtual void CloseWindow(bool ok) = 0;
};

class TNetworkBackupModel {
public:
    explicit TNetworkBackupModel(iNetworkBackupView& view);
    ~TNetworkBackupModel();
    TNetworkBackupModel(const TNetworkBackupModel&) = delete;
    TNetworkBackupModel& operator=(const TNetworkBackupModel&) = delete;

    // The window's clients: a view of the shared connection (no automatic
    // reconnect) and the server settings that send both requests.
    TServerConnection ServerConn;
    TServerSettings ServerSettings;

    TNetworkOperation networkOperation = backingUp;
    std::string backupfiles;  // extra files of a backup, one per line
    std::string defaultDirectory;

    // Fired just before each request is sent.
    std::function<void()> OnBeforeBackup, OnBeforeRestore;

    // Backup pressed on the edited name: placed in the default folder when
    // it has none, ".bkp" when it has no extension; an existing file is
    // overwritten only when the user says so.
    void Backup(const std::string& edited);
    // Restore pressed: the name goes to the server as it is.
    void Restore(const std::string& name);

private:
    void Apply(const TBackupOutcome& outcome);

    iNetworkBackupView& FView;
};

}  // namespace quorvel
