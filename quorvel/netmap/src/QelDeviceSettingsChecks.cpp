// Checks and queries over the settings of every device of the map
// (uniqueness, existence, ranges, enabled), and the settings as text: the
// clipboard script and the settings file.
#include "quorvel/netmap/QelDeviceSettings.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/ServerSettings.h"
#include "quorvel/netmap/SettingsDef.h"

#include "qel/platform/codepage.h"
#include "qel/platform/files.h"
#include "qel/platform/qeltypes.h"

#include <map>
#include <stdexcept>

namespace quorvel {

namespace {

// Settings that hold secrets kept off the clipboard and masked in the
// settings file: the TCP password and the packet-network encryption key.
bool IsSecret(std::uint32_t id) { return id == 116 || id == 130; }

constexpr const char* kMask = "********";

bool Field1(const iSetting& s, TQelValue& v) { return s.GetFieldByIndex(1, v); }

std::uint32_t Key(const iSetting& s) {
    TQelValue v;
    if (Field1(s, v)) switch (v.Kind) {
        case TVarType::vt_Integer: return static_cast<std::uint32_t>(v.AsInteger);
        case TVarType::vt_Cardinal: return v.AsCardinal;
        case TVarType::vt_Int64: return static_cast<std::uint32_t>(v.AsInt64);
        case TVarType::vt_SmallInt: return static_cast<std::uint32_t>(static_cast<std::int32_t>(v.AsSmallInt));
        case TVarType::vt_Word: return v.AsWord;
        case TVarType::vt_Byte: return v.AsByte;
        default: break;
        }
    const std::string& data = s.GetSettingData();
    return qel::platform::qelCrc32(data.data(), data.size(), 234);
}

// Formats a warning whose "%s" markers take the arguments in order; any
// other text of the warning, "%" included, is kept as it is.
std::string FormatWarning(const std::string& warning, const std::string& a, const std::string& b) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < warning.size(); ++i) {
        if (warning[i] == '%' && i + 1 < warning.size() && warning[i + 1] == 's' && used < 2) {
            out += used++ == 0 ? a : b;
            ++i;
        } else {
            out += warning[i];
        }
    }
    return out;
}

void DropTrailingSeparator(std::string& s) {
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ", ") == 0) s.resize(s.size() - 2);
}

}  // namespace

// ---- TDevSettings text forms ------------------------------------------------------------

std::string TDevSettings::GetClipboardString() const {
    std::string out;
    for (const SettingRef& s : Settings) {
        if (IsSecret(s->GetSettingID())) continue;
        out += "set-device-setting <DeviceName>\"" + FName + "\" " + s->GetClipboardString() + "\r\n";
    }
    return out;
}

std::string TDevSettings::SettingNames() const {
    std::string out;
    for (const SettingRef& s : Settings) out += s->GetName() + "\r\n";
    return out;
}

std::string TDevSettings::SettingText() const {
    std::string out;
    for (const SettingRef& s : Settings)
        out += IsSecret(s->GetSettingID()) ? s->GetName() + "\r\n  " + kMask + " \r\n" : s->Text();
    return out;
}

// ---- checks -------------------------------------------------------------------------------

bool TQelDeviceSettings::CheckSubtree(const TNetmapDeviceList& DeviceList, std::uint32_t SettingId,
                                      const std::string& Warning, bool SupressDuplicateError) {
    std::map<std::uint32_t, TDevSettings*> seen;
    std::string text;
    bool noted = false;
    std::uint32_t notedKey = 0;
    for (int i = 0; i < DeviceList.Count(); ++i) {
        const TNetMapDevice* d = DeviceList.GetItem(i);
        TDevSettings* ds = d ? GetSettingsForDevice(d->DevObjID) : nullptr;
        SettingRef s = ds ? ds->GetSettingById(SettingId) : nullptr;
        if (!s) continue;
        const std::uint32_t key = Key(*s);
        if (key == 0) continue;
        auto it = seen.find(key);
        if (it == seen.end()) {
            seen.emplace(key, ds);
        } else if (!noted || key == notedKey) {
            text += it->second->Name() + ", " + d->name + ", ";
            noted = true;
            notedKey = key;
        }
    }
    if (text.empty()) return false;
    std::string first = text.substr(0, text.find(',') + 1);
    for (std::size_t at; (at = text.find(first)) != std::string::npos;) text.erase(at, first.size());
    text.resize(text.size() >= 2 ? text.size() - 2 : 0);
    first.pop_back();
    if (!SupressDuplicateError) DoError(this, 12, FormatWarning(Warning, text, first), std::string());
    return true;
}

