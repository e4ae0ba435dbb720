// Reading a station's connection out of the map and its settings, and
// classifying it.
#include "quorvel/netmap/NetMapManipulator.h"

namespace quorvel {

namespace {

using T = TOvsDevType;

bool Is(const TNetMapDevice* d, TOvsDevType t) { return d && d->DeviceType == t; }

}  // namespace

TNetMapManipulator::TNetMapManipulator() {
    FComPath.BaudRate = 9600;
    FComPath.SetTableDefsPolicy(2);
    FComPath.ComType = TComType::ctDirect;
    FComPath.ComPort = "COM1";
    FComPath.Modem = "<default modem>";
    FComPath.TapiCountry.countryCode = 1;
    FComPath.UseTapiDialing = true;
    FComPath.TrellanID = 1;
    FComPath.TNRouterID = 1;
}

TDevSettings* TNetMapManipulator::SettingsOf(const TNetMapDevice* d) const {
    return d && FQelDeviceSettings ? FQelDeviceSettings->GetSettingsForDevice(d->DevObjID) : nullptr;
}

TNetMapDevice* TNetMapManipulator::Parent(const TNetMapDevice* d) const {
    TNetmapDeviceList* l = List();
    return d && l && d->ParentID != 0 ? l->GetDeviceById(d->ParentID) : nullptr;
}

int TNetMapManipulator::ChildCount(const TNetMapDevice* d) const {
    TNetmapDeviceList* l = List();
    if (!d || !l) return 0;
    TNetmapDeviceList children;
    l->GetChildList(d->DevObjID, children);
    return children.Count();
}

void TNetMapManipulator::getOrvaneComPath(const std::string& station, TComPath& path) const {
    path.StationName = station;
    path.ComType = GetOrvaneConnectionType(station);
    path.RFRepeaterList.clear();
    TNetmapDeviceList* l = List();
    TNetMapDevice* d = l ? l->GetDevice(station) : nullptr;
    TDevSettings* s = SettingsOf(d);
    if (!s) return;
    path.StationType = d->DeviceType;
    path.TrellanID = s->GetTrellanNodeIdentifier();
    path.SecurityCode = s->GetSecurityCode();
    path.TrellanEncryptionKey = s->GetTrellanEncryptionKey();
    path.BaudRate = s->GetMaxBaudRate();
    path.ExtraResponseTime = s->GetExtraRespTime();
    path.MaxTimeOnline = s->GetMaxTimeOnLine();
    path.SetTableDefsPolicy(s->GetTableDefsPolicy());
    path.UseTNRouter = false;
    for (TNetMapDevice* a = Parent(d); a; a = Parent(a)) {
        if (TDevSettings* as = SettingsOf(a)) switch (a->DeviceType) {
            case T::ldiComPort:
                path.ComPort = as->GetComPortID();
                path.delayCommsAfterOpen = as->getDelayCommsAfterOpen();
                break;
            case T::ldiPHModem:
                path.Modem = as->GetPhoneModemType();
                path.PhoneExtraRespTime = as->GetExtraRespTime();
                break;
            case T::ldiIPComPort: path.IPAddress = as->GetComPortID(); break;
            case T::ldiPHModemPass:
                as->GetDialStrList(path.DialStrList);
                if (!path.DialStrList.empty()) path.PhoneNum = path.DialStrList.front().text;
                break;
            case T::ldiNX221Pass:
                path.RFRepeaterList.insert(path.RFRepeaterList.begin(), std::to_string(as->GetSwitchId()));
                path.RFUseF = as->GetRFUseF();
                path.RFUseU = as->GetRFUseU();
                path.RFUseW = as->GetRFUseW();
                break;
            case T::ldiNX205Pass: path.NX205Address = as->GetSwitchId(); break;
            case T::ldiTrellanPort:
            case T::ldiTrellanPortHD:
                path.BaudRate = as->GetMaxBaudRate();
                path.ExtraResponseTime = as->GetExtraRespTime();
                path.MaxTimeOnline = as->GetMaxTimeOnLine();
                break;
            case T::ldiTapiPort:
                path.TapiLine = as->GetComPortID();
                path.PhoneExtraRespTime = as->GetExtraRespTime();
                break;
            case T::ldiTapiRemote:
                path.PhoneNum = as->GetTAPIDialString();
                path.UseTapiDialing = as->GetUseTAPIDialingProperties();
                path.TapiCountry = as->GetTapiCountryCode();
                path.TapiAreaCode = as->GetTapiAreaCode();
                break;
            case T::lditnRouter:
                path.UseTNRouter = true;
                path.TNRouterID = as->GetTrellanNodeIdentifier();
                break;
            case T::ldiNX213Remote:
                path.NX213NetworkID = as->GetNX213NetworkId();
                path.NX213RadioID = as->GetNX213RadioId();
                if (SettingRef c = as->GetSettingById(75)) {
                    TQelValue v;
                    if (c->GetFieldByIndex(1, v)) path.NX213AttentionChar = static_cast<char>(v.AsByte);
                }
                break;
            default: break;
            }
        if (a->Level == 0) break;
    }
}

TComType TNetMapManipulator::GetOrvaneConnectionType(const std::string& Station) const {
    TNetmapDeviceList* l = List();
    if (!l || Station.empty()) return TComType::ctUndefined;
    TNetMapDevice* d = l->GetDevice(Station);
    if (!d) return TComType::ctUndefined;
    if (ChildCount(d) > 0) return TComType::ctUSChildren;
    if (!ShareTrellanPorts && hasTrellanSiblings(Station)) return TComType::ctUSTrellanSiblings;
    if (DeviceInChainDisabled(Station)) return TComType::ctUSCommDisabled;
    if (UnSupportedDeviceInChain(Station)) return TComType::ctUSParentDevice;
    if (IsRwisDevice(Station)) return TComType::ctRwis;
    for (TNetMapDevice* a = Parent(d); a; a = Parent(a)) {
        switch (a->DeviceType) {
        case T::ldiComPort: return TComType::ctDirect;
        case T::ldiIPComPort: return TComType::ctIP;
        case T::ldiTapiRemote: return TComType::ctTAPI;
        case T::ldiPHModemPass: {
            TNetMapDevice* base = Parent(a);
            if (!Is(base, T::ldiPHModem) || !Is(Parent(base), T::ldiComPort)) return TComType::ctUndefined;
            TOVDdialStrList dial;
            if (TDevSettings* s = SettingsOf(a)) s->GetDialStrList(dial);
            const bool plain = dial.empty() || (dial.size() == 1 && dial[0].delay == 0);
            return plain ? TComType::ctPhoneModem : TComType::ctUSDelayDialString;
        }
        case T::ldiNX221Pass: {
            for (TNetMapDevice* up = a; up; up = Parent(up)) {
                if (Is(up, T::ldiComPort) || Is(up, T::ldiNX221) || Is(up, T::ldiNX221Pass)) continue;
                if (Is(up, T::ldiPHModemPass)) return TComType::ctPhoneToNX221;
                if (Is(up, T::ldiTapiRemote)) return TComType::ctTAPIToNX221;
                return TComType::ctUSMultipleHop;
            }
            return TComType::ctNX221;
        }
        case T::ldiNX205Pass: {
            TNetMapDevice* base = Parent(a);
            return Is(base, T::ldiNX205) && Is(Parent(base), T::ldiComPort) ? TComType::ctNx205
                                                                            : TComType::ctUndefined;
        }
        case T::ldiNX213Remote: {
            TNetMapDevice* base = Parent(a);
            return Is(base, T::ldiNX213) && Is(Parent(base), T::ldiComPort) ? TComType::ctNX213
                                                                            : TComType::ctUndefined;
        }
        default:
            if (TOrvaneDevice::IsALogger(a->DeviceType)) return TComType::ctUSHasLoggerParent;
            break;
        }
    }
    return TComType::ctUndefined;
}

std::bitset<256> TNetMapManipulator::GetSettingsForBranch(const std::string& station) const {
    std::bitset<256> out;
    TNetmapDeviceList* l = List();
    for (TNetMapDevice* d = l ? l->GetDevice(station) : nullptr; d; d = Parent(d)) {
        TDevSettings* s = SettingsOf(d);
        if (!s) continue;
        out |= s->GetSupportedSettingsSet();
        switch (d->DeviceType) {
        case T::ldiLX117: case T::ldiLX111: case T::ldiLX105: case T::ldiLX117c: case T::ldiLX119:
            out.reset(6);
            break;
        case T::ldiIPComPort: out.reset(70); break;
        default: break;
        }
    }
    return out;
}

bool TNetMapManipulator::isDeviceInLoggerChain(const std::string& deviceName, const std::string& Logger) const {
    TNetmapDeviceList* l = List();
    for (TNetMapDevice* d = l ? l->GetDevice(Logger) : nullptr; d; d = Parent(d))
        if (d->name == deviceName) return true;
    return false;
}

bool TNetMapManipulator::isDeviceInLoggerChain(std::uint32_t deviceID, const std::string& Logger) const {
    TNetmapDeviceList* l = List();
    for (TNetMapDevice* d = l ? l->GetDevice(Logger) : nullptr; d; d = Parent(d))
        if (d->DevObjID == deviceID) return true;
    return false;
}

bool TNetMapManipulator::hasTrellanSiblings(const std::string& station) const {
    TNetmapDeviceList* l = List();
    TNetMapDevice* d = l ? l->GetDevice(station) : nullptr;
    return d && TOrvaneDevice::IsTrellanLogger(d->DeviceType) && ChildCount(Parent(d)) > 1;
}

bool TNetMapManipulator::DeviceInChainDisabled(const std::string& station) const {
    TNetmapDeviceList* l = List();
    for (TNetMapDevice* d = l ? l->GetDevice(station) : nullptr; d; d = Parent(d))
        if (TDevSettings* s = SettingsOf(d); s && !s->GetCommEnabled()) return true;
    return false;
}

bool TNetMapManipulator::UnSupportedDeviceInChain(const std::string& Station) const {
    TNetmapDeviceList* l = List();
    TNetMapDevice* d = l ? l->GetDevice(Station) : nullptr;
    for (TNetMapDevice* a = Parent(d); a; a = Parent(a))
        if (USDeviceTypes.test(static_cast<std::size_t>(a->DeviceType))) return true;
    return false;
}

bool TNetMapManipulator::IsRwisDevice(const std::string& Station) const {
    TNetmapDeviceList* l = List();
    TNetMapDevice* d = l ? l->GetDevice(Station) : nullptr;
    return Is(d, T::ldiNTCIP_ESS_V1) || Is(d, T::ldiNTCIP_ESS_V2);
}

}  // namespace quorvel
