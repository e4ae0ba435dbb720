// The data collector: one station per logger of the network map, each with a
// data-broker session (table definitions, data) and a device session
// (manual polls). Stations follow the map order; a station whose session
// the server closes is rebuilt with fresh sessions at the next map.
#pragma once

#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TDataCollector;
class TStation;

enum class TOrderOpt { CollectedOrder, HolesFilled, HolesNotFilled, RealTime };
enum class TStartOpt { RecordNum, TimeStamp, AtNewest, AfterNewest, TimeRelative, FromNewest };
enum class TFileFormat { TQACI1, TQA5, TQB1, ODxP, CSV, XML, NOHEAD };

using TMapEvent = std::function<void(void* Sender, std::uint32_t reason)>;
using TStationEvent = std::function<void(void* Sender, const std::string& station, std::uint32_t code)>;
using TStnPollUpdateEvent =
    std::function<void(void* Sender, const std::string& station, std::uint32_t expected, std::uint32_t stored)>;

// Error codes of TDataCollector::OnError.
enum : std::int32_t {
    dcErrLogon = 0,
    dcErrRejected = 4,
    dcErrNotHandled = 5,
    dcErrNotAtEnd = 7,
    dcErrSessionOpen = 8,  // a station's session could not be opened; the station is skipped
};

// The station's data-broker session.
class TDevBrokerProxy : public TQelDataBrokerProxy {
public:
    TDevBrokerProxy(TQelOrvaneProxy* server, TStation* owner);
    TStation* myOwner;
    std::int32_t numTables = 0;
    std::uint32_t definedTables = 0;
    bool Stopping = false;
    std::string stationName;

    void doDataBrokerException(std::uint32_t transNum, TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
};

// The station's device session.
class TDevSettingsProxy : public TQelOrvaneDeviceProxy {
public:
    TDevSettingsProxy(TQelOrvaneProxy* server, TStation* owner);
    TStation* myOwner;
    std::string stationName;

    void doManualPollAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
};

// One logger of the map.
class TStation {
public:
    TStation(TDataCollector* owner, std::string name, TOvsDevType type, std::uint32_t objId);
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    // Open the sessions not open yet (broker first); raise the proxy's
    // error when the server session is missing or not connected.
    void OpenSessions();
    void CloseSessions();

    TDataCollector* myOwner;
    std::unique_ptr<TDevBrokerProxy> DataBroker;
    std::unique_ptr<TDevSettingsProxy> DeviceProxy;
    std::string stationName;
    TOvsDevType stnType;
    std::uint32_t pollTransNum = 0;
    bool PollActive = false;
    std::uint32_t ObjId = 0;
};

class TDataCollector : public TQelClientBase {
public:
    TDataCollector();
    ~TDataCollector() override;

    // ---- properties ---------------------------------------------------------------
    std::uint32_t MaxRecs = 25;
    TOrderOpt OrderOpt = TOrderOpt::CollectedOrder;
    TStartOpt StartOpt = TStartOpt::RecordNum;
    std::uint32_t StartFileMark = 0;
    std::uint32_t StartRecordNum = 0;
    std::int64_t StartTimeStamp = 0;
    TFileFormat FileFormat = TFileFormat::TQACI1;
    std::uint32_t RecordOffset = 0;
    bool GetTableDefs = true;
    bool ShowTemporaryTables = true;

    // ---- events ---------------------------------------------------------------------
    TMapEvent OnMapChanged;
    TStationEvent OnStationPolled;
    TStnPollUpdateEvent OnStationPollUpdate;
    TStationEvent OnDataBrokerException;
    std::function<void(void* Sender, std::uint32_t level)> OnAnnounceAccessLevel;
    std::function<void(void* Sender, const std::string& devName, std::uint32_t level)> OnDeviceAccessLevel;

    // ---- stations -----------------------------------------------------------------------
    std::string GetStations() const;
    std::int32_t GetStationType(std::string_view stationName) const;
    TStation* FindStation(std::string_view stationName) const;
    bool LoadTableDefinitions(std::string_view stationName);
    bool FreeTableDefinitions(std::string_view stationName);
    bool PollStation(std::string_view stationName, bool sendUpdates);
    bool StopStationPoll(std::string_view stationName);
    const std::vector<std::string>& DeletedStations() const { return FDeletedStations; }

    // ---- client-base handlers -----------------------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool Admin) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void OpenActiveDataBrokerSessionAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) override;

    void Error(std::int32_t code, const std::string& text);
    void StationLost(const std::string& name) { FDeletedStations.push_back(name); }

private:
    std::vector<std::unique_ptr<TStation>> FStationList;
    std::vector<std::string> FDeletedStations;
};

}  // namespace quorvel
