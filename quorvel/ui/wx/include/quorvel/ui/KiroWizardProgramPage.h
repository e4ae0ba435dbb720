// The setup wizard's program page (page 19): the station name the logger
// reports, the current program, sending a program and associating one.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;

namespace quorvel {

class TWizardProgramPage final : public TKiroWizardPage {
public:
    explicit TWizardProgramPage(TFormKiroWizard& wizard);
    void Enter() override;

    // The reported name's row as the link allows: Get while it is down,
    // Apply while it is up.
    void RefreshStationName();
    // The name the logger reported, into the field.
    void ShowReportedName();
    // The current program is a label, which the quiet setters of the input
    // controls pass over: it is set here.
    void ShowProgramText(const std::string& text);
    void ShowCurrentProgram();

    wxStaticText *LabelReportedName = nullptr, *LabelReportedNameHelp = nullptr;
    wxTextCtrl* EditReportedName = nullptr;
    wxButton* BtnReportedName = nullptr;
    wxStaticText* LabelProgram = nullptr;
    wxButton *BtnSendProgram = nullptr, *BtnAssociate = nullptr;
    wxStaticText *LabelSendText = nullptr, *LabelAssociateText = nullptr, *LabelSkip = nullptr;

private:
    void AddStationNameRow();
    void BindStationNameRow();
    void AddCurrentProgram();
    void AddProgramButtons();
    // The row of the reported name is shown for logger types that report one.
    bool StationNameRowShown() const;
    void ShowProgramButtons();
    void ApplyReportedName();
    // File Control for the logger, from the station-name warning.
    void OpenFileControl();
    bool ChooseProgramFile(std::string& file);
    void SendProgramClick();
    void AssociateProgramClick();
};

}  // namespace quorvel
