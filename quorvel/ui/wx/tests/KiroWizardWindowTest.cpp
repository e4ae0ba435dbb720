// The setup wizard window under Xvfb: real widgets driven by synthetic
// events against the in-process stand-in.
#include "quorvel/collect/FileControlForm.h"
#include "quorvel/ui/KiroWizardForm.h"

#include "NetmapRig.h"
#include "WizardWorld.h"
#include "WxTestSupport.h"

#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/mirex_standin_wizard.h"
#include "qel/platform/window_manager_run.h"
#include "quorvel/collect/RemoteFileForm.h"
#include "quorvel/netmap/TrellanFound.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelFileDialogs.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"
#include "LanguageTestSupport.h"

#include <gtest/gtest.h>

#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/statbmp.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

namespace {

using namespace quorvel;
using netmaptest::Rig;

struct KiroWizardWindow : ::testing::Test {
    explicit KiroWizardWindow(const char* world = quorvel::wizardtest::kWizardWorld) : rig(false, world) {}
    Rig rig;
    TNetMapManipulator nmm;
    wxFrame* frame = nullptr;
    std::unique_ptr<TKiroWizardDialog> wizard;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, TKiroCloseAction>> closes;

    void SetUp() override {
        netmaptest::Codes first({dsAllSettingsRead});
        rig.settings.Subscribe(&first);
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return first.count(dsAllSettingsRead) > 0; }, 10000));
        rig.settings.UnSubscribe(&first);
        nmm.SetQelNetworkMap(&rig.map);
        nmm.SetQelDeviceSettings(&rig.settings);
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel", wxDefaultPosition, wxSize(300, 200));
        frame->Show();
        wizard = std::make_unique<TKiroWizardDialog>(frame, rig.conn, rig.map, rig.settings, nmm);
        wizard->Form().MessageHook = [this](const std::string& t) { messages.push_back(t); };
        wizard->Form().CommFailedHook = [this](const std::string& t) { messages.push_back("failed: " + t); };
        wizard->OnWizardClose = [this](void*, const std::string& name, TKiroCloseAction a) {
            closes.emplace_back(name, a);
        };
    }
    void TearDown() override {
        wizard.reset();
        frame->Destroy();
        test::Pump();
    }
    TFormKiroWizard& Form() { return wizard->Form(); }
    void Shot(const std::string& name) {
        static int shots = 0;
        Form().Move(20 + 10 * (++shots % 2), 20);
        std::function<void(wxWindow*)> repaint = [&](wxWindow* w) {
            w->Refresh();
            for (wxWindow* child : w->GetChildren()) repaint(child);
        };
        repaint(&Form());
        Form().Update();
        rig.Settle(100);
        test::Pump(10);
        test::Screenshot(&Form(), name);
    }
    void Next() {
        test::Click(Form().BtnNext);
        test::Pump();
    }
    bool OnPage(int page, std::uint32_t ms = 8000) {
        const bool ok = rig.Until([&] {
            test::Pump(1);
            return Form().ActivePage() == page && Form().FormEnabled();
        }, ms);
        if (!ok) ADD_FAILURE() << "on page " << Form().ActivePage() << "; " << (messages.empty() ? "" : messages.back());
        return ok;
    }
    std::size_t InStand(const std::string& name) {
        std::size_t n = 0;
        for (auto& d : rig.stand().devices()) n += d.name == name;
        return n;
    }
    // Finish, then the close event.
    bool FinishCloses() {
        test::Click(Form().BtnFinish);
        return rig.Until([&] {
            test::Pump(1);
            return !closes.empty();
        }, 10000);
    }
    // The COM port of the station's parent.
    std::string PortOf(const std::string& station) {
        for (auto& d : rig.stand().devices())
            if (d.name == station) {
                TDevSettings* s = rig.settings.GetSettingsForDevice(d.parent);
                return s ? s->GetComPortID() : "<no settings>";
            }
        return "<none>";
    }
    // A click on line i of the logger-type list.
    void ClickType(unsigned i) {
        wxVListBox* list = Form().lbLgrType;
        list->SetSelection(int(i));
        wxCommandEvent e(wxEVT_LISTBOX, list->GetId());
        e.SetEventObject(list);
        e.SetInt(int(i));
        list->GetEventHandler()->ProcessEvent(e);
    }
    // Page 1 to 3 of a direct logger of type 18 named `name` on COM8.
    void ChooseDirectLogger(const std::string& name) {
        Next();
        ASSERT_EQ(Form().ActivePage(), wpSelectLogger);
        wxVListBox* list = Form().lbLgrType;
        auto click = [this](unsigned i) { ClickType(i); };
        // Every listed logger type is drawn with a picture.
        for (unsigned i = 0; i < list->GetItemCount(); ++i) {
            click(i);
            EXPECT_TRUE(LoggerPicture(getImageIndex(Form().LgrType())).IsOk())
                << TOrvaneDevice::GetDeviceTypeName(Form().LgrType());
        }
        int index = -1;
        for (unsigned i = 0; i < list->GetItemCount(); ++i) {
            click(i);
            if (Form().LgrType() == TOrvaneDevice::IntToDevType(18)) {
                index = int(i);
                break;
            }
        }
        ASSERT_GE(index, 0);
        Form().EditStationName->SetValue(name);  // typed: the caption follows
        EXPECT_NE(std::string(Form().GetTitle().utf8_string()).find(name), std::string::npos);
        Next();
        ASSERT_EQ(Form().ActivePage(), wpConnectionType);
        const int direct = Form().lbConnType->FindString("Direct Connect");
        ASSERT_NE(direct, wxNOT_FOUND);
        Form().lbConnType->SetSelection(direct);
        Next();
        ASSERT_EQ(Form().ActivePage(), wpComPort);
        Form().cbComPort->SetValue("COM8");
        rig.Settle(200);  // the server's defaults
        Next();
        ASSERT_EQ(Form().ActivePage(), wpSettings)
            << (messages.empty() ? "" : messages.back()) << " port '" << Form().cbComPort->GetValue() << "'";
    }
};

}  // namespace

TEST_F(KiroWizardWindow, AddsADirectLoggerThroughEveryPage) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_TRUE(wizard->Showing());
    EXPECT_EQ(Form().HeadingTexts().size(), 8u);
    // The introduction picture: none until a picture file is given; a
    // missing file changes nothing.
    EXPECT_FALSE(Form().IntroImage->IsShown());
    wizard->SetIntroPicture(rig.work.string() + "/missing.png");
    EXPECT_FALSE(Form().IntroImage->IsShown());
    {
        wxImage picture(40, 30);
        picture.SetRGB(wxRect(0, 0, 40, 30), 0, 90, 160);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(rig.work.string() + "/intro.png"), wxBITMAP_TYPE_PNG));
    }
    wizard->SetIntroPicture(rig.work.string() + "/intro.png");
    EXPECT_TRUE(Form().IntroImage->IsShown());
    EXPECT_EQ(Form().IntroImage->GetBitmap().GetWidth(), 40);
    wizard->minimize();
    EXPECT_FALSE(Form().IsShown());
    wizard->restore();
    EXPECT_TRUE(Form().IsShown());
    Shot("kiro_wizard_intro");
    ChooseDirectLogger("Dam");
    EXPECT_EQ(Form().PageControl->GetSelection(), wpSettings);
    // The topmost field has the focus (while another test's window on the
    // shared display has not taken the activation).
    if (Form().IsActive()) {
        EXPECT_EQ(wxWindow::FindFocus(), Form().cbBaudRate);
    }
    EXPECT_TRUE(Form().PageControl->GetPage(wpSettings)->IsShown());
    EXPECT_FALSE(Form().PageControl->GetPage(wpIntroduction)->IsShown());
    EXPECT_TRUE(Form().IsShown());
    Next();  // applies the path; the summary follows its completion
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().ActivePage() >= wpSecurity && Form().FormEnabled();
    }, 10000));
    if (Form().ActivePage() == wpSecurity) {
        // The longest help caption, whole.
        EXPECT_GE(Form().BtnHelp->GetSize().x, Form().BtnHelp->GetBestSize().x);
        Shot("kiro_wizard_security");
        static_cast<wxTextCtrl*>(Form().EditSecurityCode)->SetValue("0");
        Next();
    }
    ASSERT_TRUE(OnPage(wpSummary));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(InStand("Dam"), 1u);
    // In the map now: its logger type can no longer be changed.
    EXPECT_FALSE(Form().lbLgrType->IsEnabled());
    Shot("kiro_wizard_summary");  // after the apply
    Next();
    ASSERT_EQ(Form().ActivePage(), wpEstablish);
    if (Form().IsActive()) {
        EXPECT_EQ(wxWindow::FindFocus(), Form().rbTestYes);  // the checked answer
    }
    Shot("kiro_wizard_establish");
    Next();  // "Yes": the communication test
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return (Form().ActivePage() == wpSucceeded || Form().ActivePage() == wpFailed) && Form().FormEnabled();
    }, 15000));
    Shot(Form().ActivePage() == wpSucceeded ? "kiro_wizard_succeeded" : "kiro_wizard_failed");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpClock);
    Shot("kiro_wizard_clock");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpProgram);
    Next();
    ASSERT_EQ(Form().ActivePage(), wpComplete);
    Shot("kiro_wizard_complete");
    ASSERT_TRUE(FinishCloses());
    EXPECT_EQ(closes[0].first, "Dam");
    EXPECT_TRUE(closes[0].second == TKiroCloseAction::caFinishConnected ||
                closes[0].second == TKiroCloseAction::caFinishDisconnected);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(wizard->Showing());
    wizard->restore();  // between runs: nothing to show
    EXPECT_FALSE(Form().IsShown());
    rig.Settle(300);
    EXPECT_EQ(InStand("Dam"), 1u);
}

