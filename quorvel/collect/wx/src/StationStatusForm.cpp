#include "quorvel/collect/StationStatusForm.h"

#include "quorvel/frame/QelMessageDialog.h"

#include "quorvel/client/StringLoader.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/dcps.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/print.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <filesystem>

namespace quorvel {

namespace {

wxColour SsfColour(summary::TSummaryColor c) {
    if (c == summary::clWindowText) return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (c == summary::clGrayText) return wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

wxFont SsfFont(const TLabelFont& f, double scale = 1.0) {
    wxFont font(wxFontInfo(f.size * scale).FaceName(f.name).Bold(f.bold).Italic(f.italic).Underlined(f.underline));
    return font;
}

// A caption as a label shows it: "&&" is one "&", a single "&" marks a key.
wxString SsfShown(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return wxString::FromUTF8(out);
}

// The least size at which a window's own two scroll bars can be laid out.
// The theme sets a bar's least length and its thickness; a bar of the
// toolkit's own tells both, and each bar runs beside the other.
wxSize ScrollBarsLeastSize(wxWindow* parent) {
    auto* horz = new wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    auto* vert = new wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    const wxSize h = horz->GetBestSize(), v = vert->GetBestSize();
    horz->Destroy();
    vert->Destroy();
    return wxSize(h.x + v.x, v.y + h.y);
}

class TSummaryPrintout : public wxPrintout {
public:
    TSummaryPrintout(const TLabelTextBox& box, const std::string& header)
        : wxPrintout(wxString::FromUTF8(header)), FBox(box), FHeader(header) {}
    bool OnPrintPage(int page) override {
        if (page != 1 || !GetDC()) return false;
        FitThisSizeToPageMargins(wxSize(800, 1100), wxPageSetupDialogData());
        DrawStatusLabels(*GetDC(), FBox, FHeader, 1.0, 0);
        return true;
    }
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
        *minPage = *maxPage = *from = *to = 1;
    }

private:
    const TLabelTextBox& FBox;
    std::string FHeader;
};

}  // namespace

// ---- label text box view ------------------------------------------------------------------

TLabelTextBoxView::TLabelTextBoxView(wxWindow* parent, TLabelTextBox& box)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, ScrollBarsLeastSize(parent), wxHSCROLL | wxVSCROLL,
                       "ltbsummary"),
      FBox(box) {
    // Never smaller than its scroll bars need, also before its page is first
    // laid out: the notebook realizes the page at the default 20 pixels, and
    // a bar laid out shorter than its least length makes the toolkit refuse
    // it with a critical.
    SetMinSize(GetSize());
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    SetScrollRate(1, 1);
    FBox.Measure = [this](const std::string& caption, const TLabelFont& font) {
        wxClientDC dc(this);
        dc.SetFont(SsfFont(font));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(caption.empty() ? wxString(" ") : SsfShown(caption), &w, &h);
        return std::make_pair(caption.empty() ? 0 : static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    };
    FBox.OnChanged = [this] { CallAfter([this] { Sync(); }); };
    Bind(wxEVT_PAINT, &TLabelTextBoxView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        if (AcceptsFocus()) SetFocus();
        e.Skip();
    });
    // The labels are drawn, not windows: the hover effects and clicks of
    // the label under the mouse.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const wxPoint at = CalcUnscrolledPosition(e.GetPosition());
        const TTextLabel* over = FBox.LabelAt(at.x, at.y);
        SetCursor(over && over->MouseMoveAction != TMouseMoveAction::None ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
        FBox.MouseMove(over);
        e.Skip();
    });
    // A wheel notch scrolls by the box's own step (a line of its font less
    // the spacing, times the system's wheel lines), not by one scroll unit.
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelRotation() == 0) {
            e.Skip();
            return;
        }
        wxClientDC dc(this);
        dc.SetFont(SsfFont(FBox.Font));
        const std::int32_t delta =
            FBox.getVertScrollDelta(e.GetWheelRotation(), e.GetLinesPerAction(), dc.GetCharHeight());
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        Scroll(x, std::max(0, y - delta));
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        const wxPoint at = CalcUnscrolledPosition(e.GetPosition());
        if (TTextLabel* label = FBox.LabelAt(at.x, at.y)) FBox.LabelClick(*label);
        e.Skip();
    });
    Sync();
}

TLabelTextBoxView::~TLabelTextBoxView() {
    FBox.OnChanged = nullptr;
    FBox.Measure = nullptr;
}

