// The network backup window without widgets: where a backup goes and what
// the server's outcomes of a backup and a restore tell the user.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

enum TNetworkOperation { backingUp, restoring };

// The name a backup is written to: a name without a folder goes into the
// default folder, a name without an extension gets ".bkp".
std::string BackupTargetName(const std::string& edited, const std::string& defaultDirectory);

// "%s already exists. Overwrite?"
std::string BackupOverwriteQuestion(const std::string& fileName);

// What the window does with an outcome.
enum class TBackupClose { StayOpen, CloseOk, CloseCancel, Nothing };
struct TBackupOutcome {
    std::string message;   // empty: no message
    TBackupClose close = TBackupClose::StayOpen;
    bool error = false;    // shown as an error
};

// The outcome of a backup (message 916): 1 written under the server's name.
TBackupOutcome BackupOutcome(std::uint32_t outcome, const std::string& fileName);
// The outcome of a restore (message 918); files and errors hold one line per
// file the server handled (file name, error text).
TBackupOutcome RestoreOutcome(std::uint32_t outcome, const std::string& files, const std::string& errors);

}  // namespace quorvel
