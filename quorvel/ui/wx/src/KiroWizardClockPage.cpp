#include "quorvel/ui/KiroWizardClockPage.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardClockPage::TWizardClockPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Datalogger Clock") {
    wxSizer* s = Box();
    Label(this, s, "The Time Zone Offset will be used in setting the datalogger clock.");
    Label(this, s,
          "Note: Because there are delays in the communication link, when the clock is set there may be some "
          "difference between the datalogger and adjusted server clock.");
    Label(this, s,
          "If the Datalogger Date/Time does not match the Adjusted Server Date/Time you may wish to set the "
          "datalogger's clock.");
    Label(this, s, "Time Zone Offset", 0);
    PickTimeOffset = new TQelIntervalPicker(this, "PickTimeOffset", wxDefaultPosition, wxSize(160, 23));
    s->Add(PickTimeOffset, 0, wxLEFT, 4);
    SetupClockOffsetPicker(PickTimeOffset->Model());
    PickTimeOffset->OnChange = [this](void*) {
        Wizard.Controls.ClockOffset.User(PickTimeOffset->Interval());
        if (TDevSettings* settings = Wizard.LoggerSettings()) {
            settings->SetTimeZoneDiff(TimeZoneSettingOf(Wizard.Controls.ClockOffset.Value));
            settings->ApplyChanges();
        }
    };
    BtnSetClock = new wxButton(this, wxID_ANY, "&Set Datalogger Clock");
    s->Add(BtnSetClock, 0, wxALL, 4);
    LabelLgrTime = AddTimeField("Datalogger Date/Time", "LabelLgrTime");
    LabelSvrTime = AddTimeField("Adjusted Server Date/Time", "LabelSvrTime");
    BtnCheckClock = new wxButton(this, wxID_ANY, "Check Datalogger Cloc&k");
    s->Add(BtnCheckClock, 0, wxALL, 4);
    BindButtons();
    wizard.PickTimeOffset = PickTimeOffset;
    wizard.LabelLgrTime = LabelLgrTime;
    wizard.LabelSvrTime = LabelSvrTime;
    wizard.BtnCheckClock = BtnCheckClock;
    wizard.BtnSetClock = BtnSetClock;
}

wxStaticText* TWizardClockPage::AddTimeField(const char* caption, const char* name) {
    Label(this, Box(), caption, 0);
    auto* field =
        new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1), wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    field->SetName(name);
    field->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    Box()->Add(field, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    return field;
}

void TWizardClockPage::BindButtons() {
    BtnCheckClock->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Wizard.Connect.Connected())
            Wizard.CheckClock();
        else
            Wizard.Connect.startConnect(TConnectTask::ctCheckClock);
    });
    BtnSetClock->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Wizard.Connect.Connected())
            Wizard.SetClock();
        else
            Wizard.Connect.startConnect(TConnectTask::ctSetClock);
    });
}

void TWizardClockPage::Enter() {
    // The check button is disabled while the link is up.
    if (!FocusControlSafely(BtnCheckClock)) FocusControlSafely(PickTimeOffset);
}

void TWizardClockPage::ShowValues() { SetIntervalQuiet(PickTimeOffset, Wizard.Controls.ClockOffset.Value); }

void TWizardClockPage::ShowTimes(std::int64_t logger, std::int64_t server) {
    LabelLgrTime->SetLabel(W(FormatDateTime("c", LgrDateToDateTime(logger))));
    LabelSvrTime->SetLabel(W(FormatDateTime("ddddd tt", LgrDateToDateTime(server))));
}

}  // namespace quorvel
