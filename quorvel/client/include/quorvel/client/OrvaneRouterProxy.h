// The client end of a Trellan-router session, opened by the router's name.
#pragma once

#include "quorvel/client/ProxyReplyKinds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// X(name, kind, reply type), in handler slot order.
#define QEL_ROUTER_REPLIES(X)                                  \
    X(ListNodesAck, TRANSMSG, 502)                             \
    X(GetSettingsAck, DEFMSG, 504)                             \
    X(SetSettingsAck, DEFMSG, 506)                             \
    X(TrellanLinksEnumerateStartAck, TRANSMSG, 508)            \
    X(TrellanLinksEnumerateStoppedNotification, DEF, 511)      \
    X(TrellanLinksEnumerateLinksNotification, I2DEFMSG, 509)   \
    X(ResetRouterAck, DEF, 513)                                \
    X(PingAck, DEFMSG, 515)

class TQelOrvaneTrellanRouterProxy : public TQelProxy {
public:
    // Raises ELgrDeviceProxy when serverProxy is absent or not connected;
    // otherwise opens a session on its router and asks for the named router
    // through it (transaction 1).
    TQelOrvaneTrellanRouterProxy(TQelOrvaneProxy* serverProxy, std::u16string_view routerName);

    TSessionClosedEvent OnsessionClosedNotification;
    TMessageRejectedEvent OnMessageRejectedNotification;
    TServerNotifyEvent OnMessageNotHandledNotification;  // nothing fires it
    TQueryServerResponseEvent OnQueryServerResponse;
#define QEL_DECLARE_EVENT(Name, Kind, Type) QEL_EVT_##Kind On##Name;
    QEL_ROUTER_REPLIES(QEL_DECLARE_EVENT)
#undef QEL_DECLARE_EVENT

    bool onMessage(TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doQueryServerResponse(const std::u16string& serverName,
                               const std::u16string& releaseVersion) override;
#define QEL_DECLARE_HANDLER(Name, Kind, Type) virtual void do##Name(QEL_PRM_##Kind);
    QEL_ROUTER_REPLIES(QEL_DECLARE_HANDLER)
#undef QEL_DECLARE_HANDLER

    // Trellan addresses travel as their low 16 bits.
    void ListNodesCmd(std::uint32_t transNum);
    // Writes SettingNameCount as given, then every name of the list.
    void GetSettingsCmd(std::uint32_t transNum, std::uint32_t trellanAddress,
                        std::uint32_t SettingNameCount,
                        const std::vector<std::u16string>& SettingsNames);
    // Writes settingsCount name/value pairs; a pair missing from a shorter
    // list is written with empty texts.
    void SetSettingsCmd(std::uint32_t transNum, std::uint32_t trellanAddress,
                        std::uint32_t settingsCount, const std::vector<std::u16string>& SettingsNames,
                        const std::vector<std::u16string>& settingsValues);
    void TrellanLinksEnumerateStartCmd(std::uint32_t transNum);
    void TrellanLinksEnumerateStopCmd(std::uint32_t transNum);
    void ResetRouterCmd(std::uint32_t transNum, std::uint32_t trellanAddress);
    void PingCmd(std::uint32_t transNum, std::uint32_t trellanAddress, std::uint32_t packetSize);
};

}  // namespace quorvel
