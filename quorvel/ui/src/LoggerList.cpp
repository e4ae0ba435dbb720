#include "quorvel/ui/LoggerList.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/netmap/QelNetworkMap.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace quorvel {

namespace fs = std::filesystem;

std::string LoggerIniPath(const std::string& iniDir, const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos ||
        !TNetmapDeviceList::IsValidStationName(name))
        return {};
    return iniDir + name + ".ini";
}

std::uint32_t canRenameDevice(const TNetmapDeviceList* map, const std::string& nameInMap,
                              const std::string& newName) {
    if (!map) return 0;
    std::uint32_t result = 0;
    const TNetMapDevice* self = map->GetDevice(nameInMap);
    if (const TNetMapDevice* bearer = map->GetDevice(newName)) {
        if (!self || bearer->DevObjID != self->DevObjID)
            result = 2;
        else
            result = bearer->name == newName ? 5 : 0;
    }
    if (newName.empty())
        result = 4;
    else if (newName.front() == ' ' || newName.back() == ' ')
        result = 3;
    if (!TNetmapDeviceList::IsValidStationName(newName)) result = 1;
    return result;
}

std::string RenameResultText(std::uint32_t result) {
    auto tr = [](std::string_view key, const std::string& def) {
        return GetTranslatedString(key, "KiroWizardForm", def);
    };
    switch (result) {
    case 1: return tr("STR_NameInvalid", "The datalogger name entered is invalid.");
    case 2: return tr("STR_NameAlreadyUsed", "The datalogger name entered is already in use or is invalid.");
    case 3: return tr("STR_NameNoSpace", "The datalogger name cannot begin or end with a space.");
    case 4: return tr("STR_EnterName", "Enter a datalogger name.");
    default: return {};
    }
}

std::vector<std::string> DataFilePathLines(const std::vector<TDataFileArea>& areas) {
    std::vector<std::string> lines;
    for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
        if (it->Persistence == 3 || it->Persistence == 4 || it->Persistence == -1) continue;
        if (it->ExpandedDataFileOutputName.empty()) continue;
        lines.push_back(it->Name + ": " + it->ExpandedDataFileOutputName);
    }
    return lines;
}

int TLoggerList::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (text::same(FEntries[i]->Name, name)) return int(i);
    return -1;
}

void TLoggerList::ClearLoggerList() {
    FEntries.clear();
    FSelected = -1;
    FCurrLgr = nullptr;
}

bool TLoggerList::RebuildLoggerList(const TNetmapDeviceList* map) {
    // Sorted without regard to letter case, each name once.
    std::map<std::string, const TNetMapDevice*> loggers;
    if (map) {
        for (int i = 0; i < map->Count(); ++i) {
            const TNetMapDevice* d = map->GetItem(i);
            if (d && TOrvaneDevice::IsALogger(d->DeviceType)) loggers.emplace(text::fold(d->name), d);
        }
    }
    bool changed = loggers.size() != FEntries.size();
    auto removeIniFile = [this](const std::string& name) {
        const std::string path = LoggerIniPath(IniDir, name);
        std::error_code ec;
        if (!path.empty()) fs::remove(path, ec);
    };
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        if (loggers.count(text::fold((*it)->Name))) continue;
        removeIniFile((*it)->Name);
        changed = true;
    }
    // The lines deleted here left the list before the map showed them gone.
    for (const std::string& name : FDeletedNames)
        if (map && !loggers.count(text::fold(name))) removeIniFile(name);
    if (map) FDeletedNames.clear();
    if (changed) {
        const std::string current = CurrLgrName();
        ClearLoggerList();
        if (!current.empty() && OnCurrentLeft) OnCurrentLeft(current);
        FIniFileLgr.reset();
        for (auto& [key, d] : loggers) {
            auto e = std::make_unique<TKiroLogger>();
            e->Name = d->name;
            e->ID = d->DevObjID;
            e->DeviceType = d->DeviceType;
            e->imageIndex = ImageIndexOf ? ImageIndexOf(d->DeviceType) : 0;
            FEntries.push_back(std::move(e));
        }
    }
    SelectLoggerByName(LgrToSelect);
    return changed;
}

void TLoggerList::SelectLoggerByName(const std::string& name) {
    if (FEntries.empty()) return;
    const int at = IndexOf(name);
    FSelected = at >= 0 ? at : 0;
    SelectCurrentLogger();
}

void TLoggerList::SelectCurrentLogger() {
    TKiroLogger* entry = GetSelectedEntry();
    if (!entry) return;
    if (FCurrLgr && FCurrLgr->ID == entry->ID && !forceSelection) return;
    forceSelection = false;
    if (FCurrLgr && OnCurrentLeft) OnCurrentLeft(FCurrLgr->Name);
    FIniFileLgr.reset();
    FCurrLgr = entry;
    OpenIniFile();
    if (OnCurrentChanged) OnCurrentChanged(*entry);
}

void TLoggerList::OpenIniFile() {
    FIniFileLgr.reset();
    if (!FCurrLgr) return;
    const std::string path = LoggerIniPath(IniDir, FCurrLgr->Name);
    if (!path.empty()) FIniFileLgr = std::make_unique<TMemIniFile>(path);
}

void TLoggerList::RemoveCurrentAfterDelete() {
    FIniFileLgr.reset();
    const int at = FCurrLgr ? IndexOf(FCurrLgr->Name) : -1;
    LgrToSelect = at > 0 ? FEntries[std::size_t(at - 1)]->Name : std::string();
    if (at >= 0) {
        FDeletedNames.push_back(FEntries[std::size_t(at)]->Name);
        FEntries.erase(FEntries.begin() + at);
    }
    FSelected = -1;
    FCurrLgr = nullptr;
    SelectLoggerByName(LgrToSelect);
}

void TLoggerList::RenameStationFiles(const std::string& oldName, const std::string& newName) {
    const std::string from = LoggerIniPath(IniDir, oldName);
    const std::string to = LoggerIniPath(IniDir, newName);
    std::error_code ec;
    if (!from.empty() && !to.empty() && fs::exists(from, ec) && !fs::exists(to, ec)) fs::rename(from, to, ec);
    // The entry keeps its old name until the map's change rebuilds the list.
    FIniFileLgr.reset();
    if (!to.empty()) FIniFileLgr = std::make_unique<TMemIniFile>(to);
}

const char* TLoggerList::RenameConfirmText() {
    return "You have collected data from this datalogger.\r\nData output filenames that have not been manually "
           "changed will be automatically renamed.\r\nExisting data files will NOT be renamed.\r\nAre you sure you "
           "wish to continue?";
}

bool TLoggerList::OkToRename(const std::function<bool(const std::string&)>& confirm) const {
    if (!FIniFileLgr || !FIniFileLgr->ReadBool("DataCollection", "DataCollected", false)) return true;
    return confirm && confirm(GetTranslatedString("STR_RenameConfirm", "Main", RenameConfirmText()));
}

}  // namespace quorvel
