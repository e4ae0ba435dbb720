// Device settings: the per-device objects with their device sessions, the
// typed accessors and the component that follows the network map.
#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/client/CaseBlindText.h"
#include "quorvel/netmap/QelDeviceSettingsEdits.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/codepage.h"
#include "qel/platform/mainloop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace quorvel {

namespace {

const char* const kGroup = "QelDeviceSettings";

std::string& SchemaFolder() {
    static std::string folder;
    return folder;
}

std::string DevSettingsText(const char* key, const char* def, std::initializer_list<std::string> args = {}) {
    return GetTranslatedText(key, kGroup, def, args);
}

std::string SetOutcomeText(std::uint32_t outcome) {
    switch (outcome) {
    case 1: return GetTranslatedString("DevSettings_SettingUnsupported", kGroup, "The device does not support the setting.");
    case 2: return GetTranslatedString("DevSettings_SettingInvalid", kGroup, "The value of the setting is invalid.");
    case 3: return GetTranslatedString("DevSettings_SettingReadOnly", kGroup, "The setting is read only.");
    case 4: return GetTranslatedString("DevSettings_SettingNetworkLocked", kGroup, "The network map is locked.");
    default:
        return DevSettingsText("DevSettings_SettingRefusedOutcome", "The server refused the setting (outcome %s).",
                               {std::to_string(outcome)});
    }
}

// Reads (id, outcome) pairs after a count; false when they do not fit.
bool ReadPairs(TQelStream& m, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    if (m.Remaining() < 4) return false;
    const std::uint32_t count = m.readUInt31();
    if (count > m.Remaining() / 8) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = m.readUInt31();
        out.emplace_back(id, m.readUInt31());
    }
    return true;
}

}  // namespace

// ---- accessor values ------------------------------------------------------------------------

namespace {
TQelValue NumberValue(TVarType Kind, std::int64_t v) {
    if (Kind == TVarType::vt_String || Kind == TVarType::vt_WideString)
        return TQelValue::Str(qel::platform::codepage::utf8_to_utf16(std::to_string(v)), Kind);
    return TQelValue::Of(Kind, v);
}
}  // namespace

TQelValue AccessorValue(TVarType Kind, bool v) { return NumberValue(Kind, v ? 1 : 0); }
TQelValue AccessorValue(TVarType Kind, std::uint8_t v) { return NumberValue(Kind, v); }
TQelValue AccessorValue(TVarType Kind, std::uint16_t v) { return NumberValue(Kind, v); }
TQelValue AccessorValue(TVarType Kind, std::int32_t v) { return NumberValue(Kind, v); }
TQelValue AccessorValue(TVarType Kind, std::uint32_t v) { return NumberValue(Kind, v); }
TQelValue AccessorValue(TVarType Kind, const std::string& v) {
    if (Kind == TVarType::vt_String || Kind == TVarType::vt_WideString)
        return TQelValue::Str(qel::platform::codepage::utf8_to_utf16(v), Kind);
    return StrToQelValue(v, Kind);
}

namespace {
template <class T> T FromValue(const TQelValue& v);
template <> bool FromValue<bool>(const TQelValue& v) { return v.AsBoolean; }
template <> std::int32_t FromValue<std::int32_t>(const TQelValue& v) { return v.AsInteger; }
template <> std::uint32_t FromValue<std::uint32_t>(const TQelValue& v) { return v.AsCardinal; }
template <>
std::string FromValue<std::string>(const TQelValue& v) {
    return qel::platform::codepage::utf16_to_utf8(v.Text);
}

template <class T> bool ReadField(const iSetting& s, std::uint32_t index, T& out) { return s.GetValue(out, index); }
template <> bool ReadField<std::string>(const iSetting& s, std::uint32_t index, std::string& out) {
    std::u16string u;
    const bool ok = s.GetValue(u, index);
    out = qel::platform::codepage::utf16_to_utf8(u);
    return ok;
}
}  // namespace

// ---- collect area ------------------------------------------------------------------------------

SettingRef TCollectAreaSettings::GetSettingById(std::uint32_t SettingId) const {
    for (const auto& s : Settings)
        if (s->GetSettingID() == SettingId) return s;
    return nullptr;
}

bool TCollectAreaSettings::GetSettingAndField(std::uint32_t SettingId, std::string_view FieldName,
                                              SettingRef& Setting, TQelValue& Value) const {
    Setting = GetSettingById(SettingId);
    return Setting && Setting->GetField(FieldName, Value);
}

bool TCollectAreaSettings::setCollectAreaSettingValue(std::uint32_t SettingId, std::string_view FieldName,
                                                      const TQelValue& Value) {
    SettingRef s;
    TQelValue cur;
    if (!GetSettingAndField(SettingId, FieldName, s, cur)) return false;
    s->SetEdited(true);
    TQelValue v = Value;
    v.Kind = cur.Kind;
    s->SetField(FieldName, v);
    return true;
}

#define QEL_DEFINE_AREA_ACCESSOR(Id, Field, Getter, Setter, Type, Default)       \
    Type TCollectAreaSettings::Getter() const {                                   \
        SettingRef s;                                                             \
        TQelValue v;                                                              \
        if (!GetSettingAndField(Id, Field, s, v)) return Default;                 \
        return FromValue<Type>(v);                                                \
    }                                                                             \
    bool TCollectAreaSettings::Setter(const Type& Value) {                        \
        SettingRef s;                                                             \
        TQelValue cur;                                                            \
        if (!GetSettingAndField(Id, Field, s, cur)) return false;                 \
        return setCollectAreaSettingValue(Id, Field, AccessorValue(cur.Kind, Value)); \
    }
QEL_AREA_SETTING_ACCESSORS(QEL_DEFINE_AREA_ACCESSOR)
#undef QEL_DEFINE_AREA_ACCESSOR

// ---- one device: life cycle ---------------------------------------------------------------------

