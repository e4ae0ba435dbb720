#include "quorvel/netmap/TrellanTool.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelDispatchMessage.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <iterator>

namespace quorvel {

namespace {

using qel::platform::codepage::utf16_to_utf8;
using qel::platform::codepage::utf8_to_utf16;

constexpr std::uint32_t kRefused = 999999;
constexpr std::uint32_t kSessionEnded = 99;
constexpr std::uint32_t kStillRunning = 5;
constexpr std::uint32_t kFindStart = 1012;

template <class Map>
std::string Lines(const Map& map) {
    std::string out;
    for (auto& [key, value] : map) out += value.toStringWithNetMapID() + "\r\n";
    return out;
}

template <class Map>
auto At(const Map& map, int index) -> decltype(&map.begin()->second) {
    if (index < 0 || static_cast<std::size_t>(index) >= map.size()) return nullptr;
    return &std::next(map.begin(), index)->second;
}

}  // namespace

// ---- records ----------------------------------------------------------------------

void TNode::Read(TQelMsg* msg) {
    trellanID = msg->readUint2();
    netMapID = msg->readUInt4(true);
    isRouter = msg->readBool();
}

void TLink::Read(TQelMsg* msg) {
    node1.Read(msg);
    node2.Read(msg);
    WorstCaseReponseTime = msg->readUInt4(true);
}

std::vector<TLink> TLink::ReadList(TQelMsg* msg) {
    const std::uint32_t count = msg->readUInt31();
    std::vector<TLink> links;
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= kWireSize; ++i) {
        links.emplace_back();
        links.back().Read(msg);
    }
    return links;
}

// ---- router sessions ------------------------------------------------------------------

TTrellanProxy::TTrellanProxy(TTrellanTool* aOwner, TQelOrvaneProxy* serverProxy, const std::string& name)
    : TQelOrvaneTrellanRouterProxy(serverProxy, utf8_to_utf16(name)), routerName(name), myOwner(aOwner) {
    TrellanLinksEnumerateStartCmd(myOwner->NextTransNumber());
}

void TTrellanProxy::doTrellanLinksEnumerateStartAck(std::uint32_t, TQelMsg* msg) {
    for (const TLink& link : TLink::ReadList(msg)) {
        DebugTraceChannel("TrellanTool", routerName + ": Adding Link: " + link.toStringWithNetMapID());
        AddLink(link, true);
    }
}

void TTrellanProxy::doTrellanLinksEnumerateLinksNotification(std::uint32_t, std::uint32_t kind, TQelMsg* msg) {
    if (msg->Remaining() < TLink::kWireSize) return;
    TLink link;
    link.Read(msg);
    const char* what = kind == 1 ? ": Adding Link: " : kind == 2 ? ": Deleting Link: " : kind == 3 ? ": Changing Link: " : nullptr;
    if (!what) return;
    DebugTraceChannel("TrellanTool", routerName + what + link.toStringWithNetMapID());
    if (kind == 1)
        AddLink(link, true);
    else if (kind == 2)
        DeleteLink(link, true);
    else
        ChangeLink(link);
}

void TTrellanProxy::AddLink(const TLink& link, bool withEvents) {
    linkList.emplace(link.ToString(), link);
    for (const TNode* node : {&link.node1, &link.node2})
        if (nodeList.emplace(node->ToString(), *node).second && myOwner->OnNodeAdded)
            myOwner->OnNodeAdded(myOwner, routerName, *node);
    if (withEvents && myOwner->OnLinkAdded) myOwner->OnLinkAdded(myOwner, routerName, link);
}

void TTrellanProxy::DeleteLink(const TLink& link, bool withEvents) {
    auto it = linkList.find(link.ToString());
    if (it == linkList.end()) return;
    const TLink removed = it->second;
    linkList.erase(it);
    for (const TNode* node : {&removed.node1, &removed.node2}) {
        const std::string key = node->ToString();
        const bool used = std::any_of(linkList.begin(), linkList.end(), [&](auto& e) {
            return e.second.node1.ToString() == key || e.second.node2.ToString() == key;
        });
        auto n = nodeList.find(key);
        if (used || n == nodeList.end()) continue;
        const TNode gone = n->second;
        nodeList.erase(n);
        if (myOwner->OnNodeDeleted) myOwner->OnNodeDeleted(myOwner, routerName, gone);
    }
    if (withEvents && myOwner->OnLinkDeleted) myOwner->OnLinkDeleted(myOwner, routerName, link);
}

