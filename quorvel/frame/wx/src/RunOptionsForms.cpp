#include "quorvel/frame/RunOptionsForms.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/FrameLogic.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace quorvel {

namespace {

wxStaticText* boldCentred(wxWindow* parent, const char* name, int width) {
    auto* l = new wxStaticText(parent, wxID_ANY, "", {8, 10}, {width - 16, -1},
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, name);
    l->SetFont(l->GetFont().Bold());
    return l;
}

}  // namespace

TOptionsForm::TOptionsForm(wxWindow* owner, const wxString& name, const wxString& caption, wxSize client,
                           int helpContext)
    : TQelForm(owner, name, caption, client, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    const int y = client.y - 36;
    const int x = (client.x - 3 * 80 - 2 * 8) / 2;
    BtnOK = NamedButton(this, "BtnOK", "OK", wxID_OK, {x, y}, {80, 26});
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL, {x + 88, y}, {80, 26});
    BtnHelp = NamedButton(this, "BtnHelp", "Help", wxID_HELP, {x + 176, y}, {80, 26});
    BtnOK->SetDefault();
    SetHelpContext(this, helpContext);
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OKClick(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
    BtnHelp->Bind(wxEVT_BUTTON, [helpContext](wxCommandEvent&) { HelpShowContext(helpContext); });
}

void TOptionsForm::Finish(int result) {
    if (IsModal())
        EndModal(result);
    else {
        SetReturnCode(result);
        Hide();
    }
}

// ---- run options --------------------------------------------------------------

TFormRunOptions::TFormRunOptions(wxWindow* owner)
    : TOptionsForm(owner, "RunOptionsForm", "Select Run Options", wxSize(440, 230), 261) {
    programLabel = boldCentred(this, "programLabel", 440);
    groupBox = new wxStaticBox(this, wxID_ANY, "", {8, 34}, {424, 120}, 0, "groupBox");
    cbRunNow = new wxCheckBox(this, wxID_ANY, "Run Now", {18, 50}, wxDefaultSize, 0, wxDefaultValidator, "cbRunNow");
    rbKeepFiles = new wxRadioButton(this, wxID_ANY, "Do not erase the card data files", {36, 74}, wxDefaultSize,
                                    wxRB_GROUP, wxDefaultValidator, "rbKeepFiles");
    rbDeleteFiles = new wxRadioButton(this, wxID_ANY, "Erase all card data files created by:", {36, 98},
                                      wxDefaultSize, 0, wxDefaultValidator, "rbDeleteFiles");
    currProgramLabel = new wxStaticText(this, wxID_ANY, "Current Program Name", {56, 122}, wxDefaultSize, 0,
                                        "currProgramLabel");
    cbRunOnPowerUp = new wxCheckBox(this, wxID_ANY, "Run On Power-up", {18, 162}, wxDefaultSize, 0,
                                    wxDefaultValidator, "cbRunOnPowerUp");
    rbKeepFiles->SetValue(true);
    cbRunNow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { enableRadios(FCardOpts && cbRunNow->GetValue()); });
    // Choosing either button sets the other to the opposite and checks Run Now.
    auto chosen = [this](wxRadioButton* first, wxRadioButton* other) {
        other->SetValue(!first->GetValue());
        cbRunNow->SetValue(true);  // as a click on it would
        enableRadios(FCardOpts);
    };
    rbKeepFiles->Bind(wxEVT_RADIOBUTTON, [this, chosen](wxCommandEvent&) { chosen(rbKeepFiles, rbDeleteFiles); });
    rbDeleteFiles->Bind(wxEVT_RADIOBUTTON, [this, chosen](wxCommandEvent&) { chosen(rbDeleteFiles, rbKeepFiles); });
    TranslateTexts();
}

void TFormRunOptions::enableRadios(bool enabled) {
    rbKeepFiles->Enable(enabled);
    rbDeleteFiles->Enable(enabled);
    currProgramLabel->Enable(enabled);
}

void TFormRunOptions::Prepare(const std::string& progName, const std::string& runningProgName, bool isRunNow,
                              bool isRunPowerup, bool cardOpts, bool sending, TOvsDevType currtype) {
    FCardOpts = cardOpts;
    programLabel->SetLabel(W(progName));
    cbRunOnPowerUp->SetValue(isRunPowerup);
    RunOnPowerUp = isRunPowerup;
    if (RunOptionsCardType(currtype)) {
        currProgramLabel->SetLabel("");
        rbKeepFiles->SetLabel(W(GetTranslatedString("KEEPCARDATA", "RunOptionsform", "Do not erase the card data files")));
        rbDeleteFiles->SetLabel(W(GetTranslatedString("ERASECARDDATA", "RunOptionsForm", "Erase all card data files")));
    } else {
        rbKeepFiles->SetLabel(W(GetTranslatedString("KEEPTHEDATA", "RunOptionsform", "Preserve data if no table changed")));
        rbDeleteFiles->SetLabel(
            W(GetTranslatedString("ERASETHEDATA", "RunOptionsForm", "Delete associated data tables created by:")));
        currProgramLabel->SetLabel(W(runningProgName));
        FCardOpts = true;
    }
    // The texts changed: each control takes the width its text needs.
    for (wxWindow* w : {static_cast<wxWindow*>(rbKeepFiles), static_cast<wxWindow*>(rbDeleteFiles),
                        static_cast<wxWindow*>(currProgramLabel)})
        w->SetSize(w->GetBestSize());
    bool offered;
    if (sending) {
        cbRunNow->SetValue(true);
        cbRunNow->Enable(true);
        offered = true;
    } else {
        cbRunNow->SetValue(isRunNow);
        cbRunNow->Enable(!isRunNow);
        offered = false;
    }
    enableRadios(FCardOpts && offered);
}