TDevSettings::TDevSettings(const TNetMapDevice& Device, TQelDeviceSettings* Owner)
    : FName(Device.name), FId(Device.DevObjID), FDevType(Device.DeviceType), FOwner(Owner) {
    SetVirtualDevice(!Device.InServer);
    FWasVirtualDevice = FVirtualDevice;
}

TDevSettings::~TDevSettings() {
    FSelfDeliveries.DropAll(this);
    if (FAckTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FAckTimer);
    FCollectAreas.clear();
    CloseSession();
}

void TDevSettings::CloseSession() {
    if (!FDevSettingsProxy) return;
    FDevSettingsProxy->OnSessionClosedNotification = nullptr;
    FDevSettingsProxy->closeSession();
    FDevSettingsProxy.reset();
    FPendingSets.clear();
}

void TDevSettings::OpenSession() {
    CloseSession();
    TQelOrvaneProxy* server = FOwner->Server();
    if (!server || !server->isConnected()) {
        // No server session yet: the next map read opens it.
        FClosed = true;
        return;
    }
    FDevSettingsProxy =
        std::make_unique<TQelOrvaneDeviceProxy>(server, qel::platform::codepage::utf8_to_utf16(FName), FDevType);
    BindEvents();
}

void TDevSettings::SetReceivedSettings(bool Value) {
    FReceivedSettings = Value;
    if (!Value) FOwner->WaitingForAllSettings = true;
}

void TDevSettings::SetVirtualDevice(bool Value) {
    if (!Value && FGetTableDefsTransactionInProgress) {
        // Pinned by a table-definitions request: go in-server when it ends.
        FWasVirtualDevice = false;
        return;
    }
    FVirtualDevice = Value;
    if (Value) {
        if (!FDevSettingsProxy || FGetTableDefsTransactionInProgress) return;
        if (AwaitingAcks()) {
            // Closed once the server has answered what was sent.
            FCloseWhenAcked = true;
            if (!FAckTimer && qel::platform::has_main_loop())
                FAckTimer = qel::platform::main_loop().schedule(FOwner->AckTimeoutMs, [this] {
                    FAckTimer = 0;
                    FPendingSets.clear();
                    AcksDone();
                });
            return;
        }
        CloseSession();
        SetReceivedSettings(false);
        return;
    }
    FCloseWhenAcked = false;
    if (!(FDevSettingsProxy && AwaitingAcks())) OpenSession();
    if (!FDevSettingsProxy) return;
    SetReceivedSettings(false);
    if (!FOwner->Locked()) FDevSettingsProxy->SettingsEnumerateStartCmd(FOwner->NextTransNumber(), false, true);
    if (TOrvaneDevice::IsALogger(FDevType) || FDevType == TOvsDevType::ldiSM) {
        FClearAreasOnNextAdd = true;
        FDevSettingsProxy->CollectAreasEnumerateStartCmd(FOwner->NextTransNumber());
        FOwner->NotifySubscribers(this, dsAreasChanged, FId);
    }
}

void TDevSettings::BindEvents() {
    TQelOrvaneDeviceProxy& p = *FDevSettingsProxy;
    p.OnSessionClosedNotification = [this](std::uint32_t, const std::string& reason) {
        DebugTraceChannel("SettingsTrace", "DevSettings Session closed for " + FName + ": " + reason);
        FClosed = true;
        FPendingSets.clear();
    };
    p.OnMessageRejectedNotification = [](TQelMsg*, std::uint32_t, const std::string&) {};
    p.OnSettingsEnumerateNotification = [this](std::uint32_t, TQelMsg* m) {
        FClosed = false;
        if (m) ReadBlock(*m, false);
    };
    p.OnSettingsEnumerateStatusNotification = [this](std::uint32_t, TQelMsg* m) { ReadStatus(m); };
    p.OnSettingsEnumerateStoppedNotification = [](std::uint32_t, std::uint32_t) {};
    p.OnSetSettingsAck = [this](std::uint32_t t, TQelMsg* m) { SettingsAck(t, m); };
    p.OnCollectAreasEnumerateAddedNotification = [this](std::uint32_t, TQelMsg* m) {
        if (!m) return;
        m->SetPosition(m->Size());
        m->incRefCnt();
        if (FVirtualDevice) SetVirtualDevice(false);
        FSelfDeliveries.Send(this, m);
    };
    p.OnCollectAreasEnumerateDeletedNotification = [this](std::uint32_t, TQelMsg* m) {
        if (!m) return;
        const std::string name = qel::platform::codepage::utf16_to_utf8(m->readUnicodeString());
        if (m->cmpEnd() > 0) return;
        for (auto it = FCollectAreas.begin(); it != FCollectAreas.end(); ++it)
            if (text::same((*it)->Name, name)) {
                FCollectAreas.erase(it);
                FOwner->NotifySubscribers(this, dsAreasChanged, FId);
                return;
            }
    };
    p.OnCollectAreasEnumerateStoppedNotification = [this](std::uint32_t, std::uint32_t) { FClearAreasOnNextAdd = true; };
    p.OnCollectAreaSettingsEnumerateNotification = [this](std::uint32_t t, TQelMsg* m) { ReadAreaSettings(t, m); };
    p.OnCollectAreaSettingsEnumerateStoppedNotification = [](std::uint32_t, std::uint32_t) {};
    p.OnCollectAreaSettingsSetAck = [this](std::uint32_t t, std::uint32_t r, TQelMsg* m) { AreaSettingsAck(t, r, m); };
    p.OnGetLoggerTableDefinitionsAck = [this](std::uint32_t, std::uint32_t outcome) {
        FSelfDeliveries.Send(this, TQelMsg::createMsg(253));
        struct Row {
            const char* id;
            const char* text;
            bool station;
        };
        static const Row rows[] = {
            {"DevSettings_TransactionInProgress", "Another transaction is already in progress.", false},
            {"DevSettings_SecurityCodeRejected", "The Datalogger rejected the server security code.", false},
            {"DevSettings_CommunicationFailure", "Datalogger communication failure.", true},
            {"DevSettings_CommunicationDisabled", "Datalogger communication is disabled.", true},
            {"DevSettings_InvalidTransactionNumber", "Invalid transaction number.", false},
            {"DevSettings_LockedNetworkMap", "The network map is locked.", true},
        };
        if (outcome < 2 || outcome > 7) return;
        const Row& row = rows[outcome - 2];
        FOwner->DoError(this, static_cast<std::int32_t>(outcome), GetTranslatedString(row.id, kGroup, row.text),
                        row.station ? FName : std::string());
    };
    p.OnDeviceAnnounceAccessLevel = [this](std::uint32_t level) {
        FAccessLevel = level;
        FOwner->NotifySubscribers(this, dsDeviceAccessLevel, FId);
    };
}