// Finish before the summary applies first and closes only when the map
// reports the edit done.
TEST_F(KiroWizardWindow, FinishBeforeTheSummaryClosesAfterTheApply) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Form().EditStationName->SetValue("Weir Two");
    qel::mirex::hold_map_notifications(rig.stand(), true);
    test::Click(Form().BtnFinish);
    rig.Settle(500);
    test::Pump();
    EXPECT_TRUE(closes.empty());
    EXPECT_TRUE(Form().IsShown());
    qel::mirex::hold_map_notifications(rig.stand(), false);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !closes.empty();
    }, 10000));
    EXPECT_EQ(closes[0], std::make_pair(std::string("Weir Two"), TKiroCloseAction::caFinishDisconnected));
    EXPECT_EQ(InStand("Weir Two"), 1u);
}

TEST_F(KiroWizardWindow, CancelAfterTheSummaryDeletesTheNewBranch) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ChooseDirectLogger("Dam");
    Next();
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().ActivePage() >= wpSecurity && Form().FormEnabled();
    }, 10000));
    ASSERT_TRUE(rig.Until([&] { return InStand("Dam") == 1; }, 10000));
    test::Click(Form().BtnCancel);
    test::Pump();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].second, TKiroCloseAction::caCancel);
    ASSERT_TRUE(rig.Until([&] { return InStand("Dam") == 0; }, 10000));
    EXPECT_EQ(InStand("Weir"), 1u);
}

// The progress headings stay inside their box at the first size and when
// the window is enlarged to its largest: the box follows the panel and the
// headings are spread over the box again.
TEST_F(KiroWizardWindow, ProgressHeadingsStayInTheirBoxWhenEnlarged) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    wxWindow* progress = wxWindow::FindWindowByName("Progress", &Form());
    ASSERT_NE(progress, nullptr);
    wxStaticBox* box = nullptr;
    for (wxWindow* child : progress->GetChildren())
        if (auto* b = dynamic_cast<wxStaticBox*>(child)) box = b;
    ASSERT_NE(box, nullptr);
    auto inside = [&] {
        int shown = 0;
        for (wxWindow* child : progress->GetChildren())
            if (dynamic_cast<wxStaticText*>(child) && child != box && child->IsShown()) {
                ++shown;
                if (!box->GetRect().Contains(child->GetRect())) return -1;
            }
        return shown;
    };
    EXPECT_EQ(inside(), 8);
    // A long welcome is wrapped like the page's other texts: whole inside the page.
    Form().SetIntroWelcomeMsg(
        "Welcome to Quorvel. This wizard sets up the first datalogger of this computer, step by "
        "step, and tests the link to it before any data is collected.");
    test::Pump();
    wxWindow* page = Form().PageControl->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    wxStaticText* welcome = nullptr;
    for (wxWindow* child : page->GetChildren())
        if (auto* l = dynamic_cast<wxStaticText*>(child); l && l->GetLabel().StartsWith("Welcome to Quorvel."))
            welcome = l;
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(wxRect(wxPoint(0, 0), page->GetClientSize()).Contains(welcome->GetRect()));
    Form().SetSize(823, 527);
    test::Pump();
    EXPECT_EQ(inside(), 8);
    EXPECT_GT(box->GetSize().y, 326);
    Shot("kiro_wizard_enlarged");
    test::Click(Form().BtnCancel);
    test::Pump();
}

// With the maximum time on-line included, page 12 shows it in hours,
// minutes and seconds: the logger's 90 s stay 90 s through an apply.
TEST_F(KiroWizardWindow, MaxTimeOnLineInHoursMinutesAndSeconds) {
    Form().IncludeMaxTimeOnline = true;
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Form().Navigator().rebuildVisitedPath(wpSettings);
    test::Pump();
    ASSERT_EQ(Form().ActivePage(), wpSettings);
    if (!Form().PickMaxTime->IsShown()) GTEST_SKIP() << "the logger does not report setting 2";
    SetIntervalQuiet(Form().PickMaxTime, 0);
    Form().PickMaxTime->Model().SetCurrTimeUnit(tuMinute);
    test::TypeChar(Form().PickMaxTime, '1');
    Form().PickMaxTime->Model().SetCurrTimeUnit(tuSecond);
    test::TypeChar(Form().PickMaxTime, '3');
    test::TypeChar(Form().PickMaxTime, '0');
    EXPECT_EQ(Form().PickMaxTime->Interval(), 90000);
    Shot("kiro_wizard_max_time");
    Next();  // applies the path
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().ActivePage() > wpSettings && Form().FormEnabled();
    }, 10000));
    EXPECT_TRUE(rig.Until([&] {
        test::Pump(1);
        TDevSettings* s = rig.settings.GetSettingsForDevice("Weir");
        return s && s->GetMaxTimeOnLine() == 90000;
    }, 5000));
}

TEST_F(KiroWizardWindow, EditModeJumpsByHeadingAndRepeatersInTheGrid) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_EQ(Form().ActivePage(), wpSelectLogger);
    EXPECT_FALSE(Form().lbLgrType->IsEnabled());
    EXPECT_TRUE(Form().BtnFinish->IsEnabled());
    EXPECT_TRUE(Form().LabelEditMode->IsShown());  // the introduction says how to jump
    EXPECT_EQ(std::string(Form().cbComPort->GetValue().utf8_string()), "COM3");
    // The caption names the logger being edited and its type.
    const std::string title = std::string(Form().GetTitle().utf8_string());
    EXPECT_EQ(title.rfind("KiroSetup Wizard - Weir ( ", 0), 0u) << title;
    // The window can be resized; the help button takes its longest caption
    // whole.
    EXPECT_TRUE(Form().HasFlag(wxRESIZE_BORDER));
    Form().Navigator().rebuildVisitedPath(wpSecurity);
    test::Pump();
    EXPECT_EQ(std::string(Form().BtnHelp->GetLabel().utf8_string()), "Security Settings &Help");
    EXPECT_GE(Form().BtnHelp->GetSize().x, Form().BtnHelp->GetBestSize().x);
    Form().Navigator().rebuildVisitedPath(wpSelectLogger);
    test::Pump();
    // Edit mode: moving over another heading underlines it; leaving puts it back.
    wxStaticText* settings = Form().Headings[2];
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(settings);
    settings->GetEventHandler()->ProcessEvent(enter);
    EXPECT_TRUE(settings->GetFont().GetUnderlined());
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(settings);
    settings->GetEventHandler()->ProcessEvent(leave);
    EXPECT_FALSE(settings->GetFont().GetUnderlined());
    Form().HeadingClick(0);  // backward jump: the introduction
    EXPECT_EQ(Form().ActivePage(), wpIntroduction);
    Shot("kiro_wizard_edit");
    test::Click(Form().BtnCancel);
    test::Pump();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].first, "Weir");
    EXPECT_EQ(closes[0].second, TKiroCloseAction::caCancel);
}

TEST_F(KiroWizardWindow, LostServerConnectionShowsItsMessageAndCloses) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    rig.conn.Disconnect();
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !closes.empty();
    }, 5000));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), ConnectionLostText());
    EXPECT_FALSE(Form().IsShown());
    EXPECT_TRUE(frame->IsEnabled());
}

