#include "quorvel/client/OrvaneRouterProxy.h"

#include "../core/ProxyWire.h"

namespace quorvel {

using namespace wire;

TQelOrvaneTrellanRouterProxy::TQelOrvaneTrellanRouterProxy(TQelOrvaneProxy* serverProxy,
                                                           std::u16string_view routerName) {
    if (!serverProxy)
        throw ELgrDeviceProxy("Failed to create the Trellan proxy. Server proxy does not exist");
    if (!serverProxy->isConnected())
        throw ELgrDeviceProxy("Failed to create the Trellan proxy. Server proxy is not connected");
    openSession(serverProxy->Router());
    serverProxy->OpenNamedTrellanRouterSessionCommand(1, routerName, SessionNumber());
}

void TQelOrvaneTrellanRouterProxy::doMessageRejected(std::uint32_t Code, const std::string& reason,
                                                     TQelMsg* msg) {
    if (OnMessageRejectedNotification) OnMessageRejectedNotification(msg, Code, reason);
}

void TQelOrvaneTrellanRouterProxy::doSessionClosed(std::uint32_t Code, const std::string& reason) {
    if (OnsessionClosedNotification) OnsessionClosedNotification(Code, reason);
}

void TQelOrvaneTrellanRouterProxy::doQueryServerResponse(const std::u16string& serverName,
                                                         const std::u16string& releaseVersion) {
    if (OnQueryServerResponse) OnQueryServerResponse(serverName, releaseVersion);
}

#define QEL_PROXY_CLASS TQelOrvaneTrellanRouterProxy
QEL_ROUTER_REPLIES(QEL_PROXY_DEFINE_HANDLER)
#undef QEL_PROXY_CLASS

bool TQelOrvaneTrellanRouterProxy::onMessage(TQelMsg* msg) {
    switch (msg->msgType) {
        QEL_ROUTER_REPLIES(QEL_PROXY_DISPATCH_CASE)
    case 520:  // access level announcement: passed over
        msg->SetPosition(msg->Size());
        return true;
    case 521:  // address announcement: read and dropped
        msg->readUint2();
        return true;
    default:
        return TQelProxy::onMessage(msg);
    }
}

namespace {
W2 address(std::uint32_t a) { return W2{static_cast<std::uint16_t>(a & 0xFFFF)}; }
}  // namespace

void TQelOrvaneTrellanRouterProxy::ListNodesCmd(std::uint32_t transNum) {
    sendMsg(build(501, U31{transNum}));
}

void TQelOrvaneTrellanRouterProxy::GetSettingsCmd(std::uint32_t transNum,
                                                  std::uint32_t trellanAddress,
                                                  std::uint32_t SettingNameCount,
                                                  const std::vector<std::u16string>& SettingsNames) {
    TQelMsg* m = build(503, U31{transNum}, address(trellanAddress), U31{SettingNameCount});
    for (const auto& n : SettingsNames) m->appendUnicodeString(n);
    sendMsg(m);
}

void TQelOrvaneTrellanRouterProxy::SetSettingsCmd(
    std::uint32_t transNum, std::uint32_t trellanAddress, std::uint32_t settingsCount,
    const std::vector<std::u16string>& SettingsNames,
    const std::vector<std::u16string>& settingsValues) {
    TQelMsg* m = build(505, U31{transNum}, address(trellanAddress), U31{settingsCount});
    auto at = [](const std::vector<std::u16string>& v, std::size_t i) -> std::u16string_view {
        return i < v.size() ? std::u16string_view(v[i]) : std::u16string_view();
    };
    for (std::uint32_t i = 0; i < settingsCount; ++i) {
        m->appendUnicodeString(at(SettingsNames, i));
        m->appendUnicodeString(at(settingsValues, i));
    }
    sendMsg(m);
}

void TQelOrvaneTrellanRouterProxy::TrellanLinksEnumerateStartCmd(std::uint32_t transNum) {
    sendMsg(build(507, U31{transNum}));
}

void TQelOrvaneTrellanRouterProxy::TrellanLinksEnumerateStopCmd(std::uint32_t transNum) {
    sendMsg(build(510, U31{transNum}));
}

void TQelOrvaneTrellanRouterProxy::ResetRouterCmd(std::uint32_t transNum,
                                                  std::uint32_t trellanAddress) {
    sendMsg(build(512, U31{transNum}, address(trellanAddress)));
}

void TQelOrvaneTrellanRouterProxy::PingCmd(std::uint32_t transNum, std::uint32_t trellanAddress,
                                           std::uint32_t packetSize) {
    sendMsg(build(514, U31{transNum}, address(trellanAddress),
                  W2{static_cast<std::uint16_t>(packetSize & 0xFFFF)}));
}

}  // namespace quorvel
