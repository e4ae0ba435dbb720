#include "quorvel/netmap/ModemDataBase.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelNotification.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>

namespace quorvel {

namespace {

const char* kGroup = "ModemDataBase";
std::string Tr(const char* key, const char* english) { return GetTranslatedString(key, kGroup, english); }

}  // namespace

// ---- list ------------------------------------------------------------------------

TModemListBox::TModemListBox(wxWindow* parent, const wxString& name)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(220, -1), wxBORDER_SUNKEN, name) {}

void TModemListBox::SetItems(std::vector<Item> items) {
    FItems = std::move(items);
    SetItemCount(FItems.size());
    Refresh();
}

wxColour TModemListBox::ItemColour(std::size_t n, bool selected) const {
    const bool custom = n < FItems.size() && FItems[n].custom;
    if (selected) return custom ? *wxYELLOW : *wxWHITE;
    return custom ? *wxBLUE : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

void TModemListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n >= FItems.size()) return;
    dc.SetTextForeground(ItemColour(n, IsSelected(n)));
    dc.DrawText(wxString::FromUTF8(FItems[n].name), rect.GetLeft(), rect.GetTop());
}

wxCoord TModemListBox::OnMeasureItem(size_t) const {
    // At least the height of "~|Mg" and 2.
    return GetCharHeight() + 2 < 16 ? 16 : GetCharHeight() + 2;
}

// ---- window ------------------------------------------------------------------------

TFormModemDataBase::TFormModemDataBase(wxWindow* owner)
    : TQelForm(owner, "FormModemDataBase", Tr("STR_ModemDatabase", "Modem Database"), wxSize(525, 344)) {
    AskYesNo = [](const std::string& text, const std::string& caption) {
        return ShowMessageBox(text, caption, 4 | 0x20) == mrYes;
    };
    AskName = [this](const std::string& caption, const std::string& prompt, std::string& value) {
        wxTextEntryDialog dlg(this, wxString::FromUTF8(prompt), wxString::FromUTF8(caption), wxString::FromUTF8(value));
        if (dlg.ShowModal() != wxID_OK) return false;
        value = dlg.GetValue().utf8_string();
        return true;
    };
    ShowMessage = [](const std::string& text) { ShowMessageBox(text, "", 0); };

    auto button = [](wxWindow* parent, const char* name, const char* caption, const char* hint) {
        auto* b = NamedButton(parent, name, caption, wxID_ANY);
        if (hint) b->SetToolTip(hint);
        return b;
    };
    auto label = [](wxWindow* parent, const char* name, const char* caption) {
        return new wxStaticText(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, name);
    };
    auto edit = [](wxWindow* parent, const char* name) {
        return new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    };

    lbModems = new TModemListBox(this, "lbModems");
    BtnNew = button(this, "BtnNew", "&New", "Add a New Custom Entry");
    BtnDelete = button(this, "BtnDelete", "&Delete", "Delete a Custom Entry");
    gbSettings = new wxStaticBox(this, wxID_ANY, "Modem Settings", wxDefaultPosition, wxDefaultSize, 0, "gbSettings");
    LblModem = label(gbSettings, "LblModem", "Modem Name");
    editModemName = edit(gbSettings, "editModemName");
    editModemName->SetEditable(false);
    editModemName->Enable(false);
    LblReset = label(gbSettings, "LblReset", "Reset String");
    EditReset = edit(gbSettings, "EditReset");
    LblInit = label(gbSettings, "LblInit", "Initialization String");
    EditInit = edit(gbSettings, "EditInit");
    BtnSave = button(gbSettings, "BtnSave", "&Save", "Save Changes");
    BtnCancel = button(gbSettings, "BtnCancel", "&Cancel", "Discard Changes");
    LblBlack = label(this, "LblBlack", "Black modem names are system-defined and read-only.");
    LblBlue = label(this, "LblBlue", "Blue modem names are user-defined and changeable.");
    LblBlue->SetForegroundColour(*wxBLUE);
    LblBlack->Wrap(260);
    LblBlue->Wrap(260);
    BtnOK = button(this, "BtnOK", "&OK", nullptr);
    BtnHelp = button(this, "BtnHelp", "&Help", nullptr);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(lbModems, 1, wxEXPAND);
    auto* leftButtons = new wxBoxSizer(wxHORIZONTAL);
    leftButtons->Add(BtnNew, 0, wxRIGHT, 6);
    leftButtons->Add(BtnDelete, 0);
    left->Add(leftButtons, 0, wxTOP, 6);

    auto* box = new wxStaticBoxSizer(gbSettings, wxVERTICAL);
    for (auto [l, e] : {std::pair{LblModem, editModemName}, std::pair{LblReset, EditReset}, std::pair{LblInit, EditInit}}) {
        box->Add(l, 0, wxLEFT | wxRIGHT | wxTOP, 6);
        box->Add(e, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    }
    auto* saveRow = new wxBoxSizer(wxHORIZONTAL);
    saveRow->AddStretchSpacer();
    saveRow->Add(BtnSave, 0, wxRIGHT, 6);
    saveRow->Add(BtnCancel, 0);
    box->Add(saveRow, 0, wxEXPAND | wxALL, 6);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(box, 0, wxEXPAND);
    right->Add(LblBlack, 0, wxTOP, 10);
    right->Add(LblBlue, 0, wxTOP, 4);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 0, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(BtnOK, 0, wxRIGHT, 6);
    bottom->Add(BtnHelp, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 8);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    const wxSize least = top->CalcMin();
    SetClientSize(wxSize(std::max(525, least.x), std::max(344, least.y)));
    CentreOnParent();
    SetHelpContext(this, kHelpContext);

    lbModems->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { lbModemsClick(); });
    for (wxTextCtrl* e : {editModemName, EditReset, EditInit})
        e->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ModemChange(); });
    BtnNew->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnNewClick(); });
    BtnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnDeleteClick(); });
    BtnSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnSaveClick(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnCancelClick(); });
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnOKClick(); });
    BtnHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnHelpClick(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });

    TranslateTexts();
    UpdateButtons();
}