// Page 2 offers the connection types of the logger type chosen last: back
// on page 1, LX105 takes "NX221/NX212" and "NX205" off the list.
TEST_F(KiroWizardWindow, ConnectionTypesFollowAChangedLoggerType) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ChooseDirectLogger("Dam");
    test::Click(Form().BtnBack);
    ASSERT_EQ(Form().ActivePage(), wpComPort);
    EXPECT_TRUE(Form().PickComDelay->IsShown());  // the delay of a direct link, in seconds
    Shot("kiro_wizard_com_port");
    test::Click(Form().BtnBack);
    ASSERT_EQ(Form().ActivePage(), wpConnectionType);
    const std::vector<std::string> before = ConnectionTypeList(Form().LgrType(), rig.map.DeviceRelationMap());
    ASSERT_NE(std::find(before.begin(), before.end(), "NX221/NX212"), before.end());
    ASSERT_EQ(int(Form().lbConnType->GetCount()), int(before.size()));
    test::Click(Form().BtnBack);
    ASSERT_EQ(Form().ActivePage(), wpSelectLogger);
    Form().SetLgrType(TOrvaneDevice::IntToDevType(43));
    Next();
    ASSERT_EQ(Form().ActivePage(), wpConnectionType);
    const std::vector<std::string> after = ConnectionTypeList(Form().LgrType(), rig.map.DeviceRelationMap());
    EXPECT_EQ(std::find(after.begin(), after.end(), "NX221/NX212"), after.end());
    ASSERT_EQ(int(Form().lbConnType->GetCount()), int(after.size()));
    for (unsigned i = 0; i < Form().lbConnType->GetCount(); ++i)
        EXPECT_EQ(std::string(Form().lbConnType->GetString(i).utf8_string()), after[i]);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(Form().lbConnType->GetStringSelection(), "Direct Connect");  // the choice kept
}

TEST_F(KiroWizardWindow, PhoneModemPagesMirrorNumberAndResponseTime) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ChooseDirectLogger("Dam");
    test::Click(Form().BtnBack);  // back to the COM port page
    test::Click(Form().BtnBack);  // and the connection type
    ASSERT_EQ(Form().ActivePage(), wpConnectionType);
    const int phone = Form().lbConnType->FindString("Phone Modem");
    ASSERT_NE(phone, wxNOT_FOUND);
    Form().lbConnType->SetSelection(phone);
    Next();
    ASSERT_EQ(Form().ActivePage(), wpPhoneModem);
    EXPECT_TRUE(Form().rbQelModem->GetValue());  // the list is the default
    Next();
    ASSERT_EQ(Form().ActivePage(), wpComPort);
    EXPECT_EQ(Form().LabelComDelayNote->IsShown(), false);  // the delay is for direct links only
    Next();
    ASSERT_EQ(Form().ActivePage(), wpQelPhone);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().lbModems->GetCount() > 0;
    }, 5000));
    Next();  // nothing chosen
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Select the phone modem type.");
    Form().lbModems->SetSelection(0);
    for (const char c : std::string("555-12x34")) test::TypeChar(Form().EditModemPhone, wxChar(c));
    EXPECT_EQ(std::string(Form().EditModemPhone->GetValue().utf8_string()), "555-1234");  // x is refused
    EXPECT_EQ(Form().EditTapiPhone->GetValue(), Form().EditModemPhone->GetValue());
    // The extra response times are pickers of whole seconds that mirror
    // each other.
    test::TypeChar(Form().PickModemExtraResp, '7');
    EXPECT_EQ(Form().PickModemExtraResp->Interval(), 7000);
    EXPECT_EQ(Form().PickTapiExtraResp->Interval(), 7000);
    EXPECT_EQ(Form().PickModemExtraResp->Model().CaptionText(tuSecond), "seconds");
    Shot("kiro_wizard_modem");
    Next();
    EXPECT_EQ(Form().ActivePage(), wpSettings);
}

// The shown controls of a page that stick out of their parent (the page
// or a group box in it) or whose text is cut: each as "name x,y wxh".
std::vector<std::string> ClippedControls(wxWindow* page) {
    std::vector<std::string> out;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        const wxRect area(wxPoint(0, 0), w->GetClientSize());
        // GTK places a group box's controls in the box's parent.
        const wxRect boxInParent = dynamic_cast<wxStaticBox*>(w) ? w->GetRect() : area;
        for (wxWindow* child : w->GetChildren()) {
            if (!child->IsShown() || child->IsTopLevel()) continue;
            const wxRect at(child->GetPosition(), child->GetSize());
            bool cut = !area.Contains(at) && !boxInParent.Contains(at);
            if (auto* text = dynamic_cast<wxStaticText*>(child); text && !text->HasFlag(wxST_NO_AUTORESIZE))
                cut |= text->GetSize().x < text->GetBestSize().x || text->GetSize().y < text->GetBestSize().y;
            // A button or box squeezed below its height by a full page.
            if (dynamic_cast<wxButton*>(child) || dynamic_cast<wxCheckBox*>(child) ||
                dynamic_cast<wxRadioButton*>(child))
                cut |= child->GetSize().y < child->GetBestSize().y;
            if (cut) {
                const wxString name = child->GetLabel().empty() ? child->GetName() : child->GetLabel();
                out.push_back(std::string(name.utf8_string()) + " " + std::to_string(at.x) + "," +
                              std::to_string(at.y) + " " + std::to_string(at.width) + "x" + std::to_string(at.height));
            }
            walk(child);
        }
    };
    walk(page);
    return out;
}

// At the wizard's first size every page shows each control and text whole
// inside the page, and the window lies inside the screen. The telephony
// pages are reached through their own choices.
TEST_F(KiroWizardWindow, EveryPageFitsAtTheFirstSize) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ChooseDirectLogger("Dam");
    test::Click(Form().BtnBack);
    test::Click(Form().BtnBack);
    ASSERT_EQ(Form().ActivePage(), wpConnectionType);
    Form().lbConnType->SetSelection(Form().lbConnType->FindString("Phone Modem"));
    wxCommandEvent chosen(wxEVT_LISTBOX, Form().lbConnType->GetId());
    chosen.SetEventObject(Form().lbConnType);
    Form().lbConnType->GetEventHandler()->ProcessEvent(chosen);  // the explanation follows
    Shot("kiro_wizard_connection_type");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpPhoneModem);
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return Form().rbTapi->IsEnabled();
        },
        5000));
    Form().rbTapi->SetValue(true);
    Shot("kiro_wizard_phone_modem");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpTapiLine);
    Shot("kiro_wizard_tapi_line");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpTapiSettings);
    Shot("kiro_wizard_tapi_settings");

    const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
    EXPECT_TRUE(screen.Contains(Form().GetScreenRect())) << Form().GetScreenRect().x << "," << Form().GetScreenRect().y;
    // Each page as its own entry steps show it.
    for (int page = 0; page < int(Form().PageControl->GetPageCount()); ++page) {
        Form().Navigator().showPage(page);
        test::Pump(2);
        for (const std::string& cut : ClippedControls(Form().PageControl->GetPage(std::size_t(page))))
            ADD_FAILURE() << "page " << page << ": " << cut;
    }
    test::Click(Form().BtnCancel);
    test::Pump();
}

// Where a window manager runs, the wizard opens at its first size with the
// inside the window was laid out for: the title bar and borders come
// around it, not out of it. Every page then shows each control whole; the
// clock page's last button, at the foot of the page, kept its height.
TEST_F(KiroWizardWindow, EveryPageFitsWhereAWindowManagerRuns) {
    if (qel::platform::testing::rerun_under_window_manager()) return;
    auto active = std::make_shared<bool>(false);
    Form().Bind(wxEVT_ACTIVATE, [active](wxActivateEvent& e) {
        e.Skip();
        *active = *active || e.GetActive();
    });
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    // The window manager activates the window once it is on screen, and
    // tells it its decorations on the way.
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return *active && Form().GetRect().height > Form().GetClientSize().y + 10;
        },
        30000))
        << Form().GetRect().height << " " << Form().GetClientSize().y;
    EXPECT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return Form().GetClientSize().x >= 662 && Form().GetClientSize().y >= 397;
        },
        5000))
        << Form().GetClientSize().x << "x" << Form().GetClientSize().y << " in " << Form().GetRect().width << "x"
        << Form().GetRect().height;
    for (int page = 0; page < int(Form().PageControl->GetPageCount()); ++page) {
        Form().Navigator().showPage(page);
        test::Pump(2);
        for (const std::string& cut : ClippedControls(Form().PageControl->GetPage(std::size_t(page))))
            ADD_FAILURE() << "page " << page << ": " << cut;
    }
    Form().Navigator().showPage(wpClock);
    test::Pump(2);
    // The clock page keeps room at its foot: its controls need at most its
    // height less two button heights, so a desktop whose buttons and texts
    // are a little taller than these does not squash the last button.
    wxWindow* clock = Form().PageControl->GetPage(wpClock);
    EXPECT_LE(clock->GetSizer()->GetMinSize().y + 2 * Form().BtnCheckClock->GetBestSize().y, clock->GetClientSize().y)
        << clock->GetSizer()->GetMinSize().y << " of " << clock->GetClientSize().y;
    EXPECT_TRUE(wxRect(clock->GetClientSize()).Contains(Form().BtnCheckClock->GetRect()));
    EXPECT_GE(Form().BtnCheckClock->GetSize().y, Form().BtnCheckClock->GetBestSize().y);
    test::Screenshot(&Form(), "kiro_wizard_clock_window_manager");
    test::Click(Form().BtnCancel);
    test::Pump();
}

