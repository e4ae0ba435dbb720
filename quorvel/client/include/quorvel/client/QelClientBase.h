// Base of every component that talks to the server on its own account: it
// observes the shared server connection and, each time that connection is
// up, clones the server session into a proxy of its own whose events reach
// one virtual handler each.
#pragma once

#include "quorvel/client/OrvaneProxies.h"
#include "quorvel/client/QelObserver.h"
#include "quorvel/client/ServerConnection.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

using TErrorEvent = std::function<void(void* Sender, std::int32_t errCode, const std::string& errMsg)>;

#define QEL_PRM_REJ TQelMsg* msg, std::uint32_t Code, const std::string& reason
#define QEL_PRM_NOTH TQelMsg* msg
#define QEL_PRM_CLOSED std::uint32_t reasonCode, const std::string& reasonText

// X(proxy event, handler, kind, bound): the handlers in slot order. The
// events marked 0 are left unassigned by Connect.
#define QEL_CLIENT_HANDLERS(X)                                                                    \
    X(MessageRejectedNotification, MessageRejectedNotification, REJ, 1)                           \
    X(MessageNotHandledNotification, QelMsgWasNotHandled, NOTH, 1)                                \
    X(SessionClosedNotification, SessionClosedNotification, CLOSED, 1)                            \
    X(LogonAck, LogOnAck, LOGON, 1)                                                               \
    X(SettingsNotification, SettingsNotification, MSG, 1)                                         \
    X(SetSettingsAck, SetSettingsAck, TRANSMSG, 1)                                                \
    X(NetworkMapNotification, NetworkMapNotification, MSG, 1)                                     \
    X(LockNetworkStartAck, LockNetworkStartAck, TRANS, 1)                                         \
    X(LockNetworkStoppedNotification, LockNetworkStoppedNotification, DEFMSG, 1)                  \
    X(BatchModeStartAck, BatchModeStartAck, DEF, 1)                                               \
    X(BatchModeStopAck, BatchModeStopAck, TRANS, 1)                                               \
    X(DataBrokersEnumerateNotification, DataBrokersEnumerateNotification, DEFMSG, 1)              \
    X(OpenDataBrokerSessionAck, OpenDataBrokerSessionAck, DEF, 1)                                 \
    X(AnnounceAccessLevel, AnnounceAccessLevel, ANN, 1)                                           \
    X(OpenSecuritySessionAck, OpenSecuritySessionAck, OPENSES, 1)                                 \
    X(OpenActiveDataBrokerSessionAck, OpenActiveDataBrokerSessionAck, DEF, 1)                     \
    X(AddDeviceAck, AddDeviceAck, DEF, 1)                                                         \
    X(RenameDeviceAck, RenameDeviceAck, DEF, 1)                                                   \
    X(DeleteBranchAck, DeleteBranchAck, DEF, 1)                                                   \
    X(MoveBranchAck, MoveBranchAck, DEF, 1)                                                       \
    X(LogAdviseNotification, LogAdviseNotification, LOGADV, 1)                                    \
    X(AddLogMessageAck, AddLogMessageAck, DEF, 1)                                                 \
    X(ModemEnumerateAck, ModemEnumerateAck, TRANSMSG, 1)                                          \
    X(ModemGetInformationAck, ModemGetInformationAck, TRANSMSG, 1)                                \
    X(ModemChangeAck, ModemChangeAck, DEF, 1)                                                     \
    X(ModemChangedNotification, ModemChangedNotification, MSG, 1)                                 \
    X(ModemAddAck, ModemAddAck, DEF, 1)                                                           \
    X(ModemDeleteAck, ModemDeleteAck, DEF, 1)                                                     \
    X(GetServerClockAck, GetServerClockAck, TRANSMSG, 1)                                          \
    X(DescribeDeviceRelationsAck, DescribeDeviceRelationsAck, TRANSMSG, 1)                        \
    X(DescribeDeviceRelationsExAck, DescribeDeviceRelationsExAck, TRANSMSG, 1)                    \
    X(EnumerateTAPILinesStartedNotification, EnumerateTAPILinesStartedNotification, TRANS, 0)     \
    X(EnumerateTAPILinesLineAddedNotification, EnumerateTAPILinesLineAddedNotification, TRANSMSG, 1) \
    X(EnumerateTAPILinesLineRemovedNotification, EnumerateTAPILinesLineRemovedNotification, TRANSMSG, 1) \
    X(EnumerateTAPILinesStoppedNotification, EnumerateTAPILinesStoppedNotification, DEF, 1)       \
    X(EnumerateCountriesAck, EnumerateCountriesAck, DEFMSG, 1)                                    \
    X(GetCurrentLocaleAck, GetCurrentLocaleAck, TRANSMSG, 1)                                      \
    X(TranslateDialingStringAck, TranslateDialingStringAck, DEFMSG, 1)                            \
    X(EnumerateTrellanRoutersStartAck, EnumerateTrellanRoutersStartAck, DEFMSG, 1)                \
    X(EnumerateTrellanRoutersNotification, EnumerateTrellanRoutersNotification, DEFMSG, 1)        \
    X(EnumerateTrellanRoutersStoppedNotification, EnumerateTrellanRoutersStoppedNotification, DEF, 0) \
    X(OpenTrellanRouterSessionAck, OpenTrellanRouterSessionAck, DEF, 1)                           \
    X(ListComPortsAck, ListComPortsAck, DEFMSG, 1)                                                \
    X(ListDeviceDefaultSettingsAck, listDeviceDefaultSettingsAck, DEFMSG, 1)                      \
    X(EnumerateTrellanRouterNamesStartAck, EnumerateTrellanRouterNamesStartAck, TRANS, 1)         \
    X(EnumerateTrellanRouterNamesNotification, EnumerateTrellanRouterNamesNotification, DEFMSG, 1) \
    X(EnumerateTrellanRouterNamesStoppedNotification, EnumerateTrellanRouterNamesStoppedNotification, TRANS, 1) \
    X(OpenNamedTrellanRouterSessionAck, OpenNamedTrellanRouterSessionAck, DEF, 1)                 \
    X(CreateBackupFileAck, CreateBackupFileAck, DEFMSG, 1)                                        \
    X(RestoreSnapshotAck, RestoreSnapshotAck, DEFMSG, 1)                                          \
    X(ClearLogFilesAck, ClearLogFilesAck, DEF, 1)                                                 \
    X(ZipLogFilesAck, ZipLogFilesAck, DEFMSG, 1)                                                  \
    X(RetrieveFileAck, RetrieveFileAck, DEFMSG, 1)                                                \
    X(RetrieveFileFragmentAck, RetrieveFileFragmentAck, DEFMSG, 1)                                \
    X(MonitorPooledResourcesStartAck, MonitorPooledResourcesStartAck, TRANS, 1)                   \
    X(MonitorPooledResourcesNotification, MonitorPooledResourcesNotification, TRANSMSG, 1)        \
    X(MonitorPooledResourcesStoppedNotification, MonitorPooledResourcesStoppedNotification, DEF, 1) \
    X(MonitorOperationsStartAck, MonitorOperationsStartAck, DEF, 1)                               \
    X(MonitorOperationsAddedNotification, MonitorOperationsAddedNotification, TRANSMSG, 1)        \
    X(MonitorOperationsChangedNotification, MonitorOperationsChangedNotification, TRANSMSG, 1)    \
    X(MonitorOperationsDeletedNotification, MonitorOperationsDeletedNotification, TRANSMSG, 1)    \
    X(OpenTasksSessionAck, OpenTasksSessionAck, DEF, 1)                                           \
    X(EnumerateViewsNotification, EnumerateViewsNotification, TRANSMSG, 1)                        \
    X(EnumerateViewsStoppedNotification, EnumerateViewsStoppedNotification, DEF, 0)               \
    X(AddViewAck, AddViewAck, DEFMSG, 0)                                                          \
    X(ChangeViewAck, ChangeViewAck, DEF, 1)                                                       \
    X(RemoveViewAck, RemoveViewAck, DEF, 1)                                                       \
    X(MonitorViewNotification, MonitorViewNotification, TRANSMSG, 1)                              \
    X(MonitorViewStoppedNotification, MonitorViewStoppedNotification, DEF, 1)                     \
    X(EnumerateViewMapNotification, EnumerateViewMapNotification, TRANSMSG, 1)                    \
    X(EnumerateViewMapStoppedNotification, EnumerateViewMapStoppedNotification, DEF, 1)           \
    X(GetDefaultSettingsAck, GetDefaultSettingsAck, DEFSET, 1)                                    \
    X(UDPDiscoverNotification, UDPDiscoverNotification, TRANSMSG, 1)                              \
    X(UDPDiscoverStoppedNotification, UDPDiscoverStoppedNotification, DEF, 1)