void TFormModemDataBase::Start(TServerConnection* conn, const std::string& modem) {
    Result = wxID_NONE;
    Model.Start(conn, modem);
}

int TFormModemDataBase::Execute(TServerConnection* conn, const std::string& modem) {
    Start(conn, modem);
    ShowModal();
    return Result;
}

void TFormModemDataBase::Finish(int result) {
    Result = result;
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void TFormModemDataBase::ShowModems(const std::vector<TModemRow>& rows, int selected) {
    lbModems->SetItems(rows);
    lbModems->SetSelection(selected);  // wxVListBox raises no event for this
}

int TFormModemDataBase::SelectedRow() const { return lbModems->GetSelection(); }

void TFormModemDataBase::ShowEntry(const std::string& name, const std::string& reset, const std::string& init) {
    SetTextWithoutEvent(editModemName, name);
    SetTextWithoutEvent(EditReset, reset);
    SetTextWithoutEvent(EditInit, init);
}

std::string TFormModemDataBase::EditedName() const { return editModemName->GetValue().utf8_string(); }
std::string TFormModemDataBase::EditedReset() const { return EditReset->GetValue().utf8_string(); }
std::string TFormModemDataBase::EditedInit() const { return EditInit->GetValue().utf8_string(); }

void TFormModemDataBase::ShowButtons(const TModemButtons& b) {
    BtnNew->Enable(b.New);
    BtnDelete->Enable(b.Delete);
    EditReset->Enable(b.Edits);
    EditInit->Enable(b.Edits);
    BtnSave->Enable(b.SaveCancel);
    BtnCancel->Enable(b.SaveCancel);
}

void TFormModemDataBase::BtnHelpClick() { HelpShowContext(kHelpContext); }

int TModemDataBaseDialog::Execute(TServerConnection* ServerConnection, std::string& CurrentModem, wxWindow* owner) {
    auto* form = new TFormModemDataBase(owner);
    const int result = form->Execute(ServerConnection, CurrentModem);
    CurrentModem = form->Model.currentModem;
    form->Destroy();
    return result;
}

}  // namespace quorvel