wxButton* TLabelTextBoxView::ButtonOf(const TTextLabel* control) const {
    auto it = FButtons.find(control);
    return it == FButtons.end() ? nullptr : it->second;
}

void TLabelTextBoxView::Sync() {
    if (FSeen == FBox.ChangeCount()) return;
    FSeen = FBox.ChangeCount();
    ++FSyncCount;
    std::map<const TTextLabel*, wxButton*> kept;
    for (auto& l : FBox.Labels()) {
        if (!l->IsControl) continue;
        wxButton* b = ButtonOf(l.get());
        if (!b) {
            b = new wxButton(this, wxID_ANY, SsfShown(l->Caption));
            TTextLabel* label = l.get();
            b->Bind(wxEVT_BUTTON, [label](wxCommandEvent&) {
                if (label->OnClick) label->OnClick();
            });
        }
        b->SetSize(CalcScrolledPosition(wxPoint(l->Left, l->Top)).x, CalcScrolledPosition(wxPoint(l->Left, l->Top)).y,
                   l->Width, l->Height);
        b->Enable(l->Enabled);
        kept[l.get()] = b;
    }
    for (auto& [label, button] : FButtons)
        if (!kept.count(label)) button->Destroy();
    FButtons = std::move(kept);
    SetVirtualSize(FBox.HorzRange, FBox.VertRange);
    Refresh();
}

void DrawStatusLabels(wxDC& dc, const TLabelTextBox& box, const std::string& header, double scale, int top) {
    int y = top;
    if (!header.empty()) {
        dc.SetFont(SsfFont(box.Font, scale));
        dc.SetTextForeground(*wxBLACK);
        for (const wxString& line : wxSplit(wxString::FromUTF8(header), '\n')) {
            wxString text = line;
            text.Replace("\r", "");
            dc.DrawText(text, 0, y);
            y += dc.GetCharHeight();
        }
        y += dc.GetCharHeight();
    }
    for (auto& l : box.Labels()) {
        if (l->IsControl || l->Caption.empty()) continue;
        dc.SetFont(SsfFont(l->Font, scale));
        dc.SetTextForeground(SsfColour(l->Font.color));
        dc.DrawText(SsfShown(l->Caption), static_cast<int>(l->Left * scale), y + static_cast<int>(l->Top * scale));
    }
}

void TLabelTextBoxView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    dc.SetBackgroundMode(wxTRANSPARENT);
    for (auto& l : FBox.Labels()) {
        if (l->IsControl || l->Caption.empty()) continue;
        if (FBox.Highlighted(*l)) {
            dc.SetBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(l->Left, l->Top, l->Width, l->Height);
        }
        dc.SetFont(SsfFont(l->Font));
        dc.SetTextForeground(FBox.Highlighted(*l) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                                  : SsfColour(l->Font.color));
        dc.DrawText(SsfShown(l->Caption), l->Left, l->Top);
    }
}

// ---- summary page --------------------------------------------------------------------------

TFormStatusSummary::TFormStatusSummary(wxWindow* parent, TStatusSummary& summary)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "FormStatusSummary"),
      FSummary(summary) {
    ltbsummary = new TLabelTextBoxView(this, summary.Visible());
    summary.HiddenBox().Measure = summary.Visible().Measure;
    // A reset button is as tall as its caption's text, so that it stays
    // within its line and buttons on consecutive lines do not overlap.
    summary.ButtonSize = [this](const std::string& caption) {
        wxClientDC dc(this);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(wxString::FromUTF8(caption), &w, &h);
        return std::make_pair(static_cast<std::int32_t>(w) + 20, static_cast<std::int32_t>(h));
    };
    // The box sits 6 pixels inside the page on every side.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ltbsummary, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    summary.showLoading();
}

