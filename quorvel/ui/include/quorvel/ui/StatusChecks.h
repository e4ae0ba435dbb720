// Small duties around the link to the current logger, without widgets:
// the maximum time on-line watch and its countdown window's model, the
// station status checks (on connect, after a program send, on an
// interval), the computer's Trellan address, and the tools launcher with
// the options kept in the program ini file.
#pragma once

#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/ServerSettings.h"
#include "quorvel/frame/QelIniFile.h"
#include "quorvel/frame/QelTimer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvel {

// ---- maximum time on-line ------------------------------------------------------------

// The countdown of the "Maximum Time On-Line" window.
class TMaxTimeModel {
public:
    TMaxTimeModel();
    std::int32_t TimeLeft() const { return FTimeLeft; }
    void SetTimeLeft(std::int32_t seconds);
    bool Showing() const { return FShowing; }
    void Show();
    void Close();
    // The buttons: close, then the event.
    void BtnDisconnectClick();
    void BtnResetClick();
    std::function<void()> OnDisconnectNow, OnStayConnected;
    // The window follows (show, close, the seconds text).
    std::function<void()> OnChanged;
    TQelTimer Timer;

private:
    void Tick();
    std::int32_t FTimeLeft = 0;
    bool FShowing = false;
};

// The main window's watch of "Link Time Remaining" (milliseconds).
class TLinkTimeWatch {
public:
    static constexpr std::uint32_t kNone = 2147483647;
    explicit TLinkTimeWatch(TMaxTimeModel& window) : Window(window) {}
    void LinkTimeRemainingChanged(std::uint32_t milliseconds);
    // After every connect and disconnect.
    void Reset() { lastLinkTimeRemaining = kNone; }
    std::uint32_t lastLinkTimeRemaining = kNone;
    // Disconnect without message; restart the logger's link-time count.
    std::function<void()> DisconnectNow, StayConnected;

private:
    TMaxTimeModel& Window;
};

// ---- station status checks -----------------------------------------------------------

class TStatusChecks {
public:
    TStatusChecks();
    bool statusOnConnect = false, statusOnProgram = true, statusOnInterval = false;
    std::uint32_t statusInterval = 60000;
    std::function<bool()> IsConnected;
    std::function<bool()> HasLogger;
    // The status window checks the current logger now; its continuous checking.
    std::function<void()> CheckStatus;
    std::function<void(bool on)> SetContinuousChecking;

    void checkLoggerStatus(std::uint32_t delayMs);
    void ApplyStatusCheckTimer();
    // The link reached csConnected (a check when statusOnConnect).
    void Connected();
    TQelTimer StatusCheckTimer;

private:
    void Elapsed();
};

// ---- computer address ------------------------------------------------------------------

// The address typed in the window: 1 to 4094, else none.
std::optional<std::uint16_t> ParseComputerAddress(const std::string& text);
std::string ComputerAddressRangeText();
// An accepted address: the server's own and setting 79 of every Trellan
// port device (type 36) whose settings exist; the ports changed.
int ApplyComputerAddress(TServerSettings& server, TQelNetworkMap& map, TQelDeviceSettings& settings,
                         std::uint16_t address);

// ---- options and tools -----------------------------------------------------------------

struct TAppOptions {
    bool Hints = true, AskDisconnect = true, ClockPaused = false;
    bool StatusOnConnect = false, StatusOnProgram = true, StatusOnInterval = false;
    std::uint32_t StatusInterval = 60000;
};
// Section "Options" of the program ini file; StatusInterval below 1000 reads as 1000.
TAppOptions ReadAppOptions(const TMemIniFile& ini);
void WriteAppOptions(TMemIniFile& ini, const TAppOptions& options);

// Starting the maker's other programs, or bringing a registered one to the front.
class TToolLauncher {
public:
    // Whether a client of the name is registered with the IPC server, and restoring it.
    std::function<bool(const std::string& clientName)> ClientIsRegistered;
    std::function<void(const std::string& clientName)> RestoreClient;
    std::function<void(const std::string& text)> ShowMessage;
    // The executable path of a registry program key ("Software\Tarvell\<key>").
    static std::string ToolPath(const std::string& programKey);

    static constexpr int kSlots = 17;
    // The calibration wizard's process, beside the tools' slots.
    static constexpr int kCalibrationSlot = 16;
    // The process of each slot (0: none).
    int HView[kSlots] = {};
    // False when nothing was started (restored, missing, or still running).
    bool LaunchTool(const std::string& shownName, const std::string& path, const std::vector<std::string>& params,
                    const std::string& clientName, int slot);
};

}  // namespace quorvel
