#include "quorvel/monitor/ViewValueDialog.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/sizer.h>

namespace quorvel {

TFormViewValue::TFormViewValue(wxWindow* owner)
    : TQelForm(owner, "FormViewValue", "View the Current Value", wxSize(573, 245),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    gbSelection = new wxStaticBox(this, wxID_ANY, "Data Value", wxDefaultPosition, wxDefaultSize, 0, "gbSelection");
    wxFont bold = gbSelection->GetFont();
    bold.SetPixelSize(wxSize(0, 16));
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    gbSelection->SetFont(bold);
    Memo = new wxTextCtrl(gbSelection, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
    wxFont memoFont = GetFont();
    memoFont.SetPixelSize(wxSize(0, 16));
    Memo->SetFont(memoFont);
    BtnApply = NamedButton(this, "BtnApply", "Apply", wxID_APPLY);
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL);
    BtnApply->Disable();
    auto* box = new wxStaticBoxSizer(gbSelection, wxVERTICAL);
    box->Add(Memo, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(BtnApply, 0, wxRIGHT, 8);
    buttons->Add(BtnCancel, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    TranslateTexts();
    Layout();
    Memo->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        StartEditing();
        e.Skip();
    });
    // Any mouse button counts: a right press opens the paste menu, a middle
    // press pastes the X selection, and either is an edit.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_AUX1_DOWN, wxEVT_AUX2_DOWN})
        Memo->Bind(type, [this](wxMouseEvent& e) {
            StartEditing();
            e.Skip();
        });
    BtnApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (myOwner && myOwner->OnValueSet)
            myOwner->OnValueSet(this, FTableName, FFieldName, Memo->GetValue().utf8_string());
        ClearAndClose();
    });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearAndClose(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        Hide();
        if (OnClosing) OnClosing(this);
        Destroy();
    });
}

void TFormViewValue::UpdateCaption() { gbSelection->SetLabel(wxString::FromUTF8(FTableName + "." + FFieldName)); }

void TFormViewValue::SetTableName(const std::string& t) {
    FTableName = t;
    UpdateCaption();
}

void TFormViewValue::SetFieldName(const std::string& f) {
    FFieldName = f;
    UpdateCaption();
}

void TFormViewValue::SetDataValue(const std::string& value) {
    FDataValue = value;
    if (editing) return;
    Memo->ChangeValue(wxString::FromUTF8(value));
    Memo->SelectAll();
}

void TFormViewValue::SetReadOnly(bool on) { Memo->SetEditable(!on); }

void TFormViewValue::StartEditing() {
    editing = true;
    if (Memo->IsEditable()) BtnApply->Enable();
}

void TFormViewValue::ShowValue() {
    editing = false;
    BtnApply->Disable();
    UpdateCaption();
    Memo->ChangeValue(wxString::FromUTF8(FDataValue));
    // Never narrower than the group box needs plus 20, never lower than
    // the buttons plus 60.
    const wxSize box = gbSelection->GetBestSize();
    const wxSize cancel = BtnCancel->GetBestSize();
    wxSize sz = GetClientSize();
    sz.x = std::max(sz.x, box.x + 8 + 20);
    sz.y = std::max(sz.y, box.y + cancel.y + 16 + 60);
    SetClientSize(sz);
    CentreOnScreen();
    Show();
    if (Memo->IsEditable()) {
        Memo->SetFocus();
        Memo->SelectAll();
    }
}

void TFormViewValue::ClearAndClose() {
    gbSelection->SetLabel(wxString());
    Memo->Clear();
    Close();
}

TViewValueDialog::~TViewValueDialog() {
    if (FForm) {
        FForm->OnClosing = nullptr;
        FForm->Destroy();
    }
}

void TViewValueDialog::Execute(const std::string& table, const std::string& field, const std::string& value,
                               wxWindow* OwnerWindow, bool readOnly) {
    if (!FForm) {
        FForm = new TFormViewValue(OwnerWindow ? OwnerWindow : FOwner);
        FForm->OnClosing = [this](void* sender) { OnUserClosed(sender); };
    }
    FForm->myOwner = this;
    FForm->SetReadOnly(readOnly);
    FForm->SetTitle(wxString::FromUTF8(readOnly ? GetTranslatedString("VIEWVALUECAP", "ViewValueDialog",
                                                                        "View the Current Value")
                                                : GetTranslatedString("MODIFYVALUECAP", "ViewValueDialog",
                                                                      "View/Modify the Current Value")));
    FForm->SetTableName(table);
    FForm->SetFieldName(field);
    FForm->SetDataValue(value);
    FForm->ShowValue();
}

void TViewValueDialog::SetDataValue(const std::string& value) {
    if (FForm) FForm->SetDataValue(value);
}

void TViewValueDialog::Show() {
    if (FForm) FForm->Show();
}

void TViewValueDialog::Hide() {
    if (FForm) FForm->Hide();
}

void TViewValueDialog::Close() {
    if (FForm) FForm->Close();
}

void TViewValueDialog::OnUserClosed(void*) {
    FForm = nullptr;
    if (OnClosed) OnClosed(this);
}

}  // namespace quorvel