void TFormStatusSummary::saveSummaryToFile() {
    FSummary.OperationPending = true;
    const std::string initial = IniFile ? IniFile->ReadString("Status", "SummaryFilename", "StatusSummary.rtf")
                                        : std::string("StatusSummary.rtf");
    std::string file;
    if (ChooseSaveFile) {
        file = ChooseSaveFile(initial);
    } else {
        wxFileDialog dlg(this, "Save", "", wxString::FromUTF8(initial),
                         "Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*", wxFD_SAVE);
        if (dlg.ShowModal() == wxID_OK) file = dlg.GetPath().utf8_string();
        std::error_code ec;
        if (!file.empty() && std::filesystem::exists(file, ec)) {
            const std::string ask = GetTranslatedString("STR_OverwriteFile", "StatusSummary",
                                                        "The file selected already exists.\r\nOverwrite file?");
            if (QelMessageDlg(ask, TQelMsgDlgType::mt_Confirmation, TQelMsgDlgButtons{TQelMsgDlgBtn::mb_Yes, TQelMsgDlgBtn::mb_Cancel}, this) !=
                mrYes)
                file.clear();
        }
    }
    if (!file.empty()) {
        std::string error;
        if (!FSummary.Visible().SaveToFile(file, TStatusSummary::SummaryHeader(), &error)) {
            QelMessageDlg("Unable to write to the file " + file + "\r\n" + error, TQelMsgDlgType::mt_Error,
                          TQelMsgDlgButtons{TQelMsgDlgBtn::mb_OK}, this);
        } else if (IniFile) {
            IniFile->WriteString("Status", "SummaryFilename", file);
            IniFile->UpdateFile();
        }
    }
    FSummary.OperationPending = false;
}

void TFormStatusSummary::printSummary() {
    FSummary.OperationPending = true;
    const std::string header = TStatusSummary::SummaryHeader();
    if (!PrintToFile.empty()) {
        wxPrintData data;
        data.SetFilename(wxString::FromUTF8(PrintToFile));
        data.SetPrintMode(wxPRINT_MODE_FILE);
        wxPostScriptDC dc(data);
        if (dc.IsOk() && dc.StartDoc(wxString::FromUTF8(header))) {
            dc.StartPage();
            DrawStatusLabels(dc, FSummary.Visible(), header, 1.0, 40);
            dc.EndPage();
            dc.EndDoc();
        }
    } else {
        wxPrinter printer;
        TSummaryPrintout printout(FSummary.Visible(), header);
        printer.Print(this, &printout, true);
    }
    FSummary.OperationPending = false;
}

// ---- the window ---------------------------------------------------------------------------

TFormStatus::TPageFactory TFormStatus::TableFillPageFactory;
TFormStatus::TPageFactory TFormStatus::StatusTablePageFactory;

TFormStatus::TFormStatus(TServerConnection* conn)
    : TQelFrameForm(nullptr, "FormStatus", "Station Status - ", wxSize(659, 612)), FConn(conn) {
    SetHelpContext(this, 415);
    ToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS, wxID_ANY, "ToolBar1");
    ToolBar->AddTool(ID_Refresh, "&Refresh", wxNullBitmap);
    ToolBar->AddTool(ID_Print, "&Print", wxNullBitmap);
    ToolBar->AddTool(ID_Save, "&Save", wxNullBitmap);
    ToolBar->AddTool(ID_Help, "&Help", wxNullBitmap);
    ToolBar->Realize();
    PageControl = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "PageControl1");
    Summary = new TFormStatusSummary(PageControl, Logic.Summary);
    PageControl->AddPage(Summary, "Summary", true);
    Logic.ViewShow = [this] { ShowForm(); };
    Logic.ViewClose = [this] { Close(); };
    Logic.ShowWarning = [this](const std::string& text) {
        QelMessageDlg(text, TQelMsgDlgType::mt_Warning, TQelMsgDlgButtons{TQelMsgDlgBtn::mb_OK}, this);
    };
    Logic.ShowMessage = [this](const std::string& text) {
        QelMessageDlg(text, TQelMsgDlgType::mt_Error, TQelMsgDlgButtons{TQelMsgDlgBtn::mb_OK}, this);
    };
    Logic.Summary.ShowMessage = Logic.ShowMessage;
    Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { Command(e.GetId()); });
    PageControl->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        UpdateToolBar();
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IniFile) {
            SaveSizeInfo(IniFile, "Status");
            IniFile->UpdateFile();
        }
        FreePages();
        Hide();
        Logic.Finish();
    });
    UpdateToolBar();
}

TFormStatus::~TFormStatus() { Logic.ViewClose = nullptr; }

void TFormStatus::UpdateToolBar() {
    const bool fill = TableFillPage && PageControl->GetCurrentPage() == FFillHolder;
    ToolBar->EnableTool(ID_Print, !fill);
    ToolBar->EnableTool(ID_Save, !fill);
}

