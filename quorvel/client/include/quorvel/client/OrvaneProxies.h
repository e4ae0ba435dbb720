// The client end of a server session: one method per command, one virtual
// handler per kind of reply whose default fires the matching event.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelMsg.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// ---- event signatures -------------------------------------------------------

using TDefaultEvent = std::function<void(std::uint32_t transNum, std::uint32_t respCode)>;
using TDefaultMsgEvent =
    std::function<void(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg)>;
using TMsgEvent = std::function<void(TQelMsg* msg)>;
using TTransactionEvent = std::function<void(std::uint32_t transNum)>;
using TTransactionMsgEvent = std::function<void(std::uint32_t transNum, TQelMsg* msg)>;
using TLogonAckEvent = std::function<void(std::uint32_t transNum, bool Status, bool AdminServer)>;
using TLogonExChallengeEvent = std::function<void(
    std::uint32_t TransactionNumber, std::uint32_t serverToken, const std::vector<std::uint8_t>& digest)>;
using TLogAdviseNotificationEvent =
    std::function<void(std::uint32_t transNum, bool MoreToCome, TQelMsg* msg)>;
using TOpenSesEvent =
    std::function<void(std::uint32_t transNum, std::uint32_t respCode, std::uint32_t sesNum)>;
using TAnnouncement = std::function<void(std::uint32_t level)>;
using TDefaultSettingsEvent =
    std::function<void(std::uint32_t transNum, std::uint32_t numSettings, TQelMsg* msg)>;
using TQueryServerResponseEvent =
    std::function<void(const std::u16string& serverName, const std::u16string& releaseVersion)>;

// Event type and handler parameters of each kind of reply.
#define QEL_EVT_DEF TDefaultEvent
#define QEL_EVT_DEF1 TDefaultEvent
#define QEL_EVT_DEFMSG TDefaultMsgEvent
#define QEL_EVT_MSG TMsgEvent
#define QEL_EVT_TRANS TTransactionEvent
#define QEL_EVT_TRANSMSG TTransactionMsgEvent
#define QEL_EVT_LOGON TLogonAckEvent
#define QEL_EVT_CHAL TLogonExChallengeEvent
#define QEL_EVT_LOGADV TLogAdviseNotificationEvent
#define QEL_EVT_OPENSES TOpenSesEvent
#define QEL_EVT_ANN TAnnouncement
#define QEL_EVT_DEFSET TDefaultSettingsEvent
#define QEL_EVT_CLOSED TSessionClosedEvent
#define QEL_EVT_REJ TMessageRejectedEvent
#define QEL_EVT_NOTH TServerNotifyEvent
#define QEL_EVT_QSR TQueryServerResponseEvent

#define QEL_PRM_DEF std::uint32_t transNum, std::uint32_t respCode
#define QEL_PRM_DEF1 std::uint32_t transNum, std::uint32_t respCode
#define QEL_PRM_DEFMSG std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg
#define QEL_PRM_MSG TQelMsg* msg
#define QEL_PRM_TRANS std::uint32_t transNum
#define QEL_PRM_TRANSMSG std::uint32_t transNum, TQelMsg* msg
#define QEL_PRM_LOGON std::uint32_t transNum, bool Status, bool AdminServer
#define QEL_PRM_CHAL std::uint32_t transNum, TQelMsg* msg
#define QEL_PRM_LOGADV std::uint32_t transNum, bool MoreToCome, TQelMsg* msg
#define QEL_PRM_OPENSES std::uint32_t transNum, std::uint32_t respCode, std::uint32_t sesNum
#define QEL_PRM_ANN std::uint32_t level
#define QEL_PRM_DEFSET std::uint32_t transNum, std::uint32_t numSettings, TQelMsg* msg

