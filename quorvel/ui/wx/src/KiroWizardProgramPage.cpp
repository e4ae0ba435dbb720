#include "quorvel/ui/KiroWizardProgramPage.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/collect/FileControlForm.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelFileDialogs.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/netmap/TrellanFound.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/WizardCodes.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

namespace {

// File Control from the station-name warning has full control above this
// access level of the logger.
constexpr std::uint32_t kFileControlFullAccessAbove = 2000;

}  // namespace

TWizardProgramPage::TWizardProgramPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Datalogger Program") {
    AddStationNameRow();
    BindStationNameRow();
    AddCurrentProgram();
    AddProgramButtons();
    wizard.LabelReportedName = LabelReportedName;
    wizard.LabelReportedNameHelp = LabelReportedNameHelp;
    wizard.EditReportedName = EditReportedName;
    wizard.BtnReportedName = BtnReportedName;
    wizard.LabelProgram = LabelProgram;
    wizard.BtnSendProgram = BtnSendProgram;
    wizard.BtnAssociate = BtnAssociate;
    wizard.LabelSendText = LabelSendText;
    wizard.LabelAssociateText = LabelAssociateText;
    wizard.LabelSkip = LabelSkip;
}

void TWizardProgramPage::AddStationNameRow() {
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    LabelReportedName = new wxStaticText(this, wxID_ANY, "Reported Station Name");
    nameRow->Add(LabelReportedName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    EditReportedName = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(140, -1), wxTE_PROCESS_ENTER);
    EditReportedName->SetName("EditReportedName");
    nameRow->Add(EditReportedName, 0, wxALL, 4);
    BtnReportedName = new wxButton(this, wxID_ANY, "Get");
    BtnReportedName->SetName("BtnReportedName");
    nameRow->Add(BtnReportedName, 0, wxALL, 4);
    Box()->Add(nameRow);
    LabelReportedNameHelp = Label(this, Box(), "");
}

void TWizardProgramPage::BindStationNameRow() {
    EditReportedName->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        RefreshStationName();
        e.Skip();
    });
    EditReportedName->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) {
            ShowReportedName();
            RefreshStationName();
            return;
        }
        e.Skip();
    });
    EditReportedName->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ApplyReportedName(); });
    BtnReportedName->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Wizard.Connect.Connected())
            ApplyReportedName();
        else
            Wizard.Connect.startConnect(Wizard.Areas.Items().empty() ? TConnectTask::ctUpdateTableDefs
                                                                     : TConnectTask::ctGetStationName);
    });
}

void TWizardProgramPage::AddCurrentProgram() {
    // The program box: the current program, then each button with its
    // text beside it, then the skip text.
    auto* current = new wxBoxSizer(wxHORIZONTAL);
    current->Add(new wxStaticText(this, wxID_ANY, "Current Program"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* field = new wxBoxSizer(wxVERTICAL);
    LabelProgram = new wxStaticText(this, wxID_ANY, "Unknown", wxDefaultPosition, wxSize(160, -1),
                                    wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE | wxBORDER_SUNKEN);
    LabelProgram->SetName("LabelProgram");
    LabelProgram->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    LabelProgram->SetToolTip("Name of program file associated with station");
    field->Add(LabelProgram, 0, wxEXPAND);
    field->Add(new wxStaticText(this, wxID_ANY, "Currently known program."), 0, wxTOP, 2);
    current->Add(field, 1);
    Box()->Add(current, 0, wxEXPAND | wxALL, 4);
}

void TWizardProgramPage::AddProgramButtons() {
    constexpr int kProgramButtonWidth = 210, kProgramTextWrap = 200;
    auto buttonRow = [&](wxButton* button, wxStaticText* text) {
        button->SetMinSize(wxSize(kProgramButtonWidth, -1));
        text->Wrap(kProgramTextWrap);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(button, 0, wxALIGN_TOP);
        row->Add(text, 1, wxLEFT, 8);
        Box()->Add(row, 0, wxEXPAND | wxALL, 4);
    };
    BtnSendProgram = new wxButton(this, wxID_ANY, "Select and &Send Program...");
    BtnSendProgram->SetName("BtnSendProgram");
    LabelSendText =
        new wxStaticText(this, wxID_ANY, "If the datalogger does not have a program, you may wish to send one now.");
    buttonRow(BtnSendProgram, LabelSendText);
    BtnAssociate = new wxButton(this, wxID_ANY, "Select and &Associate Program...");
    BtnAssociate->SetName("BtnAssociate");
    LabelAssociateText = new wxStaticText(this, wxID_ANY,
                                          "If the datalogger already has a running program, and the program "
                                          "displayed is incorrect or empty, you may wish to associate the program.");
    buttonRow(BtnAssociate, LabelAssociateText);
    LabelSkip = Label(this, Box(),
                      "If you don't have a program, you can send it later.  Click Next to skip the datalogger "
                      "program step.  Note: If there is no running program in the datalogger, data will not "
                      "be stored by the datalogger.");
    BtnSendProgram->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SendProgramClick(); });
    BtnAssociate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AssociateProgramClick(); });
}

