#include "quorvel/ui/NetworkBackupModel.h"

#include <filesystem>

namespace quorvel {

TNetworkBackupModel::TNetworkBackupModel(iNetworkBackupView& view) : FView(view) {
    ServerConn.SetAutoReconnect(false);
    ServerConn.SetAutoReconnectInterval(30000);
    ServerSettings.SetMonitorSettings(true);
    ServerSettings.SetServerConnection(&ServerConn);
    ServerSettings.OnBackupFileCreated = [this](void*, std::uint32_t outcome, const std::string& name) {
        FView.Waiting(false);
        Apply(BackupOutcome(outcome, name));
    };
    ServerSettings.OnSnapShotRestored = [this](void*, std::uint32_t outcome, const std::string& files,
                                               const std::string& errors) {
        FView.Waiting(false);
        Apply(RestoreOutcome(outcome, files, errors));
    };
}

TNetworkBackupModel::~TNetworkBackupModel() {
    ServerSettings.OnBackupFileCreated = nullptr;
    ServerSettings.OnSnapShotRestored = nullptr;
}

void TNetworkBackupModel::Backup(const std::string& edited) {
    const std::string name = BackupTargetName(edited, defaultDirectory);
    if (name != edited) FView.ShowFileName(name);
    std::error_code ec;
    if (std::filesystem::exists(name, ec) && !FView.Ask(BackupOverwriteQuestion(name))) return;
    if (OnBeforeBackup) OnBeforeBackup();
    FView.Waiting(true);
    networkOperation = backingUp;
    ServerSettings.createBackupFile(name, true, backupfiles);
}

void TNetworkBackupModel::Restore(const std::string& name) {
    if (OnBeforeRestore) OnBeforeRestore();
    FView.Waiting(true);
    networkOperation = restoring;
    ServerSettings.restoreSnapShot(name, true);
}

void TNetworkBackupModel::Apply(const TBackupOutcome& outcome) {
    if (outcome.close == TBackupClose::Nothing) return;
    FView.Say(outcome.message, outcome.error);
    if (outcome.close == TBackupClose::CloseOk)
        FView.CloseWindow(true);
    else if (outcome.close == TBackupClose::CloseCancel)
        FView.CloseWindow(false);
}

}  // namespace quorvel
