// The file control window's run, stop and restart options: each turns the
// user's choice into a file-control command code and sends nothing.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/frame/QelForms.h"

#include <cstdint>
#include <string>

class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;

namespace quorvel {

// OK, Cancel and Help along the bottom of a small options dialog.
class TOptionsForm : public TQelForm {
public:
    TOptionsForm(wxWindow* owner, const wxString& name, const wxString& caption, wxSize client, int helpContext);
    wxButton *BtnOK, *BtnCancel, *BtnHelp;
    // Closes with the result (ends a modal loop, hides a modeless window).
    void Finish(int result);

protected:
    virtual void OKClick() = 0;
};

class TFormRunOptions : public TOptionsForm {
public:
    explicit TFormRunOptions(wxWindow* owner);
    wxStaticText* programLabel;
    wxStaticBox* groupBox;
    wxCheckBox* cbRunNow;
    wxRadioButton* rbKeepFiles;
    wxRadioButton* rbDeleteFiles;
    wxStaticText* currProgramLabel;
    wxCheckBox* cbRunOnPowerUp;

    std::int32_t Action = -1;
    bool RunOnPowerUp = false;
    std::string MsgStr;

    // Sets the dialog up for a file (see Execute) without showing it.
    void Prepare(const std::string& progName, const std::string& runningProgName, bool isRunNow, bool isRunPowerup,
                 bool cardOpts, bool sending, TOvsDevType currtype);
    int Execute(const std::string& progName, const std::string& runningProgName, bool isRunNow, bool isRunPowerup,
                bool cardOpts, bool sending, TOvsDevType currtype);

protected:
    void OKClick() override;

private:
    void enableRadios(bool enabled);
    bool FCardOpts = false;
};

class TFormStopOptions : public TOptionsForm {
public:
    explicit TFormStopOptions(wxWindow* owner);
    wxStaticText* ProgNameLabel;
    wxRadioBox* rgStopOptions;
    wxCheckBox* cbPowerup;
    bool EraseFiles = false;
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& name);
    bool ClearPowerUp() const;

protected:
    void OKClick() override;

private:
    std::string FFileName;
};

class TFormRestartOptions : public TOptionsForm {
public:
    explicit TFormRestartOptions(wxWindow* owner);
    wxStaticText* ProgNameLabel;
    wxCheckBox* cbRestart;
    wxRadioBox* rgRestartOptions;
    wxCheckBox* cbPowerUp;
    std::int32_t Action = 2;
    std::string ProgramName;
    bool RunOnStart = false;
    bool RunNow = false;
    void Prepare(const std::string& fileName, bool isRunOnStart);
    int Execute(const std::string& fileName, bool isRunOnStart);

protected:
    void OKClick() override;
};

}  // namespace quorvel