void TWizardProgramPage::Enter() {
    for (wxWindow* w : {static_cast<wxWindow*>(LabelReportedName), static_cast<wxWindow*>(EditReportedName),
                        static_cast<wxWindow*>(BtnReportedName), static_cast<wxWindow*>(LabelReportedNameHelp)})
        w->Show(StationNameRowShown());
    RefreshStationName();
    ShowProgramButtons();
    Layout();
    BtnSendProgram->SetFocus();
}

void TWizardProgramPage::ShowProgramButtons() {
    const TOvsDevType type = Wizard.FLgrType;
    const bool preprogrammed = IsPreprogrammed(type);
    BtnSendProgram->Enable(!preprogrammed);
    LabelSkip->Show(!preprogrammed);
    LabelSendText->SetLabel(
        preprogrammed ? W(GetTranslatedString("STR_SendProgramNotSupported", "KiroWizardForm",
                                              "Note: This device is pre-programmed. A program cannot be sent from "
                                              "here."))
                      : W(GetTranslatedString("STR_SendProgram", "KiroWizardForm",
                                              "If the datalogger does not have a program, you may wish to send one "
                                              "now.")));
    LabelSendText->Wrap(200);
    ShowCurrentProgram();
    if (preprogrammed) ShowProgramText("");
    const bool arrays = TOrvaneDevice::IsArrayBased(type);
    BtnAssociate->Show(arrays);
    LabelAssociateText->Show(arrays);
}

bool TWizardProgramPage::StationNameRowShown() const {
    return Wizard.IncludeInternalStationName && TOrvaneDevice::hasStatusStationName(Wizard.FLgrType);
}

void TWizardProgramPage::ShowReportedName() { SetTextQuiet(EditReportedName, Wizard.Session.ReportedStationName()); }