// The keyboard: Next and Previous have their letters, Enter presses Next
// (the default button) from any control that does not take Enter itself,
// and Escape cancels the wizard as its Cancel button does.
TEST_F(KiroWizardWindow, EnterGoesNextAndEscapeCancels) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_EQ(Form().BtnNext->GetLabel(), "&Next");
    EXPECT_EQ(Form().BtnBack->GetLabel(), "&Previous");
    EXPECT_EQ(Form().GetDefaultItem(), Form().BtnNext);
    ChooseDirectLogger("Dam");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Form().GetDefaultItem(), Form().BtnNext);
    Shot("kiro_wizard_keys");
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(Form().cbComPort);
    Form().GetEventHandler()->ProcessEvent(escape);
    test::Pump();
    EXPECT_FALSE(wizard->Showing());
}

TEST_F(KiroWizardWindow, PagesShowTheirTextsAndTheGridTakesOnlyAddresses) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    auto texts = [&](int page) {
        std::string all;
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            if (auto* t = dynamic_cast<wxStaticText*>(w)) all += std::string(t->GetLabel().utf8_string()) + "|";
            for (wxWindow* c : w->GetChildren()) walk(c);
        };
        walk(Form().PageControl->GetPage(std::size_t(page)));
        // Wrapped lines are joined again.
        std::replace(all.begin(), all.end(), '\n', ' ');
        return all;
    };
    auto has = [&](int page, const std::string& text) { return texts(page).find(text) != std::string::npos; };
    EXPECT_FALSE(Form().LabelEditMode->IsShown());  // adding: no edit-mode text
    EXPECT_TRUE(has(wpIPPort, "Note: Leading 0s should not be entered"));
    EXPECT_TRUE(has(wpNX221, "Note: The RF Remote list is in the order of furthest from the datalogger"));
    EXPECT_TRUE(has(wpNX213, "Each NX219 network must have a unique network address."));
    EXPECT_TRUE(has(wpNX213, "Each RF Radio must have a unique RF Radio Address."));
    EXPECT_TRUE(has(wpNX213, "Note: If you are using the NX219 to communicate with only one datalogger"));
    EXPECT_TRUE(has(wpNX205, "Each NX205 Remote Modem must have a unique address."));
    EXPECT_TRUE(has(wpSettings, "A unique Trellan address is used to identify the datalogger"));
    EXPECT_TRUE(has(wpSecurity, "If a security code is set on the datalogger, enter it here."));
    EXPECT_TRUE(has(wpClock, "Note: Because there are delays in the communication link"));
    EXPECT_TRUE(has(wpRetries, "If enabled, once primary retries have been exhausted"));
    EXPECT_EQ(std::string(Form().GridRF->GetCornerLabelValue().utf8_string()), "RF Remote ");
    // The NX219 and NX205 addresses take digits only: no letters, no
    // fraction point.
    for (TQelNumberEdit* address : {Form().EditNX213Net, Form().EditNX213Radio, Form().EditNX205}) {
        address->ChangeValue("");
        for (const char c : std::string("1x.2-")) test::TypeChar(address, wxChar(c));
        EXPECT_EQ(std::string(address->GetValue().utf8_string()), "12") << address->GetName();
    }
    const std::pair<int, const char*> pages[] = {{wpIPPort, "kiro_wizard_ip"},
                                                 {wpNX221, "kiro_wizard_nx221"},
                                                 {wpNX213, "kiro_wizard_nx219"},
                                                 {wpNX205, "kiro_wizard_nx205"},
                                                 {wpSecurity, "kiro_wizard_security"},
                                                 {wpRetries, "kiro_wizard_retries"}};
    for (const auto& [page, shot] : pages) {
        Form().PageControl->ChangeSelection(std::size_t(page));
        Form().PageControl->GetPage(std::size_t(page))->Layout();
        Shot(shot);
    }

    // The repeater grid: a letter starts no edit; Enter on the last row adds one.
    Form().PageControl->ChangeSelection(std::size_t(wpNX221));
    test::Pump();
    wxGrid* grid = Form().GridRF;
    ASSERT_EQ(grid->GetNumberRows(), 1);
    test::TypeChar(grid, 'x');
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    EXPECT_EQ(grid->GetCellValue(0, 0), "");
    test::KeyDown(grid, WXK_RETURN);
    test::Pump();
    EXPECT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(grid->GetRowLabelValue(1), "RF Remote 2");
    EXPECT_EQ(grid->GetGridCursorRow(), 1);

    // Of the control characters the phone number takes only Backspace,
    // Enter, Escape and Ctrl+C/V/X.
    Form().EditModemPhone->ChangeValue("");
    for (const wxChar c : {wxChar(1), wxChar(2), wxChar(7), wxChar(26), wxChar('5')})
        test::TypeChar(Form().EditModemPhone, c);
    EXPECT_EQ(std::string(Form().EditModemPhone->GetValue().utf8_string()), "5");
    test::Click(Form().BtnCancel);
    test::Pump();
}

TEST_F(KiroWizardWindow, SendWithTheLinkDownConnectsFirstThenSends) {
    const std::string file = rig.work.string() + "/weir.dld";
    std::ofstream(file) << "BeginProg\nEndProg\n";
    Form().OpenDialogHook = [&](TQelOpenDialog& dialog) {
        dialog.FileName = file;
        return true;
    };
    std::vector<std::string> questions;
    bool yes = false;
    Form().QuestionHook = [&](const std::string& q) {
        questions.push_back(q);
        return yes;
    };
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    rig.Settle(500);  // the wizard's station tools learn the map
    test::Pump();
    // No to the warning: nothing is sent and no link is made.
    test::Click(Form().BtnSendProgram);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], SendWarningText(file, Form().LgrType()));
    rig.Settle(300);
    EXPECT_EQ(qel::mirex::comm_resource_holds(rig.stand(), "Weir"), 0u);
    // Yes: the link comes up first, then the program goes.
    yes = true;
    test::Click(Form().BtnSendProgram);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        auto program = qel::mirex::station_program(rig.stand(), "Weir");
        return program && program->name.find("weir.dld") != std::string::npos && Form().FormEnabled();
    }, 15000));
    EXPECT_EQ(qel::mirex::comm_resource_holds(rig.stand(), "Weir"), 1u);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !messages.empty();
    }, 5000));
    EXPECT_EQ(messages.back().rfind("The program was successfully sent to the datalogger.", 0), 0u) << messages.back();
    // The program page shows the program now running, not "Unknown".
    EXPECT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().LabelProgram->GetLabel().Contains("weir.dld");
    }, 5000)) << Form().LabelProgram->GetLabel();
    EXPECT_TRUE(Form().LabelConnectTime->IsShown());
    // The caption and the elapsed time shown whole, not wrapped away.
    EXPECT_TRUE(Form().LabelConnectCaption->IsShown());
    EXPECT_GE(Form().LabelConnectTime->GetSize().x, Form().LabelConnectTime->GetBestSize().x);
    EXPECT_GE(Form().LabelConnectCaption->GetSize().x, Form().LabelConnectCaption->GetBestSize().x);
    Form().Navigator().rebuildVisitedPath(wpProgram);
    EXPECT_EQ(Form().Headings[0]->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);  // only the current heading is bold
    EXPECT_NE(std::string(Form().LabelConnectTime->GetLabel().utf8_string()).find(":00"), std::string::npos);
    Shot("kiro_wizard_program");
}

