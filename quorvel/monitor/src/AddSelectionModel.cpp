#include "quorvel/monitor/AddSelectionModel.h"

#include "quorvel/monitor/MonitorController.h"  // MonitorLines, kInLocsTable

#include <algorithm>

namespace quorvel {

namespace {

constexpr std::uint32_t kAsmDefinedWait = 350;  // ms after the last station definition

std::string AsmJoin(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out;
}

}  // namespace

TAddSelectionModel::TAddSelectionModel(iAddSelectionView& view, TServerConnection* connection) : FView(view) {
    FDefinedTimer.SetInterval(kAsmDefinedWait);
    CaManager.SetMonitorSettings(false);
    if (connection) {
        FastData.SetServerConnection(connection);
        CaManager.SetServerConnection(connection);
    }
    FDefinedTimer.OnTimer = [this](void*) {
        FDefinedTimer.SetEnabled(false);
        if (FView.WindowShown()) RefreshTables();
    };
    FastData.OnStationDefined = [this](void*, const std::string& station) { StationDefined(station); };
    FastData.OnNetworkMap = [this](void*) {
        if (!FCurrStation.empty()) FastData.LoadTableDefs(FCurrStation);
    };
    FastData.OnTableDeleted = [this](void*, const std::string& station, const std::string& table, std::uint32_t) {
        if (FastData::FoldName(station) != FastData::FoldName(FCurrStation)) return;
        if (!FView.RemoveTable(table)) {
            FFields.clear();
            FView.ShowFields(FFields);
            FCurrentTable.clear();
        }
    };
}

TAddSelectionModel::~TAddSelectionModel() {
    FDefinedTimer.SetEnabled(false);
    FastData.OnStationDefined = nullptr;
    FastData.OnNetworkMap = nullptr;
    FastData.OnTableDeleted = nullptr;
}

void TAddSelectionModel::SetCurrStation(const std::string& station) {
    if (!FCurrStation.empty()) FastData.FreeTableDefs(FCurrStation);
    FCurrStation = station;
    if (!station.empty()) FastData.LoadTableDefs(station);
}

// Definitions come one table at a time: the list is read once they pause.
void TAddSelectionModel::StationDefined(const std::string& station) {
    if (FastData::FoldName(station) != FastData::FoldName(FCurrStation) || !FView.WindowShown()) return;
    FDefinedTimer.SetEnabled(false);
    FDefinedTimer.SetEnabled(true);
}

void TAddSelectionModel::WindowShown() {
    RefreshTables();
    FFields.clear();
    FView.ShowFields(FFields);
}

void TAddSelectionModel::StopWaiting() { FDefinedTimer.SetEnabled(false); }

void TAddSelectionModel::RefreshTables() {
    const bool arrayBased = TOrvaneDevice::IsArrayBased(StnType);
    const auto tables =
        SelectionTables(MonitorLines(FastData.GetTables(FCurrStation)), arrayBased,
                        [this](const std::string& t) { return CaManager.ViewPersistence(FCurrStation, t); });
    FView.ShowTables(tables, arrayBased);
    if (!FCurrentTable.empty() && !FView.SelectTable(FCurrentTable)) FCurrentTable.clear();
}

void TAddSelectionModel::ChooseTable(const std::string& table) {
    FCurrentTable = table;
    FillFields();
}

void TAddSelectionModel::SetAlphabetical(bool on) {
    FAlphabetical = on;
    if (!on && !FCurrentTable.empty()) FView.SelectTable(FCurrentTable);
    FillFields();
}

void TAddSelectionModel::FillFields() {
    FFields.clear();
    if (!FCurrentTable.empty()) {
        if (TOrvaneDevice::IsArrayBased(StnType) && FCurrentTable == TMonitorController::kInLocsTable) {
            FFields = InputLocationFields(MonitorLines(CaManager.ViewDefinedInLocLabels(FCurrStation)), Options);
        } else {
            FFields = SelectionFields(
                MonitorLines(FastData.GetExpandedFields(FCurrStation, FCurrentTable)),
                [this](const std::string& f) { return FastData.GetFieldType(FCurrStation, FCurrentTable, f); },
                Options);
        }
        if (FAlphabetical) SortFieldsAlphabetically(FFields);
    }
    FView.ShowFields(FFields);
}

bool TAddSelectionModel::HandOver(const std::string& selectedTable, const std::vector<std::string>& chosen) {
    if (!selectedTable.empty()) FCurrentTable = selectedTable;
    if (FCurrentTable.empty()) {
        FFields.clear();
        FView.ShowFields(FFields);
        return false;
    }
    const std::string table = FCurrentTable;
    if (OnSelection) OnSelection(table, AsmJoin(chosen.empty() ? FFields : chosen));
    return true;
}

void TAddSelectionModel::InputLocationsChosen(const std::vector<std::int32_t>& numbers) {
    std::vector<std::string> names;
    for (std::int32_t n : numbers) names.push_back("InputLocation_" + std::to_string(n));
    if (OnSelection) OnSelection(TMonitorController::kInLocsTable, AsmJoin(names));
}

void TAddSelectionModel::Release() {
    FastData.SetServerConnection(nullptr);
    CaManager.SetServerConnection(nullptr);
}

}  // namespace quorvel