void TTrellanProxy::ChangeLink(const TLink& link) {
    if (!linkList.count(link.ToString())) {
        AddLink(link, true);
        return;
    }
    DeleteLink(link, false);
    AddLink(link, false);
    if (myOwner->OnLinkChanged) myOwner->OnLinkChanged(myOwner, routerName, link);
}

// ---- device sessions -------------------------------------------------------------------

namespace trellantool {

TDeviceProxy::TDeviceProxy(TTrellanTool* aOwner, TQelOrvaneProxy* serverProxy, const std::string& devName,
                           TOvsDevType devType)
    : TQelOrvaneDeviceProxy(serverProxy, utf8_to_utf16(devName), devType),
      DeviceName(devName),
      myOwner(aOwner),
      QelTimerStop(aOwner) {
    QelTimerStop.OnTimer = [this](void*) { StopTimerTick(); };
}

void TDeviceProxy::StopTimerTick() {
    QelTimerStop.SetEnabled(false);
    if (FindingNeighbors) FindTrellanNeighboursStopCmd(TrellanNeighborTrans);
}

void TDeviceProxy::doFindTrellanNeighboursStartAck(std::uint32_t transNum) {
    TrellanNeighborTrans = transNum;
    if (findNeighborTime != 0) {
        QelTimerStop.SetInterval(findNeighborTime);
        QelTimerStop.SetEnabled(true);
    }
}

void TDeviceProxy::doFindTrellanNeighboursStoppedNotification(std::uint32_t, std::uint32_t respCode) {
    QelTimerStop.SetEnabled(false);
    if (respCode == kStillRunning) return;
    FindingNeighbors = false;
    TrellanNeighborTrans = 0;
    myOwner->NeighborSearchStopped(this, respCode, notTrellanID);
}

void TDeviceProxy::doIdentifyLoggerProtocolStatusNotification(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnIdentifyProtocolStatus) myOwner->OnIdentifyProtocolStatus(myOwner, DeviceName, respCode);
}

void TDeviceProxy::doIdentifyLoggerProtocolStoppedNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    IdentifyingProtocol = false;
    std::uint32_t protocol = 0, address = 0, model = 0;
    if (respCode == 1 || respCode == 2) {
        protocol = msg->readUInt31();
        address = msg->readUint2();
        if (respCode == 2) model = msg->readUInt31();
    }
    myOwner->IdentificationStopped(this, respCode, protocol, address, model);
}

void TDeviceProxy::doMessageRejected(std::uint32_t, const std::string&, TQelMsg* msg) {
    if (msg && msg->msgType == kFindStart) doFindTrellanNeighboursStoppedNotification(0, kRefused);
}

void TDeviceProxy::doSessionClosed(std::uint32_t, const std::string&) {
    QelTimerStop.SetEnabled(false);
    // A session that both searched and identified ends both; it is freed once.
    if (FindingNeighbors) {
        FindingNeighbors = false;
        myOwner->NeighborSearchStopped(this, kSessionEnded, 0);
    }
    if (IdentifyingProtocol) {
        IdentifyingProtocol = false;
        myOwner->IdentificationStopped(this, kSessionEnded, kSessionEnded, kSessionEnded, kSessionEnded);
    }
}

}  // namespace trellantool

// ---- the tool ------------------------------------------------------------------------------

TTrellanTool::~TTrellanTool() { FreeAll(); }

void TTrellanTool::FreeAll() {
    for (auto& [name, proxy] : TrellanProxyList) delete proxy;
    TrellanProxyList.clear();
    for (auto& [name, session] : DeviceProxyList) delete session;
    DeviceProxyList.clear();
    TransNumMapList.clear();
}

const TTrellanProxy* TTrellanTool::Router(const std::string& name) const {
    auto it = TrellanProxyList.find(name);
    return it == TrellanProxyList.end() ? nullptr : it->second;
}