TEST_F(KiroWizardWindow, DataFilesAndScheduleAreWrittenOnFinish) {
    Form().IncludeSchedColl = true;
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_EQ(Form().HeadingTexts().size(), 10u);
    ASSERT_TRUE(TOrvaneDevice::IsArrayBased(Form().LgrType()));
    // The areas come with the server's replies, which a loaded machine may
    // deliver after the first round of events.
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().DataFileAreas().Find("final_storage_1") != nullptr;
    }, 5000));
    Form().HeadingClick(wpTables);  // "Data Files": page 21 for an array-based logger, after the apply
    ASSERT_TRUE(OnPage(wpFSAreas, 10000));
    EXPECT_TRUE(Form().FSBoxes[1]->IsShown());
    // A folder without a file name fails.
    Form().EditFSFile[0]->SetValue("data/");
    Next();
    EXPECT_EQ(Form().ActivePage(), wpFSAreas);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Invalid output filename entered for Final Storage Area 1");
    Form().EditFSFile[0]->SetValue("data/fs1.dat");
    Shot("kiro_wizard_final_storage");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpSchedule);
    test::Click(Form().cbScheduleOn);
    if (!Form().cbScheduleOn->GetValue()) {
        Form().cbScheduleOn->SetValue(true);
        wxCommandEvent checked(wxEVT_CHECKBOX, Form().cbScheduleOn->GetId());
        checked.SetEventObject(Form().cbScheduleOn);
        checked.SetInt(1);
        Form().cbScheduleOn->GetEventHandler()->ProcessEvent(checked);
    }
    Shot("kiro_wizard_schedule");
    Next();
    ASSERT_EQ(Form().ActivePage(), wpRetries);
    Next();
    ASSERT_EQ(Form().ActivePage(), wpComplete);
    ASSERT_TRUE(FinishCloses());
    const auto text = [](const std::vector<std::uint8_t>& bytes) {
        std::string out;
        for (std::uint8_t b : bytes)
            if (b >= 32 && b < 127) out += char(b);
        return out;
    };
    EXPECT_TRUE(rig.Until([&] {
        return text(rig.stand().area_setting("Weir", "final_storage_1", 17)).find("fs1.dat") != std::string::npos;
    }, 10000));
    EXPECT_TRUE(rig.Until([&] {
        const auto sched = rig.stand().device_setting("Weir", 5);
        return !sched.empty() && sched[0] == 0xFF;
    }, 10000));
    // An LX110 has one final-storage area.
    Form().SetLgrType(TOrvaneDevice::IntToDevType(5));
    EXPECT_FALSE(ShowsFinalStorage2(Form().LgrType()));
}

// The "..." buttons of pages 20 and 21 open the server-computer file dialog
// over the box's name; the chosen name goes into the box and its area counts
// as edited; Cancel changes nothing.
TEST_F(KiroWizardWindow, DataFileBrowseButtonsTakeTheServersFileName) {
    TRemotePathSyntax::Reset();
    Form().IncludeSchedColl = true;
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Form().HeadingClick(wpTables);  // page 21 for the array-based Weir
    ASSERT_TRUE(OnPage(wpFSAreas, 10000));
    std::string typed = "weir_fs2.dat";
    std::vector<std::string> titles, folders, said;
    Form().RemoteFileHook = [&](TFormRemoteFileDialog& w) {
        w.MessageHook = [&](const std::string& text) { said.push_back(text); };
        w.Show();
        titles.push_back(w.GetTitle().utf8_string());
        const std::size_t saidBefore = said.size();
        EXPECT_TRUE(rig.Until([&] {
            test::Pump(1);
            return w.LvElements->GetItemCount() > 0 || said.size() > saidBefore;
        }, 10000));
        folders.push_back(w.cbLookIn->GetValue().utf8_string());
        EXPECT_EQ(w.cbFilter->GetStringSelection(), "Data File (*.dat)");
        if (titles.size() == 1) test::Screenshot(&w, "kiro_wizard_data_file_dialog");
        if (typed.empty()) {
            test::Click(w.BtnCancel);
            return w.Result;
        }
        w.EditFileName->SetValue(typed);
        test::Click(w.BtnOpen);
        // The existence check closes the window; a stuck one ends the wait unanswered.
        EXPECT_TRUE(rig.Until([&] {
            test::Pump(1);
            return w.Result != wxID_NONE;
        }, 10000));
        return w.Result;
    };
    // The dialog lists the folder of the box's name.
    Form().EditFSFile[1]->SetValue("/Data/old.dat");
    test::Click(Form().BtnFSFile[1]);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "Data File");
    EXPECT_EQ(folders[0], "/Data");
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_EQ(Form().EditFSFile[1]->GetValue(), "/Data/weir_fs2.dat");
    const TAreaInfo* fs2 = Form().DataFileAreas().Find("final_storage_2");
    ASSERT_NE(fs2, nullptr);
    EXPECT_TRUE(fs2->edited);
    EXPECT_EQ(fs2->OutputFileName, "/Data/weir_fs2.dat");

    // A folder the server computer does not have: the dialog says so and
    // stays; Cancel leaves the box as it was.
    Form().EditFSFile[0]->SetValue("/Nowhere/fs1.dat");
    typed.clear();
    test::Click(Form().BtnFSFile[0]);
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_EQ(said, (std::vector<std::string>{"The path specified does not exist."}));
    EXPECT_EQ(Form().EditFSFile[0]->GetValue(), "/Nowhere/fs1.dat");

    // Page 20 lists the same areas; its "..." fills the selected area's name.
    Form().Navigator().rebuildVisitedPath(wpTables);
    ASSERT_EQ(Form().ActivePage(), wpTables);
    ASSERT_GT(Form().lbTables->GetCount(), 0u);
    Form().lbTables->SetSelection(0);
    wxCommandEvent select(wxEVT_LISTBOX, Form().lbTables->GetId());
    select.SetEventObject(Form().lbTables);
    select.SetInt(0);
    Form().lbTables->GetEventHandler()->ProcessEvent(select);
    const std::string area = Form().DataFileAreas().Items()[0].areaName;
    if (!Form().BtnTableFile->IsEnabled()) {  // an unscheduled area: tick it first
        Form().cbTableCollected->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, Form().cbTableCollected->GetId());
        tick.SetEventObject(Form().cbTableCollected);
        tick.SetInt(1);
        Form().cbTableCollected->GetEventHandler()->ProcessEvent(tick);
        if (Form().cbTableOption->GetSelection() == 0) {
            Form().cbTableOption->SetSelection(1);
            wxCommandEvent option(wxEVT_CHOICE, Form().cbTableOption->GetId());
            option.SetEventObject(Form().cbTableOption);
            option.SetInt(1);
            Form().cbTableOption->GetEventHandler()->ProcessEvent(option);
        }
    }
    ASSERT_TRUE(Form().BtnTableFile->IsEnabled());
    Form().EditTableFile->SetValue("/Data/t.dat");
    typed = "table.csv";
    test::Click(Form().BtnTableFile);
    EXPECT_EQ(Form().EditTableFile->GetValue(), "/Data/table.csv");
    EXPECT_EQ(Form().DataFileAreas().Find(area)->OutputFileName, "/Data/table.csv");
    Shot("kiro_wizard_tables");
    // A double click on the row takes it out of scheduled collection, and
    // the next one puts it back.
    for (const bool expected : {false, true}) {
        wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, Form().lbTables->GetId());
        twice.SetEventObject(Form().lbTables);
        twice.SetInt(0);
        Form().lbTables->GetEventHandler()->ProcessEvent(twice);
        EXPECT_EQ(Form().lbTables->IsChecked(0), expected);
        EXPECT_EQ(Form().cbTableCollected->GetValue(), expected);
        EXPECT_EQ(Form().DataFileAreas().Find(area)->scheduled, expected);
        EXPECT_EQ(Form().EditTableFile->IsEnabled(), expected);
    }
    TRemotePathSyntax::Reset();
}

