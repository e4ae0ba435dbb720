#include "quorvel/collect/DataCollector.h"

#include "quorvel/collect/CollectAreaManager.h"

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace cp = qel::platform::codepage;

namespace {
constexpr std::size_t kMinDevice = 16;  // type, id, name count, level
}

// ---- sessions ----------------------------------------------------------------------------------

TDevBrokerProxy::TDevBrokerProxy(TQelOrvaneProxy* server, TStation* owner)
    : TQelDataBrokerProxy(server, cp::utf8_to_utf16(owner->stationName)),
      myOwner(owner),
      stationName(owner->stationName) {}

void TDevBrokerProxy::doDataBrokerException(std::uint32_t transNum, TQelMsg* msg) {
    // The first value of the body (read as the transaction) is the exception's code.
    if (msg) msg->SetPosition(msg->Size());
    TDataCollector* c = myOwner->myOwner;
    if (c->OnDataBrokerException) c->OnDataBrokerException(c, stationName, transNum);
}

void TDevBrokerProxy::doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg*) {
    myOwner->myOwner->Error(dcErrRejected, "The message has been rejected because, " + reason + ". Code(" +
                                               std::to_string(Code) + ")");
}

void TDevBrokerProxy::onMessageNotHandled(TQelMsg* msg) {
    if (msg) msg->SetPosition(msg->Size());
    myOwner->myOwner->Error(dcErrNotHandled, "The message could not be handled.");
}

void TDevBrokerProxy::doSessionClosed(std::uint32_t, const std::string&) { myOwner->myOwner->StationLost(stationName); }

TDevSettingsProxy::TDevSettingsProxy(TQelOrvaneProxy* server, TStation* owner)
    : TQelOrvaneDeviceProxy(server, cp::utf8_to_utf16(owner->stationName), owner->stnType),
      myOwner(owner),
      stationName(owner->stationName) {}

void TDevSettingsProxy::doManualPollAck(std::uint32_t, std::uint32_t respCode) {
    myOwner->PollActive = false;
    TDataCollector* c = myOwner->myOwner;
    if (c->OnStationPolled) c->OnStationPolled(c, stationName, respCode);
}

void TDevSettingsProxy::doManualPollStatusNotification(std::uint32_t, TQelMsg* msg) {
    if (!msg) return;
    const std::uint32_t expected = msg->readUInt31();
    const std::uint32_t stored = msg->readUInt31();
    if (msg->cmpEnd() > 0) return;
    TDataCollector* c = myOwner->myOwner;
    if (c->OnStationPollUpdate) c->OnStationPollUpdate(c, stationName, expected, stored);
}

void TDevSettingsProxy::doDeviceAnnounceAccessLevel(std::uint32_t level) {
    TDataCollector* c = myOwner->myOwner;
    if (c->OnDeviceAccessLevel) c->OnDeviceAccessLevel(c, stationName, level);
}

void TDevSettingsProxy::doMessageRejected(std::uint32_t, const std::string&, TQelMsg* msg) {
    if (msg) msg->SetPosition(msg->Size());
    myOwner->myOwner->Error(dcErrRejected, "The message has been rejected.");
}

void TDevSettingsProxy::onMessageNotHandled(TQelMsg* msg) {
    if (msg) msg->SetPosition(msg->Size());
    myOwner->myOwner->Error(dcErrNotHandled, "The message could not be handled.");
}

void TDevSettingsProxy::doSessionClosed(std::uint32_t, const std::string&) {
    myOwner->myOwner->StationLost(stationName);
}

// ---- TStation ----------------------------------------------------------------------------------

TStation::TStation(TDataCollector* owner, std::string name, TOvsDevType type, std::uint32_t objId)
    : myOwner(owner), stationName(std::move(name)), stnType(type), ObjId(objId) {}

TStation::~TStation() { CloseSessions(); }

void TStation::OpenSessions() {
    TQelOrvaneProxy* server = myOwner->Server();
    if (!DataBroker) {
        DataBroker = std::make_unique<TDevBrokerProxy>(server, this);
        DataBroker->Stopping = false;
        DataBroker->TableDefinitionsEnumerateCmd(myOwner->NextTransNumber(), myOwner->ShowTemporaryTables);
    }
    if (!DeviceProxy) DeviceProxy = std::make_unique<TDevSettingsProxy>(server, this);
}

void TStation::CloseSessions() {
    DataBroker.reset();
    DeviceProxy.reset();
    PollActive = false;
    TableList.clear();
}

// ---- TDataCollector ----------------------------------------------------------------------------

TDataCollector::TDataCollector() = default;

TDataCollector::~TDataCollector() { FStationList.clear(); }