std::string TTrellanTool::getRouters() const {
    std::string out;
    for (auto& [name, proxy] : TrellanProxyList) out += name + "\r\n";
    return out;
}

std::string TTrellanTool::getNodes(const std::string& Router_) const {
    const TTrellanProxy* r = Router(Router_);
    return r ? Lines(r->nodeList) : std::string();
}

std::string TTrellanTool::getLinks(const std::string& Router_) const {
    const TTrellanProxy* r = Router(Router_);
    return r ? Lines(r->linkList) : std::string();
}

int TTrellanTool::getNodeCount(const std::string& router) const {
    const TTrellanProxy* r = Router(router);
    return r ? static_cast<int>(r->nodeList.size()) : 0;
}

int TTrellanTool::getLinkCount(const std::string& router) const {
    const TTrellanProxy* r = Router(router);
    return r ? static_cast<int>(r->linkList.size()) : 0;
}

const TNode* TTrellanTool::getNode(const std::string& router, int index) const {
    const TTrellanProxy* r = Router(router);
    return r ? At(r->nodeList, index) : nullptr;
}

const TLink* TTrellanTool::getLink(const std::string& router, int index) const {
    const TTrellanProxy* r = Router(router);
    return r ? At(r->linkList, index) : nullptr;
}

trellantool::TDeviceProxy* TTrellanTool::DeviceSession(const std::string& name, TOvsDevType type) {
    auto it = DeviceProxyList.find(name);
    if (it != DeviceProxyList.end()) return it->second;
    if (!Server() || !Server()->isConnected()) return nullptr;
    auto* session = new trellantool::TDeviceProxy(this, Server(), name, type);
    DeviceProxyList[name] = session;
    return session;
}

bool TTrellanTool::FindTrellanNeighbors(const std::string& TrellanPort, std::uint32_t notTrellanID, std::uint32_t forTime) {
    trellantool::TDeviceProxy* session = DeviceSession(TrellanPort, TOvsDevType::ldiTrellanPort);
    if (!session) return false;
    session->notTrellanID = notTrellanID;
    if (session->FindingNeighbors) return false;
    session->FindingNeighbors = true;
    session->findNeighborTime = forTime;
    session->TrellanNeighborTrans = NextTransNumber();
    session->FindTrellanNeighboursStartCmd(session->TrellanNeighborTrans);
    return true;
}

bool TTrellanTool::stopFindingTrellanNeighbors(const std::string& TrellanPort, std::uint32_t afterTime) {
    auto it = DeviceProxyList.find(TrellanPort);
    if (it == DeviceProxyList.end() || !it->second->FindingNeighbors) return false;
    trellantool::TDeviceProxy* session = it->second;
    if (afterTime != 0) {
        session->QelTimerStop.SetInterval(afterTime);
        session->QelTimerStop.SetEnabled(true);
    } else {
        session->QelTimerStop.SetEnabled(false);
        session->FindTrellanNeighboursStopCmd(session->TrellanNeighborTrans);
    }
    return true;
}

bool TTrellanTool::identifyLoggerProtocol(const std::string& DeviceName) {
    trellantool::TDeviceProxy* session = DeviceSession(DeviceName, TOvsDevType::ldiNull);
    if (session && !session->IdentifyingProtocol) {
        session->IdentifyingProtocol = true;
        session->LoggerProtocolTransNum = NextTransNumber();
        session->IdentifyLoggerProtocolCmd(session->LoggerProtocolTransNum);
    }
    return true;
}

bool TTrellanTool::StopIdentifyLoggerProtocol(const std::string& DeviceName) {
    auto it = DeviceProxyList.find(DeviceName);
    if (it == DeviceProxyList.end()) return false;
    it->second->IdentifyLoggerProtocolStopCmd(it->second->LoggerProtocolTransNum);
    return true;
}

void TTrellanTool::listDefaultSettings(const std::vector<TOvsDevType>& DevList) {
    if (DevList.empty() || !Server()) return;
    const std::uint32_t t = NextTransNumber();
    TransNumMapList.push_back({t, DevList.front()});
    Uint31Array codes;
    for (TOvsDevType d : DevList) codes.push_back(static_cast<std::uint32_t>(d));
    Server()->ListDeviceDefaultSettingsCmd(t, codes);
}

