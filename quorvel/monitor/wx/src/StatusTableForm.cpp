#include "quorvel/monitor/StatusTableForm.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/collect/StatusSummary.h"

#include "quorvel/frame/QelMessageDialog.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"

#include <wx/button.h>
#include <wx/dcps.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>

#include <ctime>
#include <sstream>

namespace quorvel {

namespace {

constexpr const char* kStfGroup = "StatusTableForm";

}  // namespace

// ---- field picker ---------------------------------------------------------------------------

TFormStatusFields::TFormStatusFields(TFormStatusTable* table)
    : TQelForm(wxGetTopLevelParent(table), "FormStatusFields", "Status Fields", wxSize(215, 359)),
      FormStatusTable(table) {
    lbFields = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_EXTENDED, wxDefaultValidator,
                             "lbFields");
    SetHelpContext(lbFields, 410);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    SetHelpContext(ok, 411);
    SetHelpContext(cancel, 412);
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(lbFields, 1, wxEXPAND | wxALL, 2);
    root->Add(buttons, 0, wxALIGN_CENTER);
    SetSizer(root);
    Layout();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OkClick(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    lbFields->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.ControlDown() && (e.GetKeyCode() == 'A' || e.GetKeyCode() == 'a')) {
            for (unsigned i = 0; i < lbFields->GetCount(); ++i) lbFields->SetSelection(int(i));
            return;
        }
        e.Skip();
    });
    TranslateTexts();
    CentreOnScreen();
}

void TFormStatusFields::Execute(const std::vector<std::string>& allFields,
                                const std::vector<std::string>& selectedFields) {
    lbFields->Clear();
    int first = -1;
    for (auto& f : allFields) {
        if (text::same(f, "FileMark")) continue;
        const int at = lbFields->Append(wxString::FromUTF8(f));
        for (auto& s : selectedFields)
            if (s == f) {
                lbFields->SetSelection(at);
                if (first < 0) first = at;
            }
    }
    if (first >= 0) lbFields->SetFirstItem(first);
    Show();
    Layout();
    Raise();
    lbFields->SetFocus();
}

void TFormStatusFields::OkClick() {
    SelectedFields.clear();
    wxArrayInt chosen;
    lbFields->GetSelections(chosen);
    for (int i : chosen) SelectedFields.push_back(lbFields->GetString(unsigned(i)).utf8_string());
    Hide();
    FormStatusTable->FieldsSelected(SelectedFields);
}

// ---- the page --------------------------------------------------------------------------------

TFormStatusTable::TFormStatusTable(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "FormStatusTable") {
    lvStatus = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL, wxDefaultValidator, "lvStatus");
    lvStatus->AppendColumn("Field Name", wxLIST_FORMAT_LEFT, 175);
    lvStatus->AppendColumn("Value", wxLIST_FORMAT_LEFT, 330);
    btnSelectFields = new wxButton(this, wxID_ANY, "Select &Fields...");
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(lvStatus, 1, wxEXPAND | wxALL, 2);
    root->Add(btnSelectFields, 0, wxALL, 4);
    SetSizer(root);
    ViewValueDlg.OnValueSet = [this](void*, const std::string& table, const std::string& field,
                                     const std::string& value) { Model.SetValue(table, field, value); };
    ViewValueDlg.OnClosed = [this](void*) { viewIndex = -1; };
    btnSelectFields->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectFieldsClick(); });
    lvStatus->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { ViewValueClick(); });
    lvStatus->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        Model.ColumnClick(e.GetColumn());
        ShowRows();
    });
    lvStatus->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(1, "&Select Fields...");
        menu.Append(2, "&View/Modify Value...")->Enable(Model.MayModifyValues());
        const int chosen = lvStatus->GetPopupMenuSelectionFromUser(menu);
        if (chosen == 1) SelectFieldsClick();
        if (chosen == 2) ViewValueClick();
    });
}

TFormStatusTable::~TFormStatusTable() { ViewValueDlg.OnClosed = nullptr; }

void TFormStatusTable::Message(const std::string& text) {
    if (ShowMessage)
        ShowMessage(text);
    else
        QelMessageDlg(text, TQelMsgDlgType::mt_Error, TQelMsgDlgButtons{TQelMsgDlgBtn::mb_OK}, this);
}

void TFormStatusTable::Error(const std::string& text) {
    if (OnError) OnError(this, text);
}

void TFormStatusTable::Execute(TServerConnection* conn, const std::string& station, TMemIniFile* myIniFile) {
    Model.Open(conn, station, myIniFile);
    Show();
}

void TFormStatusTable::ClearRows() { lvStatus->DeleteAllItems(); }

void TFormStatusTable::SetColumnWidths(std::int32_t width0, std::int32_t width1) {
    lvStatus->SetColumnWidth(0, width0);
    lvStatus->SetColumnWidth(1, width1);
}

std::pair<std::int32_t, std::int32_t> TFormStatusTable::ColumnWidths() const {
    return {lvStatus->GetColumnWidth(0), lvStatus->GetColumnWidth(1)};
}

void TFormStatusTable::EnableList(bool on) { lvStatus->Enable(on); }

void TFormStatusTable::ShowRows() {
    lvStatus->DeleteAllItems();
    for (std::size_t i = 0; i < Model.Rows().size(); ++i) {
        lvStatus->InsertItem(long(i), wxString::FromUTF8(Model.Rows()[i].name));
        lvStatus->SetItem(long(i), 1, wxString::FromUTF8(Model.Rows()[i].value));
    }
}