#define QEL_ARG_DEF transNum, respCode
#define QEL_ARG_DEF1 transNum, respCode
#define QEL_ARG_DEFMSG transNum, respCode, msg
#define QEL_ARG_MSG msg
#define QEL_ARG_TRANS transNum
#define QEL_ARG_TRANSMSG transNum, msg
#define QEL_ARG_LOGON transNum, Status, AdminServer
#define QEL_ARG_LOGADV transNum, MoreToCome, msg
#define QEL_ARG_OPENSES transNum, respCode, sesNum
#define QEL_ARG_ANN level
#define QEL_ARG_DEFSET transNum, numSettings, msg

// The replies of the server session: X(name, kind, reply type). The handler
// is do<name>, the event On<name>. DEF1 replies carry only the transaction
// number (the event reports respCode 0).
#define QEL_ORVANE_REPLIES(X)                                  \
    X(LogonAck, LOGON, 125)                                    \
    X(SettingsNotification, MSG, 102)                          \
    X(SetSettingsAck, TRANSMSG, 123)                           \
    X(NetworkMapNotification, MSG, 105)                        \
    X(LockNetworkStartAck, TRANS, 902)                         \
    X(LockNetworkStoppedNotification, DEFMSG, 904)             \
    X(BatchModeStartAck, DEF1, 170)                            \
    X(BatchModeStopAck, TRANS, 172)                            \
    X(DataBrokersEnumerateNotification, DEFMSG, 147)           \
    X(OpenDataBrokerSessionAck, DEF, 150)                      \
    X(OpenActiveDataBrokerSessionAck, DEF, 152)                \
    X(OpenSecuritySessionAck, OPENSES, 188)                    \
    X(AnnounceAccessLevel, ANN, 189)                           \
    X(AddDeviceAck, DEF, 107)                                  \
    X(RenameDeviceAck, DEF, 111)                               \
    X(DeleteBranchAck, DEF, 113)                               \
    X(MoveBranchAck, DEF, 120)                                 \
    X(LogAdviseNotification, LOGADV, 116)                      \
    X(AddLogMessageAck, DEF, 141)                              \
    X(ModemEnumerateAck, TRANSMSG, 129)                        \
    X(ModemGetInformationAck, TRANSMSG, 131)                   \
    X(ModemChangeAck, DEF, 134)                                \
    X(ModemChangedNotification, MSG, 133)                      \
    X(ModemAddAck, DEF, 136)                                   \
    X(ModemDeleteAck, DEF, 138)                                \
    X(GetServerClockAck, TRANSMSG, 145)                        \
    X(DescribeDeviceRelationsAck, TRANSMSG, 154)               \
    X(DescribeDeviceRelationsExAck, TRANSMSG, 914)             \
    X(EnumerateTAPILinesStartedNotification, TRANS, 156)       \
    X(EnumerateTAPILinesLineAddedNotification, TRANSMSG, 157)  \
    X(EnumerateTAPILinesLineRemovedNotification, TRANSMSG, 158) \
    X(EnumerateTAPILinesStoppedNotification, DEF, 160)         \
    X(EnumerateCountriesAck, DEFMSG, 162)                      \
    X(GetCurrentLocaleAck, TRANSMSG, 174)                      \
    X(TranslateDialingStringAck, DEFMSG, 176)                  \
    X(EnumerateTrellanRoutersStartAck, DEFMSG, 178)            \
    X(EnumerateTrellanRoutersNotification, DEFMSG, 179)        \
    X(EnumerateTrellanRoutersStoppedNotification, DEF1, 181)   \
    X(OpenTrellanRouterSessionAck, DEF, 183)                   \
    X(ListComPortsAck, DEFMSG, 191)                            \
    X(ListDeviceDefaultSettingsAck, DEFMSG, 186)               \
    X(EnumerateTrellanRouterNamesStartAck, TRANS, 193)         \
    X(EnumerateTrellanRouterNamesNotification, DEFMSG, 194)    \
    X(EnumerateTrellanRouterNamesStoppedNotification, TRANS, 196) \
    X(OpenNamedTrellanRouterSessionAck, DEF, 198)              \
    X(ListDiscsAck, TRANSMSG, 908)                             \
    X(ListDirectoryFilesAck, DEFMSG, 910)                      \
    X(CreateDirectoryAck, DEFMSG, 912)                         \
    X(CreateBackupFileAck, DEFMSG, 916)                        \
    X(RestoreSnapshotAck, DEFMSG, 918)                         \
    X(ClearLogFilesAck, DEF, 920)                              \
    X(ZipLogFilesAck, DEFMSG, 922)                             \
    X(RetrieveFileAck, DEFMSG, 924)                            \
    X(RetrieveFileFragmentAck, DEFMSG, 926)                    \
    X(MonitorPooledResourcesStartAck, TRANS, 939)              \
    X(MonitorPooledResourcesNotification, TRANSMSG, 940)       \
    X(MonitorPooledResourcesStoppedNotification, DEF, 942)     \
    X(MonitorOperationsStartAck, DEF, 932)                     \
    X(MonitorOperationsAddedNotification, TRANSMSG, 933)       \
    X(MonitorOperationsChangedNotification, TRANSMSG, 934)     \
    X(MonitorOperationsDeletedNotification, TRANSMSG, 935)     \
    X(OpenTasksSessionAck, DEF, 944)                           \
    X(EnumerateViewsNotification, TRANSMSG, 946)               \
    X(EnumerateViewsStoppedNotification, DEF, 948)             \
    X(AddViewAck, DEFMSG, 954)                                 \
    X(ChangeViewAck, DEF, 956)                                 \
    X(RemoveViewAck, DEF, 958)                                 \
    X(MonitorViewNotification, TRANSMSG, 950)                  \
    X(MonitorViewStoppedNotification, DEF, 952)                \
    X(EnumerateViewMapNotification, TRANSMSG, 960)             \
    X(EnumerateViewMapStoppedNotification, DEF, 962)           \
    X(GetDefaultSettingsAck, DEFSET, 964)                      \
    X(UDPDiscoverNotification, TRANSMSG, 966)                  \
    X(UDPDiscoverStoppedNotification, DEF, 968)

