#include "quorvel/monitor/ArraySplitWindow.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <filesystem>

namespace quorvel {

namespace split_window {

std::string SplitWinText(const char* id, const char* english) { return GetTranslatedString(id, "Split", english); }

std::vector<std::string> Columns(const std::string& entry) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = entry.find('\t', at);
        out.push_back(entry.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return out;
        at = tab + 1;
    }
}

}  // namespace split_window

// ---- the file list ------------------------------------------------------------------------------

class TSplitFileList::TRows : public wxVListBox {
public:
    explicit TRows(TSplitFileList* owner)
        : wxVListBox(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "FileListRows"), FOwner(owner) {}

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
        const auto cols = split_window::Columns(FOwner->FEntries[n]);
        const wxFont font = GetFont();
        const int y = rect.y + (rect.height - dc.GetCharHeight()) / 2;
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        if (cols.size() == 1) {
            dc.SetFont(font.Italic());
            dc.DrawText(W(cols[0]), rect.x + FOwner->SectionLeft(0) + 2, y);
            return;
        }
        for (std::size_t c = 0; c < cols.size() && c < 4; ++c) {
            wxString text = W(cols[c]);
            dc.SetFont(font);
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
            if (c == 0 && cols[c].size() == 1) {
                dc.SetFont(font.Bold().Italic());
                if (cols[c] == "!") dc.SetTextForeground(*wxRED);
                if (cols[c] == "*") dc.SetTextForeground(wxColour(0, 128, 0));
                text = cols[c] == "x" ? wxString() : " " + text;
            }
            // Each text inside its own column, also one the user narrowed.
            const int left = rect.x + FOwner->SectionLeft(int(c));
            wxDCClipper clip(
                dc, wxRect(left, rect.y, FOwner->SectionLeft(int(c) + 1) - FOwner->SectionLeft(int(c)), rect.height));
            dc.DrawText(text, left + 2, y);
        }
    }
    wxCoord OnMeasureItem(size_t) const override { return GetCharHeight() + 6; }
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t) const override {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
    }

private:
    TSplitFileList* FOwner;
};

TSplitFileList::TSplitFileList(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, name) {
    Header = new wxHeaderCtrlSimple(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHD_DEFAULT_STYLE & ~wxHD_ALLOW_REORDER);
    auto* rows = new TRows(this);
    rows->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    rows->Disable();  // informative only: no selection, no focus
    Rows = rows;
    RebuildHeader();
    Header->Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& e) {
        if (e.GetColumn() >= 0 && e.GetColumn() < 4) FWidths[std::size_t(e.GetColumn())] = e.GetWidth();
        Rows->Refresh();
        e.Skip();
    });
    Header->Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& e) {
        if (e.GetColumn() >= 0 && e.GetColumn() < 4) FWidths[std::size_t(e.GetColumn())] = e.GetWidth();
        Rows->Refresh();
        e.Skip();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(Header, 0, wxEXPAND);
    sizer->Add(Rows, 1, wxEXPAND);
    SetSizer(sizer);
}

void TSplitFileList::RebuildHeader() {
    Header->DeleteAllColumns();
    for (std::size_t c = 0; c < 4; ++c) Header->AppendColumn(wxHeaderColumnSimple(FTitles[c], FWidths[c]));
}

void TSplitFileList::SetColumnTitles(const wxString& array, const wxString& filename, const wxString& status) {
    FTitles = {wxString(), array, filename, status};
    RebuildHeader();
}

int TSplitFileList::SectionLeft(int column) const {
    int left = 0;
    for (int c = 0; c < column && c < 4; ++c) left += FWidths[std::size_t(c)];
    return left;
}

std::string TSplitFileList::GetItemText(long row, int column) const {
    if (row < 0 || row >= GetItemCount()) return {};
    const auto cols = split_window::Columns(FEntries[std::size_t(row)]);
    return column >= 0 && std::size_t(column) < cols.size() ? cols[std::size_t(column)] : std::string();
}