void TDataCollector::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

TStation* TDataCollector::FindStation(std::string_view stationName) const {
    for (auto& s : FStationList)
        if (SameName(s->stationName, stationName)) return s.get();
    return nullptr;
}

std::string TDataCollector::GetStations() const {
    std::string out;
    for (auto& s : FStationList) out += s->stationName + "\n";
    return out;
}

std::int32_t TDataCollector::GetStationType(std::string_view stationName) const {
    TStation* s = FindStation(stationName);
    return s ? static_cast<std::int32_t>(s->stnType) : 0;
}

bool TDataCollector::LoadTableDefinitions(std::string_view stationName) {
    TStation* s = FindStation(stationName);
    if (!s) return false;
    s->OpenSessions();
    return true;
}

bool TDataCollector::FreeTableDefinitions(std::string_view stationName) {
    TStation* s = FindStation(stationName);
    if (!s) return false;
    s->CloseSessions();
    return true;
}

bool TDataCollector::PollStation(std::string_view stationName, bool sendUpdates) {
    TStation* s = FindStation(stationName);
    if (!s || s->PollActive || !s->DeviceProxy) return false;
    s->pollTransNum = NextTransNumber();
    s->DeviceProxy->ManualPollCmd(s->pollTransNum, sendUpdates);
    s->PollActive = true;
    return true;
}

bool TDataCollector::StopStationPoll(std::string_view stationName) {
    TStation* s = FindStation(stationName);
    if (!s || !s->PollActive || !s->DeviceProxy) return false;
    s->DeviceProxy->ManualPollStopCmd(s->pollTransNum);
    return true;
}

void TDataCollector::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status) {
        if (Server()) Server()->EnumerateNetworkMapCmd();
    } else {
        Error(dcErrLogon, "Failed to log on to the server");
    }
}

void TDataCollector::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    for (const std::string& name : FDeletedStations)
        FStationList.erase(std::remove_if(FStationList.begin(), FStationList.end(),
                                          [&](const auto& s) { return SameName(s->stationName, name); }),
                           FStationList.end());
    FDeletedStations.clear();

    msg->readUInt31();  // map version
    const std::uint32_t agentTran = msg->readUInt31();
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt31() : 0;
    if (count > msg->Remaining() / kMinDevice) count = 0;  // reported below as not read to its end
    std::vector<std::string> loggers;
    TStation* previous = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t type = static_cast<std::int32_t>(msg->readUInt31());
        const std::uint32_t objId = msg->readUInt31();
        std::string name = cp::utf16_to_utf8(msg->readUnicodeString());
        msg->readUInt31();  // level
        if (msg->cmpEnd() > 0) break;
        const TOvsDevType devType = TOrvaneDevice::IntToDevType(type);
        if (!TOrvaneDevice::IsALogger(devType)) continue;
        loggers.push_back(name);
        TStation* s = FindStation(name);
        if (!s) {
            auto created = std::make_unique<TStation>(this, name, devType, objId);
            if (GetTableDefs) {
                try {
                    created->OpenSessions();
                } catch (const std::exception& e) {
                    // Reported; the station is built again at the next map.
                    Error(dcErrSessionOpen, e.what());
                    continue;
                }
            }
            auto at = FStationList.begin();
            if (previous)
                at = std::find_if(FStationList.begin(), FStationList.end(),
                                  [&](const auto& p) { return p.get() == previous; }) + 1;
            s = FStationList.insert(at, std::move(created))->get();
        }
        previous = s;
    }
    for (std::size_t i = FStationList.size(); i-- > 0;) {
        const bool listed = std::any_of(loggers.begin(), loggers.end(), [&](const std::string& n) {
            return SameName(n, FStationList[i]->stationName);
        });
        if (!listed) FStationList.erase(FStationList.begin() + std::ptrdiff_t(i));
    }
    if (OnMapChanged) OnMapChanged(this, agentTran);
    if (msg->cmpEnd() != 0) {
        msg->SetPosition(msg->Size());
        Error(dcErrNotAtEnd, "Internal Error! Not at end of message in \"NetworkMapNotification\"");
    }
}

void TDataCollector::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TDataCollector::OpenActiveDataBrokerSessionAck(std::uint32_t, std::uint32_t) {}

void TDataCollector::QelMsgWasNotHandled(TQelMsg*) {
    Error(dcErrNotHandled, "The server was not able to handle a message from the client.");
}

void TDataCollector::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(dcErrRejected, reason);
}

void TDataCollector::SessionClosedNotification(std::uint32_t, const std::string&) {
    FStationList.clear();
    FDeletedStations.clear();
}

}  // namespace quorvel
