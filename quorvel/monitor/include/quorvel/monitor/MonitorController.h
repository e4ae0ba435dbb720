// The Monitor tab without windows: TMonitorController keeps the grid of
// value cells of one logger fed while monitoring is on. For each table a
// cell uses it keeps one data advise and, on its data timer, polls the
// table from the logger: a table-based logger through a clone of the
// table's collect area ("_Clone", only the fields on screen), a mixed-array
// logger through its input-locations area and "ports_and_flags". It counts
// failed polls per area, sets values the user edits, and keeps the grid's
// settings in the logger's ini file.
//
// The controller talks to the server through iMonitorServer (the fast data
// client and the collect-area manager; TMonitorServerLink binds the real
// ones) and to its window through iMonitorView, so that tests drive it with
// fakes or against the stand-in without windows.
#pragma once

#include "quorvel/monitor/MonitorRules.h"
#include "quorvel/monitor/ValueCells.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelObserver.h"
#include "quorvel/client/TextLines.h"
#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/mainloop.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TQelStream;
class TCollectAreaManager;
namespace FastData {
class TFastData;
}

// What the tab asks of the fast data client and the collect-area manager.
class iMonitorServer {
public:
    virtual ~iMonitorServer() = default;
    // ---- collect-area manager
    virtual std::vector<std::string> GetCollectAreas(const std::string& lgr) = 0;
    virtual std::int64_t ViewPersistence(const std::string& lgr, const std::string& area) = 0;
    virtual int ViewInLocLabelId(const std::string& lgr, const std::string& label) = 0;
    virtual std::vector<std::string> ViewDefinedInLocLabels(const std::string& lgr) = 0;
    virtual bool CreateInLocsCollectArea(const std::string& lgr, const std::string& area) = 0;
    virtual bool CloneCollectArea(const std::string& lgr, const std::string& area, const std::string& clone,
                                  const std::string& fields) = 0;
    virtual bool DeleteCollectArea(const std::string& lgr, const std::string& area) = 0;
    virtual bool PollCollectArea(const std::string& lgr, const std::string& area) = 0;
    virtual bool StopAreaPoll(const std::string& lgr, const std::string& area) = 0;
    virtual bool SetInlocIds(const std::string& lgr, const std::string& area, const std::string& labels) = 0;
    virtual bool SetDataFileOption(const std::string& lgr, const std::string& area, std::uint32_t option) = 0;
    virtual bool SetTableCollectAllOnFirstPoll(const std::string& lgr, const std::string& area, bool on) = 0;
    // ---- fast data client
    virtual bool LoadTableDefs(const std::string& lgr) = 0;
    virtual bool FreeTableDefs(const std::string& lgr) = 0;
    virtual std::vector<std::string> GetTables(const std::string& lgr) = 0;
    virtual std::vector<std::string> GetFields(const std::string& lgr, const std::string& table) = 0;
    virtual std::vector<std::string> GetExpandedFields(const std::string& lgr, const std::string& table) = 0;
    virtual bool IsFieldDefined(const std::string& lgr, const std::string& table, const std::string& field) = 0;
    // -1 when the field is unknown.
    virtual std::int32_t FieldModifyingCmd(const std::string& lgr, const std::string& table,
                                           const std::string& field) = 0;
    // The most characters a text field takes, the size of its last dimension;
    // 0 (no limit) for a field that is unknown, not a text or without one.
    virtual std::int32_t MaxTextLength(const std::string& lgr, const std::string& table, const std::string& field) = 0;
    // allColumns: the advise covers every column and `fields` is not used.
    virtual bool StartDataAdvise(const std::string& lgr, const std::string& table, const std::string& fields,
                                 bool allColumns) = 0;
    virtual bool ContinueDataAdvise(const std::string& lgr, const std::string& table) = 0;
    virtual bool StopDataAdvise(const std::string& lgr, const std::string& table) = 0;
    virtual TQelVariant ReadData(const std::string& lgr, const std::string& table, const std::string& field,
                                 TQelStream& msg) = 0;
    // Raises std::invalid_argument when the text does not convert to the
    // field's type (nothing is sent then).
    virtual bool SetVariable(const std::string& lgr, const std::string& table, const std::string& field,
                             const TQelVariant& value) = 0;
};

