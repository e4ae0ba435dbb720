#include "quorvel/collect/RemoteFileForm.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

namespace quorvel {

namespace {

const char* const kRffGroup = "RemoteFileDialog";

std::string RffText(const char* key, const std::string& english) { return GetTranslatedString(key, kRffGroup, english); }

long RffListStyle(TRemoteViewStyle style) {
    switch (style) {
    case TRemoteViewStyle::vsIcon: return wxLC_ICON;
    case TRemoteViewStyle::vsSmallIcon: return wxLC_SMALL_ICON;
    case TRemoteViewStyle::vsList: return wxLC_LIST;
    default: return wxLC_REPORT;
    }
}

// The list in the details view asks for its texts on demand (wxLC_VIRTUAL):
// a listing of thousands of elements shows at once.
class RffElementList : public wxListCtrl {
public:
    RffElementList(wxWindow* parent, const TRemoteFileModel& model)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL, wxDefaultValidator,
                     "LvElements"),
          FModel(model) {}

    wxString OnGetItemText(long item, long column) const override {
        if (item < 0 || std::size_t(item) >= FModel.Rows.size()) return {};
        const TElementRecord& r = FModel.Rows[std::size_t(item)];
        switch (column) {
        case 0: return wxString::FromUTF8(r.elemName);
        case 1: return wxString::FromUTF8(r.fileSize);
        case 2: return wxString::FromUTF8(r.elemTypeStr);
        case 3: return wxString::FromUTF8(r.LastWriteTime);
        case 4: return wxString::FromUTF8(r.CreationTime);
        case 5: return wxString::FromUTF8(r.attributes);
        default: return {};
        }
    }
    int OnGetItemImage(long item) const override {
        if (item < 0 || std::size_t(item) >= FModel.Rows.size()) return -1;
        return FModel.Rows[std::size_t(item)].elemType == 1 ? 1 : 2;
    }

private:
    const TRemoteFileModel& FModel;
};

}  // namespace

TFormRemoteFileDialog::TFormRemoteFileDialog(wxWindow* owner)
    : TQelForm(owner, "RemoteFileDialog", wxString::FromUTF8(RffText("STR_SelectFile", "Select File")), wxSize(560, 380),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetMinSize(wxSize(340, 300));
    auto* root = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Look in:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cbLookIn = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxTE_PROCESS_ENTER,
                              wxDefaultValidator, "cbLookIn");
    top->Add(cbLookIn, 1, wxALIGN_CENTER_VERTICAL);
    auto tool = [&](const char* name, const wxArtID& art, const std::string& hint) {
        auto* b = NamedButton(this, name, "", wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        b->SetBitmap(wxArtProvider::GetBitmap(art, wxART_BUTTON));
        b->SetToolTip(wxString::FromUTF8(hint));
        top->Add(b, 0, wxLEFT, 2);
        return b;
    };
    BtnDirUp = tool("BtnDirUp", wxART_GO_DIR_UP, RffText("BtnDirUp.Hint", "Up One Level"));
    BtnDirNew = tool("BtnDirNew", wxART_NEW_DIR, RffText("BtnDirNew.Hint", "Create New Folder"));
    BtnView = tool("BtnView", wxART_REPORT_VIEW, RffText("BtnView.Hint", "View Menu"));
    root->Add(top, 0, wxEXPAND | wxALL, 6);

    LvElements = new RffElementList(this, Model);
    auto* images = new wxImageList(16, 16);
    images->Add(wxArtProvider::GetBitmap(wxART_HARDDISK, wxART_OTHER, wxSize(16, 16)));
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    images->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(16, 16)));
    LvElements->AssignImageList(images, wxIMAGE_LIST_SMALL);
    auto* large = new wxImageList(32, 32);
    large->Add(wxArtProvider::GetBitmap(wxART_HARDDISK, wxART_OTHER, wxSize(32, 32)));
    large->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(32, 32)));
    large->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(32, 32)));
    LvElements->AssignImageList(large, wxIMAGE_LIST_NORMAL);
    root->Add(LvElements, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* grid = new wxFlexGridSizer(2, 3, 4, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "File Name:"), 0, wxALIGN_CENTER_VERTICAL);
    EditFileName = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "EditFileName");
    grid->Add(EditFileName, 1, wxEXPAND);
    BtnOpen = NamedButton(this, "BtnOpen", wxString::FromUTF8(RffText("STR_Open", "&Open")), wxID_ANY);
    BtnOpen->SetDefault();
    grid->Add(BtnOpen, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Files of type:"), 0, wxALIGN_CENTER_VERTICAL);
    cbFilter = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "cbFilter");
    grid->Add(cbFilter, 1, wxEXPAND);
    BtnCancel = NamedButton(this, "BtnCancel", "&Cancel", wxID_CANCEL);
    grid->Add(BtnCancel, 0);
    root->Add(grid, 0, wxEXPAND | wxALL, 6);
    SetSizer(root);
    SetViewStyle(TRemoteViewStyle::vsReport);

    Model.OnChanged = [this] { ShowModel(); };
    Model.OnMessage = [this](const std::string& text) {
        if (MessageHook)
            MessageHook(text);
        else
            ShowMessageBox(text, GetTitle().utf8_string(), 0x30);
    };

    LvElements->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
        Model.DoubleClick(std::size_t(e.GetIndex()));
    });
    auto selection = [this](wxListEvent&) {
        if (FQuiet) return;
        std::vector<std::size_t> rows;
        for (long i = LvElements->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
             i = LvElements->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            rows.push_back(std::size_t(i));
        Model.SelectRows(rows);
    };
    LvElements->Bind(wxEVT_LIST_ITEM_SELECTED, selection);
    LvElements->Bind(wxEVT_LIST_ITEM_DESELECTED, selection);
    LvElements->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { Model.SortBy(e.GetColumn() - 1); });
    LvElements->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F5)
            Model.Refresh();
        else
            e.Skip();
    });
    LvElements->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ViewMenu(); });
    EditFileName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!FQuiet) Model.TypeFileName(EditFileName->GetValue().utf8_string());
    });
    cbLookIn->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
        if (!FQuiet && e.GetSelection() >= 0) Model.ChooseFolderEntry(std::size_t(e.GetSelection()));
    });
    cbLookIn->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Model.EnterFolder(cbLookIn->GetValue().utf8_string()); });
    cbFilter->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        if (!FQuiet) Model.ChooseFilter(e.GetSelection());
    });
    BtnDirUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Model.UpOneLevel(); });
    BtnDirNew->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { NewFolderClick(); });
    BtnView->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ViewMenu(); });
    BtnOpen->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Model.Open(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
    TranslateTexts();
}