// A send from page 19 shows the progress window with the bytes the logger
// took; its Cancel stops the send, and a send that goes through closes it.
TEST_F(KiroWizardWindow, SendProgressWindowFollowsTheSendAndCancels) {
    const std::string file = rig.work.string() + "/weir.dld";
    std::ofstream(file) << "BeginProg\nEndProg\n";  // 18 bytes
    Form().OpenDialogHook = [&](TQelOpenDialog& dialog) {
        dialog.FileName = file;
        return true;
    };
    Form().QuestionHook = [](const std::string&) { return true; };
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    rig.Settle(500);
    test::Pump();
    Form().Navigator().rebuildVisitedPath(wpProgram);
    EXPECT_EQ(qel::mirex::hold_program_sends(rig.stand(), "Weir", true), 0u);
    TProgressDialog& progress = Form().SendProgress();
    test::Click(Form().BtnSendProgram);  // connects first, then sends; the logger takes half and waits
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return progress.Visible() && progress.MaxProgress() > 0;
    }, 15000));
    EXPECT_EQ(progress.MaxProgress(), 18);
    EXPECT_EQ(progress.Progress(), 9);
    TFormProgressDialog* window = progress.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Sending Program.  Please Wait...");
    EXPECT_EQ(window->UpdateLabel->GetLabel(), "9 of 18 bytes sent");
    EXPECT_EQ(window->ProgressBar->GetValue(), 9);
    EXPECT_TRUE(window->BtnCancel->IsShown());
    EXPECT_FALSE(Form().FormEnabled());
    rig.Settle(100);
    test::Pump(10);
    test::Screenshot(window, "kiro_wizard_send_progress");

    test::Click(window->BtnCancel);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !progress.Visible() && Form().FormEnabled();
    }, 10000));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "The attempt to send the program was aborted.");
    auto kept = qel::mirex::station_program(rig.stand(), "Weir");
    EXPECT_FALSE(kept && kept->name.find("weir.dld") != std::string::npos);

    // Again, and the logger takes it all: the window closes with the result.
    messages.clear();
    test::Click(Form().BtnSendProgram);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return progress.Visible() && progress.Progress() == 9;
    }, 10000));
    EXPECT_EQ(qel::mirex::hold_program_sends(rig.stand(), "Weir", false), 1u);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !progress.Visible() && Form().FormEnabled() && !messages.empty();
    }, 10000));
    EXPECT_EQ(messages.back().rfind("The program was successfully sent to the datalogger.", 0), 0u) << messages.back();
    kept = qel::mirex::station_program(rig.stand(), "Weir");
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->name.find("weir.dld"), std::string::npos);

    // Refused by the server: the window goes and the form comes back.
    messages.clear();
    rig.stand().fail_next(232, 1);
    test::Click(Form().BtnSendProgram);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !messages.empty() && !progress.Visible() && Form().FormEnabled();
    }, 10000));
    EXPECT_EQ(messages.back(), "Unable to send the program.\r\nAnother transaction is in progress.");

    // Not compiled: an error box with OK and the help of the type's compile errors.
    ASSERT_TRUE(qel::mirex::set_program_send_outcome(rig.stand(), "Weir", 2));
    std::vector<int> contexts;
    std::string boxText;
    Form().ModalHook = [&](wxDialog& dialog) {
        contexts.push_back(GetHelpContext(&dialog));
        if (auto* box = dynamic_cast<TQelMessageForm*>(&dialog)) boxText = box->Message->GetLabel().utf8_string();
        return int(wxID_OK);
    };
    test::Click(Form().BtnSendProgram);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !contexts.empty() && !progress.Visible() && Form().FormEnabled();
    }, 10000));
    EXPECT_EQ(contexts, (std::vector<int>{294}));
    EXPECT_EQ(boxText.rfind("The datalogger could not compile the program.", 0), 0u) << boxText;
}

TEST_F(KiroWizardWindow, ReportedStationNameRowFollowsTheLink) {
    Form().IncludeInternalStationName = true;
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    rig.Settle(500);
    test::Pump();
    Form().Navigator().rebuildVisitedPath(wpProgram);
    // Down: empty, disabled, "Get".
    EXPECT_FALSE(Form().EditReportedName->IsEnabled());
    EXPECT_TRUE(Form().EditReportedName->GetValue().IsEmpty());
    EXPECT_EQ(Form().BtnReportedName->GetLabel(), "Get");
    test::Click(Form().BtnReportedName);  // connects first
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().BtnReportedName->GetLabel() == "Apply" && Form().FormEnabled();
    }, 15000));
    EXPECT_TRUE(Form().EditReportedName->IsEnabled());

    // Applying a new name warns first; its File Control button opens the
    // file-control window for the logger, and Cancel keeps the old name.
    const wxString before = Form().EditReportedName->GetValue();
    std::vector<std::string> warnings;
    Form().StationNameChangeHook = [&](TFormStationNameChange& warning) {
        warnings.push_back(warning.GetTitle().utf8_string());
        test::Click(warning.BtnFileControl);
        return int(wxID_CANCEL);
    };
    Form().EditReportedName->SetValue("Weir Renamed");
    test::Click(Form().BtnReportedName);
    EXPECT_EQ(warnings, std::vector<std::string>{"Change Reported Station Name"});
    ASSERT_NE(Form().FileControl(), nullptr);
    ASSERT_NE(Form().FileControl()->Window(), nullptr);
    EXPECT_EQ(Form().FileControl()->Window()->GetTitle(), "File Control: Weir");
    EXPECT_EQ(Form().EditReportedName->GetValue(), before);
    EXPECT_TRUE(Form().EditReportedName->IsEnabled());
}

TEST_F(KiroWizardWindow, ChangedPortAndNameComeBackOnCancel) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Form().EditStationName->SetValue("Weir Two");
    Form().cbComPort->SetValue("COM1");
    Form().HeadingClick(wpSummary);  // a forward jump: the path is applied on the way
    ASSERT_TRUE(OnPage(wpSummary, 10000));
    ASSERT_TRUE(rig.Until([&] { return InStand("Weir Two") == 1 && PortOf("Weir Two") == "COM1"; }, 10000));
    EXPECT_EQ(InStand("Weir"), 0u);
    test::Click(Form().BtnCancel);
    test::Pump();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0], std::make_pair(std::string("Weir"), TKiroCloseAction::caCancel));
    EXPECT_TRUE(rig.Until([&] { return InStand("Weir") == 1 && PortOf("Weir") == "COM3"; }, 10000)) << PortOf("Weir");
    EXPECT_EQ(InStand("Weir Two"), 0u);
}

TEST_F(KiroWizardWindow, AccessBelow3000ClosesWithTheSecurityMessage) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ASSERT_GT(qel::mirex::announce_access_level(rig.stand(), "Weir", 3000), 0u);
    rig.Settle(300);
    test::Pump();
    EXPECT_TRUE(closes.empty());
    EXPECT_TRUE(Form().IsShown());
    EXPECT_FALSE(Form().EditStationName->IsEnabled());  // below 4000: the name and connection pages are locked
    qel::mirex::announce_access_level(rig.stand(), "Weir", 2999);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !closes.empty();
    }, 5000));
    EXPECT_EQ(closes[0].second, TKiroCloseAction::caInvalidSecurity);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), SecurityClosedText());
    EXPECT_FALSE(Form().IsShown());
}

// A logger whose settings allow no change of its connection (below 4000)
// opens with its name and connection pages locked, not only after the
// level changes while the wizard runs.
TEST_F(KiroWizardWindow, AccessBelow4000LocksTheConnectionPagesFromTheStart) {
    ASSERT_GT(qel::mirex::announce_access_level(rig.stand(), "Weir", 3500), 0u);
    rig.Settle(300);
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(Form().EditStationName->IsEnabled());
    EXPECT_FALSE(Form().PageControl->GetPage(std::size_t(wpComPort))->IsEnabled());
    EXPECT_TRUE(Form().PageControl->GetPage(std::size_t(wpSettings))->IsEnabled());
}

TEST_F(KiroWizardWindow, CommunicationDisabledTwiceOpensTheFailureWindow) {
    Form().CommFailedHook = nullptr;  // the real window
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ASSERT_TRUE(qel::mirex::script_connects(rig.stand(), "Weir", {{6}, {6}}));
    rig.Settle(500);  // the wizard's station tools learn the map
    test::Click(Form().BtnCheckClock);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().CommFailedDialog().CommFailedForm() && Form().CommFailedDialog().CommFailedForm()->IsShown();
    }, 10000));
    EXPECT_EQ(qel::mirex::scripted_connects_left(rig.stand(), "Weir"), 0u);  // retried once
    EXPECT_EQ(Form().CommFailedDialog().CommFailedForm()->Model().ErrMsg(),
              "Failed to check the clock. Datalogger communication is disabled.");
    EXPECT_TRUE(Form().FormEnabled());
    Form().CommFailedDialog().Close();
}