void TDevSettings::ReadStatus(TQelMsg* m) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    if (!m || !ReadPairs(*m, pairs)) {
        Report(dsErrMalformed, DevSettingsText("DevSettings_StatusUnreadable",
                                               "The settings status of %s could not be read.", {FName}));
        return;
    }
    FIgnoredSettings.reset();
    FIgnoredSettings.set(38);
    for (auto [id, status] : pairs)
        if (status == 2 && id < 256) FIgnoredSettings.set(id);
}

void TDevSettings::ReadAreaSettings(std::uint32_t t, TQelMsg* m) {
    TCollectAreaSettings* area = nullptr;
    for (auto& a : FCollectAreas)
        if (a->CollectAreaID == t) area = a.get();
    if (!area || !m) return;
    const std::size_t start = m->Position();
    const std::uint32_t count = m->Remaining() >= 4 ? m->readUInt31() : 0;
    m->SetPosition(start);
    settingsdef::TSettingsBlockOwner owner;
    auto* lib = FOwner->SettingsDefinitionLibrary();
    owner.Lookup = [lib](std::uint32_t id) { return lib->GetCollectAreaSettingDefinitionByID(id); };
    owner.RecordFor = [this, area](std::uint32_t id) {
        if (SettingRef s = area->GetSettingById(id)) return s;
        SettingRef s = TSetting::Create();
        s->SetDeviceId(FId);
        s->SetSettingID(id);
        area->Settings.push_back(s);
        return s;
    };
    std::string error;
    if (!settingsdef::DecodeSettingsBlock(*m, false, owner, error)) {
        Report(dsErrMalformed, DevSettingsText("DevSettings_AreaSettingsUnreadable",
                                               "The settings of collect area %s of %s could not be read. %s",
                                               {area->Name, FName, error}));
        return;
    }
    if (count > 0) FOwner->NotifyDeviceSettings(this, dsAreaSettingsRead);
    if (FWasVirtualDevice) SetVirtualDevice(true);
}

void TDevSettings::receive(TQelObject* obj) {
    auto* m = dynamic_cast<TQelMsg*>(obj);
    FSelfDeliveries.Arrived(obj);
    if (!m) return;
    if (m->msgType == 253) {
        FGetTableDefsTransactionInProgress = false;
        // A device that went virtual while the request pinned its session
        // (its area settings came first) lets the session go now.
        if (FVirtualDevice != FWasVirtualDevice || (FVirtualDevice && FDevSettingsProxy))
            SetVirtualDevice(FWasVirtualDevice);
        FOwner->NotifyDeviceSettings(this, dsTableDefsDone);
    } else if (m->msgType == 315) {
        ReadAreas(*m);
    }
    m->release();
}

void TDevSettings::ReadAreas(TQelMsg& m) {
    m.rewind();
    m.readUInt31();
    const std::uint32_t count = m.Remaining() >= 4 ? m.readUInt31() : 0;
    std::vector<std::pair<std::string, std::uint32_t>> areas;
    if (count <= m.Remaining() / 8)
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name = qel::platform::codepage::utf16_to_utf8(m.readUnicodeString());
            areas.emplace_back(std::move(name), m.readUInt31());
        }
    if (count > m.Remaining() / 8 + areas.size() || m.cmpEnd() > 0) {
        Report(dsErrMalformed,
               DevSettingsText("DevSettings_AreasUnreadable", "The collect areas of %s could not be read.", {FName}));
        return;
    }
    if (FClearAreasOnNextAdd) {
        FCollectAreas.clear();
        FClearAreasOnNextAdd = false;
    }
    DebugTrace("______CollectAreasEnumerateAddedNotification count = " + std::to_string(count));
    for (auto& [name, persistence] : areas) {
        DebugTrace("______" + name);
        if (GetCollectAreaSettings(name)) continue;
        DebugTrace("Found Area " + name);
        auto area = std::make_unique<TCollectAreaSettings>(name, persistence, FOwner->NextTransNumber());
        const std::uint32_t id = area->CollectAreaID;
        AddCollectArea(std::move(area));
        if (FDevSettingsProxy) {
            DebugTrace("Found DevSettingsProxy for " + name);
            FDevSettingsProxy->CollectAreaSettingsEnumerateStartCmd(id, qel::platform::codepage::utf8_to_utf16(name));
        }
    }
    if (count > 0) FOwner->NotifySubscribers(this, dsAreasChanged, FId);
}