class TQelClientBase : public iObserver, public iSubject {
public:
    TQelClientBase();
    ~TQelClientBase() override;
    TQelClientBase(const TQelClientBase&) = delete;
    TQelClientBase& operator=(const TQelClientBase&) = delete;

    TQelOrvaneProxy* Server() const { return FServer; }
    TServerConnection* ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection* connection);
    bool AutoConnect() const { return FAutoConnect; }
    void SetAutoConnect(bool on);

    TErrorEvent OnError;
    TErrorEvent OnSessionClosed;

    void Connect();
    void DisconnectFromServer();
    std::uint32_t NextTransNumber();
    static std::uint32_t AsciiStringFieldSize(std::string_view text) {
        return static_cast<std::uint32_t>(text.size()) + 4;
    }

    // ---- handlers (empty unless said otherwise) --------------------------------
#define QEL_DECLARE_CLIENT_HANDLER(Event, Handler, Kind, Bound) virtual void Handler(QEL_PRM_##Kind);
    QEL_CLIENT_HANDLERS(QEL_DECLARE_CLIENT_HANDLER)
#undef QEL_DECLARE_CLIENT_HANDLER
    virtual void ServerConnectionNotification(std::uint32_t Status);

    // ---- iObserver / iSubject ----------------------------------------------------
    void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;
    void Subscribe(iObserver* Observer) override { FObservers.add(Observer); }
    void UnSubscribe(iObserver* Observer) override { FObservers.remove(Observer); }
    void NotifySubscribers(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override {
        FObservers.notify(Sender, ObsMessage, tag);
    }

protected:
    std::uint32_t transNumber = 1;

private:
    TQelOrvaneProxy* FServer = nullptr;
    TServerConnection* FServerConnection = nullptr;
    bool FAutoConnect = true;
    TObserverList FObservers;
};

}  // namespace quorvel
