#include "quorvel/monitor/InLocsSelectionForm.h"

#include "quorvel/monitor/MonitorSelections.h"

#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace quorvel {

TFormInLocsSelection::TFormInLocsSelection(wxWindow* owner)
    : TQelForm(owner, "FormInLocsSelection", "Select Input Locations") {
    SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(
        this, wxID_ANY,
        "This window allows you to select the input location numbers that you wish to view. You may select "
        "both individual locations and specify a range of location IDs. To select input locations by their "
        "associated labels, return to the \"Add Selection\" window.",
        wxDefaultPosition, wxDefaultSize, 0, "Label1");
    text->Wrap(380);
    top->Add(text, 0, wxALL, 10);
    auto* box = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, "Show these input location IDs:", wxDefaultPosition, wxDefaultSize, 0, "GroupBox1"),
        wxVERTICAL);
    box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "example:  11-15,25", wxDefaultPosition, wxDefaultSize, 0,
                              "Label2"),
             0, wxALL, 4);
    Edit = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(360, -1));
    box->Add(Edit, 0, wxEXPAND | wxALL, 4);
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnOK = NamedButton(this, "BtnOK", "OK", wxID_OK);
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL);
    buttons->Add(BtnOK, 0, wxRIGHT, 6);
    buttons->Add(BtnCancel);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    TranslateTexts();
    text->Wrap(380);  // a translated text is wrapped alike
    SetSizerAndFit(top);
    const wxSize fit = GetClientSize();  // 413 x 235 unless the texts need more
    SetClientSize(wxSize(std::max(fit.x, 413), std::max(fit.y, 235)));
    BtnOK->SetDefault();
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OkClick(); });
    ShowError = [this](const std::string& text) {
        QelMessageDlg(text, TQelMsgDlgType::mt_Error, {TQelMsgDlgBtn::mb_OK}, this);
    };
    CentreOnScreen();
}

int TFormInLocsSelection::Execute() {
    FChosen.clear();
    return ShowModal();
}

void TFormInLocsSelection::OkClick() {
    // A bound that is no integer ends the reading with the conversion
    // error; what came before stays chosen.
    std::string bad;
    if (!ParseInLocIds(Edit->GetValue().utf8_string(), FChosen, &bad) && ShowError)
        ShowError("'" + bad + "' is not a valid integer value");
    if (IsModal()) EndModal(wxID_OK);
}

}  // namespace quorvel