TFormRemoteFileDialog::~TFormRemoteFileDialog() {
    Model.OnChanged = nullptr;
    Model.OnMessage = nullptr;
}

void TFormRemoteFileDialog::Init(TServerConnection& connection, const std::string& fileName, const std::string& filter,
                                 TRemoteViewStyle viewStyle, int filterIndex, bool multiSelect,
                                 const std::string& forcedExtension) {
    Model.FileName = fileName.substr(0, fileName.find_first_of("\r\n"));
    Model.Filter = filter;
    Model.FilterIndex = filterIndex;
    Model.MultiSelect = multiSelect;
    Model.ForcedExtension = forcedExtension;
    SetViewStyle(viewStyle);
    Model.Start(connection);
    ShowModel();
}

void TFormRemoteFileDialog::SetViewStyle(TRemoteViewStyle style) {
    FViewStyle = style;
    Model.TypeOrder = style != TRemoteViewStyle::vsReport;
    // Only the details view is virtual.
    if (LvElements->IsVirtual())
        LvElements->SetItemCount(0);
    else
        LvElements->DeleteAllItems();
    const long virtualFlag = style == TRemoteViewStyle::vsReport ? wxLC_VIRTUAL : 0;
    LvElements->SetWindowStyleFlag((LvElements->GetWindowStyleFlag() & ~(wxLC_MASK_TYPE | wxLC_SINGLE_SEL | wxLC_VIRTUAL)) |
                                   RffListStyle(style) | virtualFlag | (Model.MultiSelect ? 0 : wxLC_SINGLE_SEL));
    if (style == TRemoteViewStyle::vsReport && LvElements->GetColumnCount() == 0) {
        const std::pair<const char*, int> columns[] = {{"Name", 180}, {"Size", 80},         {"Type", 80},
                                                       {"Date Modified", 140}, {"Date Created", 140}, {"Attributes", 70}};
        for (auto& [caption, width] : columns) LvElements->AppendColumn(caption, wxLIST_FORMAT_LEFT, width);
    }
    FShownRows.clear();
    FillList();
}

void TFormRemoteFileDialog::FillList() {
    std::vector<std::string> names;
    for (auto& r : Model.Rows) names.push_back(r.elemName + (r.elemType == 1 ? "/" : ""));
    if (names == FShownRows && LvElements->GetItemCount() == long(names.size())) {
        if (LvElements->IsVirtual()) LvElements->Refresh();
        return;
    }
    FShownRows = names;
    FQuiet = true;
    if (LvElements->IsVirtual()) {
        // The texts come from the model's rows when drawn; the old selection goes.
        LvElements->SetItemCount(0);
        LvElements->SetItemCount(long(Model.Rows.size()));
        LvElements->Refresh();
    } else {
        LvElements->DeleteAllItems();
        long i = 0;
        for (auto& r : Model.Rows) LvElements->InsertItem(i++, wxString::FromUTF8(r.elemName), r.elemType == 1 ? 1 : 2);
    }
    FQuiet = false;
}