bool TQelDeviceSettings::CheckForDuplicateSettings() {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    if (!list || list->Count() == 0 || !FSettingsDefinitionLibrary) return false;
    for (std::uint32_t id = 1; id <= 79; ++id) {
        const settingsdef::TSettingDefinition* def = FSettingsDefinitionLibrary->GetSettingDefinitionByID(id);
        if (!def || !def->Unique) continue;
        for (const auto& entry : def->UniqueEntries) {
            const bool whole = static_cast<int>(entry.RootType) == 0 ||
                               (entry.RootExceptionSetting != 0 && FServerSettings &&
                                FServerSettings->UseGlobalTrellanRouter());
            if (whole) {
                auto all = FNetworkMap->GetSubTree(0, TOvsDevType::ldiNull);
                if (all && CheckSubtree(*all, id, entry.Warning, false)) return true;
                continue;
            }
            for (int i = 0; i < list->Count(); ++i) {
                const TNetMapDevice* d = list->GetItem(i);
                if (!d || d->DeviceType != entry.RootType) continue;
                auto branch = FNetworkMap->GetSubTree(d->DevObjID, d->DeviceType);
                if (branch && CheckSubtree(*branch, id, entry.Warning, false)) return true;
            }
        }
    }
    return false;
}

// ---- queries ------------------------------------------------------------------------------

bool TQelDeviceSettings::SettingValueExists(std::uint32_t SettingId, const TQelValue& value) const {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    for (TDevSettings* ds : Devices()) {
        if (!list || !list->GetDeviceById(ds->Id())) continue;
        SettingRef s = ds->GetSettingById(SettingId);
        TQelValue v;
        if (s && Field1(*s, v) && SameQelValue(value, v)) return true;
    }
    return false;
}

bool TQelDeviceSettings::SettingValueExistsInSubtree(std::uint32_t DeviceID, std::uint32_t SettingId,
                                                     const TQelValue& value) const {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    const TNetMapDevice* root = list ? list->GetDeviceById(DeviceID) : nullptr;
    if (!root) return false;
    auto branch = FNetworkMap->GetSubTree(root->DevObjID, root->DeviceType);
    for (int i = 0; branch && i < branch->Count(); ++i) {
        TDevSettings* ds = GetSettingsForDevice(branch->GetItem(i)->DevObjID);
        SettingRef s = ds ? ds->GetSettingById(SettingId) : nullptr;
        TQelValue v;
        if (s && Field1(*s, v) && SameQelValue(value, v)) return true;
    }
    return false;
}

std::string TQelDeviceSettings::DevicesWithSetting(std::uint32_t SettingId, const TQelValue& value) const {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    std::string out;
    for (TDevSettings* ds : Devices()) {
        if (!list || !list->GetDeviceById(ds->Id())) continue;
        SettingRef s = ds->GetSettingById(SettingId);
        TQelValue v;
        if (s && s->GetEdited() && Field1(*s, v) && SameQelValue(value, v)) out += ds->Name() + ", ";
    }
    DropTrailingSeparator(out);
    return out;
}

bool TQelDeviceSettings::SettingOutOfRange(std::uint32_t SettingId, std::uint32_t MinValue, std::uint32_t MaxValue,
                                           std::string& Devices_) const {
    Devices_.clear();
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    bool out = false;
    for (TDevSettings* ds : Devices()) {
        const TNetMapDevice* d = list ? list->GetDeviceById(ds->Id()) : nullptr;
        SettingRef s = d ? ds->GetSettingById(SettingId) : nullptr;
        TQelValue v;
        if (!s || !Field1(*s, v)) continue;
        const std::uint32_t low16 = v.AsWord;
        if (low16 < MinValue || low16 > MaxValue) {
            Devices_ += d->name + ", ";
            out = true;
        }
    }
    DropTrailingSeparator(Devices_);
    return out;
}

bool TQelDeviceSettings::AllDevicesEnabled(bool EditedOnly) const {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    if (!list) return true;
    for (TDevSettings* ds : Devices()) {
        if (!list->GetDeviceById(ds->Id())) continue;
        SettingRef s = ds->GetSettingById(22);
        if (!s || (EditedOnly && !s->GetEdited())) continue;
        TQelValue v;
        if (s->GetField("CommEnabled", v) && !v.AsBoolean) return false;
    }
    return true;
}

// ---- text forms ---------------------------------------------------------------------------

std::string TQelDeviceSettings::GetBranchClipboardString(std::uint32_t DevObjId) const {
    TNetmapDeviceList* list = FNetworkMap ? FNetworkMap->DeviceList() : nullptr;
    const TNetMapDevice* root = list ? list->GetDeviceById(DevObjId) : nullptr;
    if (!root) return std::string();
    std::string out;
    auto branch = list->GetSubTree(root->DevObjID, root->DeviceType);
    for (int i = 0; branch && i < branch->Count(); ++i)
        if (TDevSettings* ds = GetSettingsForDevice(branch->GetItem(i)->DevObjID)) out += ds->GetClipboardString();
    return out;
}

void TQelDeviceSettings::WriteSettingsToFile(const std::string& Filename) const {
    std::string text;
    for (TDevSettings* ds : Devices()) {
        text += "Settings for: " + ds->Name() + "\r\n";
        text += ds->SettingText();
        text += " \r\n";
    }
    namespace cp = qel::platform::codepage;
    const std::string bytes = cp::utf16_to_cp1252(cp::utf8_to_utf16(text));
    std::string error;
    if (!qel::platform::write_file_atomically(Filename, bytes, 0644, &error))
        throw std::runtime_error("Unable to write " + Filename + ": " + error);
}

}  // namespace quorvel