void TTrellanTool::listDeviceDefaultSettingsAck(std::uint32_t transNum, std::uint32_t Outcome, TQelMsg* msg) {
    TOvsDevType type = TOvsDevType::ldiNull;
    auto it = std::find_if(TransNumMapList.begin(), TransNumMapList.end(),
                           [&](const TTransNumMap& m) { return m.TransNum == transNum; });
    if (it != TransNumMapList.end()) {
        type = it->DevType;
        TransNumMapList.erase(it);
    }
    if (OnDefaultSettings) OnDefaultSettings(this, type, Outcome, msg);
}

void TTrellanTool::LogOnAck(std::uint32_t, bool, bool) {
    if (!Server()) return;
    Server()->EnumerateTrellanRouterNamesStartCommand(NextTransNumber());
    Server()->GetSettingsCmd();
}

void TTrellanTool::SettingsNotification(TQelMsg* msg) {
    std::uint32_t count = msg->readUInt31();
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 8; ++i) {
        const std::uint32_t id = msg->readUInt31();
        const std::uint32_t length = msg->readUInt31();
        if (id == 11)
            FTrellanComputerID = msg->readUint2();
        else if (id == 12)
            FuseGlobalTrellanRouter = msg->readBool();
        else
            msg->SetPosition(msg->Position() + std::min<std::size_t>(length, msg->Remaining()));
    }
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TTrellanTool::EnumerateTrellanRouterNamesNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    const std::string name = utf16_to_utf8(msg->readUnicodeString());
    if (respCode == 1) {
        if (TrellanProxyList.count(name) || !Server()) return;
        try {
            TrellanProxyList[name] = new TTrellanProxy(this, Server(), name);
        } catch (const ELgrDeviceProxy&) {
            return;
        }
        if (OnRouterAdded) OnRouterAdded(this, name);
    } else if (respCode == 2) {
        auto it = TrellanProxyList.find(name);
        if (it != TrellanProxyList.end()) {
            delete it->second;
            TrellanProxyList.erase(it);
        }
        if (OnRouterDeleted) OnRouterDeleted(this, name);
    }
}

void TTrellanTool::SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) {
    FreeAll();
    TQelClientBase::SessionClosedNotification(reasonCode, reasonText);
}

std::string TTrellanTool::FoundAddresses(const std::string& port, std::uint32_t leaveOut) const {
    const TTrellanProxy* r = Router(FuseGlobalTrellanRouter ? "__global__" : port);
    std::string out;
    if (!r) return out;
    for (auto& [key, node] : r->nodeList)
        if (node.trellanID != leaveOut && node.trellanID != FTrellanComputerID)
            out += (out.empty() ? "" : ", ") + std::to_string(node.trellanID);
    return out;
}

void TTrellanTool::Release(trellantool::TDeviceProxy* session) {
    auto it = DeviceProxyList.find(session->DeviceName);
    if (it == DeviceProxyList.end() || it->second != session) return;   // already let go
    DeviceProxyList.erase(it);
    AsyncFree(session);   // it is inside one of its own handlers
}

void TTrellanTool::NeighborSearchStopped(trellantool::TDeviceProxy* session, std::uint32_t Reason, std::uint32_t leaveOut) {
    const std::string text = Reason == 1 || Reason == 4 ? FoundAddresses(session->DeviceName, leaveOut) : std::string();
    const std::string port = session->DeviceName;
    Release(session);
    if (OnFindNeighborsStopped) OnFindNeighborsStopped(this, Reason, port, text);
}

void TTrellanTool::IdentificationStopped(trellantool::TDeviceProxy* session, std::uint32_t outcome,
                                         std::uint32_t loggerProtocol, std::uint32_t trellanAddress,
                                         std::uint32_t modelNo) {
    const std::string device = session->DeviceName;
    Release(session);
    if (OnIdentifyProtocolStopped)
        OnIdentifyProtocolStopped(this, device, outcome, loggerProtocol, trellanAddress, modelNo);
}

}  // namespace quorvel
