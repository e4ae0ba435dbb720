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
    // The offset with its button on one row, the two times with the check
    // button beside them: the page keeps room at its foot for a desktop
    // whose buttons and texts are taller than the usual ones.
    auto* offsetRow = new wxBoxSizer(wxHORIZONTAL);
    offsetRow->GetItem(Label(this, offsetRow, "Time Zone Offset", 0))->SetFlag(wxALL | wxALIGN_CENTER_VERTICAL);
    PickTimeOffset = new TQelIntervalPicker(this, "PickTimeOffset", wxDefaultPosition, wxSize(160, 23));
    SetupClockOffsetPicker(PickTimeOffset->Model());
    offsetRow->Add(PickTimeOffset, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    PickTimeOffset->OnChange = [this](void*) {
        Wizard.Controls.ClockOffset.User(PickTimeOffset->Interval());
        if (TDevSettings* settings = Wizard.LoggerSettings()) {
            settings->SetTimeZoneDiff(TimeZoneSettingOf(Wizard.Controls.ClockOffset.Value));
            settings->ApplyChanges();
        }
    };
    BtnSetClock = new wxButton(this, wxID_ANY, "&Set Datalogger Clock");
    offsetRow->Add(BtnSetClock, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    s->Add(offsetRow, 0, wxBOTTOM, 6);
    auto* timesRow = new wxBoxSizer(wxHORIZONTAL);
    auto* times = new wxBoxSizer(wxVERTICAL);
    LabelLgrTime = AddTimeField(times, "Datalogger Date/Time", "LabelLgrTime");
    LabelSvrTime = AddTimeField(times, "Adjusted Server Date/Time", "LabelSvrTime");
    timesRow->Add(times, 0);
    BtnCheckClock = new wxButton(this, wxID_ANY, "Check Datalogger Cloc&k");
    timesRow->Add(BtnCheckClock, 0, wxALIGN_BOTTOM | wxALL, 4);
    s->Add(timesRow, 0);
    BindButtons();
    wizard.PickTimeOffset = PickTimeOffset;
    wizard.LabelLgrTime = LabelLgrTime;
    wizard.LabelSvrTime = LabelSvrTime;
    wizard.BtnCheckClock = BtnCheckClock;
    wizard.BtnSetClock = BtnSetClock;
}

wxStaticText* TWizardClockPage::AddTimeField(wxSizer* column, const char* caption, const char* name) {
    Label(this, column, caption, 0);
    auto* field =
        new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1), wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    field->SetName(name);
    field->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    column->Add(field, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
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
