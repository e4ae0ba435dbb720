#include "quorvel/ui/NetworkBackup.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/client/TextLines.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace quorvel {

namespace {

std::string BkText(const char* key, const char* def) { return GetTranslatedString(key, "SimpleBackup", def); }

std::string BkFill(std::string text, const std::string& value) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

std::string BackupTargetName(const std::string& edited, const std::string& defaultDirectory) {
    std::filesystem::path name(edited);
    if (!name.has_parent_path() && !defaultDirectory.empty()) name = std::filesystem::path(defaultDirectory) / name;
    if (!name.has_extension()) name.replace_extension(".bkp");
    return name.string();
}

std::string BackupOverwriteQuestion(const std::string& fileName) {
    return BkFill(BkText("STR_OverwriteExisting", "%s already exists. Overwrite?"), fileName);
}

TBackupOutcome BackupOutcome(std::uint32_t outcome, const std::string& fileName) {
    if (outcome == 1)
        return {BkFill(BkText("STR_NetworkBackedUp", "Network backed up to %s"), fileName), TBackupClose::CloseOk,
                false};
    std::string reason;
    if (outcome == 2) reason = BkText("STR_InvalidFilename", "An invalid filename was specified");
    else if (outcome == 3)
        reason = BkText("STR_InsufficientResources",
                        "There are insufficient resources (generally disc space or rights) to create the file.");
    return {BkText("STR_BackupError", "Error backing up Network.") + "\r\n" + reason, TBackupClose::StayOpen, true};
}

TBackupOutcome RestoreOutcome(std::uint32_t outcome, const std::string& files, const std::string& errors) {
    switch (outcome) {
    case 0: return {std::string(), TBackupClose::Nothing, false};
    case 1: return {BkText("STR_NetworkLoaded", "Network loaded"), TBackupClose::CloseOk, false};
    case 2: {
        std::string text = BkText("STR_NetworkLoadedFilesNotRestored",
                                  "The network was loaded, but the following files could not be restored.");
        const auto names = text::split_lines(files);
        const auto texts = text::split_lines(errors);
        for (std::size_t i = 0; i < names.size() && i < texts.size(); ++i)
            if (!texts[i].empty()) text += "\r\n" + names[i] + ": " + texts[i];
        return {text, TBackupClose::CloseOk, false};
    }
    default: break;
    }
    std::string reason;
    switch (outcome) {
    case 3: reason = BkText("STR_InvalidTransNum", "An invalid transaction number was specified."); break;
    case 4: reason = BkText("STR_InvalidFilename", "An invalid filename was specified"); break;
    case 5:
        reason = BkText("STR_InvalidBackupFileVersion", "The backup file\u2019s version is not supported by this server.");
        break;
    case 6: reason = BkText("STR_SnapshotCorrupt", "The snapshot file appears to be corrupt."); break;
    case 7: reason = BkText("STR_NetworkCurrentlyBeingModified", "The network is currently being modified."); break;
    case 8: reason = BkText("STR_NetworkLocked", "The network is locked by another client."); break;
    default: break;
    }
    return {BkText("STR_RestoreError", "Error restoring Network.") + "\r\n" + reason,
            outcome <= 7 ? TBackupClose::StayOpen : TBackupClose::CloseCancel, true};
}

}  // namespace quorvel