TEST_F(KiroWizardWindow, ClockOffsetAndSecurityCodeLimits) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    // Typed into the offset's hours and minutes, the offset is stored in
    // setting 20 in milliseconds at once: -5 h is -18000000, -5 h 30 m
    // -19800000.
    TQelIntervalPicker* offset = Form().PickTimeOffset;
    EXPECT_EQ(offset->Model().CaptionText(tuHour), "hours");
    test::TypeChar(offset, '5');
    test::TypeChar(offset, '-');
    ASSERT_TRUE(rig.Until([&] {
        return rig.stand().device_setting("Weir", 20) == std::vector<std::uint8_t>{254, 237, 87, 128};
    }, 10000));
    test::KeyDown(offset, WXK_RIGHT);  // to the minutes
    test::TypeChar(offset, '3');
    test::TypeChar(offset, '0');
    EXPECT_EQ(offset->Model().FieldText(tuMinute), "30");
    ASSERT_TRUE(rig.Until([&] {
        return rig.stand().device_setting("Weir", 20) == std::vector<std::uint8_t>{254, 209, 224, 64};
    }, 10000));
    // The clock check shows the server's time adjusted by that offset.
    test::Click(Form().BtnCheckClock);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !Form().LabelSvrTime->GetLabel().empty();
    }, 10000));
    const std::string adjusted = Form().LabelSvrTime->GetLabel().ToStdString();
    // The server's clock: nanoseconds since 1990.
    const std::int64_t serverNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count() -
                                  631152000LL * 1000000000;
    const TDateTime now = LgrDateToDateTime(serverNs);
    bool offsetShown = false;
    for (int seconds = -5; seconds <= 1 && !offsetShown; ++seconds)
        offsetShown = adjusted == FormatDateTime("ddddd tt", now - 5.5 / 24 + seconds / 86400.0);
    EXPECT_TRUE(offsetShown) << adjusted << " at " << FormatDateTime("ddddd tt", now);
    // The security code's maximum follows the type's digit count: 9999 for
    // 4 digits, 99999 for 5, 0 for none.
    for (int type : {18, 44, 60}) {
        const std::uint32_t most = SecurityCodeMaximum(TOrvaneDevice::IntToDevType(type));
        SCOPED_TRACE("type " + std::to_string(type) + " up to " + std::to_string(most));
        Form().SetLgrType(TOrvaneDevice::IntToDevType(type));
        for (const auto& [typed, kept] : {std::pair<std::string, std::string>{std::to_string(most), std::to_string(most)},
                                          {std::to_string(std::uint64_t(most) + 1), "0"}}) {
            Form().EditSecurityCode->SetText("0");
            static_cast<wxTextCtrl*>(Form().EditSecurityCode)->SetValue(typed);
            EXPECT_EQ(Form().EditSecurityCode->Text(), kept) << typed;
        }
    }
    Form().SetLgrType(TOrvaneDevice::IntToDevType(18));
}

// A duplicate question answered Yes is kept in the logger's wizard ini file
// and not asked again.
TEST(KiroWizardDuplicates, AnsweredYesIsNotAskedAgain) {
    Rig rig{false, R"({
 "devices": [
  {"type": 11, "id": 1, "name": "COM3"},
  {"type": 14, "id": 2, "name": "Base", "parent": "COM3"},
  {"type": 27, "id": 3, "name": "Drop", "parent": "Base"},
  {"type": 18, "id": 4, "name": "Pond", "parent": "Drop"},
  {"type": 27, "id": 5, "name": "Drop2", "parent": "Base"},
  {"type": 18, "id": 6, "name": "Weir", "parent": "Drop2"}
 ],
 "deviceSettings": {"COM3": {"settings": {"15": ["COM3"]}}, "Drop": {"settings": {"12": [9]}},
                    "Drop2": {"settings": {"12": [5]}}}
})"};
    netmaptest::Codes first({dsAllSettingsRead});
    rig.settings.Subscribe(&first);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return first.count(dsAllSettingsRead) > 0; }, 10000));
    rig.settings.UnSubscribe(&first);
    TNetMapManipulator nmm;
    nmm.SetQelNetworkMap(&rig.map);
    nmm.SetQelDeviceSettings(&rig.settings);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    {
        TKiroWizardDialog wizard(frame, rig.conn, rig.map, rig.settings, nmm);
        std::vector<std::string> questions;
        wizard.Form().QuestionHook = [&](const std::string& q) {
            questions.push_back(q);
            return true;
        };
        wizard.Form().MessageHook = [](const std::string&) {};
        for (int run = 0; run < 2; ++run) {
            wizard.Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
            test::Pump();
            wizard.Form().Navigator().rebuildVisitedPath(wpNX205);
            ASSERT_EQ(wizard.Form().ActivePage(), wpNX205);
            wizard.Form().EditNX205->SetText("9");
            test::Click(wizard.Form().BtnNext);
            test::Pump();
            EXPECT_EQ(wizard.Form().ActivePage(), wpSettings) << run;
            EXPECT_EQ(questions.size(), 1u) << run;  // asked in the first run only
            test::Click(wizard.Form().BtnCancel);  // a change's Cancel keeps the answers
            test::Pump();
        }
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions[0], NX205UsedQuestion());
    }
    frame->Destroy();
    test::Pump();
}

// "UDP Search..." needs a server of version 1.10.2.0 or later.
TEST(KiroWizardUdpSearch, EnabledFromServerVersion1_10_2_0) {
    for (const auto& [version, enabled] : {std::pair<const char*, bool>{"1.10.1.9", false}, {"1.10.2.0", true}}) {
        Rig rig{false, std::string(R"({"version": ")") + version + R"(", "devices": [{"type": 11, "id": 1, "name": "COM3"}]})"};
        rig.Connect();
        TNetMapManipulator nmm;
        nmm.SetQelNetworkMap(&rig.map);
        nmm.SetQelDeviceSettings(&rig.settings);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
        {
            TKiroWizardDialog wizard(frame, rig.conn, rig.map, rig.settings, nmm);
            wizard.Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
            test::Pump();
            EXPECT_EQ(wizard.Form().BtnUDPSearch->IsEnabled(), enabled) << version;
        }
        frame->Destroy();
        test::Pump();
    }
}

namespace {

// A Trellan logger, "Ridge" at address 7, behind its Trellan port on COM4.
// The server runs one router for all ports (server setting 12), at the
// computer's address 20, which is also the port's.
const char* const kKiroTrellanWorld = R"({
 "settings": {"11": 20, "12": true},
 "devices": [
  {"type": 11, "id": 1, "name": "COM4"},
  {"type": 36, "id": 20, "name": "RidgePort", "parent": "COM4"},
  {"type": 44, "id": 3, "name": "Ridge", "parent": "RidgePort"}
 ],
 "deviceSettings": {
  "COM4": {"settings": {"15": ["COM4"]}},
  "Ridge": {"settings": {"55": [7]}}
 }
})";

// The communication test of the Trellan logger: its first answer fails
// ("unable to communicate") while the neighbour search on its port finds
// other addresses, which the address chooser offers.
struct KiroWizardTrellan : KiroWizardWindow {
    KiroWizardTrellan() : KiroWizardWindow(kKiroTrellanWorld) {}
    std::vector<std::string> offered;
    int pageUnderChooser = -1;
    // Opens Ridge in edit mode, jumps to the communication test and starts
    // it; the chooser is answered by `answer` (the address to apply, or
    // empty for "Do Not Apply Address").
    void TestCommunication(const std::vector<qel::mirex::ScriptedConnect>& script, const std::string& answer,
                           const std::string& shot) {
        ASSERT_TRUE(qel::mirex::set_neighbours(rig.stand(), "RidgePort", {12, 30}));
        Form().ModalHook = [this, answer, shot](wxDialog& dialog) {
            auto& chooser = dynamic_cast<TFormTrellanFound&>(dialog);
            pageUnderChooser = Form().ActivePage();
            for (unsigned i = 0; i < chooser.cbTrellan->GetCount(); ++i)
                offered.push_back(std::string(chooser.cbTrellan->GetString(i).utf8_string()));
            chooser.Show();
            test::Pump(5);
            if (!shot.empty()) test::Screenshot(&chooser, shot);
            if (answer.empty()) {
                test::Click(chooser.Button1);
            } else {
                chooser.cbTrellan->SetStringSelection(answer);
                wxCommandEvent picked(wxEVT_CHOICE, chooser.cbTrellan->GetId());
                picked.SetEventObject(chooser.cbTrellan);
                chooser.cbTrellan->GetEventHandler()->ProcessEvent(picked);
                test::Click(chooser.BtnApply);
            }
            chooser.Hide();
            return chooser.ApplyClicked ? wxID_OK : wxID_CANCEL;
        };
        wizard->Execute(TComPathTask::cpChange, "Ridge", rig.work.string() + "/", rig.work.string() + "/");
        test::Pump();
        Form().HeadingClick(wpEstablish);  // the summary applies the path on the way
        ASSERT_TRUE(OnPage(wpEstablish, 10000));
        ASSERT_TRUE(Form().rbTestYes->GetValue());
        ASSERT_TRUE(qel::mirex::script_connects(rig.stand(), "Ridge", script));
        Next();
    }
};

}  // namespace

// "Apply Address": the chosen address becomes the logger's Trellan address
// in the map, and the test connects again, now on-line.
TEST_F(KiroWizardTrellan, AddressChooserAppliesTheChosenAddressAndConnectsAgain) {
    TestCommunication({{3}, {1}}, "30", "kiro_wizard_chooser");
    ASSERT_TRUE(OnPage(wpSucceeded, 20000));
    EXPECT_EQ(offered, (std::vector<std::string>{"12", "30"}));
    EXPECT_EQ(Form().EditTrellanAddr->Text(), "30");
    EXPECT_TRUE(rig.Until([&] { return rig.stand().device_setting("Ridge", 55) == std::vector<std::uint8_t>{0, 30}; },
                          10000));
    EXPECT_EQ(qel::mirex::scripted_connects_left(rig.stand(), "Ridge"), 0u);
    EXPECT_TRUE(std::none_of(messages.begin(), messages.end(),
                             [](const std::string& m) { return m.rfind("failed: ", 0) == 0; }));
}