bool TDevSettings::ReadBlock(TQelStream& Block, bool Defaults) {
    const std::size_t start = Block.Position();
    const std::uint32_t count = Block.Remaining() >= 4 ? Block.readUInt31() : 0;
    Block.SetPosition(start);
    std::set<std::uint32_t> existed, reported;
    if (Defaults)
        for (const auto& s : Settings) existed.insert(s->GetSettingID());
    auto* lib = FOwner->SettingsDefinitionLibrary();
    settingsdef::TSettingsBlockOwner owner;
    owner.Lookup = [lib](std::uint32_t id) { return lib->GetSettingDefinitionByID(id); };
    owner.Takes = [&](std::uint32_t id) { return !Defaults || !existed.count(id); };
    owner.RecordFor = [&](std::uint32_t id) {
        SettingRef s = GetSettingById(id);
        if (!s) {
            s = TSetting::Create();
            s->SetDeviceId(FId);
            s->SetSettingID(id);
            Settings.push_back(s);
        }
        s->SetIgnored(id < 256 && FIgnoredSettings.test(id));
        if (Defaults) s->SetIgnored(false);
        if (owner.Lookup(id) && owner.Takes(id)) s->SetEdited(false);
        reported.insert(id);
        return s;
    };
    const bool outcomes = (Defaults || FVirtualDevice) && !FGetTableDefsTransactionInProgress;
    std::string error;
    if (!settingsdef::DecodeSettingsBlock(Block, outcomes, owner, error)) {
        Report(dsErrMalformed, DevSettingsText("DevSettings_ReportUnreadable",
                                               "The settings report of %s could not be read. %s", {FName, error}));
        return false;
    }
    if (Defaults)
        for (const auto& s : Settings)
            if (!reported.count(s->GetSettingID())) s->SetIgnored(true);
    if (!Defaults) FReceivedSettings = true;
    Block.SetPosition(Block.Size());
    FOwner->NotifyDeviceSettings(this, dsSettingsRead);
    if (count == 1) FOwner->NotifySingleSettingReport(this);
    return true;
}

bool TDevSettings::ReadDefaults(TQelStream& Block) { return ReadBlock(Block, true); }

void TDevSettings::Report(std::int32_t Code, const std::string& Text) { FOwner->DoError(this, Code, Text, FName); }

// ---- one device: look-ups ----------------------------------------------------------------------

SettingRef TDevSettings::GetSettingById(std::uint32_t SettingId) const {
    for (const auto& s : Settings)
        if (s->GetSettingID() == SettingId) return s;
    return nullptr;
}

TCollectAreaSettings* TDevSettings::GetCollectAreaSettings(std::string_view AreaName) const {
    for (const auto& a : FCollectAreas)
        if (text::same(a->Name, AreaName)) return a.get();
    return nullptr;
}

TCollectAreaSettings* TDevSettings::GetCollectAreaSettings(int Index) const {
    if (Index < 0 || Index >= CollectAreaCount()) return nullptr;
    return FCollectAreas[static_cast<std::size_t>(Index)].get();
}

SettingRef TDevSettings::GetCollectAreaSettingById(std::string_view AreaName, std::uint32_t SettingId) const {
    TCollectAreaSettings* a = GetCollectAreaSettings(AreaName);
    return a ? a->GetSettingById(SettingId) : nullptr;
}

std::vector<std::uint32_t> TDevSettings::GetSupportedSettings() const {
    std::vector<std::uint32_t> out;
    for (const auto& s : Settings) out.push_back(s->GetSettingID());
    return out;
}

std::bitset<256> TDevSettings::GetSupportedSettingsSet() const {
    std::bitset<256> out;
    for (const auto& s : Settings)
        if (s->GetSettingID() < 256) out.set(s->GetSettingID());
    return out;
}

bool TDevSettings::AddCollectArea(std::unique_ptr<TCollectAreaSettings> Area) {
    if (GetCollectAreaSettings(Area->Name)) return false;
    Area->Owner = this;
    auto at = std::upper_bound(FCollectAreas.begin(), FCollectAreas.end(), Area->Name,
                               [](const std::string& n, const auto& a) { return text::less(n, a->Name); });
    FCollectAreas.insert(at, std::move(Area));
    return true;
}

void TDevSettings::AddDefaultForSetting(TCollectAreaSettings& Area, std::uint32_t SettingId) {
    if (Area.GetSettingById(SettingId)) return;
    SettingRef s = TSetting::Create();
    s->SetDeviceId(FId);
    s->SetSettingID(SettingId);
    Area.Settings.push_back(s);
    const settingsdef::TSettingDefinition* def =
        FOwner->SettingsDefinitionLibrary()->GetCollectAreaSettingDefinitionByID(SettingId);
    if (!def) return;
    s->SetName(def->Name);
    for (const auto& f : def->Fields) {
        TQelValue v = f.DefaultValue;
        v.Kind = f.Kind;
        s->AddField(f.Name, v);
    }
    s->SetEdited(true);
}

// ---- one device: sending -------------------------------------------------------------------------

bool TDevSettings::SetSettingsCmd(const iSetting& Setting) {
    if (!FDevSettingsProxy) return false;
    std::unique_ptr<TQelStream> stream = Setting.ToStream();
    return SetSettingsCmd(*stream, {Setting.GetSettingID()});
}

bool TDevSettings::SetSettingsCmd(const TQelStream& Block, const std::vector<std::uint32_t>& Ids) {
    if (!FDevSettingsProxy) return false;
    SetReceivedSettings(false);
    const std::uint32_t t = FOwner->NextTransNumber();
    FPendingSets[t] = {std::string(), Ids};
    FDevSettingsProxy->SetSettingsCmd(t, Block);
    return true;
}

void TDevSettings::ApplyChanges() {
    if (!FDevSettingsProxy) return;  // without a session the settings stay edited
    for (const auto& s : Settings)
        if (s->GetEdited()) SetSettingsCmd(*s);
    for (const auto& a : FCollectAreas)
        for (const auto& s : a->Settings) {
            if (!s->GetEdited()) continue;
            if (s->GetSettingID() == 17) {
                TQelValue v;
                if (s->GetField("dataFileOutputName", v) && v.IsText() && v.Text.find(u'.') == std::u16string::npos) {
                    v.Text += u".dat";
                    s->SetField("dataFileOutputName", v);
                }
            }
            const std::uint32_t t = FOwner->NextTransNumber();
            FPendingSets[t] = {a->Name, {s->GetSettingID()}};
            std::unique_ptr<TQelStream> stream = s->ToStream();
            FDevSettingsProxy->CollectAreaSettingsSetCmd(t, qel::platform::codepage::utf8_to_utf16(a->Name), *stream);
        }
}