// What the tab asks of its window.
class iMonitorView {
public:
    virtual ~iMonitorView() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool ConfirmYesNo(const std::string& caption, const std::string& text) = 0;
    // The retry notice: a warning with a Cancel button; the main window is
    // disabled while it shows. Cancel calls TMonitorController::RetryCancelled.
    virtual void ShowRetryNotice(const std::string& text) = 0;
    virtual void CloseRetryNotice() = 0;
    virtual bool RetryNoticeShowing() const = 0;
    virtual void CellsChanged() {}
    virtual void OpenViewValue(const std::string& /*table*/, const std::string& /*field*/,
                               const std::string& /*text*/, bool /*readOnly*/) {}
    virtual void ViewValueChanged(const std::string& /*text*/) {}
    virtual void CloseViewValue() {}
    virtual void CloseSelectionWindow() {}
    virtual void EnableButtons(bool /*on*/) {}
    // The ports-and-flags window: hidden with another page, shown again
    // with the Monitor tab, closed when the logger is left.
    virtual void HidePortsFlags() {}
    virtual void ShowPortsFlagsAgain() {}
    virtual void ClosePortsFlags() {}
};

// One collect area (or table) known to the tab.
struct TArea {
    std::string AreaName;
    std::string CloneName;
    bool Cloned = false;
    bool ReceivedData = false;
    std::string SelectedFields;  // one per line, in record order
};

using TCollectEvent = std::function<void(void* Sender, const std::string& logger, std::int32_t Code)>;

class TMonitorController : public iObserver {
public:
    static constexpr const char* kCloneSuffix = "_Clone";
    static constexpr const char* kInLocsTable = "Input_Locations";
    static constexpr const char* kPortsAndFlags = "ports_and_flags";

    TMonitorController(iMonitorServer& server, iMonitorView& view);
    ~TMonitorController() override;
    TMonitorController(const TMonitorController&) = delete;
    TMonitorController& operator=(const TMonitorController&) = delete;

    TDataCells Cells;
    TMonitorSettings Settings;
    // The logger's own ini file (the main window's), none without a logger.
    std::function<TMemIniFile*()> IniFileLgr;
    TCollectEvent OnCollectEvent;
    bool UpdatingTableDefs = false;

    // ---- driven by the main window -----------------------------------------
    void Initialize(const std::string& stnName, TOvsDevType stnType, const std::string& theInLocsName);
    void Start();
    void Stop();
    void finalize();
    void SaveInifile();
    void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;

    const std::string& InLocsName() const { return FInLocsName; }
    bool Monitoring() const { return FMonitoring; }
    bool Loading() const { return isLoading; }
    const std::string& Logger() const { return currLgr; }
    TOvsDevType LoggerType() const { return CurrLgrType; }
    bool IsTableOS() const { return isTableOS; }
    const std::vector<std::string>& AdvisedAreas() const { return DataAdviseAreas; }
    const std::vector<std::string>& PolledAreas() const { return PollingAreas; }
    const std::vector<TArea>& Areas() const { return CollectAreas; }
    const TArea* FindArea(const std::string& name) const;
    bool DataTimerRunning() const { return FTimer != 0; }
    // The retries counted, while the area is the one they are counted for.
    std::int32_t RetryCount(const std::string& area) const {
        return text::same(area, FRetries.Table) ? FRetries.Count() : 0;
    }
    std::int32_t RetryCount() const { return FRetries.Count(); }
    const std::string& RetryTable() const { return FRetries.Table; }

    // ---- user actions ----------------------------------------------------------
    // A selection of the Add dialog: a table and its fields.
    void AddSelection(const std::string& table, const std::vector<std::string>& fields);
    void DeleteSelectedCells();
    // A value the user typed into a cell (already parsed by the cell's kind).
    void SetCellValue(std::int32_t index, const TQelVariant& value);
    void ViewValue();
    void ViewValueSet(const std::string& text);
    void RetryCancelled();
    // Options dialog OK.
    void ApplyOptions(std::int32_t digits, std::uint32_t interval, std::int32_t rows, std::int32_t cols);
    // The first cells resize after creation reads the value widths again.
    void CellsResized();

    // ---- server reports -----------------------------------------------------------
    void StationDefined(const std::string& lgr);
    void TableDefined(const std::string& lgr, const std::string& table);
    void TableDeleted(const std::string& lgr, const std::string& table, std::uint32_t reason);
    void DataCollected(const std::string& lgr, const std::string& table, std::uint32_t numRecs, TQelStream& msg);
    void CollectionFailed(const std::string& lgr, const std::string& table);
    void CollectionStopped(const std::string& lgr, const std::string& table);
    void VariableSet(const std::string& table, std::uint32_t code);
    void SettingsReceived(const std::string& lgr, const std::string& area);
    void SettingsSet(const std::string& lgr, const std::string& area, int id, int code);
    void InLocsCreated(const std::string& lgr, const std::string& area, int code);
    void AreaDeleted(const std::string& lgr, const std::string& area, int code);
    void AreaPolled(const std::string& lgr, const std::string& area, int code);
    void AreaCloned(const std::string& lgr, const std::string& area, const std::string& clone, int code);

