// The station status window: the label text box view, the "Summary" page
// (TFormStatusSummary), the window with its tool bar and three pages
// (TFormStatus) and the window the dialog component creates
// (TStatusWindowWx). The logic lives in quorvel/collect StationStatus.h,
// StatusSummary.h and LabelTextBox.h; these are thin views over it.
#pragma once

#include "quorvel/collect/StationStatus.h"

#include "quorvel/frame/QelForms.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

class wxNotebook;
class wxToolBar;
class wxButton;
class wxDC;

namespace quorvel {

// Draws the labels of a TLabelTextBox and places its controls as buttons.
class TLabelTextBoxView : public wxScrolledWindow {
public:
    TLabelTextBoxView(wxWindow* parent, TLabelTextBox& box);
    ~TLabelTextBoxView() override;
    TLabelTextBox& Box() { return FBox; }
    // How often the view was rebuilt from its box (an unchanged update rebuilds nothing).
    int SyncCount() const { return FSyncCount; }
    // The button of a control label.
    wxButton* ButtonOf(const TTextLabel* control) const;
    void Sync();

private:
    void OnPaint(wxPaintEvent& e);
    TLabelTextBox& FBox;
    std::map<const TTextLabel*, wxButton*> FButtons;
    int FSyncCount = 0;
    std::uint64_t FSeen = ~std::uint64_t(0);
};

// The labels drawn on a device context (window and printing): header first.
void DrawStatusLabels(wxDC& dc, const TLabelTextBox& box, const std::string& header, double scale, int top);

// The "Summary" page over the window's TStatusSummary.
class TFormStatusSummary : public wxPanel {
public:
    TFormStatusSummary(wxWindow* parent, TStatusSummary& summary);
    TLabelTextBoxView* ltbsummary = nullptr;
    TMemIniFile* IniFile = nullptr;
    // Asks for a file name (default: the save dialog).
    std::function<std::string(const std::string& initial)> ChooseSaveFile;
    // Where printing goes (default: the print dialog); a file name prints to that PostScript file.
    std::string PrintToFile;
    void saveSummaryToFile();
    void printSummary();
    bool OperationPending() const { return FSummary.OperationPending; }

private:
    TStatusSummary& FSummary;
};

// What the window asks of a "Status Table" page beyond showing it: save,
// print, its close (the window's pages go), and whether its save or print
// dialog is in use.
class TStatusTablePage {
public:
    virtual ~TStatusTablePage() = default;
    virtual void SaveStatus() = 0;
    virtual void PrintStatus() = 0;
    virtual void CloseForm() = 0;
    virtual bool Busy() const = 0;
};

class TFormStatus : public TQelFrameForm {
public:
    // The "Table Fill Times" and "Status Table" pages, made by the program
    // (null: the page stays empty; the status table page is quorvel/monitor's
    // MakeStatusTablePage): parent, connection, logger, reset allowed, the
    // logger's ini object, and the table-reset report. A page that is a
    // TStatusTablePage gets the tool bar's save and print.
    using TPageFactory = std::function<wxWindow*(wxWindow* parent, TServerConnection* conn, const std::string& logger,
                                                 bool allowReset, TMemIniFile* ini,
                                                 std::function<void(const std::string&, const std::string&)> onReset)>;
    static TPageFactory TableFillPageFactory;
    static TPageFactory StatusTablePageFactory;
    // The status table page's save and print (set with the page).
    std::function<void()> StatusTableSave, StatusTablePrint;

    explicit TFormStatus(TServerConnection* conn);
    ~TFormStatus() override;
    TStationStatus Logic;
    TMemIniFile* IniFile = nullptr;
    wxNotebook* PageControl = nullptr;
    wxToolBar* ToolBar = nullptr;
    TFormStatusSummary* Summary = nullptr;
    wxWindow* TableFillPage = nullptr;
    wxWindow* StatusTablePage = nullptr;
    enum : int { ID_Refresh = 6200, ID_Print, ID_Save, ID_Help };
    void ShowForm();
    void UpdateToolBar();
    // The summary's save or print dialog, or else the status table's, is in use.
    bool OperationPending() const;

private:
    void CreatePages();
    void FreePages();
    void Command(int id);
    TServerConnection* FConn;
    wxWindow* FFillHolder = nullptr;
    wxWindow* FTableHolder = nullptr;
    TStatusTablePage* FStatusTable = nullptr;
};

// The window of the dialog component: a TFormStatus, destroyed with it.
class TStatusWindowWx : public iStatusWindow {
public:
    explicit TStatusWindowWx(TServerConnection* conn);
    ~TStatusWindowWx() override;
    TStationStatus& Logic() override { return FForm->Logic; }
    void SetIniFile(TMemIniFile* ini) override;
    void Show() override;
    void Hide() override;
    void Close() override;
    bool IsVisible() const override;
    bool OperationPending() const override;
    TFormStatus* Form() const { return FForm; }

private:
    TFormStatus* FForm;
};

}  // namespace quorvel
