// What the user interface needs of the server's Trellan network: the
// routers with the nodes and links each one knows, neighbour searches
// through a port device, protocol identification of a logger, and the
// server's default settings of device types.
#pragma once

#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/OrvaneRouterProxy.h"
#include "quorvel/client/QelClientBase.h"
#include "quorvel/frame/QelTimer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TTrellanTool;

struct TNode {
    std::uint32_t trellanID = 0;
    std::uint32_t netMapID = 0;
    bool isRouter = false;
    void Read(TQelMsg* msg);
    std::string ToString() const { return std::to_string(trellanID); }
    std::string toStringWithNetMapID() const { return ToString() + ":" + std::to_string(netMapID); }
};

struct TLink {
    TNode node1, node2;
    std::uint32_t WorstCaseReponseTime = 0;
    static constexpr std::size_t kWireSize = 2 * (2 + 4 + 1) + 4;
    void Read(TQelMsg* msg);
    // A count and that many links, stopping where the message ends.
    static std::vector<TLink> ReadList(TQelMsg* msg);
    std::string ToString() const { return node1.ToString() + " - " + node2.ToString(); }
    std::string toStringWithNetMapID() const {
        return node1.toStringWithNetMapID() + " - " + node2.toStringWithNetMapID();
    }
};

struct TTransNumMap {
    std::uint32_t TransNum = 0;
    TOvsDevType DevType = TOvsDevType::ldiNull;
};

using TNamedEvent = std::function<void(void* Sender, const std::string& Name)>;
using TLinkEvent = std::function<void(void* Sender, const std::string& Router, const TLink& Link)>;
using TNodeEvent = std::function<void(void* Sender, const std::string& Router, const TNode& Node)>;
using TFindNeighborEvent =
    std::function<void(void* Sender, std::uint32_t Reason, const std::string& trellanPort, const std::string& text)>;
using TDeviceStatusEvent = std::function<void(void* sender, const std::string& device, std::uint32_t Status)>;
using TProtocolEvent = std::function<void(void* sender, const std::string& device, std::uint32_t outcome,
                                          std::uint32_t loggerProtocol, std::uint32_t trellanAddress,
                                          std::uint32_t modelNo)>;
using TTrellanDefaultSettingsEvent =
    std::function<void(void* sender, TOvsDevType devType, std::uint32_t outcome, TQelMsg* msg)>;

// A router session that follows the router's links.
class TTrellanProxy : public TQelOrvaneTrellanRouterProxy {
public:
    TTrellanProxy(TTrellanTool* aOwner, TQelOrvaneProxy* serverProxy, const std::string& routerName);

    std::string routerName;
    TTrellanTool* myOwner;
    std::map<std::string, TNode> nodeList;   // by ToString, in text order
    std::map<std::string, TLink> linkList;   // by ToString, in text order

    void doTrellanLinksEnumerateStartAck(QEL_PRM_TRANSMSG) override;
    void doTrellanLinksEnumerateLinksNotification(QEL_PRM_I2DEFMSG) override;
    void doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) override {}
    void doSessionClosed(std::uint32_t, const std::string&) override {}

    void AddLink(const TLink& link, bool withEvents);
    void DeleteLink(const TLink& link, bool withEvents);
    void ChangeLink(const TLink& link);
};

namespace trellantool {

// The device session of a neighbour search or a protocol identification.
class TDeviceProxy : public TQelOrvaneDeviceProxy {
public:
    TDeviceProxy(TTrellanTool* aOwner, TQelOrvaneProxy* serverProxy, const std::string& devName, TOvsDevType devType);

    std::string DeviceName;
    TTrellanTool* myOwner;
    TQelTimer QelTimerStop;
    std::uint32_t notTrellanID = 0;
    std::uint32_t findNeighborTime = 0;
    std::uint32_t TrellanNeighborTrans = 0;
    bool FindingNeighbors = false;
    std::uint32_t LoggerProtocolTransNum = 0;
    bool IdentifyingProtocol = false;