void TSplitFileList::SetEntries(const std::vector<std::string>& entries) {
    FEntries = entries;
    // The file name and status columns as wide as their widest text, so
    // that a long name is never drawn under the status beside it.
    bool wider = false;
    for (const std::string& entry : entries) {
        const auto cols = split_window::Columns(entry);
        if (cols.size() < 4) continue;
        for (std::size_t c = 2; c < 4; ++c) {
            const int width = GetTextExtent(W(cols[c])).x + 8;
            if (width > FWidths[c]) FWidths[c] = width, wider = true;
        }
    }
    if (wider) RebuildHeader();
    auto* rows = static_cast<TRows*>(Rows);
    rows->SetItemCount(entries.size());
    rows->Refresh();
}

// ---- the window ---------------------------------------------------------------------------------

TFormSplit::TFormSplit(wxWindow* owner)
    : TQelForm(owner, "FormSplit", "Split Arrays", wxSize(635, 272), wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU) {
    MessageBox = [](const std::string& text, const std::string& caption, unsigned flags) {
        return ShowMessageBox(text, caption, flags);
    };
    ChooseInputFile = [this](std::string& path) {
        wxFileDialog dlg(this, "Open Data File", "", "*.DAT", "Data files (*.dat)|*.dat",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dlg.ShowModal() != wxID_OK) return false;
        path = dlg.GetPath().utf8_string();
        return true;
    };
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* splitBox = new wxStaticBoxSizer(wxVERTICAL, this, "Split Specification");
    SplitGroup = splitBox->GetStaticBox();
    auto* inBox = new wxStaticBoxSizer(wxHORIZONTAL, SplitGroup, "Input File To Split");
    InputEdit = new wxTextCtrl(inBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(420, -1), 0,
                               wxDefaultValidator, "InputEdit");
    InputEdit->SetToolTip("Current file to split");
    BrowseButton = NamedButton(inBox->GetStaticBox(), "BrowseButton", "...", wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT);
    inBox->Add(InputEdit, 1, wxALL, 2);
    inBox->Add(BrowseButton, 0, wxALL, 2);
    splitBox->Add(inBox, 0, wxEXPAND | wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* outBox = new wxStaticBoxSizer(wxVERTICAL, SplitGroup, "Output File Options");
    wxWindow* ob = outBox->GetStaticBox();
    AddIdRadio = new wxRadioButton(ob, wxID_ANY, "Add Array ID to &filename", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP, wxDefaultValidator, "AddIdRadio");
    ReplaceExtRadio = new wxRadioButton(ob, wxID_ANY, "Replace file &extension with Array ID", wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "ReplaceExtRadio");
    AddIdRadio->SetValue(true);
    auto* ext = new wxBoxSizer(wxHORIZONTAL);
    ext->Add(new wxStaticText(ob, wxID_ANY, "Use extension"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    ExtensionList = new wxChoice(ob, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                                 "ExtensionList");
    ExtensionList->Append("csv");
    ExtensionList->Append("prn");
    ExtensionList->SetSelection(0);
    ext->Add(ExtensionList, 0);
    // The pattern has a row of its own, the group's width: a usual path is
    // shown whole, a longer one shortened in its middle (the whole in its
    // hint).
    auto* pattern = new wxBoxSizer(wxHORIZONTAL);
    pattern->Add(new wxStaticText(ob, wxID_ANY, "Output file pattern"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    PatternLabel = new wxStaticText(ob, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1),
                                    wxST_NO_AUTORESIZE | wxBORDER_SUNKEN, "PatternLabel");
    pattern->Add(PatternLabel, 1, wxALIGN_CENTER_VERTICAL);
    outBox->Add(AddIdRadio, 0, wxALL, 2);
    outBox->Add(ReplaceExtRadio, 0, wxALL, 2);
    outBox->Add(ext, 0, wxEXPAND | wxALL, 2);
    outBox->Add(pattern, 0, wxEXPAND | wxALL, 2);
    row->Add(outBox, 2, wxEXPAND | wxALL, 2);
    auto* progBox = new wxStaticBoxSizer(wxVERTICAL, SplitGroup, "Progress");
    ProgressLabel = new wxStaticText(progBox->GetStaticBox(), wxID_ANY, "Progress", wxDefaultPosition, wxSize(140, -1),
                                     wxST_ELLIPSIZE_MIDDLE, "ProgressLabel");
    ProgressBar = new wxGauge(progBox->GetStaticBox(), wxID_ANY, 1000, wxDefaultPosition, wxSize(140, -1),
                              wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "ProgressBar");
    ProgressBar->SetToolTip("The current split progress");
    Scissors = new wxActivityIndicator(progBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(24, 24), 0,
                                       "Scissors");
    progBox->Add(ProgressLabel, 0, wxALL, 2);
    progBox->Add(Scissors, 0, wxALL, 2);
    progBox->Add(ProgressBar, 0, wxEXPAND | wxALL, 2);
    row->Add(progBox, 1, wxEXPAND | wxALL, 2);
    splitBox->Add(row, 0, wxEXPAND);
    top->Add(splitBox, 0, wxEXPAND | wxALL, 4);

    auto* listBox = new wxStaticBoxSizer(wxVERTICAL, this, "These files have similar names");
    FileList = new TSplitFileList(listBox->GetStaticBox(), "FileList");
    FileList->SetMinSize(wxSize(-1, 150));
    FileList->SetToolTip("Output files and their status");
    FileList->Rows->SetToolTip("Output files and their status");
    listBox->Add(FileList, 1, wxEXPAND | wxALL, 2);
    top->Add(listBox, 1, wxEXPAND | wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    SplitButton = NamedButton(this, "SplitButton", "&Split", wxID_ANY);
    CloseButton = NamedButton(this, "CloseButton", "C&lose", wxID_CLOSE);
    CancelButton = NamedButton(this, "CancelButton", "&Cancel", wxID_ANY);
    HelpButton = NamedButton(this, "HelpButton", "&Help", wxID_HELP);
    buttons->AddStretchSpacer();
    buttons->Add(SplitButton, 0, wxALL, 4);
    buttons->Add(CloseButton, 0, wxALL, 4);
    buttons->Add(CancelButton, 0, wxALL, 4);
    buttons->Add(HelpButton, 0, wxALL, 4);
    CancelButton->Hide();
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    // 635 x 272, or more where this platform's controls need it.
    const wxSize least = top->GetMinSize();
    SetClientSize(wxSize(std::max(635, least.x), std::max(272, least.y)));
    Layout();
    SplitButton->Disable();
    SetHelpContext(this, kHelpContext);
    TranslateTexts();

    BrowseButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        std::string path;
        if (ChooseInputFile(path)) ChooseInput(path);
    });
    InputEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { RefreshOutputPattern(); });
    AddIdRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { RefreshOutputPattern(); });
    ReplaceExtRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { RefreshOutputPattern(); });
    ExtensionList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        AddIdRadio->SetValue(true);
        RefreshOutputPattern();
    });
    SplitButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SplitClick(); });
    CancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CancelClick(); });
    CloseButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (IsModal()) EndModal(wxID_CLOSE);
        else Hide();
    });
    HelpButton->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kHelpContext); });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) {
            SetListTitles();
            ExtensionList->SetSelection(0);
            RefreshOutputPattern();
        }
        e.Skip();
    });
    SetListTitles();
    RefreshOutputPattern();
}

