// The main window's list of dataloggers: built from the loggers of the
// network map, sorted by name, one current logger with its own ini file,
// and the rules for deleting and renaming. Plain C++; the wx list box
// shows Entries and reports clicks.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/frame/QelIniFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TNetmapDeviceList;

// One entry of the logger list.
struct TKiroLogger {
    std::string Name;
    std::uint32_t ID = 0;
    TOvsDevType DeviceType = TOvsDevType::ldiNull;
    int imageIndex = 0;
    bool supported = true;
};

// The per-logger ini file of a name: IniDir + name + ".ini", or empty when
// the name could leave the folder or is not a valid station name (such a
// logger gets no ini file).
std::string LoggerIniPath(const std::string& iniDir, const std::string& name);

// The wizard's rule for a logger's new name: 0 or 5 pass; 1 invalid, 2
// taken, 3 leading or trailing space, 4 empty.
std::uint32_t canRenameDevice(const TNetmapDeviceList* map, const std::string& nameInMap,
                              const std::string& newName);
// The message of a canRenameDevice result; empty for 0 and 5.
std::string RenameResultText(std::uint32_t result);

// One collect area as the summary's data-file paths read it.
struct TDataFileArea {
    std::string Name;
    std::int32_t Persistence = 0;
    std::string ExpandedDataFileOutputName;
};
// The lines "area: file" of the data-file paths, last area first; areas
// with persistence 3, 4 or -1 or without a file name are left out.
std::vector<std::string> DataFilePathLines(const std::vector<TDataFileArea>& areas);

class TLoggerList {
public:
    std::string IniDir;
    // The wizard's image index of a device type.
    std::function<int(TOvsDevType)> ImageIndexOf;
    // A logger became current (observer code 1 with its name; the data
    // collector loads its table definitions).
    std::function<void(const TKiroLogger& logger)> OnCurrentChanged;
    // The old current logger is left (its table definitions are freed).
    std::function<void(const std::string& name)> OnCurrentLeft;

    const std::vector<std::unique_ptr<TKiroLogger>>& Entries() const { return FEntries; }
    int Count() const { return int(FEntries.size()); }
    int IndexOf(const std::string& name) const;
    int Selected() const { return FSelected; }
    void SetSelected(int index) { FSelected = index >= 0 && index < Count() ? index : -1; }
    TKiroLogger* GetSelectedEntry() const { return FSelected >= 0 ? FEntries[std::size_t(FSelected)].get() : nullptr; }
    TKiroLogger* CurrLgr() const { return FCurrLgr; }
    std::string CurrLgrName() const { return FCurrLgr ? FCurrLgr->Name : std::string(); }
    TOvsDevType CurrLgrType() const { return FCurrLgr ? FCurrLgr->DeviceType : TOvsDevType::ldiNull; }
    TMemIniFile* IniFileLgr() const { return FIniFileLgr.get(); }

    std::string LgrToSelect;
    bool forceSelection = false;

    // Rebuilds from the map's loggers; deletes the ini files of loggers that
    // left the map. Returns whether the list changed. Then selects
    // LgrToSelect.
    bool RebuildLoggerList(const TNetmapDeviceList* map);
    void ClearLoggerList();
    void SelectCurrentLogger();
    void SelectLoggerByName(const std::string& name);
    // After the map was asked to delete the current logger's branch: drops
    // its line and selects the line above it (the first line for the first).
    void RemoveCurrentAfterDelete();
    // Moves the ini file to the new name (nothing when missing or the target
    // exists) and reopens it there; the entry keeps its old name until the
    // next rebuild.
    void RenameStationFiles(const std::string& oldName, const std::string& newName);
    // Whether the current logger may be renamed: asks `confirm` when its ini
    // file says that data were collected.
    bool OkToRename(const std::function<bool(const std::string& question)>& confirm) const;
    static const char* RenameConfirmText();

private:
    void OpenIniFile();
    std::vector<std::unique_ptr<TKiroLogger>> FEntries;
    TKiroLogger* FCurrLgr = nullptr;
    int FSelected = -1;
    std::unique_ptr<TMemIniFile> FIniFileLgr;
    // Loggers this window deleted: their ini files go with the rebuild that
    // shows them gone from the map (a delete the server refused keeps it).
    std::vector<std::string> FDeletedNames;
};

}  // namespace quorvel