    void StopTimerTick();
    void doFindTrellanNeighboursStartAck(QEL_PRM_TRANS) override;
    void doFindTrellanNeighboursStoppedNotification(QEL_PRM_DEF) override;
    void doIdentifyLoggerProtocolStatusNotification(QEL_PRM_DEF) override;
    void doIdentifyLoggerProtocolStoppedNotification(QEL_PRM_DEFMSG) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
};

}  // namespace trellantool

class TTrellanTool : public TQelClientBase {
public:
    TTrellanTool() = default;
    ~TTrellanTool() override;

    TNamedEvent OnRouterAdded, OnRouterDeleted;
    TLinkEvent OnLinkAdded, OnLinkDeleted, OnLinkChanged;
    TNodeEvent OnNodeAdded, OnNodeDeleted;
    TFindNeighborEvent OnFindNeighborsStopped;
    TDeviceStatusEvent OnIdentifyProtocolStatus;
    TProtocolEvent OnIdentifyProtocolStopped;
    std::function<void(void* Sender)> OnSettingsChanged;
    TTrellanDefaultSettingsEvent OnDefaultSettings;

    bool useGlobalTrellanRouter() const { return FuseGlobalTrellanRouter; }
    std::uint32_t trellanComputerId() const { return FTrellanComputerID; }

    std::string getRouters() const;
    std::string getNodes(const std::string& Router) const;
    std::string getLinks(const std::string& Router) const;
    int getNodeCount(const std::string& router) const;
    int getLinkCount(const std::string& router) const;
    const TNode* getNode(const std::string& router, int index) const;
    const TLink* getLink(const std::string& router, int index) const;

    bool FindTrellanNeighbors(const std::string& TrellanPort, std::uint32_t notTrellanID, std::uint32_t forTime);
    bool stopFindingTrellanNeighbors(const std::string& TrellanPort, std::uint32_t afterTime);
    bool identifyLoggerProtocol(const std::string& DeviceName);
    bool StopIdentifyLoggerProtocol(const std::string& DeviceName);
    void listDefaultSettings(const std::vector<TOvsDevType>& DevList);

    // ---- handlers ----------------------------------------------------------
    void LogOnAck(QEL_PRM_LOGON) override;
    void SettingsNotification(QEL_PRM_MSG) override;
    void EnumerateTrellanRouterNamesNotification(QEL_PRM_DEFMSG) override;
    void SessionClosedNotification(QEL_PRM_CLOSED) override;
    void listDeviceDefaultSettingsAck(QEL_PRM_DEFMSG) override;

    // The found-address text and the end of a search or identification, run
    // by the device sessions.
    std::string FoundAddresses(const std::string& port, std::uint32_t leaveOut) const;
    void NeighborSearchStopped(trellantool::TDeviceProxy* session, std::uint32_t Reason, std::uint32_t leaveOut);
    void IdentificationStopped(trellantool::TDeviceProxy* session, std::uint32_t outcome, std::uint32_t loggerProtocol,
                               std::uint32_t trellanAddress, std::uint32_t modelNo);

    // The sessions of a router and of a device (null when there is none).
    TTrellanProxy* RouterSession(const std::string& name) const {
        auto it = TrellanProxyList.find(name);
        return it == TrellanProxyList.end() ? nullptr : it->second;
    }
    trellantool::TDeviceProxy* DeviceSessionOf(const std::string& name) const {
        auto it = DeviceProxyList.find(name);
        return it == DeviceProxyList.end() ? nullptr : it->second;
    }

private:
    trellantool::TDeviceProxy* DeviceSession(const std::string& name, TOvsDevType type);
    void Release(trellantool::TDeviceProxy* session);
    void FreeAll();
    const TTrellanProxy* Router(const std::string& name) const;

    std::map<std::string, TTrellanProxy*> TrellanProxyList;
    std::map<std::string, trellantool::TDeviceProxy*> DeviceProxyList;
    bool FuseGlobalTrellanRouter = false;
    std::uint32_t FTrellanComputerID = 0;
    std::vector<TTransNumMap> TransNumMapList;
};

}  // namespace quorvel
