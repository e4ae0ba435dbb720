// The ports-and-flags window without widgets: TBoolDisplayModel keeps a
// grid of boolean displays (a light and a name each) of one logger up to
// date and switches a value when its light is clicked. The displays are
// grouped by table in TBoolTable objects; each table is collected through a
// data advise, on a table-based logger (clone tables on) through a clone of
// its collect area named after the table with "_Bool" appended, and polled
// once a second after each answer. The layout comes from the logger type's
// default, the "BoolDisplay" section of the logger's ini file or a ".bdc"
// file (MonitorSelections.h).
#pragma once

#include "quorvel/monitor/FastData.h"
#include "quorvel/monitor/MonitorSelections.h"

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/mainloop.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// One grid position.
struct TBoolDisplay {
    bool BoolValue = false;
    bool ValueShown = false;  // false: grey light, waiting for the next data
    bool Enabled = true;
    bool Selected = false;
    std::string AliasName, CloneName, TableName, FieldName;
    std::int32_t Column = 0, Row = 0, ItemIndex = 0;
};

// One table the grid shows.
struct TBoolTable {
    std::string TableName, CloneName;
    bool Collecting = false, RestartCollection = false, CloneDefined = false;
    // A clone was asked for and not yet reported: a deletion reported now
    // is the previous clone's of the same name (the server reports it twice).
    bool ClonePending = false;
    std::vector<std::string> Fields;  // to collect, in advise order
    void AddField(const std::string& name);
};

class TBoolDisplayModel {
public:
    static constexpr const char* kBoolCloneSuffix = "_Bool";
    static constexpr std::uint32_t kDataInterval = 1000;
    static constexpr std::uint32_t kDefinedWait = 300;

    TBoolDisplayModel();
    ~TBoolDisplayModel();
    TBoolDisplayModel(const TBoolDisplayModel&) = delete;
    TBoolDisplayModel& operator=(const TBoolDisplayModel&) = delete;

    FastData::TFastData FastData;
    TCollectAreaManager CaManager;
    void SetServerConn(TServerConnection* connection);

    // ---- what the window shows and is told -------------------------------------------
    std::int32_t NumRows() const { return FRows; }
    std::int32_t NumCols() const { return FCols; }
    // By ItemIndex = row + column x rows.
    std::vector<TBoolDisplay>& Displays() { return FDisplays; }
    const std::vector<TBoolDisplay>& Displays() const { return FDisplays; }
    const std::vector<TBoolTable>& Tables() const { return FTables; }
    const TBoolTable* FindTable(const std::string& name) const;
    const std::string& CurrStation() const { return FStation; }
    TOvsDevType CurrType() const { return FType; }
    bool Configurable() const;
    std::string Caption() const;
    bool CloneTables() const { return FCloneTables; }
    bool Paused() const { return FPaused; }
    bool Connected() const { return FConnected; }
    bool Showing = false;
    bool DataTimerRunning() const { return FDataTimer != 0; }
    bool DefinedTimerRunning() const { return FDefinedTimer != 0; }

    // The grid changed size or content, the caption changed.
    std::function<void()> OnChanged;
    // The station's layout is built: show the window (position read first).
    std::function<void()> OnShowWindow;
    // A plain message box.
    std::function<void(const std::string& text)> OnMessage;
    // The window position: read from / written to section "BoolDisplay".
    std::function<void(TMemIniFile& ini)> LoadPosition;
    std::function<void(TMemIniFile& ini)> SavePosition;

    // ---- operations --------------------------------------------------------------------
    void Execute(const std::string& station, TMemIniFile* ini);
    void SetCloneTables(bool on);
    void SetPaused(bool on);
    void SetConnected(bool on);
    // Show and hide of the window.
    void Shown();
    void Hidden();
    // Close: layout written, definitions released, tables stopped and freed,
    // timers stopped (a station defined just before opens nothing later).
    void Closed();
    // The window goes (it is deleted later, at idle time): timers stop and the
    // ini file and the connection, which may go before it, are let go.
    void Release();

    // A click on a light (step 8); a blank position does nothing.
    void LightClick(std::int32_t index);
    // Selects this display only (entering its name, a drop on it).
    void SelectOnly(std::int32_t index);
    void SetAlias(std::int32_t index, const std::string& alias);
    // A selection of the Add dialog: fields one per line.
    void PlaceSelection(const std::string& table, const std::vector<std::string>& fields);
    void DeleteSelected();
    // "&Defaults" after the user said yes.
    void Defaults();
    // Load and save of ".bdc" files; false when the file cannot be read or written.
    bool LoadConfiguration(const std::string& path);
    bool SaveConfiguration(const std::string& path);
    // Writes the layout to the logger's ini file (and the file to disc).
    void WriteLayout();

    // ---- server reports (bound in the constructor) ------------------------------------
    void StationDefined(const std::string& station);
    void TableDefined(const std::string& station, const std::string& table);
    void AreaCloned(const std::string& lgr, const std::string& area, const std::string& clone, int code);
    void AreaDeleted(const std::string& lgr, const std::string& area);
    void TablePolled(const std::string& table, std::uint32_t code);
    void CollectionEnded(const std::string& station, const std::string& table);
    void DataCollected(const std::string& station, const std::string& table, std::uint32_t numRecs,
                       TQelStream& msg);

private:
    bool IsCurrent(const std::string& station) const;
    TBoolTable* Table(const std::string& name);  // by table or clone name
    bool ShowsTable(const TBoolDisplay& d, const TBoolTable& t) const;
    void Resize(std::int32_t rows, std::int32_t cols);
    void BuildLayout(const TMemIniFile* file);
    void StartCollection(TBoolTable& t);
    void StopCollection(TBoolTable& t);
    void FreeTable(TBoolTable& t);
    void FreeAllTables();
    void DropUnused();
    void PollTables();
    void ApplyDataTimer();
    void StartDataTimer();
    void StopDataTimer();
    void DefinedTimerFired();
    void StopDefinedTimer();
    TBoolLayout CurrentLayout() const;
    void Changed();

    std::string FStation;
    TOvsDevType FType = TOvsDevType(0);
    TMemIniFile* FIni = nullptr;
    bool FNewStation = true;
    bool FDefsLoaded = false;
    bool FCloneTables = false;
    bool FPaused = true;
    bool FConnected = true;
    std::int32_t FRows = 8, FCols = 2;
    std::vector<TBoolDisplay> FDisplays;
    std::vector<TBoolTable> FTables;
    qel::platform::TimerId FDataTimer = 0;
    qel::platform::TimerId FDefinedTimer = 0;
};

// A record value shown as a light: a Boolean as it is; a finite number, or
// a text that converts to one, true when not 0; anything else false.
bool BoolDisplayValue(const TQelVariant& v);

}  // namespace quorvel
