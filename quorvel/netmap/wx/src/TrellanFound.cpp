#include "quorvel/netmap/TrellanFound.h"

#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace quorvel {

TFormTrellanFound::TFormTrellanFound(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, "Communication Failed", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "FormTrellanFound") {
    auto label = [this](const char* name, const char* text, long style = 0) {
        return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style, name);
    };
    Label1 = label("Label1", "Communication failed with the datalogger.");
    LblInstruction = label("LblInstruction",
                           "One or more devices with the following Trellan addresses have been found on the specified "
                           "communication link.  Select an address and click \"Apply Address\" to apply the Trellan "
                           "address and attempt communication again.");
    LblInstruction->Wrap(380);
    lblAddress = label("lblAddress", "Trellan Address:", wxALIGN_RIGHT);
    cbTrellan = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(120, -1), 0, nullptr, 0, wxDefaultValidator,
                             "cbTrellan");
    BtnApply = NamedButton(this, "BtnApply", "&Apply Address", wxID_ANY);
    Button1 = NamedButton(this, "Button1", "Do Not Apply Address", wxID_ANY);

    auto* address = new wxBoxSizer(wxHORIZONTAL);
    address->Add(lblAddress, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    address->Add(cbTrellan, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(BtnApply, 0, wxRIGHT, 8);
    buttons->Add(Button1, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Label1, 0, wxALL, 10);
    top->Add(LblInstruction, 0, wxLEFT | wxRIGHT, 10);
    top->Add(address, 0, wxALL, 10);
    top->AddStretchSpacer();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(top);
    const wxSize least = top->CalcMin();
    SetClientSize(wxSize(std::max(406, least.x), std::max(184, least.y)));
    CentreOnParent();

    BtnApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnApplyClick(); });
    Button1->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnCancelClick(); });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) FormShow();
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
}

void TFormTrellanFound::SetAddresses(const std::string& foundText) {
    cbTrellan->Clear();
    std::size_t start = 0;
    while (start < foundText.size()) {
        std::size_t end = foundText.find(", ", start);
        if (end == std::string::npos) end = foundText.size();
        if (end > start) cbTrellan->Append(wxString::FromUTF8(foundText.substr(start, end - start)));
        start = end + 2;
    }
    if (cbTrellan->GetCount() > 0) cbTrellan->SetSelection(0);
}

std::string TFormTrellanFound::ChosenAddress() const { return cbTrellan->GetStringSelection().utf8_string(); }

void TFormTrellanFound::BtnApplyClick() {
    ApplyClicked = true;
    Finish(wxID_OK);
}

void TFormTrellanFound::BtnCancelClick() { Finish(wxID_CANCEL); }

void TFormTrellanFound::Finish(int result) {
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

}  // namespace quorvel
