// Small pieces of the window frame without windows: shortening a path to a
// pixel width, the open and save dialogs' filter lists, the folder picker's
// new-folder name, the progress and activity windows' texts, and the run,
// stop and restart options' choices.
#pragma once

#include "quorvel/client/DeviceSupport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// ---- paths ------------------------------------------------------------------

// Drops the first folder of a folder part, putting "...\" in its place.
void DropFirstFolder(std::string& path);
// Replaces leading folders with "...\" until the name fits the width; the
// file name itself is never cut. Paths use "\" or "/" (the result keeps
// the separator the name uses).
std::string ShortenPathToWidth(const std::string& fileName, const std::function<int(const std::string&)>& textWidth,
                               int maxWidth);

// ---- file dialogs -----------------------------------------------------------

std::string OpenDialogFilter(TOvsDevType stationType, bool showObj, bool showWire);
std::string SaveDialogFilter(TOvsDevType stationType, bool showObj, bool showWire);
// Whether the open dialog for the type is single-choice and resizable
// without the read-only box (configuration and operating-system types).
bool OpenDialogSingleFile(TOvsDevType stationType);
// The extension of the filter entry at a 1-based index (".qpa" for
// "*.qpa"), empty when there is none.
std::string FilterExtension(const std::string& filter, int filterIndex);
// The name with the entry's extension added when it has none.
std::string AddFilterExtension(const std::string& fileName, const std::string& filter, int filterIndex);
// The (description, pattern) pairs of a filter list.
std::vector<std::pair<std::string, std::string>> FilterEntries(const std::string& filter);
// A new folder's name in parent: "NewFolder", else "NewFolder_2", "_3" ...
std::string NewFolderName(const std::string& parent, const std::function<bool(const std::string&)>& exists);

// ---- progress and activity --------------------------------------------------

std::string ProgressLabelText(std::int32_t progress, std::int32_t maxProgress, const std::string& endingText);
// The activity window's progress line ("%d out of %d %s", translated).
std::string ActivityProgressText(std::uint32_t current, std::uint32_t total, const std::string& units);
int ActivityGaugePercent(std::uint32_t current, std::uint32_t total);
std::string BytesPerSecText(std::int32_t bps);
std::string RecsPerSecText(std::int32_t rps);
std::string TimeLeftText(int hour, int minute, int second);
std::string ElapsedTimeText(int hour, int minute, int second);

// ---- run, stop and restart options ------------------------------------------

struct TRunChoice {
    std::int32_t Action = -1;
    bool RunOnPowerUp = false;
    std::string MsgStr;
};
// The run-options table: run now counts only when checked and enabled.
TRunChoice RunOptionsAction(bool runNowChecked, bool runNowEnabled, bool radiosEnabled, bool eraseChosen,
                            bool runOnPowerUp);
// Whether a device type keeps its data on a card (types 7, 8, 53).
bool RunOptionsCardType(TOvsDevType type);

struct TRestartChoice {
    std::int32_t Action = 2;
    std::string ProgramName;
    bool RunOnStart = false;
    bool RunNow = false;
};
TRestartChoice RestartOptionsAction(bool restartChecked, bool eraseChosen, bool runOnPowerUp,
                                    const std::string& programName);

}  // namespace quorvel