void TDevSettings::SettingsAck(std::uint32_t transNum, TQelMsg* Msg) {
    auto pending = FPendingSets.find(transNum);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    if (!Msg || !ReadPairs(*Msg, pairs)) {
        Report(dsErrMalformed, DevSettingsText("DevSettings_SetAnswerUnreadable",
                                               "The answer to the settings sent to %s could not be read.", {FName}));
    } else {
        for (auto [id, outcome] : pairs) {
            SettingRef s = GetSettingById(id);
            if (outcome == 0) {
                if (s) s->SetEdited(false);
                continue;
            }
            const std::string name = s && !s->GetName().empty() ? " (" + s->GetName() + ")" : std::string();
            Report(dsErrSettingRefused,
                   DevSettingsText("DevSettings_SettingRefused", "Setting %s%s of %s was refused: %s",
                                   {std::to_string(id), name, FName, SetOutcomeText(outcome)}));
        }
    }
    if (Msg) Msg->SetPosition(Msg->Size());
    if (pending != FPendingSets.end()) {
        FPendingSets.erase(pending);
        if (FPendingSets.empty()) AcksDone();
    }
}

void TDevSettings::AreaSettingsAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* Msg) {
    auto pending = FPendingSets.find(transNum);
    const std::string area = pending != FPendingSets.end() ? pending->second.first : std::string();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    if (!Msg || !ReadPairs(*Msg, pairs)) {
        Report(dsErrMalformed,
               DevSettingsText("DevSettings_AreaSetAnswerUnreadable",
                               "The answer to the collect-area settings sent to %s could not be read.", {FName}));
    } else if (respCode != 1) {
        Report(dsErrAreaSettingRefused,
               DevSettingsText("DevSettings_AreaSettingsRefused",
                               "The settings of collect area %s of %s were refused (outcome %s).",
                               {area, FName, std::to_string(respCode)}));
    } else {
        TCollectAreaSettings* a = GetCollectAreaSettings(area);
        for (auto [id, outcome] : pairs) {
            SettingRef s = a ? a->GetSettingById(id) : nullptr;
            if (outcome == 1) {
                if (s) s->SetEdited(false);
                continue;
            }
            Report(dsErrAreaSettingRefused,
                   DevSettingsText("DevSettings_AreaSettingRefused",
                                   "Setting %s of collect area %s of %s was refused (outcome %s).",
                                   {std::to_string(id), area, FName, std::to_string(outcome)}));
        }
    }
    if (Msg) Msg->SetPosition(Msg->Size());
    if (pending != FPendingSets.end()) {
        FPendingSets.erase(pending);
        if (FPendingSets.empty()) AcksDone();
    }
}

void TDevSettings::AcksDone() {
    if (FAckTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FAckTimer);
    FAckTimer = 0;
    if (!FCloseWhenAcked) return;
    FCloseWhenAcked = false;
    if (FVirtualDevice && !FGetTableDefsTransactionInProgress) {
        CloseSession();
        SetReceivedSettings(false);
    }
}

void TDevSettings::GetTableDefinitions(std::uint32_t action) {
    if (FVirtualDevice) SetVirtualDevice(false);
    if (!FDevSettingsProxy) {
        Report(dsErrMalformed, DevSettingsText("DevSettings_NoTableDefsSession",
                                               "There is no session to %s for its table definitions.", {FName}));
        return;
    }
    FGetTableDefsTransactionInProgress = true;
    FDevSettingsProxy->GetLoggerTableDefinitionsCmd(FOwner->NextTransNumber(), action);
}

// ---- one device: typed access ------------------------------------------------------------------

template <class T> T TDevSettings::GetTyped(std::uint32_t Id, T Default) const {
    SettingRef s = GetSettingById(Id);
    if (!s) return Default;
    T v{};
    ReadField(*s, 1, v);
    return v;
}

template <class T> bool TDevSettings::SetTyped(std::uint32_t Id, std::string_view Field, const T& Value) {
    SettingRef s = GetSettingById(Id);
    TQelValue cur;
    if (!s || !s->GetField(Field, cur)) return false;
    s->SetField(Field, AccessorValue(cur.Kind, Value));
    s->SetEdited(true);
    return true;
}

#define QEL_DEFINE_GETTER(Id, Getter, Type, Default) \
    Type TDevSettings::Getter() const { return GetTyped<Type>(Id, Default); }
QEL_DEVICE_SETTING_GETTERS(QEL_DEFINE_GETTER)
#undef QEL_DEFINE_GETTER
#define QEL_DEFINE_SETTER(Id, Setter, Type, Field) \
    bool TDevSettings::Setter(const Type& Value) { return SetTyped<Type>(Id, Field, Value); }
QEL_DEVICE_SETTING_SETTERS(QEL_DEFINE_SETTER)
#undef QEL_DEFINE_SETTER

char TDevSettings::GetNX213AttentionChar() const {
    SettingRef s = GetSettingById(75);
    TQelValue v;
    if (!s || !s->GetFieldByIndex(1, v)) return '+';
    if (v.IsText()) return v.Text.empty() ? '+' : static_cast<char>(v.Text[0]);
    // The schema stores the character as a byte; no character (0) means the default.
    return v.AsByte == 0 ? '+' : static_cast<char>(v.AsByte);
}

bool TDevSettings::SetFields(std::uint32_t Id, const TSettingFieldArray& Fields) {
    SettingRef s = GetSettingById(Id);
    if (!s) return false;
    for (const auto& f : Fields) s->SetField(f.name, f.value);
    s->SetEdited(true);
    return true;
}

