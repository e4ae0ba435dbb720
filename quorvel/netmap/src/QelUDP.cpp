#include "quorvel/netmap/QelUDP.h"

#include "quorvel/client/QelDebug.h"

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr std::uint16_t kDevicePort = 6785;
constexpr std::uint16_t kDeviceMask = 0xFFFF;

}  // namespace

void TUDPInfo::Read(TQelMsg* msg) {
    ipAddress = msg->readAsciiString();
    deviceType = msg->readUint2();
    majorVersion = msg->readByte();
    minorVersion = msg->readByte();
    configPort = msg->readUint2();
    paramsCount = msg->readUInt31();
    Parameters.clear();
    for (std::uint32_t i = 0; i < paramsCount && msg->Remaining() > 0; ++i) {
        TParameter p;
        p.id = static_cast<std::uint8_t>(msg->readUInt31());
        const std::uint32_t length = msg->readUInt31();
        p.value.Kind = p.id;
        switch (p.id) {
        case 1: case 2: case 3: case 4:
            p.value.Text = qel::platform::codepage::utf8_to_utf16(msg->readAsciiString());
            if (p.id == 1) DebugTrace(qel::platform::codepage::utf16_to_utf8(p.value.Text));
            break;
        case 5: p.value.encrypted = msg->readBool(); break;
        case 6: case 7: p.value.Number = msg->readUint2(); break;
        default:
            msg->SetPosition(msg->Position() + std::min<std::size_t>(length, msg->Remaining()));
            break;
        }
        Parameters.push_back(std::move(p));
    }
}

bool TUDPInfo::HasParameter(std::uint8_t id) const {
    return std::any_of(Parameters.begin(), Parameters.end(), [&](const TParameter& p) { return p.id == id; });
}

bool TUDPInfo::GetParameter(std::uint8_t id, TParamValue& value) const {
    for (auto& p : Parameters)
        if (p.id == id) {
            value = p.value;
            return true;
        }
    return false;
}

std::u16string TUDPInfo::GetMacAddress() const {
    TParamValue v;
    return GetParameter(1, v) ? v.Text : std::u16string();
}

std::string TUDPInfo::StationName() const {
    TParamValue v;
    return GetParameter(2, v) ? qel::platform::codepage::utf16_to_utf8(v.Text) : std::string();
}

void TQelUDP::StartUDPDiscovery() {
    if (FActiveTransNum != 0) StopUDPDiscovery();
    FActiveTransNum = NextTransNumber();
    if (Server()) Server()->UDPDiscoverStartCmd(FActiveTransNum, kDevicePort, kDeviceMask);
}

void TQelUDP::StopUDPDiscovery() {
    if (Server()) Server()->UDPDiscoverStopCmd(FActiveTransNum);
    FActiveTransNum = 0;
}

void TQelUDP::MessageRejectedNotification(TQelMsg*, std::uint32_t Code, const std::string& reason) {
    if (OnError) OnError(this, static_cast<std::int32_t>(Code), reason);
}

void TQelUDP::UDPDiscoverNotification(std::uint32_t, TQelMsg* msg) {
    TUDPInfo info;
    info.Read(msg);
    NotifySubscribers(this, udpDeviceFound, reinterpret_cast<std::intptr_t>(&info));
}

void TQelUDP::UDPDiscoverStoppedNotification(std::uint32_t, std::uint32_t) {
    if (OnStopped) OnStopped(this);
}

TOrvaneDeviceTypeSet DefaultUDPSearchTypes() {
    TOrvaneDeviceTypeSet set;
    for (int t : {40, 41, 42, 43, 44, 52, 54, 60, 63, 64, 65, 66, 67}) set.set(static_cast<std::size_t>(t));
    return set;
}

bool UDPSearchRow(const TUDPInfo& info, const TOrvaneDeviceTypeSet& included, std::array<std::string, 3>& cells) {
    const TOvsDevType type = TOrvaneDevice::devorraToOrvaneDevice(info.deviceType);
    const int code = static_cast<int>(type);
    if (code < 0 || code >= DevTypeCount || !included.test(static_cast<std::size_t>(code))) return false;
    cells = {info.StationName(),
             code != 0 ? TOrvaneDevice::GetDeviceTypeName(type) : TOrvaneDevice::GetDevorraTypeShortDescription(info.deviceType),
             info.ipAddress};
    return true;
}

}  // namespace quorvel
