// The "Table Fill Times" page of the send summary: the tables of the logger
// that runs the new program with their size in records and fill time, over
// the shared table fill list (TTableFillModel, fill info kind).
#pragma once

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/TableFill.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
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
    TTableFillModel Model;
    std::string currStation, tableInfoName = "Status";
    std::int32_t currType = 0;
    bool collecting = false;
    wxListCtrl* lvTables = nullptr;
    // Shows a message instead of the message box (tests).
    std::function<void(const std::string& text)> MessageHook;

    // The message for a table reset answer other than success; empty for
    // codes that show nothing.
    static std::string ResetFailureText(std::uint32_t code, const std::string& table);

private:
    void ChooseTableInfo();
    void Say(const std::string& text);
    void AddTables();
    void DataArrived(const std::string& station, const std::string& table);
};

}  // namespace quorvel