TOVDClkSched TDevSettings::GetClockSchedule(TOVDClkSched c) const {
    if (SettingRef s = GetSettingById(1)) {
        s->GetValue(c.clkChkOn, 1);
        s->GetValue(c.clkStart, 2);
        s->GetValue(c.clkInterval, 3);
        s->GetValue(c.clkMaxDev, 4);
    }
    return c;
}

bool TDevSettings::SetClockSchedule(const TOVDClkSched& c) {
    return SetFields(1, {{"clkChkOn", TQelValue::Bool(c.clkChkOn)},
                         {"clkStart", TQelValue::Of(TVarType::vt_Int64, c.clkStart)},
                         {"clkInterval", TQelValue::Of(TVarType::vt_Integer, c.clkInterval)},
                         {"clkMaxDev", TQelValue::Of(TVarType::vt_Integer, c.clkMaxDev)}});
}

TOVDPollSched TDevSettings::GetCollectSchedule(TOVDPollSched p) const {
    if (SettingRef s = GetSettingById(5)) {
        s->GetValue(p.pollOn, 1);
        s->GetValue(p.pollBase, 2);
        s->GetValue(p.pollInt, 3);
        s->GetValue(p.primPollInt, 4);
        s->GetValue(p.primMaxRetryCnt, 5);
        s->GetValue(p.secPollInt, 6);
    }
    return p;
}

bool TDevSettings::SetCollectSchedule(const TOVDPollSched& p) {
    return SetFields(5, {{"collectOn", TQelValue::Bool(p.pollOn)},
                         {"base", TQelValue::Of(TVarType::vt_Int64, p.pollBase)},
                         {"collectInt", TQelValue::Card(p.pollInt)},
                         {"primCollectInt", TQelValue::Card(p.primPollInt)},
                         {"primMaxRetryCnt", TQelValue::Card(p.primMaxRetryCnt)},
                         {"secCollectInt", TQelValue::Card(p.secPollInt)}});
}

TOVDLgrProgInf TDevSettings::GetlgrProg(TOVDLgrProgInf i) const {
    if (SettingRef s = GetSettingById(13)) {
        s->GetValue(i.respCode, 1);
        ReadField(*s, 2, i.progName);
        s->GetValue(i.when, 3);
        ReadField(*s, 4, i.resultText);
    }
    return i;
}

void TDevSettings::GetDialStrList(TOVDdialStrList& list) const {
    list.clear();
    SettingRef s = GetSettingById(24);
    std::int32_t n = 0;
    if (!s || !s->GetValue(n, 1) || n < 0) return;
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(n) && 3 + 2 * k <= s->Getcount(); ++k) {
        TOVDdialStr d;
        ReadField(*s, 3 + 2 * k, d.text);
        s->GetValue(d.delay, 2 + 2 * k);
        list.push_back(std::move(d));
    }
}

bool TDevSettings::SetDialStrList(const TOVDdialStrList& value) {
    SettingRef s = GetSettingById(24);
    if (!s) return false;
    s->Clear();
    s->AddField("count", TQelValue::Card(static_cast<std::uint32_t>(value.size())));
    for (std::size_t k = 1; k <= value.size(); ++k) {
        s->AddField("delay" + std::to_string(k), TQelValue::Card(value[k - 1].GetDelay()));
        s->AddField("dialStr" + std::to_string(k),
                    TQelValue::Str(qel::platform::codepage::utf8_to_utf16(value[k - 1].text)));
    }
    s->SetEdited(true);
    return true;
}

void TDevSettings::GetInputLocationLabels(TLabelList& labels) const {
    labels.clear();
    SettingRef s = GetSettingById(38);
    std::uint32_t n = 0;
    if (!s || !s->GetValue(n, 1)) return;
    for (std::uint32_t k = 0; k < n && 3 + 2 * k <= s->Getcount(); ++k) {
        std::string name;
        std::uint16_t ident = 0;
        ReadField(*s, 3 + 2 * k, name);
        s->GetValue(ident, 2 + 2 * k);
        labels.emplace_back(std::move(name), ident);
    }
}

TOVDtapiCountryCode TDevSettings::GetTapiCountryCode() const {
    TOVDtapiCountryCode c;
    if (SettingRef s = GetSettingById(64)) {
        s->GetValue(c.countryCode, 1);
        ReadField(*s, 2, c.countryName);
    }
    return c;
}

bool TDevSettings::SetTapiCountryCode(const TOVDtapiCountryCode& c) {
    return SetFields(64, {{"countryCode", TQelValue::Card(c.countryCode)},
                          {"countryName", TQelValue::Str(qel::platform::codepage::utf8_to_utf16(c.countryName))}});
}

void TDevSettings::getPooledSerialPorts(std::vector<std::string>& ports) const {
    ports.clear();
    SettingRef s = GetSettingById(123);
    std::uint32_t n = 0;
    if (!s || !s->GetValue(n, 1)) return;
    for (std::uint32_t k = 2; k <= n + 1 && k <= s->Getcount(); ++k) {
        std::string t;
        ReadField(*s, k, t);
        ports.push_back(std::move(t));
    }
}

void TDevSettings::getPooledTerminalServers(std::vector<std::string>& ports) const {
    ports.clear();
    SettingRef s = GetSettingById(124);
    std::uint32_t n = 0;
    if (!s || !s->GetValue(n, 1)) return;
    for (std::uint32_t k = 0; k < n && 2 + 2 * k <= s->Getcount(); ++k) {
        std::string t;
        ReadField(*s, 2 + 2 * k, t);
        ports.push_back(std::move(t));
    }
}

// ---- the component ----------------------------------------------------------------------------------

void TQelDeviceSettings::SetSchemaFolder(const std::string& Folder) { SchemaFolder() = Folder; }