// Commands whose body is the transaction number alone: X(method, type).
#define QEL_ORVANE_TRANS_COMMANDS(X)          \
    X(GetDefaultSettingsCmd, 963)             \
    X(GetServerClockCmd, 144)                 \
    X(LockNetworkStartCmd, 901)               \
    X(LockNetworkStopCmd, 903)                \
    X(BatchModeStartCmd, 169)                 \
    X(BatchModeStopCmd, 171)                  \
    X(DescribeDeviceRelationsExCmd, 913)      \
    X(LogAdviseContinueCmd, 117)              \
    X(LogAdviseStopCmd, 118)                  \
    X(ClearLogFilesCmd, 919)                  \
    X(ModemEnumerateCmd, 128)                 \
    X(EnumerateTAPILinesStartCmd, 155)        \
    X(EnumerateTAPILinesStopCmd, 159)         \
    X(EnumerateCountriesCmd, 161)             \
    X(GetCurrentLocaleCmd, 173)               \
    X(EnumerateTrellanRoutersStartCmd, 177)   \
    X(EnumerateTrellanRoutersStopCmd, 180)    \
    X(EnumerateTrellanRouterNamesStartCommand, 192) \
    X(EnumerateTrellanRouterNamesStopCommand, 195)  \
    X(DataBrokersEnumerateCmd, 146)           \
    X(DataBrokersEnumerateStopCmd, 148)       \
    X(ListDiscsCmd, 907)                      \
    X(MonitorOperationsStartCmd, 931)         \
    X(MonitorOperationsStopCmd, 937)          \
    X(MonitorPooledResourcesStartCmd, 938)    \
    X(MonitorPooledResourcesStopCmd, 941)     \
    X(EnumerateViewsStartCmd, 945)            \
    X(EnumerateViewsStopCmd, 947)             \
    X(MonitorViewStopCmd, 951)                \
    X(EnumerateViewMapStopCmd, 961)           \
    X(UDPDiscoverStopCmd, 967)

