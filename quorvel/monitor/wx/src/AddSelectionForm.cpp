#include "quorvel/monitor/AddSelectionForm.h"

#include "quorvel/monitor/InLocsSelectionForm.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <map>

namespace quorvel {

// ---- list drags ---------------------------------------------------------------------------------

namespace {

constexpr int kAddSelDragDistance = 4;

std::map<wxWindow*, ListDrag::TDropHandler>& AddSelDropTargets() {
    static std::map<wxWindow*, ListDrag::TDropHandler> targets;
    return targets;
}

}  // namespace

void ListDrag::SetDropTarget(wxWindow* target, TDropHandler onDrop) {
    auto& targets = AddSelDropTargets();
    if (!targets.count(target))
        target->Bind(wxEVT_DESTROY, [target](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == target) AddSelDropTargets().erase(target);
            e.Skip();
        });
    targets[target] = std::move(onDrop);
}

bool ListDrag::DropAt(const wxPoint& screenPoint) {
    auto& targets = AddSelDropTargets();
    for (wxWindow* w = wxFindWindowAtPoint(screenPoint); w; w = w->GetParent()) {
        auto it = targets.find(w);
        if (it != targets.end()) {
            TDropHandler handler = it->second;  // the handler may replace the registration
            handler(w->ScreenToClient(screenPoint));
            return true;
        }
        if (w->IsTopLevel()) break;
    }
    return false;
}

void ListDrag::MakeDragSource(wxListBox* list) {
    struct DragState {
        wxPoint start;
        bool pressed = false;
        bool dragging = false;
    };
    auto state = std::make_shared<DragState>();
    list->Bind(wxEVT_LEFT_DOWN, [state](wxMouseEvent& e) {
        state->start = e.GetPosition();
        state->pressed = true;
        state->dragging = false;
        e.Skip();
    });
    list->Bind(wxEVT_MOTION, [state, list](wxMouseEvent& e) {
        if (state->pressed && e.LeftIsDown() && !state->dragging) {
            const wxPoint d = e.GetPosition() - state->start;
            if (std::abs(d.x) > kAddSelDragDistance || std::abs(d.y) > kAddSelDragDistance) {
                state->dragging = true;
                list->SetCursor(wxCursor(wxCURSOR_HAND));
            }
        }
        e.Skip();
    });
    list->Bind(wxEVT_LEFT_UP, [state, list](wxMouseEvent& e) {
        const bool dropped = state->dragging;
        state->pressed = state->dragging = false;
        e.Skip();
        if (!dropped) return;
        list->SetCursor(wxNullCursor);
        const wxPoint at = list->ClientToScreen(e.GetPosition());
        // Outside the list only: a release inside it is an ordinary click.
        if (!wxRect(list->GetScreenPosition(), list->GetSize()).Contains(at)) ListDrag::DropAt(at);
    });
}

// ---- the window ---------------------------------------------------------------------------------

TFormAddSelection::TFormAddSelection(wxWindow* owner, TServerConnection* connection)
    : TQelForm(owner, "FormAddSelection", "Add Selection", wxSize(333, 371)), Model(*this, connection) {
    SetHelpContext(this, 223);
    Model.OnSelection = [this](const std::string& table, const std::string& fields) {
        if (OnSelection) OnSelection(this, table, fields);
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    labels->Add(new wxStaticText(this, wxID_ANY, "Tables", wxDefaultPosition, wxDefaultSize, 0, "Label1"), 1);
    labels->Add(new wxStaticText(this, wxID_ANY, "Fields", wxDefaultPosition, wxDefaultSize, 0, "Label2"), 1);
    top->Add(labels, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    Splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxSize(317, 230), wxSP_LIVE_UPDATE);
    TableList = new wxListBox(Splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                              wxDefaultValidator, "TableList");
    FieldList = new wxListBox(Splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_EXTENDED,
                              wxDefaultValidator, "FieldList");
    Splitter->SplitVertically(TableList, FieldList, 150);
    Splitter->SetMinimumPaneSize(40);
    top->Add(Splitter, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    cbStayOnTop = new wxCheckBox(this, wxID_ANY, "&Stay On Top", wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "cbStayOnTop");
    cbAlphabetical = new wxCheckBox(this, wxID_ANY, "List Alphabetically", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "cbAlphabetical");
    checks->Add(cbStayOnTop, 0, wxRIGHT, 16);
    checks->Add(cbAlphabetical);
    top->Add(checks, 0, wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnInLocs = NamedButton(this, "BtnInLocs", "&Input Location IDs...", wxID_ANY);
    BtnPaste = NamedButton(this, "BtnPaste", "&Paste", wxID_ANY);
    BtnClose = NamedButton(this, "BtnClose", "C&lose", wxID_ANY);
    buttons->Add(BtnInLocs, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(BtnPaste, 0, wxRIGHT, 6);
    buttons->Add(BtnClose);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    TranslateTexts();
    Layout();
    CentreOnScreen();

    ListDrag::MakeDragSource(TableList);
    ListDrag::MakeDragSource(FieldList);
    TableList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { TableClick(); });
    FieldList->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == 'A' && e.ControlDown()) {
            for (unsigned i = 0; i < FieldList->GetCount(); ++i) FieldList->SetSelection(int(i));
            return;
        }
        e.Skip();
    });
    cbStayOnTop->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        const long style = GetWindowStyleFlag();
        SetWindowStyleFlag(cbStayOnTop->IsChecked() ? style | wxSTAY_ON_TOP : style & ~long(wxSTAY_ON_TOP));
    });
    cbAlphabetical->Bind(wxEVT_CHECKBOX,
                         [this](wxCommandEvent&) { Model.SetAlphabetical(cbAlphabetical->IsChecked()); });
    BtnInLocs->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { InLocsClick(); });
    BtnPaste->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PasteClick(); });
    BtnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        Model.StopWaiting();
        if (OnClosing) OnClosing(this);
        Destroy();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown())
            Model.WindowShown();
        else
            Model.StopWaiting();
        e.Skip();
    });
}

