// The "Table Fill Times" page of the send summary: the tables of the logger
// that runs the new program with their size in records and fill time, as its
// model (TTableFillModel, fill info kind: the clients and the list) gives them.
#pragma once

#include "quorvel/collect/TableFill.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
#include <string>

class wxListCtrl;

namespace quorvel {

class TFormFillInfo : public TQelForm, public iTableFillView {
public:
    explicit TFormFillInfo(wxWindow* owner);
    ~TFormFillInfo() override;

    void Execute(TServerConnection* connection, const std::string& station);
    void LoadTableInfo();   // the list from the model
    void SortBy(int column);

    // The window's logic: its clients, the logger (currStation, currType),
    // the table-information table and the rows.
    TTableFillModel Model;
    wxListCtrl* lvTables = nullptr;
    // Shows a message instead of the message box (tests).
    std::function<void(const std::string& text)> MessageHook;

    // The message for a table reset answer other than success; empty for
    // codes that show nothing.
    static std::string ResetFailureText(std::uint32_t code, const std::string& table);

    // ---- iTableFillView ---------------------------------------------------------------
    void ShowTables() override { LoadTableInfo(); }
    void Say(const std::string& text, const std::string& caption) override;
};

}  // namespace quorvel
