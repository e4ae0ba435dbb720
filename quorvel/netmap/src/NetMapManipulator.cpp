// Reading a station's connection out of the map and its settings,
// classifying it, and the tasks that write an edited connection back.
#include "quorvel/netmap/NetMapManipulator.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/ServerConnection.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorvel {

namespace {

using T = TOvsDevType;

bool Is(const TNetMapDevice* d, TOvsDevType t) { return d && d->DeviceType == t; }

constexpr const char* kChannel = "NetMapManipulator";

// A repeater entry as its switch id; text that is no number counts as 0.
std::uint32_t EntryValue(const std::string& entry) {
    std::uint32_t v = 0;
    const char* b = entry.data();
    const char* e = b + entry.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    if (std::from_chars(b, e, v).ec != std::errc()) return 0;
    return v;
}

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

TNetMapManipulator::~TNetMapManipulator() {
    FObservers.clear();
    Unsubscribe();
}

void TNetMapManipulator::Unsubscribe() {
    if (FMapConnection) FMapConnection->UnSubscribe(this);
    if (FQelNetworkMap) FQelNetworkMap->UnSubscribe(this);
    if (FQelDeviceSettings) FQelDeviceSettings->UnSubscribe(this);
    FMapConnection = nullptr;
}

void TNetMapManipulator::SetQelNetworkMap(TQelNetworkMap* Map) {
    if (FMapConnection) FMapConnection->UnSubscribe(this);
    if (FQelNetworkMap) FQelNetworkMap->UnSubscribe(this);
    FQelNetworkMap = Map;
    FMapConnection = Map ? Map->ServerConnection() : nullptr;
    if (Map) Map->Subscribe(this);
    if (FMapConnection) FMapConnection->Subscribe(this);
}

void TNetMapManipulator::SetQelDeviceSettings(TQelDeviceSettings* Settings) {
    if (FQelDeviceSettings) FQelDeviceSettings->UnSubscribe(this);
    FQelDeviceSettings = Settings;
    if (Settings) Settings->Subscribe(this);
}

void TNetMapManipulator::SetComPathTask(TComPathTask Task) {
    DebugTraceChannel(kChannel, "SettingComPathTask:" + std::to_string(static_cast<int>(Task)));
    FComPathTask = Task;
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

// ---- building a chain ------------------------------------------------------------------

TNetMapDevice* TNetMapManipulator::FirstChild(const std::string& anchor, TOvsDevType type,
                                              const std::function<bool(TDevSettings&)>& matches) const {
    TNetmapDeviceList* l = List();
    if (!l) return nullptr;
    for (TNetMapDevice* d : l->GetAllDevices()) {
        if (d->DeviceType != type || !text::same_ascii(d->ParentName, anchor)) continue;
        if (anchor.empty() && d->Level != 0) continue;
        TDevSettings* s = SettingsOf(d);
        if (s && matches(*s)) return d;
    }
    return nullptr;
}

TNetMapDevice* TNetMapManipulator::FirstInMap(TOvsDevType type,
                                              const std::function<bool(TDevSettings&)>& matches) const {
    TNetmapDeviceList* l = List();
    if (!l) return nullptr;
    for (TNetMapDevice* d : l->GetAllDevices()) {
        if (d->DeviceType != type) continue;
        TDevSettings* s = SettingsOf(d);
        if (s && matches(*s)) return d;
    }
    return nullptr;
}

std::string TNetMapManipulator::NewDeviceName(const std::string& base) const {
    std::string b = base;
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    b.erase(b.begin(), std::find_if(b.begin(), b.end(), notSpace));
    b.erase(std::find_if(b.rbegin(), b.rend(), notSpace).base(), b.end());
    TNetmapDeviceList* l = List();
    std::string candidate = b;
    for (int n = 1; (l && l->GetDevice(candidate)) || candidate == FComPath.StationName;) {
        ++n;
        candidate = b + "_" + std::to_string(n);
    }
    return candidate;
}

namespace {
// What a built chain's serial port and phone devices trace when they are
// added or refused.
const TNetMapManipulator::StepTrace kComPortTrace{"Adding ComPort:", "Error Adding ComPort:"};
const TNetMapManipulator::StepTrace kPhoneBaseTrace{"Adding PhoneBase:", "Error adding PhoneBase:"};
const TNetMapManipulator::StepTrace kPhoneRemoteTrace{"Adding PhoneRemote:", "Error adding PhoneRemote:"};
}  // namespace

std::string TNetMapManipulator::Step(const std::string& anchor, TOvsDevType type, TNetMapDevice* reuse,
                                     const StepTrace* trace) {
    if (reuse) return reuse->name;
    const bool port = type == T::ldiComPort;
    const std::string name =
        NewDeviceName(port ? FComPath.ComPort : FQelNetworkMap->GetUniqueName(type));
    const bool added = FQelNetworkMap->AddDevice(name, acAsChild, anchor, type);
    if (trace) {
        std::string line = (added ? trace->added : trace->refused) + name;
        if (!port) line += " to " + anchor;
        DebugTraceChannel(kChannel, line);
    }
    return name;
}

std::string TNetMapManipulator::BuildPath() {
    const TComPath& p = FComPath;
    const auto enabled = [](TDevSettings& s) { return s.GetCommEnabled(); };
    std::string anchor;
    auto serialPort = [&] {
        anchor = Step("", T::ldiComPort,
                      FirstInMap(T::ldiComPort,
                                 [&](TDevSettings& s) {
                                     return text::same_ascii(s.GetComPortID(), p.ComPort) &&
                                            s.getDelayCommsAfterOpen() == p.delayCommsAfterOpen && s.GetCommEnabled();
                                 }),
                      &kComPortTrace);
    };
    auto phone = [&] {
        anchor = Step(anchor, T::ldiPHModem,
                      FirstChild(anchor, T::ldiPHModem,
                                 [&](TDevSettings& s) {
                                     return text::same_ascii(s.GetPhoneModemType(), p.Modem) && s.GetCommEnabled();
                                 }),
                      &kPhoneBaseTrace);
        anchor = Step(anchor, T::ldiPHModemPass, nullptr, &kPhoneRemoteTrace);
    };
    auto tapi = [&] {
        anchor = Step("", T::ldiTapiPort,
                      FirstInMap(T::ldiTapiPort,
                                 [&](TDevSettings& s) {
                                     return text::same_ascii(s.GetComPortID(), p.TapiLine) && s.GetCommEnabled();
                                 }),
                      nullptr);
        anchor = Step(anchor, T::ldiTapiRemote, nullptr, nullptr);
    };
    auto radio = [&] {
        anchor = Step(anchor, T::ldiNX221, FirstChild(anchor, T::ldiNX221, enabled), nullptr);
        for (std::size_t i = 0; i < p.RFRepeaterList.size(); ++i) {
            TNetMapDevice* reuse = nullptr;
            if (i + 1 < p.RFRepeaterList.size()) {
                const std::uint32_t id = EntryValue(p.RFRepeaterList[i]);
                reuse = FirstChild(anchor, T::ldiNX221Pass,
                                   [&](TDevSettings& s) { return s.GetCommEnabled() && s.GetSwitchId() == id; });
            }
            anchor = Step(anchor, T::ldiNX221Pass, reuse, nullptr);
        }
    };
    auto nx213 = [&] {
        anchor = Step(anchor, T::ldiNX213, FirstChild(anchor, T::ldiNX213, enabled), nullptr);
        anchor = Step(anchor, T::ldiNX213Remote, nullptr, nullptr);
    };
    switch (p.ComType) {
    case TComType::ctDirect:
    case TComType::ctShortHaul: serialPort(); break;
    case TComType::ctIP: anchor = Step("", T::ldiIPComPort, nullptr, nullptr); break;
    case TComType::ctNX221: serialPort(), radio(); break;
    case TComType::ctNX213: serialPort(), nx213(); break;
    case TComType::ctPhoneModem: serialPort(), phone(); break;
    case TComType::ctPhoneToNX221: serialPort(), phone(), radio(); break;
    case TComType::ctPhoneToNX213: serialPort(), phone(), nx213(); break;
    case TComType::ctTAPI: tapi(); break;
    case TComType::ctTAPIToNX221: tapi(), radio(); break;
    case TComType::ctTAPIToNX213: tapi(), nx213(); break;
    case TComType::ctNx205:
        serialPort();
        anchor = Step(anchor, T::ldiNX205, FirstChild(anchor, T::ldiNX205, enabled), nullptr);
        anchor = Step(anchor, T::ldiNX205Pass, nullptr, nullptr);
        break;
    default: break;
    }
    if (TOrvaneDevice::IsTrellanLogger(p.StationType)) {
        const bool hd = p.ComType == TComType::ctNX221 || p.ComType == TComType::ctPhoneToNX221 ||
                        p.ComType == TComType::ctTAPIToNX221 || p.ComType == TComType::ctNx205;
        const TOvsDevType portType = hd ? T::ldiTrellanPortHD : T::ldiTrellanPort;
        TNetMapDevice* reuse =
            ShareTrellanPorts ? FirstChild(anchor, portType, [](TDevSettings&) { return true; }) : nullptr;
        anchor = Step(anchor, portType, reuse, nullptr);
        if (p.UseTNRouter)
            anchor = Step(anchor, T::lditnRouter, FirstChild(anchor, T::lditnRouter, [&](TDevSettings& s) {
                              return s.GetTrellanNodeIdentifier() == p.TNRouterID;
                          }),
                          nullptr);
    }
    return anchor;
}

// ---- tasks ---------------------------------------------------------------------------------

void TNetMapManipulator::BeginUpdate(const std::string& Loggername, TComPathTask Task) {
    SetComPathTask(Task);
    renaming = false;
    getOrvaneComPath(Loggername, FComPath);
    if (FComPath.ComType == TComType::ctUndefined) SetComPathTask(TComPathTask::cpAdd);
    OrigComPath.CopyFrom(FComPath);
    FErrorCode = 0;
}

void TNetMapManipulator::EndUpdate() {
    QelNetworkMapUpdated = DeviceSettingsUpdated = DevicesWereAdded = false;
    if (!FQelNetworkMap) return;
    switch (FComPathTask) {
    case TComPathTask::cpAdd: {
        const std::string anchor = BuildPath();
        FComPath.StationName = FQelNetworkMap->GetUniqueName(FComPath.StationName);
        DevicesWereAdded = FQelNetworkMap->AddDevice(FComPath.StationName, acAsChild, anchor, FComPath.StationType);
        DebugTraceChannel(kChannel, std::string(DevicesWereAdded ? "Adding Logger:" : "Error adding Logger:") +
                                        FComPath.StationName + " to " + anchor);
        if (DevicesWereAdded) {
            FAwaitingApply = true;
            FQelNetworkMap->Apply();
        } else {
            // The chain built for a logger that cannot be added must not
            // reach the server with some later apply.
            FErrorCode = 1;
            FQelNetworkMap->Cancel();
        }
        break;
    }
    case TComPathTask::cpChange:
        if (FComPath.StationName != OrigComPath.StationName)
            doRename();
        else
            applyComPathChanges();
        break;
    case TComPathTask::cpDelete:
        CleanUpBranch(FComPath.StationName);
        if (FQelNetworkMap->CanUndo()) {
            FAwaitingApply = true;
            FQelNetworkMap->Apply();
        }
        else
            FinishTask();  // nothing to delete: no map will come to end the task
        break;
    case TComPathTask::cpNone: break;
    }
}

void TNetMapManipulator::doRename() {
    if (!FQelNetworkMap || !FQelNetworkMap->RenameDevice(OrigComPath.StationName, FComPath.StationName)) {
        applyComPathChanges();
        return;
    }
    renaming = true;
    FAwaitingApply = true;
    FQelNetworkMap->Apply();
}

bool TNetMapManipulator::StructureChanged() const {
    const TComPath& a = FComPath;
    const TComPath& b = OrigComPath;
    return a.ComPort != b.ComPort || a.ComType != b.ComType || a.delayCommsAfterOpen != b.delayCommsAfterOpen ||
           a.UseTNRouter != b.UseTNRouter || a.TNRouterID != b.TNRouterID || a.RFRepeaterList != b.RFRepeaterList;
}

void TNetMapManipulator::applyComPathChanges() {
    if (StructureChanged()) {
        Reroute();
        return;
    }
    WriteSettings();
    FinishTask();
}

void TNetMapManipulator::Reroute() {
    TNetmapDeviceList* l = List();
    if (!l) return;
    const std::string anchor = BuildPath();
    TNetMapDevice* station = l->GetDevice(FComPath.StationName);
    const std::string oldParent = station ? station->ParentName : std::string();
    if (!FQelNetworkMap->MoveBranch(FComPath.StationName, anchor, acAsChild)) {
        // The station stays where it is: the chain built for it must not
        // reach the server, and its values belong to no device of the old
        // chain. The task ends at once instead of waiting for a map.
        FErrorCode = 1;
        FQelNetworkMap->Cancel();
        FinishTask();
        return;
    }
    CleanUpBranch(oldParent);
    DevicesWereAdded = l->InServerCount() != l->Count();
    FAwaitingApply = true;
    FQelNetworkMap->Apply();
}

void TNetMapManipulator::CleanUpBranch(const std::string& ChildName) {
    TNetmapDeviceList* l = List();
    if (ChildName.empty() || !l) return;
    TNetMapDevice* d = l->GetDevice(ChildName);
    if (!d || ChildCount(d) > 0) return;
    for (TNetMapDevice* p = Parent(d); p && d->Level != 0 && ChildCount(p) <= 1; p = Parent(d)) d = p;
    FQelNetworkMap->DeleteBranch(d->name);
}

void TNetMapManipulator::WriteSettings() {
    TNetmapDeviceList* l = List();
    const TComPath& p = FComPath;
    int repeater = static_cast<int>(p.RFRepeaterList.size());
    for (TNetMapDevice* d = l ? l->GetDevice(p.StationName) : nullptr; d; d = Parent(d)) {
        TDevSettings* s = SettingsOf(d);
        if (!s) continue;
        switch (d->DeviceType) {
        case T::ldiComPort:
            s->setComPortID(p.ComPort);
            s->setDelayCommsAfterOpen(p.delayCommsAfterOpen);
            break;
        case T::ldiPHModem:
            s->SetPhoneModemType(p.Modem);
            s->setExtraRespTime(p.PhoneExtraRespTime);
            break;
        case T::ldiIPComPort: s->setComPortID(p.IPAddress); break;
        case T::ldiPHModemPass: s->SetDialStrList({TOVDdialStr{p.PhoneNum, 0}}); break;
        case T::ldiNX221Pass:
            // The remote next to the logger takes the last entry, the next
            // one up the entry before it.
            if (--repeater >= 0)
                s->SetSwitchId(static_cast<std::uint8_t>(EntryValue(p.RFRepeaterList[static_cast<std::size_t>(repeater)])));
            break;
        case T::ldiNX205Pass: s->SetSwitchId(static_cast<std::uint8_t>(p.NX205Address & 0xFF)); break;
        case T::ldiTrellanPort:
        case T::ldiTrellanPortHD:
            s->setTrellanPortIsDialed(true);
            s->setTrellanBeaconInterval(0);
            s->setMaxBaudRate(p.BaudRate);
            s->setExtraRespTime(p.ExtraResponseTime);
            s->setMaxTimeOnLine(p.MaxTimeOnline);
            break;
        case T::ldiTapiPort:
            s->setComPortID(p.TapiLine);
            s->setExtraRespTime(p.PhoneExtraRespTime);
            break;
        case T::ldiTapiRemote:
            s->SetTAPIDialString(p.PhoneNum);
            s->SetUseTAPIDialingProperties(p.UseTapiDialing);
            s->SetTapiCountryCode(p.TapiCountry);
            s->SetTapiAreaCode(p.TapiAreaCode);
            break;
        case T::lditnRouter: s->setTrellanNodeIdentifier(static_cast<std::uint16_t>(p.TNRouterID & 0xFFFF)); break;
        case T::ldiNX213Remote:
            s->SetNX213NetworkId(static_cast<std::uint8_t>(p.NX213NetworkID & 0xFF));
            s->SetNX213RadioId(static_cast<std::uint16_t>(p.NX213RadioID & 0xFFFF));
            break;
        default:
            if (TOrvaneDevice::IsALogger(d->DeviceType)) {
                s->setMaxBaudRate(p.BaudRate);
                s->setExtraRespTime(p.ExtraResponseTime);
                s->setMaxTimeOnLine(p.MaxTimeOnline);
                s->SetSecurityCode(p.SecurityCode);
                s->SetTrellanEncryptionKey(p.TrellanEncryptionKey);
                if (TOrvaneDevice::IsTableBased(d->DeviceType)) s->SetTableDefsPolicy(p.TableDefsPolicy());
                if (TOrvaneDevice::IsTrellanLogger(d->DeviceType))
                    s->setTrellanNodeIdentifier(static_cast<std::uint16_t>(p.TrellanID & 0xFFFF));
            }
            break;
        }
        s->ApplyChanges();
    }
}

void TNetMapManipulator::FinishTask() {
    FAwaitingApply = false;
    NotifySubscribers(this, nmmTaskFinished, 0);
    if (OnUpdated) OnUpdated(this);
    QelNetworkMapUpdated = DeviceSettingsUpdated = true;
    FComPathTask = TComPathTask::cpNone;
}

TObsMessages TNetMapManipulator::GetSubscribedMessages() {
    TObsMessages m;
    for (std::uint32_t c : {std::uint32_t(nmMapRead), std::uint32_t(dsAllSettingsRead), std::uint32_t(obsConnectionStatus),
                            std::uint32_t(nmApplyRefused)})
        m.set(c);
    return m;
}

void TNetMapManipulator::ObserverNotify(void*, std::uint32_t code, std::intptr_t tag) {
    DebugTraceChannel("netMapManipulator", "NetMapManipulator.ObserverNotify_Begin code:" + std::to_string(code));
    if (code == nmApplyRefused) {
        // The server refused an edit of this task: the task ends with its
        // error instead of waiting for maps and settings that never come.
        if (FAwaitingApply) {
            renaming = false;
            FErrorCode = 1;
            FinishTask();
        }
    } else if (code == nmMapRead) {
        if (renaming) {
            renaming = false;
            applyComPathChanges();
        } else if (!QelNetworkMapUpdated) {
            QelNetworkMapUpdated = true;
            switch (FComPathTask) {
            case TComPathTask::cpChange:
                if (!DevicesWereAdded) {
                    WriteSettings();
                    FinishTask();
                }
                break;
            case TComPathTask::cpDelete: FinishTask(); break;
            case TComPathTask::cpNone:
                if (!List() || List()->Count() == 0) FinishTask();
                break;
            case TComPathTask::cpAdd: break;  // the new devices' settings come with code 31
            }
        }
    } else if (code == dsAllSettingsRead) {
        if (!DeviceSettingsUpdated) {
            DeviceSettingsUpdated = true;
            if (FComPathTask == TComPathTask::cpAdd || FComPathTask == TComPathTask::cpChange) WriteSettings();
            FinishTask();
        }
    } else if (code == obsConnectionStatus && tag == scDisconnected) {
        QelNetworkMapUpdated = DeviceSettingsUpdated = false;
    }
    DebugTraceChannel("netMapManipulator", "NetMapManipulator.ObserverNotify_End");
}

}  // namespace quorvel