void TWizardProgramPage::RefreshStationName() {
    const bool up = Wizard.Connect.Connected();
    EditReportedName->Enable(up);
    const std::string help =
        GetTranslatedString("STR_StationNameReported", "KiroWizardForm", "Station name reported by the datalogger.") +
        " ";
    if (up) {
        BtnReportedName->SetLabel(W(GetTranslatedString("STR_Apply", "KiroWizardForm", "Apply")));
        LabelReportedNameHelp->SetLabel(
            W(help + GetTranslatedString("STR_ApplyName", "KiroWizardForm",
                                         "Enter a new name and press Apply to change it.")));
        EditReportedName->SetBackgroundColour(U(EditReportedName->GetValue()) != Wizard.Session.ReportedStationName()
                                                  ? wxColour(255, 255, 0)
                                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    } else {
        BtnReportedName->SetLabel(W(GetTranslatedString("STR_Get", "KiroWizardForm", "Get")));
        LabelReportedNameHelp->SetLabel(
            W(help + GetTranslatedString("STR_GetName", "KiroWizardForm",
                                         "Press Get to retrieve the program name from the datalogger.")));
        Wizard.Session.ClearReportedStationName();
        SetTextQuiet(EditReportedName, "");
        EditReportedName->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    }
    LabelReportedNameHelp->Wrap(440);
    EditReportedName->Refresh();
}

void TWizardProgramPage::ApplyReportedName() {
    if (!Wizard.Connect.Connected()) return;
    // Other loggers may be writing to a card: the user confirms first.
    if (!TOrvaneDevice::isBLP5WithNoCard(Wizard.FLgrType)) {
        TFormStationNameChange warning(&Wizard);
        warning.OnFileControlClick = [this](TFormStationNameChange*) { OpenFileControl(); };
        const int answer = Wizard.StationNameChangeHook ? Wizard.StationNameChangeHook(warning) : warning.ShowModal();
        if (answer != wxID_OK) {
            ShowReportedName();
            RefreshStationName();
            BtnSendProgram->SetFocus();
            return;
        }
    }
    EditReportedName->Enable(false);
    Wizard.SyncedSession().WriteStationName(U(EditReportedName->GetValue()));
    BtnSendProgram->SetFocus();
}

void TWizardProgramPage::OpenFileControl() {
    TFormKiroWizard& w = Wizard;
    if (!w.FFileControl) {
        w.FFileControl = std::make_unique<TFileControlDialog>();
        w.FFileControl->ServerConnection = &w.FConnection;
        w.FFileControl->WorkDir = w.FWorkDir;
    }
    const TDevSettings* settings = w.FSettings.GetSettingsForDevice(w.MapEdit.FStationName);
    w.IniFileApp.Open(w.FWorkDir);
    w.FFileControl->Execute(w.MapEdit.FStationName, static_cast<std::int32_t>(w.FLgrType),
                            settings && settings->getAccessLevel() > kFileControlFullAccessAbove, w.IniFileApp.File());
    w.FFileControl->SetParentWorkDir(w.FWorkDir);
}

void TWizardProgramPage::ShowProgramText(const std::string& text) { LabelProgram->SetLabel(W(text)); }

void TWizardProgramPage::ShowCurrentProgram() {
    ShowProgramText(WizardProgramText(Wizard.SyncedSession().CurrentProgram(), Wizard.FLgrType));
}

bool TWizardProgramPage::ChooseProgramFile(std::string& file) {
    // Sending and associating both choose among the type's program files.
    const std::string& last = Wizard.SetupValues.ProgName;
    TQelOpenDialog dialog;
    dialog.SetStationType(Wizard.FLgrType);
    dialog.SetShowObj(true);
    dialog.Title = GetTranslatedString("STR_ProgramFiles", "KiroWizardForm", "Datalogger Program Files");
    dialog.FileName = last;
    dialog.InitialDir = last.empty() ? Wizard.FWorkDir : std::filesystem::path(last).parent_path().string();
    const bool chosen = Wizard.OpenDialogHook ? Wizard.OpenDialogHook(dialog) : dialog.Execute(&Wizard);
    if (!chosen || dialog.FileName.empty()) return false;
    file = dialog.FileName;
    return true;
}

void TWizardProgramPage::SendProgramClick() {
    std::string file;
    if (!ChooseProgramFile(file)) return;
    if (!Wizard.Ask(SendWarningText(file, Wizard.FLgrType), true)) return;
    Wizard.SyncedSession().SendProgram(file);
}

void TWizardProgramPage::AssociateProgramClick() {
    std::string file;
    if (!ChooseProgramFile(file)) return;
    Wizard.SetupValues.ProgName = file;
    Wizard.SyncedSession().AssociateProgram(file);
}

}  // namespace quorvel