void TFormSplit::SetListTitles() {
    using split_window::SplitWinText;
    FileList->SetColumnTitles(W(SplitWinText("STR_Array", "Array")), W(SplitWinText("STR_Filename", "Filename")),
                              W(SplitWinText("STR_Status", "Status")));
}

TSplitNameMode TFormSplit::NameMode() const {
    return ReplaceExtRadio->GetValue() ? TSplitNameMode::ReplaceExtension : TSplitNameMode::AddIdToFileName;
}

std::string TFormSplit::Extension() const {
    const wxString e = ExtensionList->GetStringSelection();
    return e.empty() ? std::string("csv") : e.utf8_string();
}

void TFormSplit::RefreshOutputPattern() {
    const std::string input = InputEdit->GetValue().utf8_string();
    if (input.empty()) {
        PatternLabel->SetLabel("");
        ShowEntries({});
    } else {
        wxClientDC dc(PatternLabel);
        dc.SetFont(PatternLabel->GetFont());
        PatternLabel->SetLabel(W(ShortenPathToWidth(ArraySplitOutputName(input, NameMode(), Extension(), "###"), dc,
                                                    PatternLabel->GetClientSize().x - 4)));
        PatternLabel->SetToolTip(W(ArraySplitOutputName(input, NameMode(), Extension(), "###")));
        ShowEntries(ArraySplitSimilarFiles(input, NameMode(), Extension()));
    }
    ProgressBar->SetValue(0);
    ProgressLabel->SetLabel(W(split_window::SplitWinText("STR_Progress", "Progress")));
    SplitButton->Enable(!input.empty() && !Splitting);
}