    // The retry notice's text for a count (of 3).
    std::string RetryText(std::int32_t count) const;

private:
    bool IsCurrent(const std::string& lgr) const;
    TArea* Area(const std::string& name);
    // The TArea an area or clone name belongs to.
    TArea* AreaOfClone(const std::string& name);
    // The table the cells name for an advised area.
    std::string CellTableOf(const std::string& area);
    bool CellUsesTable(const std::string& table) const;
    std::string FieldsOf(const std::string& table);
    void AddAreaIfNew(const std::string& area, const std::string& clone);
    void StartArea(const std::string& area);
    void CloneArea(const std::string& area);
    void Advise(const std::string& area);
    void StartDataTimer();
    void ArmTimer();
    void TimerTick();
    void Poll(const std::string& area);
    void SendInLocList();
    void Relabel();
    void MarkTable(const std::string& table, bool na);
    void LoadSettings();
    void Fire(std::int32_t code);

    iMonitorServer& Server;
    iMonitorView& View;
    bool inLocsCreated = false;
    bool inLocsSet = false;
    bool inLocsDefined = false;
    bool isLoading = true;
    bool initialResize = true;
    bool isTableOS = false;
    std::string currLgr;
    TOvsDevType CurrLgrType = TOvsDevType(0);
    std::string FInLocsName;
    bool recreateClone = false;
    std::string recreateCloneName;
    std::vector<std::string> DataAdviseAreas;
    std::vector<std::string> PollingAreas;
    std::vector<TArea> CollectAreas;
    TPollRetries FRetries;  // the retry count and the retry table
    bool FMonitoring = false;
    std::int32_t viewIndex = -1;
    qel::platform::TimerId FTimer = 0;
};

// The real fast data client and collect-area manager behind the tab, their
// events bound to the controller.
class TMonitorServerLink final : public iMonitorServer {
public:
    TMonitorServerLink(FastData::TFastData& fd, TCollectAreaManager& ca);
    void Bind(TMonitorController& c);

    std::vector<std::string> GetCollectAreas(const std::string& lgr) override;
    std::int64_t ViewPersistence(const std::string& lgr, const std::string& area) override;
    int ViewInLocLabelId(const std::string& lgr, const std::string& label) override;
    std::vector<std::string> ViewDefinedInLocLabels(const std::string& lgr) override;
    bool CreateInLocsCollectArea(const std::string& lgr, const std::string& area) override;
    bool CloneCollectArea(const std::string& lgr, const std::string& area, const std::string& clone,
                          const std::string& fields) override;
    bool DeleteCollectArea(const std::string& lgr, const std::string& area) override;
    bool PollCollectArea(const std::string& lgr, const std::string& area) override;
    bool StopAreaPoll(const std::string& lgr, const std::string& area) override;
    bool SetInlocIds(const std::string& lgr, const std::string& area, const std::string& labels) override;
    bool SetDataFileOption(const std::string& lgr, const std::string& area, std::uint32_t option) override;
    bool SetTableCollectAllOnFirstPoll(const std::string& lgr, const std::string& area, bool on) override;
    bool LoadTableDefs(const std::string& lgr) override;
    bool FreeTableDefs(const std::string& lgr) override;
    std::vector<std::string> GetTables(const std::string& lgr) override;
    std::vector<std::string> GetFields(const std::string& lgr, const std::string& table) override;
    std::vector<std::string> GetExpandedFields(const std::string& lgr, const std::string& table) override;
    bool IsFieldDefined(const std::string& lgr, const std::string& table, const std::string& field) override;
    std::int32_t FieldModifyingCmd(const std::string& lgr, const std::string& table,
                                   const std::string& field) override;
    std::int32_t MaxTextLength(const std::string& lgr, const std::string& table, const std::string& field) override;
    bool StartDataAdvise(const std::string& lgr, const std::string& table, const std::string& fields,
                         bool allColumns) override;
    bool ContinueDataAdvise(const std::string& lgr, const std::string& table) override;
    bool StopDataAdvise(const std::string& lgr, const std::string& table) override;
    TQelVariant ReadData(const std::string& lgr, const std::string& table, const std::string& field,
                         TQelStream& msg) override;
    bool SetVariable(const std::string& lgr, const std::string& table, const std::string& field,
                     const TQelVariant& value) override;

private:
    FastData::TFastData& FD;
    TCollectAreaManager& CA;
};

// Lines of a text, one per line, without empty lines.
inline std::vector<std::string> MonitorLines(const std::string& list) {
    return text::split_lines(list, text::EmptyLines::Skip);
}

}  // namespace quorvel
