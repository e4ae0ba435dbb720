// The Clock/Program page without its widgets: the logger and PC clocks
// checked once a second (one check outstanding at a time), Set Clock, the
// current program, and program send, associate and retrieve with their
// progress and outcome texts. All station operations go through the
// station tools for the current logger; the window shows the state.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/frame/QelIniFile.h"
#include "quorvel/frame/QelTimer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvel {

// The program name shown: every "cpu:" removed (any letter case); empty
// for type 64; "No Program" or "Unknown" when nothing is left.
std::string ProgramDisplayText(const std::string& program, TOvsDevType type);
// The message of a send outcome (empty for 8); help context of the
// compile-failure box for the logger type.
std::string SendOutcomeText(std::int32_t code, const std::string& compileResults);
std::string SendFailedText(std::int32_t code);
std::uint32_t CompileFailedHelpContext(TOvsDevType type);
// The message of a retrieve outcome (empty for none).
std::string RetrieveOutcomeText(std::int32_t code);
std::string SetClockOutcomeText(std::int32_t code);

class iClockProgramView {
public:
    virtual ~iClockProgramView() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowErrorHelp(const std::string& text, std::uint32_t helpContext) = 0;
    // Warning with Yes and No; true on Yes.
    virtual bool Confirm(const std::string& text) = 0;
    virtual void ClocksChanged() = 0;
    // The offset picker shows ClockOffsetMs.
    virtual void ClockOffsetChanged() {}
    virtual void ProgramChanged() = 0;
    // File dialogs; none on Cancel.
    virtual std::optional<std::string> OpenProgramFile(const std::string& title, const std::string& fileName,
                                                       const std::string& folder) = 0;
    virtual std::optional<std::string> SaveProgramFile(const std::string& title, const std::string& fileName,
                                                       const std::string& folder) = 0;
    // The activity window of a send.
    virtual void ShowActivity(const std::string& title, const std::string& action) = 0;
    virtual void ActivityProgress(std::uint32_t done, std::uint32_t total, const std::string& units) = 0;
    virtual void ActivityTexts(const std::string& title, const std::string& action, const std::string& progress) = 0;
    virtual void CloseActivity() = 0;
    // The retrieve's wait message with Cancel. Closed with the retrieve's
    // outcome, it calls ProgRetrieveComplete with that code once it has
    // gone (after its minimum show time).
    virtual void ShowRetrieveMessage(const std::string& text) = 0;
    virtual void CloseRetrieveMessage(std::int32_t code) = 0;
    virtual void EnableMainWindow(bool enabled) = 0;
};

class TClockProgramTab {
public:
    TClockProgramTab(iClockProgramView& view, TStationTools& tools);
    ~TClockProgramTab();
    TClockProgramTab(const TClockProgramTab&) = delete;
    TClockProgramTab& operator=(const TClockProgramTab&) = delete;

    // ---- the main window around the page ----
    std::string CurrLgr;
    TOvsDevType CurrLgrType = TOvsDevType(0);
    TMemIniFile* LoggerIni = nullptr;  // "Main"/"ProgName"
    std::string WorkDir;
    TQelDeviceSettings* DeviceSettings = nullptr;
    std::function<bool()> IsConnected;
    std::function<void(const std::string& text)> DisconnectWithError;
    std::function<bool()> Collecting;
    std::function<void()> AbortCollection;
    // A status check after a successful send (5000 ms), when wanted.
    std::function<void(std::uint32_t delayMs)> CheckLoggerStatus;
    bool statusOnProgram = true;
    // The PC's local time.
    std::function<TDateTime()> PCNow;

    // ---- clocks ----
    std::string StaticLgrTime, StaticPCTime;
    bool ClockPaused = false;
    bool PageShown = true;
    bool CheckingClock = false;
    std::int32_t ClockOffsetMs = 0;  // the offset picker
    // The picker shows the current logger's own time-zone offset (its
    // "timeZoneDiff" setting), 0 while its settings are not known.
    void ShowClockOffset();
    TQelTimer StnClkTimer;
    // Runs when shown, connected and not paused.
    void ApplyClockTimer();
    void SetClockPaused(bool paused);
    // The link ended: both times cleared, no check outstanding.
    void ClearClocks();
    void ClockTick();
    void BtnSetClockClick();

    // ---- program ----
    std::string stProgram;
    bool downloading = false;
    std::int32_t TotalBytesReceived = 0;
    void ShowCurrentProgram();
    void BtnSendClick();
    void BtnAssociateClick();
    void BtnRetrieveClick();
    void ActivityCancel();
    void RetrieveCancel();
    // The retrieve's wait message closed with the outcome.
    void ProgRetrieveComplete(std::int32_t code);

private:
    void ClockChecked(const std::string& station, std::int64_t lgrTime, std::int32_t code);
    void ClockSet(std::int32_t code);
    void SendingUpdate(const std::string& station, std::int32_t sent, std::int32_t total);
    void FileSent(std::int32_t code);
    void FileSendFailed(std::int32_t code);
    void ReceivingUpdate(std::int32_t bytes);
    std::string ProgName() const;
    std::string FolderOf(const std::string& file) const;
    bool ConfirmProgramSend();
    bool Connected() const { return IsConnected && IsConnected(); }

    iClockProgramView& View;
    TStationTools& StnTool;
    bool FActivityShown = false, FRetrieving = false;
};

}  // namespace quorvel
