// The "Status Table" page of the station status window: the fields of the
// logger's "Status" table with their live values, the field picker
// (TFormStatusFields), the value window, save and print. A thin view over
// TStatusTableModel (quorvel/monitor StatusTable.h), which owns the fast data
// client and keeps the choice of fields and the column widths in section
// "Status" of the logger's ini object.
#pragma once

#include "quorvel/monitor/StatusTable.h"
#include "quorvel/monitor/ViewValueDialog.h"

#include "quorvel/collect/StationStatusForm.h"
#include "quorvel/frame/QelForms.h"

#include <wx/panel.h>
#include <wx/print.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxListCtrl;
class wxListBox;
class wxButton;
class wxMenu;

namespace quorvel {

class TFormStatusTable;

// The printed list: the lines cut into pages that fit the paper.
class TStatusTablePrintout : public wxPrintout {
public:
    explicit TStatusTablePrintout(std::vector<std::string> lines);
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override;
    bool OnPrintPage(int page) override;
    std::size_t PageCount() const { return FPages.size(); }

private:
    static constexpr int kMargin = 48;
    std::vector<std::string> FLines;
    std::vector<std::vector<std::string>> FPages;
};

class TFormStatusFields : public TQelForm {
public:
    explicit TFormStatusFields(TFormStatusTable* table);
    wxListBox* lbFields = nullptr;
    std::vector<std::string> SelectedFields;
    TFormStatusTable* FormStatusTable;
    void Execute(const std::vector<std::string>& allFields, const std::vector<std::string>& selectedFields);
    void OkClick();
};

class TFormStatusTable : public wxPanel, public TStatusTablePage, public iStatusTableView {
public:
    explicit TFormStatusTable(wxWindow* parent);
    ~TFormStatusTable() override;

    void Execute(TServerConnection* conn, const std::string& station, TMemIniFile* myIniFile);
    void FieldsSelected(const std::vector<std::string>& selected);
    void SaveStatus() override;
    void PrintStatus() override;
    // The list as a printout (the print dialog's printer, a preview, or the
    // pages drawn on any DC through PrintPages).
    std::unique_ptr<wxPrintout> MakePrintout() const;
    static void PrintPages(wxPrintout& printout, wxDC& dc, const wxSize& ppi);
    void RefreshButtonClick();
    void SelectFieldsClick();
    void ViewValueClick();
    // Stops the advise and stores the settings (the window's close).
    void CloseForm() override;
    bool OperationPending = false;
    bool Busy() const override { return OperationPending; }

    wxListCtrl* lvStatus = nullptr;
    wxButton* btnSelectFields = nullptr;
    // The page's logic: its fast data client, the logger, the rows and the settings.
    TStatusTableModel Model{*this};
    TViewValueDialog ViewValueDlg;
    std::unique_ptr<TFormStatusFields> Picker;
    std::function<void(void* sender, const std::string& errMsg)> OnError;
    // The save dialog's choice (file name, comma-separated) and the printer's
    // output file; tests set them, the dialogs are used otherwise.
    std::function<std::pair<std::string, bool>()> ChooseSaveFile;
    std::string PrintToFile;
    std::function<void(const std::string&)> ShowMessage;
    const std::string& currStation() const { return Model.currStation(); }

    // ---- iStatusTableView -------------------------------------------------------------
    void ShowRows() override;
    void RowChanged(int row, const std::string& text) override;
    void ClearRows() override;
    void SetColumnWidths(std::int32_t width0, std::int32_t width1) override;
    std::pair<std::int32_t, std::int32_t> ColumnWidths() const override;
    void EnableList(bool on) override;
    void Message(const std::string& text) override;
    void Error(const std::string& text) override;
    void OpenPicker(const std::vector<std::string>& fields, const std::vector<std::string>& chosen) override;

private:
    int viewIndex = -1;  // the row whose value window is open
};

// The station status window's "Status Table" page, a TFormStatusTable
// showing the logger's status table (for TFormStatus::StatusTablePageFactory).
wxWindow* MakeStatusTablePage(wxWindow* parent, TServerConnection* conn, const std::string& logger, bool allowReset,
                              TMemIniFile* ini, std::function<void(const std::string&, const std::string&)> onReset);

}  // namespace quorvel
