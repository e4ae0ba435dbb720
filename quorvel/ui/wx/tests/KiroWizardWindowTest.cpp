// The setup wizard window under Xvfb: real widgets driven by synthetic
// events against the in-process stand-in.
#include "quorvel/ui/KiroWizardForm.h"

#include "NetmapRig.h"
#include "WizardWorld.h"
#include "WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

namespace {

using namespace quorvel;
using netmaptest::Rig;

struct KiroWizardWindow : ::testing::Test {
    Rig rig{false, quorvel::wizardtest::kWizardWorld};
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
        Form().Refresh();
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
    // Page 1 to 3 of a direct logger of type 18 named `name` on COM8.
    void ChooseDirectLogger(const std::string& name) {
        Next();
        ASSERT_EQ(Form().ActivePage(), wpSelectLogger);
        wxVListBox* list = Form().lbLgrType;
        int index = -1;
        for (unsigned i = 0; i < list->GetItemCount(); ++i) {
            list->SetSelection(int(i));
            wxCommandEvent e(wxEVT_LISTBOX, list->GetId());
            e.SetEventObject(list);
            e.SetInt(int(i));
            list->GetEventHandler()->ProcessEvent(e);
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
        ASSERT_EQ(Form().ActivePage(), wpSettings);
    }
};

}  // namespace

TEST_F(KiroWizardWindow, AddsADirectLoggerThroughEveryPage) {
    wizard->Execute(TComPathTask::cpAdd, "", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_TRUE(wizard->Showing());
    EXPECT_EQ(Form().HeadingTexts().size(), 8u);
    Shot("kiro_wizard_intro");
    ChooseDirectLogger("Dam");
    EXPECT_EQ(Form().PageControl->GetSelection(), wpSettings);
    EXPECT_TRUE(Form().PageControl->GetPage(wpSettings)->IsShown());
    EXPECT_FALSE(Form().PageControl->GetPage(wpIntroduction)->IsShown());
    EXPECT_TRUE(Form().IsShown());
    Next();  // applies the path; the summary follows its completion
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return Form().ActivePage() >= wpSecurity && Form().FormEnabled();
    }, 10000));
    if (Form().ActivePage() == wpSecurity) {
        Form().EditSecurityCode->SetValue("0");
        Next();
    }
    ASSERT_TRUE(OnPage(wpSummary));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(InStand("Dam"), 1u);
    Next();
    ASSERT_EQ(Form().ActivePage(), wpEstablish);
    Next();  // "Yes": the communication test
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return (Form().ActivePage() == wpSucceeded || Form().ActivePage() == wpFailed) && Form().FormEnabled();
    }, 15000));
    Next();
    ASSERT_EQ(Form().ActivePage(), wpClock);
    Next();
    ASSERT_EQ(Form().ActivePage(), wpProgram);
    Next();
    ASSERT_EQ(Form().ActivePage(), wpComplete);
    test::Click(Form().BtnFinish);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !closes.empty();
    }, 5000));
    EXPECT_EQ(closes[0].first, "Dam");
    EXPECT_TRUE(closes[0].second == TKiroCloseAction::caFinishConnected ||
                closes[0].second == TKiroCloseAction::caFinishDisconnected);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(wizard->Showing());
    rig.Settle(300);
    EXPECT_EQ(InStand("Dam"), 1u);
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

TEST_F(KiroWizardWindow, EditModeJumpsByHeadingAndRepeatersInTheGrid) {
    wizard->Execute(TComPathTask::cpChange, "Weir", rig.work.string() + "/", rig.work.string() + "/");
    test::Pump();
    EXPECT_EQ(Form().ActivePage(), wpSelectLogger);
    EXPECT_FALSE(Form().lbLgrType->IsEnabled());
    EXPECT_TRUE(Form().BtnFinish->IsEnabled());
    EXPECT_EQ(std::string(Form().cbComPort->GetValue().utf8_string()), "COM3");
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