// The three decoding routines the session proxies share.
void ReadTransResp(TQelMsg* msg, std::uint32_t& transNum, std::uint32_t& respCode);
void ReadTransBool(TQelMsg* msg, std::uint32_t& transNum, bool& value);
inline std::uint16_t SwapBytes16(std::uint16_t w) {
    return static_cast<std::uint16_t>((w >> 8) | (w << 8));
}

class TQelOrvaneProxy : public TQelProxy {
public:
    TQelOrvaneProxy() = default;
    // A second server session sharing the logon of serverProxy: opens a new
    // session on its router and asks the server, through serverProxy's
    // session, to clone that session into it.
    static TQelOrvaneProxy* Create_via_clone(TQelOrvaneProxy* serverProxy);

    // ---- events -------------------------------------------------------------
    TSessionClosedEvent OnSessionClosedNotification;
    TMessageRejectedEvent OnMessageRejectedNotification;
    TServerNotifyEvent OnMessageNotHandledNotification;  // nothing fires it
    TLogonExChallengeEvent OnLogonExChallenge;
    TLogonAckEvent OnLogonExAck;  // nothing fires it: 930 fires OnLogonAck
    TQueryServerResponseEvent OnQueryServerResponse;
    TTransactionEvent OnOpenDeviceSessionByIdAck;  // no reply is routed to it
#define QEL_DECLARE_EVENT(Name, Kind, Type) QEL_EVT_##Kind On##Name;
    QEL_ORVANE_REPLIES(QEL_DECLARE_EVENT)
#undef QEL_DECLARE_EVENT

    // ---- handlers -----------------------------------------------------------
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doQueryServerResponse(const std::u16string& serverName,
                               const std::u16string& releaseVersion) override;
    // Reads the server token (host order) and the 16-byte digest only when
    // OnLogonExChallenge is assigned.
    virtual void doLogonExChallenge(std::uint32_t transNum, TQelMsg* msg);
    virtual void doOpenDeviceSessionByIdAck(std::uint32_t transNum);
#define QEL_DECLARE_HANDLER(Name, Kind, Type) virtual void do##Name(QEL_PRM_##Kind);
    QEL_ORVANE_REPLIES(QEL_DECLARE_HANDLER)
#undef QEL_DECLARE_HANDLER

    bool onMessage(TQelMsg* msg) override;