void TFormStatus::Command(int id) {
    const bool onTable = StatusTablePage && PageControl->GetCurrentPage() == FTableHolder;
    switch (id) {
    case ID_Refresh: Logic.Refresh(); break;
    case ID_Print:
        if (onTable) {
            if (StatusTablePrint) StatusTablePrint();
        } else {
            Summary->printSummary();
        }
        break;
    case ID_Save:
        if (onTable) {
            if (StatusTableSave) StatusTableSave();
        } else {
            Summary->saveSummaryToFile();
        }
        break;
    case ID_Help: HelpShowContext(415); break;
    default: break;
    }
}

void TFormStatus::CreatePages() {
    if (!Logic.mapIn() || !Logic.hasStatusTable()) return;
    auto report = [this](const std::string& station, const std::string& table) {
        if (Logic.OnTableReset) Logic.OnTableReset(station, table);
    };
    // A page starts at the book's size and is laid out at it. The book gives
    // it the page area only when the toolkit next allocates it; until then the
    // page keeps its own size, and at the default 20 pixels its lists would be
    // realized narrower than their scroll bars, which the toolkit refuses with
    // a critical.
    Layout();
    const wxSize area = PageControl->GetClientSize();
    auto holder = [this, report, area](wxWindow*& page, wxWindow*& hold, const char* caption,
                                       const TPageFactory& make) {
        if (hold) return;
        hold = new wxPanel(PageControl, wxID_ANY, wxDefaultPosition, area);
        hold->SetSizer(new wxBoxSizer(wxVERTICAL));
        PageControl->AddPage(hold, caption);
        if (make) page = make(hold, FConn, Logic.lgrName(), Logic.AllowReset, IniFile, report);
        if (page) hold->GetSizer()->Add(page, 1, wxEXPAND);
        hold->Layout();
    };
    holder(TableFillPage, FFillHolder, "Table Fill Times", TableFillPageFactory);
    holder(StatusTablePage, FTableHolder, "Status Table", StatusTablePageFactory);
    if (auto* page = dynamic_cast<TStatusTablePage*>(StatusTablePage); page && !FStatusTable) {
        StatusTableSave = [page] { page->SaveStatus(); };
        StatusTablePrint = [page] { page->PrintStatus(); };
        FStatusTable = page;
    }
    Layout();
}

void TFormStatus::FreePages() {
    if (FStatusTable) FStatusTable->CloseForm();
    FStatusTable = nullptr;
    PageControl->ChangeSelection(0);
    while (PageControl->GetPageCount() > 1) PageControl->DeletePage(1);
    TableFillPage = StatusTablePage = FFillHolder = FTableHolder = nullptr;
    StatusTableSave = StatusTablePrint = nullptr;
}

void TFormStatus::ShowForm() {
    SetTitle(wxString::FromUTF8("Station Status - " + Logic.lgrName()));
    CreatePages();
    if (IniFile && IniFile->ValueExists("Status", "left")) {
        LoadSizeInfo(IniFile, "Status");
    } else if (!IsShown()) {
        // Centred on the program's main window (the window has no owner).
        wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        const wxRect over =
            main && main != this && main->IsShown() ? main->GetScreenRect() : wxGetClientDisplayRect();
        const wxSize size = GetSize();
        const wxRect screen = wxGetClientDisplayRect();
        SetPosition(wxPoint(std::max(screen.x, over.x + (over.width - size.x) / 2),
                            std::max(screen.y, over.y + (over.height - size.y) / 2)));
    }
    UpdateToolBar();
    Show();
    Raise();
    Logic.Summary.ShowLoadMessage();  // the definition file's own message, once the window shows
}

bool TFormStatus::OperationPending() const {
    return Summary->OperationPending() || (FStatusTable && FStatusTable->Busy());
}

// ---- the dialog's window ------------------------------------------------------------------

TStatusWindowWx::TStatusWindowWx(TServerConnection* conn) : FForm(new TFormStatus(conn)) {}

TStatusWindowWx::~TStatusWindowWx() {
    FForm->Logic.OnFinished = nullptr;
    FForm->Destroy();
}

void TStatusWindowWx::SetIniFile(TMemIniFile* ini) {
    FForm->IniFile = ini;
    FForm->Summary->IniFile = ini;
}

void TStatusWindowWx::Show() { FForm->ShowForm(); }
void TStatusWindowWx::Hide() { FForm->Hide(); }
void TStatusWindowWx::Close() { FForm->Close(); }
bool TStatusWindowWx::IsVisible() const { return FForm->IsShown(); }
bool TStatusWindowWx::OperationPending() const { return FForm->OperationPending(); }

}  // namespace quorvel