// "Do Not Apply Address": the failure window with the connect's failure
// message, and the failure page; the address stays.
TEST_F(KiroWizardTrellan, DoNotApplyAddressShowsTheFailureWindowAndPage) {
    TestCommunication({{3}}, "", "");
    ASSERT_TRUE(OnPage(wpFailed, 20000));
    // Addresses were offered: the failure names no reason of its own.
    const std::string failure = "Unable to connect to the datalogger. ";
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !messages.empty() && messages.back().rfind("failed: ", 0) == 0;
    }, 10000));
    EXPECT_EQ(messages.back(), "failed: " + failure);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "failed: " + failure), 1);
    std::string shown(Form().LabelFailure->GetLabelText().utf8_string());
    std::replace(shown.begin(), shown.end(), '\n', ' ');  // wrapped at blanks
    EXPECT_EQ(shown, failure);
    EXPECT_GE(Form().LabelFailure->GetSize().x, Form().LabelFailure->GetTextExtent(failure).x - 1) << "shown whole";
    for (wxStaticText* heading : Form().Headings)
        EXPECT_EQ(heading->GetFont().GetWeight() == wxFONTWEIGHT_BOLD,
                  heading->GetLabel() == "Communication Test") << heading->GetLabel();
    EXPECT_EQ(offered, (std::vector<std::string>{"12", "30"}));
    EXPECT_EQ(pageUnderChooser, wpFailed) << "the failure is set before the chooser can be answered";
    EXPECT_EQ(Form().EditTrellanAddr->Text(), "7");
    EXPECT_EQ(rig.stand().device_setting("Ridge", 55), (std::vector<std::uint8_t>{0, 7}));
    EXPECT_TRUE(Form().FormEnabled());
    Shot("kiro_wizard_trellan_failed");
}

namespace {

// A second Add preselects the logger type chosen last (the wizard's ini
// file keeps it), shows it chosen in the list, and proposes a name for it
// that no logger of the map has yet: the first logger's own name is taken.
TEST_F(KiroWizardWindow, ASecondAddPreselectsTheLastTypeWithANameNotYetTaken) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ChooseDirectLogger("LX112");
    Next();
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return Form().ActivePage() >= wpSecurity && Form().FormEnabled();
        },
        10000));
    test::Click(Form().BtnFinish);
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return !wizard->Showing();
        },
        10000));
    rig.Settle(300);

    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Next();
    ASSERT_EQ(Form().ActivePage(), wpSelectLogger);
    EXPECT_EQ(Form().LgrType(), TOrvaneDevice::IntToDevType(18));
    ASSERT_NE(Form().lbLgrType->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Form().EditStationName->GetValue(), "LX112_2");
    EXPECT_EQ(Form().GetTitle(), "KiroSetup Wizard - LX112_2 ( LX112 )");
    Shot("kiro_wizard_second_add");
    test::Click(Form().BtnCancel);
    test::Pump();
}

// An add fills the pages from its new, empty path before the server's
// defaults arrive, as a change fills them from the logger's path: the
// connection types of the logger type chosen last are offered at once with
// the first one chosen, the server's defaults for them are asked for at the
// start; until they come the fields hold the new path's values.
TEST_F(KiroWizardWindow, AnAddStartsFromItsEmptyPathThenTheServersDefaults) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Next();
    ASSERT_EQ(Form().ActivePage(), wpSelectLogger);
    for (unsigned i = 0; i < Form().lbLgrType->GetItemCount() && Form().LgrType() != TOrvaneDevice::IntToDevType(18);
         ++i)
        ClickType(i);
    ASSERT_EQ(Form().LgrType(), TOrvaneDevice::IntToDevType(18));
    test::Click(Form().BtnCancel);
    test::Pump();
    rig.Settle(200);

    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    // The new path's values (packet-network address 1, baud rate 9600) and
    // its connection types, before any answer of the server.
    EXPECT_EQ(Form().EditTrellanAddr->Text(), "1");
    EXPECT_EQ(Form().cbBaudRate->GetStringSelection(), "9600");
    ASSERT_GT(Form().lbConnType->GetCount(), 0u);
    EXPECT_EQ(Form().lbConnType->GetSelection(), 0);
    EXPECT_EQ(Form().lbConnType->GetString(0), "Direct Connect");
    // The defaults of a direct logger of that type come without the user
    // leaving the first pages, and fill the fields the user has not set.
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return Form().PickMaxTime->Interval() == 60000;
        },
        8000));
    rig.Settle(200);
    test::Pump();
    EXPECT_EQ(Form().cbBaudRate->GetStringSelection(), "9600");
    EXPECT_EQ(Form().ActivePage(), wpIntroduction);
    test::Click(Form().BtnCancel);
    test::Pump();
    EXPECT_EQ(InStand("LX112"), 0u);
}

// An apply refused at once while adding gives the logger-type list back,
// also after an earlier apply when the logger has left the map since (here
// deleted behind the wizard's back, and added again under a name the map
// refuses).
TEST_F(KiroWizardWindow, AnAddRefusedAtOnceGivesTheTypeListBack) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    ChooseDirectLogger("Dam");
    Next();  // the first apply
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return Form().ActivePage() >= wpSecurity && Form().FormEnabled();
        },
        10000));
    ASSERT_TRUE(rig.Until([&] { return InStand("Dam") == 1; }, 10000));
    EXPECT_FALSE(Form().lbLgrType->IsEnabled());

    ASSERT_TRUE(rig.map.DeleteBranch("Dam"));
    rig.map.Apply();
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return InStand("Dam") == 0 && rig.map.GetDevice("Dam") == nullptr;
        },
        10000));
    Form().EditStationName->ChangeValue("Dam|");
    while (Form().ActivePage() > wpSettings) {
        test::Click(Form().BtnBack);
        test::Pump();
    }
    ASSERT_EQ(Form().ActivePage(), wpSettings);
    Next();  // applies again: the add is refused at once
    test::Pump();
    EXPECT_EQ(Form().ActivePage(), wpSettings);
    EXPECT_TRUE(Form().FormEnabled());
    EXPECT_TRUE(Form().lbLgrType->IsEnabled());
    EXPECT_EQ(Form().lbLgrType->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
    test::Click(Form().BtnCancel);
    test::Pump();
}

// A wizard made while another language is chosen shows that language's
// texts, looked up under the form's name.
TEST_F(KiroWizardWindow, ANewWizardTakesTheChosenLanguagesTexts) {
    ASSERT_TRUE(maintest::UseGermanTestLanguage(rig.work / "languages"));
    {
        TKiroWizardDialog second(frame, rig.conn, rig.map, rig.settings, nmm);
        EXPECT_EQ(second.Form().BtnCancel->GetLabel(), "Abbrechen");
    }
    TStringLoader::Free();
    test::Pump();
}

// Only a key kept in the name field makes the name the user's own: a name
// put there another way (pasted with the mouse) gives way to the proposed
// name of the next type chosen; a typed one stays.
TEST_F(KiroWizardWindow, ATypedNameStaysWhenTheTypeChangesAPastedOneDoesNot) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    Next();
    ASSERT_EQ(Form().ActivePage(), wpSelectLogger);
    wxVListBox* list = Form().lbLgrType;
    auto click = [this](unsigned i) { ClickType(i); };
    ASSERT_GE(list->GetItemCount(), 2u);
    auto name = [this] { return std::string(Form().EditStationName->GetValue().utf8_string()); };
    click(0);
    const std::string first = name();
    click(1);
    const std::string second = name();
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);

    Form().EditStationName->SetValue("Pasted");  // no key pressed
    click(0);
    EXPECT_EQ(name(), first);

    test::TypeChar(Form().EditStationName, '*');  // discarded: not the user's yet
    EXPECT_EQ(name(), first);
    click(1);
    EXPECT_EQ(name(), second);

    Form().EditStationName->SetInsertionPointEnd();
    test::TypeChar(Form().EditStationName, 'Q');
    const std::string typed = name();
    EXPECT_EQ(typed, second + "Q");
    click(0);
    EXPECT_EQ(name(), typed);
    EXPECT_EQ(std::string(Form().GetTitle().utf8_string()).find(typed) != std::string::npos, true);
    test::Click(Form().BtnCancel);
    test::Pump();
}

}  // namespace
