// The UDP search for loggers and network devices on the local network: the
// server broadcasts on the program's request and reports each answer, which
// TQelUDP turns into a found-device record for its observers (code 90).
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelClientBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// Observer code of a found device; the tag is a const TUDPInfo* valid during the call.
inline constexpr std::uint32_t udpDeviceFound = 90;

// One parameter value; Kind is the parameter id and says which field holds it.
struct TParamValue {
    std::uint8_t Kind = 0;
    std::u16string Text;         // 1 macAddress, 2 stationName, 3 serialNo, 4 osVersion
    bool encrypted = false;      // 5
    std::uint16_t Number = 0;    // 6 trellanAddress, 7 trellanTcpPort
};

struct TParameter {
    std::uint8_t id = 0;
    TParamValue value;
};

class TUDPInfo {
public:
    std::string ipAddress;
    std::uint16_t deviceType = 0;   // the device-configuration model code
    std::uint8_t majorVersion = 0, minorVersion = 0;
    std::uint32_t configPort = 0;
    std::uint32_t paramsCount = 0;
    std::vector<TParameter> Parameters;

    // Reads the notification's body after its transaction number. Reads a
    // parameter only while bytes remain: a short message gives fewer.
    void Read(TQelMsg* msg);
    bool HasParameter(std::uint8_t id) const;
    // False, leaving value as it was, when no parameter has the id.
    bool GetParameter(std::uint8_t id, TParamValue& value) const;
    std::u16string GetMacAddress() const;
    std::string StationName() const;   // parameter 2, empty when absent
};

class TQelUDP : public TQelClientBase {
public:
    TQelUDP() = default;

    std::function<void(void* Sender)> OnStopped;

    void StartUDPDiscovery();
    void StopUDPDiscovery();
    std::uint32_t ActiveTransNum() const { return FActiveTransNum; }

    void LogOnAck(QEL_PRM_LOGON) override {}
    void MessageRejectedNotification(QEL_PRM_REJ) override;
    void UDPDiscoverNotification(QEL_PRM_TRANSMSG) override;
    void UDPDiscoverStoppedNotification(QEL_PRM_DEF) override;

private:
    std::uint32_t FActiveTransNum = 0;
};

// The device types the search dialog shows by default.
TOrvaneDeviceTypeSet DefaultUDPSearchTypes();
// The search grid's row of a found device (station name, device type, IP
// address); false when its type is not among the included ones.
bool UDPSearchRow(const TUDPInfo& info, const TOrvaneDeviceTypeSet& included, std::array<std::string, 3>& cells);

}  // namespace quorvel