TQelDeviceSettings::TQelDeviceSettings() {
    FSettingsDefinitionLibrary = settingsdef::TSettingsLibrary::Create();
    auto& lib = *FSettingsDefinitionLibrary;
    if (lib.SettingDefinitions().empty()) {
        // A "Settings.txt" replaces the built-in schema only from the
        // installation or ini folder, never from the current folder.
        const std::string& folder = SchemaFolder();
        const std::filesystem::path file = std::filesystem::path(folder) / "Settings.txt";
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_regular_file(file, ec)) {
            DebugTraceChannel("DeviceSettings", "Settings schema override active: " + file.string());
            lib.LoadFromFile(file.string());
        } else {
            lib.LoadFromText(settingsdef::BuiltInSettingsText());
        }
    }
}

TQelDeviceSettings::~TQelDeviceSettings() {
    FDevices.clear();
    FDetached.clear();
    if (FNetworkMap) FNetworkMap->UnSubscribe(this);
    settingsdef::TSettingsLibrary::Free();
}

void TQelDeviceSettings::SetNetworkMap(TQelNetworkMap* Map) {
    if (FNetworkMap) FNetworkMap->UnSubscribe(this);
    FNetworkMap = Map;
    if (Map) Map->Subscribe(this);
}

void TQelDeviceSettings::SetLocked(bool Value) {
    FLocked = Value;
    if (Value) DisconnectDeviceSessions();
}

TDevSettings* TQelDeviceSettings::GetSettingsForDevice(std::uint32_t DevObjId) const {
    auto it = FDevices.find(DevObjId);
    return it == FDevices.end() ? nullptr : it->second.get();
}

TDevSettings* TQelDeviceSettings::GetSettingsForDevice(std::string_view Name) const {
    for (std::uint32_t id : FOrder)
        if (TDevSettings* s = GetSettingsForDevice(id); s && text::same(s->Name(), Name)) return s;
    return nullptr;
}

TCollectAreaSettings* TQelDeviceSettings::GetSettingsForCollectArea(std::uint32_t DevObjId,
                                                                    std::string_view AreaName) const {
    TDevSettings* s = GetSettingsForDevice(DevObjId);
    return s ? s->GetCollectAreaSettings(AreaName) : nullptr;
}

TCollectAreaSettings* TQelDeviceSettings::GetSettingsForCollectArea(std::string_view DeviceName,
                                                                    std::string_view AreaName) const {
    TDevSettings* s = GetSettingsForDevice(DeviceName);
    return s ? s->GetCollectAreaSettings(AreaName) : nullptr;
}

std::vector<TDevSettings*> TQelDeviceSettings::Devices() const {
    std::vector<TDevSettings*> out;
    for (std::uint32_t id : FOrder)
        if (TDevSettings* s = GetSettingsForDevice(id)) out.push_back(s);
    return out;
}

void TQelDeviceSettings::ConnectDeviceSessions() {
    for (TDevSettings* s : Devices()) s->SetVirtualDevice(false);
}

void TQelDeviceSettings::DisconnectDeviceSessions() {
    for (TDevSettings* s : Devices()) s->SetVirtualDevice(true);
}

void TQelDeviceSettings::clear() {
    FLocked = false;
    FDevices.clear();
    FOrder.clear();
}

void TQelDeviceSettings::Remove(std::uint32_t id) {
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), id), FOrder.end());
    FDevices.erase(id);
}

void TQelDeviceSettings::RemoveDeletedDevices() {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    for (auto it = FOrder.rbegin(); it != FOrder.rend();) {
        const std::uint32_t id = *it++;
        if (!list || !list->GetDeviceById(id)) Remove(id);
    }
}

void TQelDeviceSettings::Apply() {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    if (!list) return;
    if (FLocked) ConnectDeviceSessions();
    for (TDevSettings* s : Devices())
        if (list->GetDeviceById(s->Id())) s->ApplyChanges();
    DisconnectDeviceSessions();
    for (TDevSettings* s : Devices())
        if (s->FDeleted) {
            auto it = FDevices.find(s->Id());
            FDetached.push_back(std::move(it->second));
            Remove(s->Id());
        }
    ConnectDeviceSessions();
    DiscardCommands();
}

void TQelDeviceSettings::NotifyDeviceSettings(TDevSettings* DevSettings, std::uint32_t code) {
    if (!DevSettings || DevSettings->Updating()) return;
    NotifySubscribers(this, code, DevSettings->Id());
    if (code == dsSettingsRead && WaitingForAllSettings) CheckAllSettingsReceived();
}

void TQelDeviceSettings::CheckAllSettingsReceived() {
    // A virtual device has no session and waits for no report.
    for (TDevSettings* s : Devices())
        if (!s->VirtualDevice() && !s->ReceivedSettings()) return;
    WaitingForAllSettings = false;
    NotifySubscribers(this, dsAllSettingsRead, 0);
}

void TQelDeviceSettings::NotifySingleSettingReport(TDevSettings* DevSettings) {
    NotifySubscribers(this, dsSingleSettingReport, DevSettings->Id());
}

void TQelDeviceSettings::DoError(void* Sender, std::int32_t errCode, const std::string& errMsg,
                                 const std::string& Station) {
    if (OnError) OnError(Sender, errCode, errMsg, Station);
}

TObsMessages TQelDeviceSettings::GetSubscribedMessages() {
    TObsMessages m = TQelClientBase::GetSubscribedMessages();
    for (std::uint32_t c : {2u, 3u, 42u, 43u, 53u}) m.set(c);  // map changed, read, branch removed, restored, moved
    return m;
}