TFormAddSelection::~TFormAddSelection() = default;

void TFormAddSelection::ShowTables(const std::vector<std::string>& tables, bool inLocs) {
    TableList->Clear();
    for (const std::string& t : tables) TableList->Append(wxString::FromUTF8(t));
    BtnInLocs->Show(inLocs);
    Layout();
}

bool TFormAddSelection::SelectTable(const std::string& table) {
    const int at = TableList->FindString(wxString::FromUTF8(table));
    if (at == wxNOT_FOUND) return false;
    TableList->SetSelection(at);
    return true;
}

bool TFormAddSelection::RemoveTable(const std::string& table) {
    const int at = TableList->FindString(wxString::FromUTF8(table));
    if (at != wxNOT_FOUND) TableList->Delete(unsigned(at));
    return TableList->GetSelection() != wxNOT_FOUND;
}

void TFormAddSelection::ShowFields(const std::vector<std::string>& fields) {
    FieldList->Clear();
    for (const std::string& f : fields) FieldList->Append(wxString::FromUTF8(f));
}

void TFormAddSelection::TableClick() {
    const int at = TableList->GetSelection();
    if (at == wxNOT_FOUND) return;
    Model.ChooseTable(TableList->GetString(unsigned(at)).utf8_string());
}

void TFormAddSelection::HandOver(bool afterPaste) {
    std::string selected;
    if (const int at = TableList->GetSelection(); at != wxNOT_FOUND)
        selected = TableList->GetString(unsigned(at)).utf8_string();
    wxArrayInt chosen;
    FieldList->GetSelections(chosen);
    std::vector<std::string> fields;
    for (int i : chosen) fields.push_back(FieldList->GetString(unsigned(i)).utf8_string());
    if (!Model.HandOver(selected, fields)) return;
    if (afterPaste) {
        FieldList->SetSelection(wxNOT_FOUND);
        TableList->SetFocus();
    }
}

void TFormAddSelection::AcceptDrop() { HandOver(false); }

void TFormAddSelection::PasteClick() { HandOver(true); }

void TFormAddSelection::InLocsClick() {
    if (!FInLocs) FInLocs = new TFormInLocsSelection(this);
    if (FInLocs->Execute() != wxID_OK) return;
    Model.InputLocationsChosen(FInLocs->Chosen());
}

// ---- the component ------------------------------------------------------------------------------

TAddDialog::TAddDialog(wxWindow* owner) : FOwner(owner) {}

TAddDialog::~TAddDialog() {
    if (TFormAddSelection* f = FForm.get()) {
        f->OnSelection = nullptr;
        f->OnClosing = nullptr;
        // The window goes at idle time; it leaves the connection now.
        f->Model.Release();
        f->Destroy();
    }
}

void TAddDialog::SetShowFileMark(bool on) {
    FOptions.ShowFileMark = on;
    if (FForm) FForm->Model.Options.ShowFileMark = on;
}

void TAddDialog::SetShowRecordNum(bool on) {
    FOptions.ShowRecordNum = on;
    if (FForm) FForm->Model.Options.ShowRecordNum = on;
}

void TAddDialog::SetShowTimeStamp(bool on) {
    FOptions.ShowTimeStamp = on;
    if (FForm) FForm->Model.Options.ShowTimeStamp = on;
}

void TAddDialog::SetBoolsOnly(bool on) {
    FOptions.BoolsOnly = on;
    if (FForm) FForm->Model.Options.BoolsOnly = on;
}

void TAddDialog::SetCurrStation(const std::string& station) {
    FCurrStation = station;
    if (FForm && FForm->IsShown()) FForm->Hide();
}

void TAddDialog::Execute(const std::string& currStn, TOvsDevType currType, wxWindow* OwnerWindow) {
    if (!FForm) {
        auto* form = new TFormAddSelection(OwnerWindow ? OwnerWindow : FOwner, ServerConnection);
        form->OnSelection = [this](void*, const std::string& table, const std::string& fields) {
            if (OnSelection) OnSelection(this, table, fields);
        };
        form->OnClosing = [this](void*) { FForm = nullptr; };
        FForm = form;
    }
    FForm->Model.Options = FOptions;
    FCurrStation = currStn;
    FForm->Model.StnType = currType;
    if (FForm->Model.CurrStation() != currStn) FForm->Model.SetCurrStation(currStn);
    FForm->Show();
    FForm->Raise();
}

void TAddDialog::Show() {
    if (FForm) FForm->Show();
}

void TAddDialog::Hide() {
    if (FForm) FForm->Hide();
}

void TAddDialog::Close() {
    if (FForm) FForm->Close();
}

void TAddDialog::AcceptDrop() {
    if (FForm) FForm->AcceptDrop();
}

}  // namespace quorvel