int TFormRunOptions::Execute(const std::string& progName, const std::string& runningProgName, bool isRunNow,
                             bool isRunPowerup, bool cardOpts, bool sending, TOvsDevType currtype) {
    Prepare(progName, runningProgName, isRunNow, isRunPowerup, cardOpts, sending, currtype);
    return ShowModal();
}

void TFormRunOptions::OKClick() {
    const TRunChoice c = RunOptionsAction(cbRunNow->GetValue(), cbRunNow->IsEnabled(), rbKeepFiles->IsEnabled(),
                                          rbDeleteFiles->GetValue(), cbRunOnPowerUp->GetValue());
    RunOnPowerUp = c.RunOnPowerUp;
    Action = c.Action;
    MsgStr = c.MsgStr;
    Finish(wxID_OK);
}

// ---- stop options -------------------------------------------------------------

TFormStopOptions::TFormStopOptions(wxWindow* owner)
    : TOptionsForm(owner, "StopOptionsForm", "Stop Options", wxSize(320, 200), 262) {
    ProgNameLabel = boldCentred(this, "ProgNameLabel", 320);
    const wxString items[] = {"Retain Data", "Delete Data"};
    rgStopOptions = new wxRadioBox(this, wxID_ANY, "Stop Options", {8, 34}, {304, -1}, 2, items, 1,
                                   wxRA_SPECIFY_COLS, wxDefaultValidator, "rgStopOptions");
    cbPowerup = new wxCheckBox(this, wxID_ANY, "Clear Run On Power-up", {18, 130}, wxDefaultSize, 0,
                               wxDefaultValidator, "cbPowerup");
    cbPowerup->SetValue(true);
    cbPowerup->Enable(false);
    rgStopOptions->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { cbPowerup->Enable(rgStopOptions->GetSelection() == 1); });
    TranslateTexts();
}

void TFormStopOptions::SetFileName(const std::string& name) {
    FFileName = name;
    ProgNameLabel->SetLabel(W(name));
}

bool TFormStopOptions::ClearPowerUp() const { return cbPowerup->IsEnabled() && cbPowerup->GetValue(); }

void TFormStopOptions::OKClick() {
    EraseFiles = rgStopOptions->GetSelection() == 1;
    Finish(wxID_OK);
}

// ---- restart options ----------------------------------------------------------

TFormRestartOptions::TFormRestartOptions(wxWindow* owner)
    : TOptionsForm(owner, "RestartOptionsForm", "Select Run Options", wxSize(320, 220), 261) {
    ProgNameLabel = boldCentred(this, "ProgNameLabel", 320);
    cbRestart = new wxCheckBox(this, wxID_ANY, "Restart Program", {18, 36}, wxDefaultSize, 0, wxDefaultValidator,
                               "cbRestart");
    const wxString items[] = {"Do not erase data files", "Erase data files"};
    rgRestartOptions = new wxRadioBox(this, wxID_ANY, "", {8, 60}, {304, -1}, 2, items, 1, wxRA_SPECIFY_COLS,
                                      wxDefaultValidator, "rgRestartOptions");
    cbPowerUp = new wxCheckBox(this, wxID_ANY, "Run On Power-up", {18, 150}, wxDefaultSize, 0, wxDefaultValidator,
                               "cbPowerUp");
    cbRestart->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { rgRestartOptions->Enable(cbRestart->GetValue()); });
    rgRestartOptions->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) {
        cbRestart->SetValue(true);  // as a click on it would
        rgRestartOptions->Enable(true);
    });
    // Every show starts with the restart unchecked.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (!e.IsShown()) return;
        cbRestart->SetValue(false);
        rgRestartOptions->Enable(false);
    });
    TranslateTexts();
}

void TFormRestartOptions::Prepare(const std::string& fileName, bool isRunOnStart) {
    ProgNameLabel->SetLabel(W(fileName));
    ProgramName = fileName;
    cbPowerUp->SetValue(isRunOnStart);
    cbRestart->SetValue(false);
    rgRestartOptions->Enable(false);
}

int TFormRestartOptions::Execute(const std::string& fileName, bool isRunOnStart) {
    Prepare(fileName, isRunOnStart);
    return ShowModal();
}

void TFormRestartOptions::OKClick() {
    const TRestartChoice c = RestartOptionsAction(cbRestart->GetValue(), rgRestartOptions->GetSelection() == 1,
                                                  cbPowerUp->GetValue(), ProgramName);
    Action = c.Action;
    ProgramName = c.ProgramName;
    RunOnStart = c.RunOnStart;
    RunNow = c.RunNow;
    Finish(wxID_OK);
}

}  // namespace quorvel
