// The "Table Fill Times" page of the send summary: the tables of the logger
// that runs the new program with their size in records and fill time, over
// the shared table fill list (TTableFillModel, fill info kind).
#pragma once

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/TableFill.h"
#include "quorvel/ui/QelForms.h"

#include <string>

class wxListCtrl;

namespace quorvel {

class TFormFillInfo : public TQelForm {
public:
    explicit TFormFillInfo(wxWindow* owner);
    ~TFormFillInfo() override;

    void Execute(TServerConnection* connection, const std::string& station);
    void LoadTableInfo();   // the list from the model
    void SortBy(int column);

    TDataCollector DataCollector;
    TCollectAreaManager caManager;
    TTableFillModel Model{TTableFillModel::TKind::FillInfo};
    std::string currStation, tableInfoName = "Status";
    std::int32_t currType = 0;
    bool collecting = false;
    wxListCtrl* lvTables = nullptr;

private:
    void ChooseTableInfo();
    void StartFilling();
    void AddTables();
    void DataArrived(const std::string& station, const std::string& table);
};

}  // namespace quorvel