void TFormSplit::ChooseInput(const std::string& path) {
    using split_window::SplitWinText;
    switch (ArraySplitCheckInput(path)) {
    case TSplitInputCheck::Missing: {
        std::string text = SplitWinText("STR_InputFileNoExist", "Input file ' %s ' does not exist");
        const auto at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, path);
        MessageBox(text, "", 0x10);
        return;
    }
    case TSplitInputCheck::CannotOpen:
        MessageBox(ArraySplitIOErrorText(), "", 0x10);
        return;
    case TSplitInputCheck::OneRecordType:
        MessageBox(SplitWinText("STR_OneRecordTypeMsg",
                                "This file contains only one record type and does not need to be split."),
                   "", 0x40);
        return;
    case TSplitInputCheck::Ok:
        InputEdit->SetValue(W(path));  // refreshes through its change event
        return;
    }
}

void TFormSplit::ShowEntries(const std::vector<std::string>& entries) {
    if (entries == FEntries) return;
    FEntries = entries;
    FileList->SetEntries(entries);
}

std::vector<std::string> TFormSplit::ListTexts() const { return FEntries; }

void TFormSplit::SplitClick() {
    using split_window::SplitWinText;
    const std::string input = InputEdit->GetValue().utf8_string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) {
        std::string text = SplitWinText("STR_InputFileNoExist", "Input file ' %s ' does not exist");
        const auto at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, input);
        MessageBox(text, "", 0x10);
        return;
    }
    Splitting = true;
    AbortRequested = false;
    SplitButton->Disable();
    SplitGroup->Disable();
    CloseButton->Hide();
    CancelButton->Show();
    Layout();
    ShowEntries({});
    ProgressLabel->SetLabel(
        W(SplitWinText("STR_ReadingFrom", "Reading From: ") + std::filesystem::path(input).filename().string()));
    Scissors->Start();
    TArraySplitter split(input, NameMode(), Extension());
    if (SplitClock) split.Clock = SplitClock;
    split.OnPump = [&](std::uint64_t size, std::uint64_t position) {
        ProgressBar->SetValue(size ? int(position * 1000 / size) : 0);
        ShowEntries(split.Entries());
        if (OnSplitPump) OnSplitPump();
        if (wxTheApp) wxTheApp->Yield(true);
        split.Abort = AbortRequested;
    };
    const TSplitOutcome outcome = split.Run();
    ShowEntries(split.Entries());
    if (outcome == TSplitOutcome::Done)
        MessageBox(GetTranslatedString("STR_SplitComplete", "split", "Split operation complete."), "", 0x40);
    else if (outcome == TSplitOutcome::Failed)
        MessageBox(split.Error(), "", 0x10);
    EndSplit();
}

void TFormSplit::EndSplit() {
    Splitting = false;
    Scissors->Stop();
    ProgressBar->SetValue(0);
    ProgressLabel->SetLabel(W(split_window::SplitWinText("STR_Progress", "Progress")));
    SplitGroup->Enable();
    CancelButton->Hide();
    CloseButton->Show();
    Layout();
    SplitButton->Enable(!InputEdit->GetValue().empty());
}

void TFormSplit::CancelClick() {
    const int answer = MessageBox(split_window::SplitWinText("STR_CancelSplit",
                                                             "Are you Sure you wish to cancel the splitting operation?"),
                                  "", 0x24);
    if (answer == 6 /* IDYES */) AbortRequested = true;
}

int ShowArraySplit(wxWindow* owner) {
    TFormSplit form(owner);
    return form.ShowModal();
}

}  // namespace quorvel