void TFormRemoteFileDialog::ShowModel() {
    FillList();
    FQuiet = true;
    cbLookIn->Clear();
    for (auto& entry : Model.FolderBox)
        cbLookIn->Append(wxString::FromUTF8(std::string(std::size_t(entry.indent) * 2, ' ') + entry.text));
    if (Model.FolderBoxSelected >= 0 && Model.FolderBoxSelected < int(cbLookIn->GetCount()))
        cbLookIn->SetSelection(Model.FolderBoxSelected);
    cbLookIn->ChangeValue(wxString::FromUTF8(Model.CurrDir));
    if (cbFilter->GetCount() != Model.FilterDescriptions.size()) {
        cbFilter->Clear();
        for (auto& d : Model.FilterDescriptions) cbFilter->Append(wxString::FromUTF8(d));
        if (Model.FilterIndex >= 0 && Model.FilterIndex < int(cbFilter->GetCount())) cbFilter->SetSelection(Model.FilterIndex);
    }
    if (EditFileName->GetValue().utf8_string() != Model.FileNameBox) EditFileName->ChangeValue(wxString::FromUTF8(Model.FileNameBox));
    for (std::size_t i : Model.Selection)
        if (long(i) < LvElements->GetItemCount() &&
            !(LvElements->GetItemState(long(i), wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
            LvElements->SetItemState(long(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FQuiet = false;
    if (Model.Closed) Finish(Model.ClosedOk ? wxID_OK : wxID_CANCEL);
}

void TFormRemoteFileDialog::Finish(int result) {
    if (Result != wxID_NONE) return;
    Result = result;
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void TFormRemoteFileDialog::NewFolderClick() {
    std::optional<std::string> name;
    if (NewFolderHook) {
        name = NewFolderHook();
    } else {
        wxTextEntryDialog ask(this, wxString::FromUTF8(RffText("STR_EnterDirName", "Enter the name for the new directory")),
                              wxString::FromUTF8(RffText("STR_NewDirectory", "New Directory")));
        if (ask.ShowModal() == wxID_OK) name = ask.GetValue().utf8_string();
    }
    if (name && !name->empty()) Model.NewFolder(*name);
}

void TFormRemoteFileDialog::ViewMenu() {
    wxMenu menu;
    const std::pair<TRemoteViewStyle, const char*> items[] = {
        {TRemoteViewStyle::vsIcon, "&Icons"}, {TRemoteViewStyle::vsList, "&List"}, {TRemoteViewStyle::vsReport, "&Details"}};
    for (std::size_t i = 0; i < 3; ++i) {
        wxMenuItem* item = menu.AppendRadioItem(int(wxID_HIGHEST + 1 + i), items[i].second);
        item->Check(items[i].first == FViewStyle);
    }
    menu.Bind(wxEVT_MENU, [this, &items](wxCommandEvent& e) {
        const int i = e.GetId() - wxID_HIGHEST - 1;
        if (i >= 0 && i < 3) SetViewStyle(items[std::size_t(i)].first);
    });
    PopupMenu(&menu);
}

bool TRemoteFileDialog::execute() {
    if (!ServerConnection) return false;
    auto* window = new TFormRemoteFileDialog(FOwner);
    window->SetTitle(wxString::FromUTF8(Title.empty() ? RffText("STR_SelectFile", "Select File") : Title));
    window->BtnOpen->SetLabel(wxString::FromUTF8(OKButtonCaption.empty() ? RffText("STR_Open", "&Open") : OKButtonCaption));
    const std::string first = FileName.substr(0, FileName.find_first_of("\r\n"));
    window->Init(*ServerConnection, first, Filter, ViewStyle, FilterIndex, MultiSelect, ForcedExtension);
    if (FOwner) window->CentreOnParent();
    const int result = ShowWindow ? ShowWindow(*window) : window->ShowModal();
    const bool ok = result == wxID_OK;
    if (ok) {
        const TRemoteFileModel& m = window->Model;
        FilterIndex = window->cbFilter->GetSelection();
        auto joined = [](const std::vector<std::string>& names) {
            std::string out;
            for (auto& n : names) out += (out.empty() ? "" : "\n") + n;
            return out;
        };
        FilesThatExist = joined(m.FilesThatExist);
        FileName = joined(m.FilesSelected);
        if (!FileName.empty() && FilterIndex >= 0 && std::size_t(FilterIndex) < m.filters.size() &&
            TRemotePathSyntax::Extension(FileName).empty()) {
            const std::string ext = TRemotePathSyntax::Extension(m.filters[std::size_t(FilterIndex)]);
            if (!ext.empty() && ext.find('*') == std::string::npos) FileName += ext;
        }
    }
    window->Destroy();
    return ok;
}

}  // namespace quorvel