void TQelDeviceSettings::ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) {
    if (FNetworkMap && Sender == static_cast<void*>(FNetworkMap)) {
        if (ObsMessage == nmMapChanged || ObsMessage == nmMapRead)
            MapRead(ObsMessage, tag);
        else if (ObsMessage == nmBranchRemoved || ObsMessage == nmBranchRestored)
            MarkBranch(static_cast<std::uint32_t>(tag), ObsMessage == nmBranchRemoved);
        else if (ObsMessage == nmBranchMoved && FNetworkMap->DeviceList() && Server()) {
            TNetmapDeviceList* list = FNetworkMap->DeviceList();
            TNetMapDevice* d = list->GetDeviceById(static_cast<std::uint32_t>(tag));
            if (d && d->Level > 0)
                for (TNetMapDevice* b : list->GetBranch(list->IndexOf(d)))
                    Server()->ListDeviceDefaultSettingsCmd(b->DevObjID, list->GetDeviceParentArray(b->DevObjID));
        }
        return;
    }
    TQelClientBase::ObserverNotify(Sender, ObsMessage, tag);
}

void TQelDeviceSettings::ServerConnectionNotification(std::uint32_t Status) {
    if (Status == scConnected) {
        Connect();
    } else if (Status == scDisconnected) {
        DisconnectFromServer();
        clear();
    } else {
        TQelClientBase::ServerConnectionNotification(Status);
    }
}

void TQelDeviceSettings::MessageRejectedNotification(TQelMsg*, std::uint32_t Code, const std::string& reason) {
    DoError(this, static_cast<std::int32_t>(Code), reason, std::string());
}

void TQelDeviceSettings::MarkBranch(std::uint32_t id, bool deleted) {
    TNetMapDevice* d = FNetworkMap->GetDeviceById(id);
    if (!d) return;
    auto sub = FNetworkMap->GetSubTree(id, d->DeviceType);
    if (!sub) return;
    for (TNetMapDevice* b : sub->GetAllDevices())
        if (TDevSettings* s = GetSettingsForDevice(b->DevObjID)) s->FDeleted = deleted;
}

void TQelDeviceSettings::AskDefaults(const TNetMapDevice& d) {
    if (Server())
        Server()->ListDeviceDefaultSettingsCmd(d.DevObjID, FNetworkMap->GetDeviceParentArray(d.DevObjID));
}

void TQelDeviceSettings::MakeDefaultAreas(TDevSettings& s, bool cached) {
    auto make = [&](const char* name, std::uint32_t id) {
        auto area = std::make_unique<TCollectAreaSettings>(name, 1, id);
        area->Cached = cached;
        area->Owner = &s;
        for (std::uint32_t sid : {2u, 6u, 8u, 9u, 10u, 11u, 16u, 17u, 22u, 28u}) s.AddDefaultForSetting(*area, sid);
        s.AddCollectArea(std::move(area));
    };
    const TOvsDevType t = s.DevType();
    if (cached && t == TOvsDevType::ldiSM) make("last_file_mark", 1);
    if (TOrvaneDevice::IsArrayBased(t)) {
        make("final_storage_1", 1);
        if (t != TOvsDevType::ldi_LX101 && t != TOvsDevType::ldiLX115 && t != TOvsDevType::ldiLX110)
            make("final_storage_2", 2);
    }
}

void TQelDeviceSettings::MapRead(std::uint32_t code, std::intptr_t tag) {
    if (code == nmMapRead) {
        RemoveDeletedDevices();
        if (ResetOnNetworkUpdate) {
            ResetOnNetworkUpdate = false;
            Reset();
        }
        if (tag == 917) {
            clear();
            DebugTrace("Snapshot restored, DeviceSettings have been cleared.");
        }
    }
    TNetmapDeviceList* list = FNetworkMap->DeviceList();
    if (!list) return;
    for (TNetMapDevice* d : list->GetAllDevices()) {
        if (TDevSettings* s = GetSettingsForDevice(d->DevObjID)) {
            if (s->FEdited) {
                s->FEdited = false;
                s->SetVirtualDevice(!d->InServer);
            }
            if (s->FClosed) s->SetVirtualDevice(!d->InServer);
            if (!text::same(s->Name(), d->name)) s->SetName(d->name);
            DebugTraceChannel("DeviceSettings",
                              "DevSettings already exist for " + d->name + "#" + std::to_string(d->DevObjID));
            continue;
        }
        auto s = std::make_unique<TDevSettings>(*d, this);
        if (!d->InServer) {
            AskDefaults(*d);
            if (TOrvaneDevice::IsArrayBased(d->DeviceType)) {
                MakeDefaultAreas(*s, false);
                s->FClearAreasOnNextAdd = false;
                FNetworkMap->NotifySubscribers(this, dsAreaSettingsRead, d->DevObjID);
                FNetworkMap->NotifySubscribers(this, dsAreasChanged, d->DevObjID);
            }
        }
        if (code == nmMapRead) {
            WaitingForAllSettings = true;
            if (TDevSettings* same = GetSettingsForDevice(d->name)) {
                const std::uint32_t old = same->Id();
                FDetached.push_back(std::move(FDevices[old]));
                Remove(old);
            }
        }
        FOrder.push_back(d->DevObjID);
        FDevices[d->DevObjID] = std::move(s);
        DebugTraceChannel("DeviceSettings", "Created new DevSettings for " + d->name + "#" + std::to_string(d->DevObjID));
    }
}

void TQelDeviceSettings::listDeviceDefaultSettingsAck(std::uint32_t transNum, std::uint32_t, TQelMsg* msg) {
    TDevSettings* s = GetSettingsForDevice(transNum);
    if (!s || !msg) return;
    if (!s->ReadDefaults(*msg)) return;
    s->FEdited = true;
    s->BeginUpdate();
    ReplayCachedEdits(*s);
    s->EndUpdate();
    NotifySubscribers(this, dsDefaultsApplied, 0);
    const TOvsDevType t = s->DevType();
    if (t == TOvsDevType::ldiSM || TOrvaneDevice::IsArrayBased(t)) {
        MakeDefaultAreas(*s, true);
        NotifySubscribers(this, dsAreaSettingsRead, s->Id());
        NotifySubscribers(this, dsAreasChanged, s->Id());
    }
}

}  // namespace quorvel