    // ---- commands -----------------------------------------------------------
    void CloneSessionCmd(std::uint32_t newSesNum);
    void CloneSession(std::uint32_t newSessNum) { CloneSessionCmd(newSessNum); }
    void LogOnCmd(std::uint32_t transNum, std::u16string_view acct, std::u16string_view passwd,
                  std::u16string_view client);
    void LogonExStartCmd(std::uint32_t transNum, std::u16string_view accountName,
                         std::u16string_view applicationName);
    void LogonExResponse(std::uint32_t transNum, std::u16string_view accountName,
                         std::uint32_t clientToken, const std::array<std::uint8_t, 16>& digest);
    void OpenDeviceSessionCmd(std::u16string_view DevName, std::uint32_t newSessNum);
    void OpenDeviceSessionByIdCmd(std::uint32_t transNum, std::uint32_t DevObjID,
                                  std::uint32_t newSessNum);
    void OpenDataBrokerSessionCmd(std::uint32_t transNum, std::uint32_t brokerId,
                                  std::uint32_t newSesNum);
    void OpenActiveDataBrokerSessionCmd(std::uint32_t transNum, std::u16string_view devName,
                                        std::uint32_t newSesNum);
    void OpenTrellanRouterSessionCmd(std::uint32_t transNum, std::uint16_t RouterTrellanAddress,
                                     std::uint32_t newSessNum);
    void OpenNamedTrellanRouterSessionCommand(std::uint32_t transNum, std::u16string_view Name,
                                              std::uint32_t newSessNum);
    void OpenSecuritySessionCmd(std::uint32_t transNum, std::uint32_t sesNum);
    void OpenTasksSessionCmd(std::uint32_t transNum, std::uint32_t sesNum);
    void GetSettingsCmd();
    // Copies the whole settings stream, whatever its position.
    void SetSettingsCmd(std::uint32_t transNum, const TQelStream& settings);
    void ListDeviceDefaultSettingsCmd(std::uint32_t transNum, const Uint31Array& deviceTypes);
    void EnumerateNetworkMapCmd();
    void AddDeviceCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                      std::u16string_view anchorName, std::uint32_t anchorCode, TOvsDevType devtype,
                      std::u16string_view name);
    void RenameDeviceCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                         std::u16string_view DevName, std::u16string_view NewName);
    void DeleteBranchCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                         std::u16string_view DevName);
    void MoveBranchCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                       std::u16string_view DevName, std::u16string_view AnchorName,
                       std::uint32_t anchorCode);
    void DescribeDeviceRelationsCmd(std::uint32_t transNum);
    void DescribeDeviceRelationsCmd(std::uint32_t transNum, bool sendSlotInfo);
    void LogAdviseStartCmd(std::uint32_t transNum, std::uint32_t logId, std::uint32_t maxRecs,
                           std::uint32_t backupcnt, bool showAtEnd);
    void AddLogMessageCmd(std::uint32_t transNum, std::uint32_t logId, std::int64_t recDate,
                          std::string_view msgStr);
    void ZipLogFilesCmd(std::uint32_t transNum, std::string_view Filename);
    void ModemGetInformationCmd(std::uint32_t transNum, std::u16string_view typeName);
    void ModemChangeCmd(std::uint32_t transNum, std::u16string_view modemTypeName,
                        std::string_view reset, std::string_view init);
    void ModemAddCmd(std::uint32_t transNum, std::u16string_view modemTypeName,
                     std::string_view reset, std::string_view init);
    void ModemDeleteCmd(std::uint32_t transNum, std::u16string_view typeName);
    void TranslateDialingStringCmd(std::uint32_t transNum, std::string_view LineName,
                                   std::uint32_t CountryCode, std::string_view AreaCode,
                                   std::string_view PhoneNumber);
    void ListComPortsCmd(std::uint32_t transNum, bool sendFriendlyNames);
    void ListDirectoryFilesCmd(std::uint32_t transNum, std::string_view path, bool listPathParent);
    void CreateDirectoryCmd(std::uint32_t transNum, std::string_view path);
    // AddedFileNames: one extra file name per line (CR, LF or CR LF).
    void CreateBackupFileCmd(std::uint32_t transNum, std::string_view Filename,
                             std::string_view AddedFileNames, bool includeBrokerTables);
    void RestoreSnapshotCmd(std::uint32_t transNum, std::string_view Filename,
                            bool ClearBeforeRestore);
    void RetrieveFileCmd(std::uint32_t transNum, std::string_view fileName);
    void RetrieveFileContinueCmd(std::uint32_t transNum, bool stop);
    void MonitorViewStartCmd(std::uint32_t transNum, std::uint32_t viewId);
    void AddViewCmd(std::uint32_t transNum, std::string_view viewDescXML);
    void ChangeViewCmd(std::uint32_t transNum, std::uint32_t viewId, std::string_view viewDescXML);
    void RemoveViewCmd(std::uint32_t transNum, std::uint32_t viewId);
    void EnumerateViewMapStartCmd(std::uint32_t transNum, std::uint32_t viewID,
                                  std::uint32_t viewOption);
    void UDPDiscoverStartCmd(std::uint32_t transNum, std::uint16_t devicePort,
                             std::uint16_t deviceMask);
#define QEL_DECLARE_TRANS_COMMAND(Name, Type) void Name(std::uint32_t transNum);
    QEL_ORVANE_TRANS_COMMANDS(QEL_DECLARE_TRANS_COMMAND)
#undef QEL_DECLARE_TRANS_COMMAND
};

}  // namespace quorvel
