// The communications server's own settings, the network lock and network
// backup and restore: a server client on a session of its own.
#pragma once

#include "quorvel/client/QelClientBase.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

// The control of one server log.
struct TLogCtrl {
    bool toDisc = false;
    std::uint32_t baleCnt = 0;
    std::uint32_t baleSize = 0;
    bool operator==(const TLogCtrl&) const = default;
};

// Setting ids 0 to 39 of one settings notification.
using TServerSettingSet = std::bitset<40>;

// Observer code sent after each settings notification (no tag).
inline constexpr std::uint32_t ssSettingsRead = 52;

class TServerSettings : public TQelClientBase {
public:
    TServerSettings() = default;

    // ---- settings, as the last notification reported them ----------------------
    bool ScheduledOn() const { return FScheduledOn; }
    const TLogCtrl& TranSettings() const { return FTranSettings; }
    const TLogCtrl& CommSettings() const { return FCommSettings; }
    const TLogCtrl& StateSettings() const { return FStateSettings; }
    const TLogCtrl& LowSettings() const { return FLowSettings; }
    std::uint32_t Blp1ComputerID() const { return FBlp1ComputerID; }
    bool CommEnabled() const { return FCommEnabled; }
    bool CheckPassWd() const { return FCheckPassWd; }
    std::uint32_t SystemClk() const { return FSystemClk; }
    std::uint32_t TrellanComputerID() const { return FTrellanComputerID; }
    bool UseGlobalTrellanRouter() const { return FUseGlobalTrellanRouter; }
    std::uint16_t IPManagerPort() const { return FIPManagerPort; }
    const std::string& IPManagerKey() const { return FIPManagerKey; }
    const TLogCtrl& CqrSettings() const { return FCqrSettings; }
    bool AutoBackupEnabled() const { return FAutoBackupEnabled; }
    std::int64_t AutoBackupBase() const { return FAutoBackupBase; }
    std::uint32_t AutoBackupInterval() const { return FAutoBackupInterval; }
    bool AutoBackupIncludeCache() const { return FAutoBackupIncludeCache; }
    const std::string& AutoBackupExtraPaths() const { return FAutoBackupExtraPaths; }
    const std::string& AutoBackupPath() const { return FAutoBackupPath; }
    std::uint32_t AutoBackupBaleCount() const { return FAutoBackupBaleCount; }
    std::uint32_t MinConfigRewriteInterval() const { return FMinConfigRewriteInterval; }
    const std::string& WorkingDir() const { return FWorkingDir; }
    const std::string& ApplicationDir() const { return FApplicationDir; }
    char DirSeparator() const { return FDirSeparator; }
    bool AllowRemoteTasks() const { return FAllowRemoteTasks; }

    bool MonitorSettings() const { return FMonitorSettings; }
    void SetMonitorSettings(bool Value);
    std::uint32_t LockTransNum() const { return FLockTransNum; }

    // ---- events -------------------------------------------------------------------
    std::function<void(void* Sender, const TServerSettingSet& settingsChanged)> OnSettingsChanged;
    std::function<void(void* Sender, std::uint32_t SettingID, std::uint32_t ResponseCode, const std::string& Msg)>
        OnError;
    std::function<void(void* Sender)> OnNetworkLocked;
    std::function<void(void* Sender, int respCode, const std::string& ocLogonName, const std::string& ocAppName)>
        OnNetworkLockFailed;
    std::function<void(void* Sender, std::uint32_t reason)> OnNetworkUnLocked;
    std::function<void(void* Sender, std::uint32_t outcome, const std::string& filename)> OnBackupFileCreated;
    std::function<void(void* Sender, std::uint32_t outcome, const std::string& filesCreated,
                       const std::string& errorMsgs)>
        OnSnapShotRestored;

    // ---- commands (sent only while the component has its session) ---------------
    void SetTranSettings(const TLogCtrl& Value) { SendLogCtrl(2, Value); }
    void SetCommsSettings(const TLogCtrl& Value) { SendLogCtrl(3, Value); }
    void SetStateSettings(const TLogCtrl& Value) { SendLogCtrl(4, Value); }
    void SetLowSettings(const TLogCtrl& Value) { SendLogCtrl(5, Value); }
    void SetSystemClk(std::uint32_t Value);
    void SetTrellanComputerID(std::uint16_t ID);
    void LockNetwork();
    void UnLockNetwork();
    void createBackupFile(const std::string& filename, bool includeBrokerTables, const std::string& addedFiles);
    void restoreSnapShot(const std::string& filename, bool clearBeforeRestore);

    // The one-entry settings block of a setting change: count 1, the id, the
    // value's length and the value.
    static TQelStream SettingBlock(std::uint32_t id, const TQelStream& value);
    // The text of an outcome of Set Settings Acknowledgement.
    static std::string SetSettingsOutcomeText(std::uint32_t outcome);

    // ---- server events --------------------------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool AdminServer) override;
    void SettingsNotification(TQelMsg* msg) override;
    void SetSettingsAck(std::uint32_t transNum, TQelMsg* msg) override;
    void LockNetworkStartAck(std::uint32_t transNum) override;
    void LockNetworkStoppedNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void CreateBackupFileAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void RestoreSnapshotAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;

private:
    void SendLogCtrl(std::uint32_t id, const TLogCtrl& Value);
    void SendSetting(std::uint32_t id, const TQelStream& value);

    bool FScheduledOn = false;
    TLogCtrl FTranSettings, FCommSettings, FStateSettings, FLowSettings, FCqrSettings;
    std::uint32_t FBlp1ComputerID = 0;
    bool FCommEnabled = false;
    bool FCheckPassWd = false;
    std::uint32_t FSystemClk = 0;
    std::uint32_t FTrellanComputerID = 0;
    bool FUseGlobalTrellanRouter = false;
    std::uint16_t FIPManagerPort = 0;
    std::string FIPManagerKey;
    bool FAutoBackupEnabled = false;
    std::int64_t FAutoBackupBase = 0;
    std::uint32_t FAutoBackupInterval = 0;
    bool FAutoBackupIncludeCache = false;
    std::string FAutoBackupExtraPaths;
    std::string FAutoBackupPath;
    std::uint32_t FAutoBackupBaleCount = 0;
    std::uint32_t FMinConfigRewriteInterval = 0;
    std::string FWorkingDir;
    std::string FApplicationDir;
    char FDirSeparator = '\\';
    bool FAllowRemoteTasks = false;
    bool FMonitorSettings = true;
    std::uint32_t FLockTransNum = 0;
};

}  // namespace quorvel
