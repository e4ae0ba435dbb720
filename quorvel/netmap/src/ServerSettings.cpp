// The server-settings component: typed server settings from the settings
// notification, one-entry setting changes, the network lock, backup and
// restore.
#include "quorvel/netmap/ServerSettings.h"

#include "quorvel/client/StringLoader.h"

#include "qel/platform/codepage.h"

namespace quorvel {

namespace {

const char* const kGroup = "ServerSettings";

TLogCtrl ReadLogCtrl(TQelMsg* msg) {
    TLogCtrl c;
    c.toDisc = msg->readBool();
    c.baleCnt = msg->readUInt31();
    c.baleSize = msg->readUInt31();
    return c;
}

// count lines of AsciiStrings, each ended by CR LF; count bounded by the bytes left.
std::string ReadLines(TQelMsg* msg, std::uint32_t count) {
    std::string out;
    for (std::uint32_t i = 0; i < count && msg->Position() < msg->Size(); ++i) {
        out += msg->readAsciiString();
        out += "\r\n";
    }
    return out;
}

}  // namespace

TQelStream TServerSettings::SettingBlock(std::uint32_t id, const TQelStream& value) {
    TQelStream s;
    s.appendUInt31(1);
    s.appendUInt31(id);
    s.appendUInt31(static_cast<std::uint32_t>(value.Size()));
    s.Write(value.Memory(), value.Size());
    return s;
}

std::string TServerSettings::SetSettingsOutcomeText(std::uint32_t outcome) {
    switch (outcome) {
    case 1: return GetTranslatedString("STR_UnknownSettingId", kGroup, "Unknown setting identifier.");
    case 2:
        return GetTranslatedString("STR_InvalidSettingValue", kGroup,
                                   "Invalid format or setting value out of range.");
    case 3: return GetTranslatedString("STR_SettingReadOnly", kGroup, "The setting is read-only or locked.");
    case 4:
        return GetTranslatedString("STR_NetworkLocked", kGroup, "The network is locked by another client.");
    default: return GetTranslatedString("STR_UnknownResponse", kGroup, "Unknown response code.");
    }
}

void TServerSettings::SendSetting(std::uint32_t id, const TQelStream& value) {
    if (!Server()) return;
    Server()->SetSettingsCmd(NextTransNumber(), SettingBlock(id, value));
}

void TServerSettings::SendLogCtrl(std::uint32_t id, const TLogCtrl& Value) {
    TQelStream v;
    v.appendBool(Value.toDisc);
    v.appendUInt31(Value.baleCnt);
    v.appendUInt31(Value.baleSize);
    SendSetting(id, v);
}

void TServerSettings::SetSystemClk(std::uint32_t Value) {
    TQelStream v;
    v.appendUInt31(Value);
    SendSetting(9, v);
}

void TServerSettings::SetTrellanComputerID(std::uint16_t ID) {
    TQelStream v;
    v.appendUint2(ID);
    SendSetting(11, v);
}

void TServerSettings::SetMonitorSettings(bool Value) {
    if (Value == FMonitorSettings) return;
    FMonitorSettings = Value;
    if (Value && Server()) Server()->GetSettingsCmd();
}

void TServerSettings::LockNetwork() {
    if (Server()) Server()->LockNetworkStartCmd(NextTransNumber());
}

void TServerSettings::UnLockNetwork() {
    if (Server()) Server()->LockNetworkStopCmd(FLockTransNum);
}

void TServerSettings::createBackupFile(const std::string& filename, bool includeBrokerTables,
                                       const std::string& addedFiles) {
    if (Server()) Server()->CreateBackupFileCmd(NextTransNumber(), filename, addedFiles, includeBrokerTables);
}

void TServerSettings::restoreSnapShot(const std::string& filename, bool clearBeforeRestore) {
    if (Server()) Server()->RestoreSnapshotCmd(NextTransNumber(), filename, clearBeforeRestore);
}

void TServerSettings::LogOnAck(std::uint32_t, bool, bool) {
    if (FMonitorSettings && Server()) Server()->GetSettingsCmd();
}

void TServerSettings::SettingsNotification(TQelMsg* msg) {
    TServerSettingSet set;
    const std::uint32_t count = msg->readUInt31();
    for (std::uint32_t i = 0; i < count && msg->Position() < msg->Size(); ++i) {
        const std::uint32_t id = msg->readUInt31();
        if (id <= 39) set.set(id);
        const std::uint32_t len = msg->readUInt31();
        const std::size_t start = msg->Position();
        switch (id) {
        case 1: FScheduledOn = msg->readBool(); break;
        case 7: FCommEnabled = msg->readBool(); break;
        case 8: FCheckPassWd = msg->readBool(); break;
        case 12: FUseGlobalTrellanRouter = msg->readBool(); break;
        case 16: FAutoBackupEnabled = msg->readBool(); break;
        case 19: FAutoBackupIncludeCache = msg->readBool(); break;
        case 28: FAllowRemoteTasks = msg->readBool(); break;
        case 2: FTranSettings = ReadLogCtrl(msg); break;
        case 3: FCommSettings = ReadLogCtrl(msg); break;
        case 4: FStateSettings = ReadLogCtrl(msg); break;
        case 5: FLowSettings = ReadLogCtrl(msg); break;
        case 15: FCqrSettings = ReadLogCtrl(msg); break;
        case 6: FBlp1ComputerID = msg->readUint2(); break;
        case 11: FTrellanComputerID = msg->readUint2(); break;
        case 13: FIPManagerPort = msg->readUint2(); break;
        case 9: FSystemClk = msg->readUInt31(); break;
        case 18: FAutoBackupInterval = msg->readUInt31(); break;
        case 22: FAutoBackupBaleCount = msg->readUInt31(); break;
        case 23: FMinConfigRewriteInterval = msg->readUInt31(); break;
        case 17: FAutoBackupBase = msg->readInt8(); break;
        case 14: FIPManagerKey = msg->readAsciiString(); break;
        case 21: FAutoBackupPath = msg->readAsciiString(); break;
        case 24: FWorkingDir = msg->readAsciiString(); break;
        case 25: FApplicationDir = msg->readAsciiString(); break;
        case 26: FDirSeparator = msg->readAscii(); break;
        case 20: FAutoBackupExtraPaths = ReadLines(msg, msg->readUInt31()); break;
        default: break;
        }
        // Every entry ends where its length says, whatever its value held.
        msg->SetPosition(start + len);
    }
    if (OnSettingsChanged) OnSettingsChanged(this, set);
    NotifySubscribers(this, ssSettingsRead, 0);
}

void TServerSettings::SetSettingsAck(std::uint32_t, TQelMsg* msg) {
    msg->readUInt31();  // count of entries
    const std::uint32_t id = msg->readUInt31();
    const std::uint32_t outcome = msg->readUInt31();
    if (outcome != 0 && OnError) OnError(this, id, outcome, SetSettingsOutcomeText(outcome));
}

void TServerSettings::LockNetworkStartAck(std::uint32_t transNum) {
    FLockTransNum = transNum;
    if (OnNetworkLocked) OnNetworkLocked(this);
}

void TServerSettings::LockNetworkStoppedNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (respCode == 3) {
        if (OnNetworkLockFailed) OnNetworkLockFailed(this, 3, std::string(), std::string());
    } else if (respCode == 4) {
        const std::string logon = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeString());
        const std::string app = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeString());
        if (OnNetworkLockFailed) OnNetworkLockFailed(this, 4, logon, app);
    } else if (OnNetworkUnLocked) {
        OnNetworkUnLocked(this, respCode);
    }
}

void TServerSettings::CreateBackupFileAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    std::string name;
    if (respCode == 1) name = msg->readAsciiString();
    if (OnBackupFileCreated) OnBackupFileCreated(this, respCode, name);
}

void TServerSettings::RestoreSnapshotAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    std::string files, errors;
    if (respCode == 1 || respCode == 2) {
        const std::uint32_t count = msg->readUInt31();
        for (std::uint32_t i = 0; i < count && msg->Position() < msg->Size(); ++i) {
            files += msg->readAsciiString() + "\r\n";
            errors += msg->readAsciiString() + "\r\n";
        }
    }
    if (OnSnapShotRestored) OnSnapShotRestored(this, respCode, files, errors);
}

void TServerSettings::MessageRejectedNotification(TQelMsg*, std::uint32_t Code, const std::string& reason) {
    if (OnError) OnError(this, 4, Code, reason);
}

}  // namespace quorvel