void TFormStatusTable::RowChanged(int index, const std::string& text) {
    if (index >= 0 && index < lvStatus->GetItemCount()) {
        lvStatus->SetItemText(index, wxString::FromUTF8(Model.Rows()[std::size_t(index)].name));
        lvStatus->SetItem(index, 1, wxString::FromUTF8(Model.Rows()[std::size_t(index)].value));
    }
    if (index >= 0 && index == viewIndex) ViewValueDlg.SetDataValue(text);
}

void TFormStatusTable::RefreshButtonClick() { Model.Refresh(); }

void TFormStatusTable::SelectFieldsClick() { Model.SelectFields(); }

void TFormStatusTable::OpenPicker(const std::vector<std::string>& fields, const std::vector<std::string>& chosen) {
    if (!Picker) Picker = std::make_unique<TFormStatusFields>(this);
    Picker->Execute(fields, chosen);
}

void TFormStatusTable::FieldsSelected(const std::vector<std::string>& selected) { Model.FieldsSelected(selected); }

void TFormStatusTable::CloseForm() { Model.Close(); }

void TFormStatusTable::ViewValueClick() {
    const long row = lvStatus->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || std::size_t(row) >= Model.Rows().size()) return;
    viewIndex = int(row);
    const auto& r = Model.Rows()[std::size_t(row)];
    ViewValueDlg.Execute("Status", r.name, r.value + "\r\n", this, false);
}

void TFormStatusTable::SaveStatus() {
    std::pair<std::string, bool> choice;
    if (ChooseSaveFile) {
        choice = ChooseSaveFile();
    } else {
        // A new dialog each time: its type starts at the first entry.
        wxFileDialog dlg(this, "Save", "", "", "Text File (*.txt)|*.txt|Comma Seperated Values (*.csv)|*.csv",
                         wxFD_SAVE);
        if (dlg.ShowModal() == wxID_OK) {
            const bool csv = dlg.GetFilterIndex() == 1;
            choice = {StatusSaveFileName(dlg.GetPath().utf8_string(), csv), csv};
        }
    }
    if (choice.first.empty()) return;
    OperationPending = true;
    std::string error;
    if (!Model.Save(choice.first, StatusNowText(), choice.second, &error))
        Message(GetTranslatedString("FILEERROR", kStfGroup, "Unable to write to the file ") + choice.first);
    OperationPending = false;
}

std::unique_ptr<wxPrintout> TFormStatusTable::MakePrintout() const {
    return std::make_unique<TStatusTablePrintout>(Model.OutputLines(StatusNowText(), false));
}

void TFormStatusTable::PrintStatus() {
    if (PrintToFile.empty()) {
        wxPrintDialogData setup;
        wxPrinter printer(&setup);
        auto printout = MakePrintout();
        OperationPending = true;
        printer.Print(this, printout.get(), true);
        OperationPending = false;
        return;
    }
    wxPrintData data;
    data.SetFilename(wxString::FromUTF8(PrintToFile));
    data.SetPrintMode(wxPRINT_MODE_FILE);
    wxPostScriptDC dc(data);
    if (!dc.IsOk()) return;
    OperationPending = true;
    auto printout = MakePrintout();
    PrintPages(*printout, dc, dc.GetPPI());
    OperationPending = false;
}

void TFormStatusTable::PrintPages(wxPrintout& printout, wxDC& dc, const wxSize& ppi) {
    const wxSize size = dc.GetSize();
    printout.SetDC(&dc);
    printout.SetPageSizePixels(size.x, size.y);
    printout.SetPaperRectPixels(wxRect(0, 0, size.x, size.y));
    printout.SetPPIPrinter(ppi.x, ppi.y);
    printout.SetPPIScreen(96, 96);
    printout.OnPreparePrinting();
    int minPage = 1, maxPage = 1, from = 1, to = 1;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    if (!dc.StartDoc(printout.GetTitle())) return;
    for (int page = from; page <= to && printout.HasPage(page); ++page) {
        dc.StartPage();
        printout.OnPrintPage(page);
        dc.EndPage();
    }
    dc.EndDoc();
}

TStatusTablePrintout::TStatusTablePrintout(std::vector<std::string> lines)
    : wxPrintout("Status Summary"), FLines(std::move(lines)) {}

// The page's lines: screen-sized text within a margin of half an inch
// (48 screen pixels) on every side.
void TStatusTablePrintout::OnPreparePrinting() {
    wxDC* dc = GetDC();
    if (!dc) return;
    MapScreenSizeToPage();
    dc->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_MODERN));
    const wxRect page = GetLogicalPageRect();
    const int lineHeight = std::max<int>(1, dc->GetCharHeight());
    const int usable = page.height - 2 * kMargin;
    FPages = StatusPages(FLines, std::size_t(std::max(1, usable / lineHeight)));
}

bool TStatusTablePrintout::HasPage(int page) { return page >= 1 && page <= int(FPages.size()); }

void TStatusTablePrintout::GetPageInfo(int* minPage, int* maxPage, int* from, int* to) {
    *minPage = *from = 1;
    *maxPage = *to = std::max(1, int(FPages.size()));
}

bool TStatusTablePrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    MapScreenSizeToPage();
    dc->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_MODERN));
    dc->SetTextForeground(*wxBLACK);
    const wxRect area = GetLogicalPageRect();
    int y = area.y + kMargin;
    for (auto& line : FPages[std::size_t(page - 1)]) {
        dc->DrawText(wxString::FromUTF8(line), area.x + kMargin, y);
        y += dc->GetCharHeight();
    }
    return true;
}

wxWindow* MakeStatusTablePage(wxWindow* parent, TServerConnection* conn, const std::string& logger, bool,
                              TMemIniFile* ini, std::function<void(const std::string&, const std::string&)>) {
    auto* page = new TFormStatusTable(parent);
    page->Execute(conn, logger, ini);
    return page;
}

}  // namespace quorvel
