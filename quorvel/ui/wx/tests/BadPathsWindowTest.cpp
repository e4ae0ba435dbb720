// What the main window answers when a logger goes wrong, against the hosted
// stand-in's loggers for it ("badPathLoggers"): a logger that checks its
// security code, one that does not answer, and one on a slow link whose
// collection is cancelled from its activity window and then cut short by
// closing the main window.
#include "WxTestSupport.h"

#include "quorvel/collect/DataCollector.h"
#include "quorvel/ui/MainForm.h"
#include "quorvel/ui/PageForms.h"
#include "quorvel/frame/ProgressDialogs.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_stations.h"

#include <gtest/gtest.h>

#include "MainTestSupport.h"
#include "MainWindowPlace.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

#include <filesystem>
#include <fstream>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

using maintest::PumpUntil;

bool Has(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(BadPathsWindow, SecurityCodeNoAnswerAndACollectionCancelledOrClosed) {
    const maintest::MainWindowPlace place("qbadpathwx");
    // The server's folder holds the world: the built-in one with the loggers that go wrong.
    const fs::path serverDir = place.work / "sys" / "bin";
    fs::create_directories(serverDir);
    fs::permissions(serverDir, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(serverDir / "mirex-world.json") << R"({"badPathLoggers": true})";

    std::vector<std::string> messages;
    TFormMain* form = maintest::StartMainWindow(place, messages);
    ASSERT_TRUE(form);
    // Three built-in loggers, three that go wrong and Lakeside for File Control.
    ASSERT_TRUE(PumpUntil([&] { return form->lbLgrs->GetItemCount() == 7; }));
    auto& stand = qel::mirex::library_server();
    auto state = [&] { return form->Logic().States().ConnState(); };
    auto connect = [&](const std::string& logger) {
        int line = -1;
        const auto& entries = form->Logic().Loggers.Entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->Name == logger) line = int(i);
        ASSERT_GE(line, 0) << logger;
        form->lbLgrs->SetSelection(line);
        wxCommandEvent dbl(wxEVT_LISTBOX_DCLICK, form->lbLgrs->GetId());
        dbl.SetInt(line);
        dbl.SetEventObject(form->lbLgrs);
        form->lbLgrs->GetEventHandler()->ProcessEvent(dbl);
        ASSERT_EQ(form->Logic().Loggers.CurrLgrName(), logger);
    };

    // A wrong security code: the connect fails and says why.
    connect("Secured_Gate");
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(state(), TConnectionState::csDisconnected);
    EXPECT_TRUE(Has(messages, "Failed to connect to Secured_Gate.")) << messages.front();
    EXPECT_TRUE(Has(messages, "The datalogger security code is not valid.")) << messages.front();
    // With the logger's code in its settings it connects.
    messages.clear();
    ASSERT_TRUE(stand.set_device_setting("Secured_Gate", 6, {0, 0, 0, 4, '4', '3', '2', '1'}));
    connect("Secured_Gate");
    ASSERT_TRUE(PumpUntil([&] { return state() == TConnectionState::csConnected; }));
    EXPECT_TRUE(messages.empty()) << messages.front();
    form->Logic().States().GoToDisconnectState(false);

    // A logger that does not answer: the wait message stays until the link
    // gives up, then the connect fails with the reason.
    connect("Silent_Quarry");
    EXPECT_EQ(state(), TConnectionState::csConnecting);
    EXPECT_TRUE(form->Logic().TimedMessage.Showing());
    test::Pump();
    EXPECT_TRUE(messages.empty());
    stand.advance_clock(qel::mirex::kNoAnswerMs);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(state(), TConnectionState::csDisconnected);
    EXPECT_TRUE(Has(messages, "Failed to connect to Silent_Quarry.")) << messages.front();
    EXPECT_TRUE(Has(messages, "Unable to communicate with the datalogger.")) << messages.front();
    messages.clear();

    // A slow logger: its collection runs until the activity window's Cancel.
    connect("Slow_Reservoir");
    ASSERT_TRUE(PumpUntil([&] { return state() == TConnectionState::csConnected; }));
    TFormCollect* collect = form->FormCollect;
    collect->ModalActivity = false;
    form->PageControl->SetSelection(2);
    test::Pump();
    ASSERT_TRUE(PumpUntil([&] { return collect->lvTables->GetItemCount() > 0 && collect->BtnCollect->IsEnabled(); }));
    auto startCollection = [&] {
        test::Click(collect->BtnCollect);
        ASSERT_TRUE(collect->Logic().CollectingData());
        ASSERT_TRUE(PumpUntil([&] { return collect->ActivityDialog.Visible(); }))
            << (messages.empty() ? "" : messages.front());
        // The poll has gone to the server; it takes its time.
        stand.advance_clock(100);
        test::Pump();
        EXPECT_TRUE(collect->Logic().CollectingData());
    };
    startCollection();
    EXPECT_TRUE(test::Screenshot(collect->ActivityDialog.Window(), "collect_activity"));
    test::Click(collect->ActivityDialog.Window()->CancelButton);
    ASSERT_TRUE(PumpUntil([&] { return !collect->Logic().CollectingData(); }));
    EXPECT_FALSE(collect->ActivityDialog.Visible());
    EXPECT_TRUE(collect->BtnCollect->IsEnabled());
    EXPECT_EQ(state(), TConnectionState::csConnected);
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The stopped poll's own answer comes after the stop; a clock check on
    // the Clock/Program page answered later shows that it has come.
    auto stoppedPollAnswered = [&] {
        if (collect->Details()->IsShown()) collect->Details()->Finish();
        form->PageControl->SetSelection(0);
        test::Pump();
        form->PnlMain->StaticLgrTime->SetLabel("");
        ASSERT_TRUE(PumpUntil([&] { return !form->PnlMain->StaticLgrTime->GetLabel().empty(); }));
        form->PageControl->SetSelection(2);
        test::Pump();
    };
    stoppedPollAnswered();

    // As the program shows it, the activity window is modal: its Cancel
    // ends the collection from inside its own loop.
    collect->ModalActivity = true;
    bool cancelledInModal = false;
    wxTimer canceller;
    canceller.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        TFormActivity* w = collect->ActivityDialog.Window();
        if (cancelledInModal || !w || !w->IsModal()) return;
        cancelledInModal = true;
        test::Click(w->CancelButton);
    });
    canceller.Start(50);
    test::Click(collect->BtnCollect);
    ASSERT_TRUE(PumpUntil([&] { return cancelledInModal && !collect->Logic().CollectingData(); }));
    canceller.Stop();
    EXPECT_FALSE(collect->ActivityDialog.Visible());
    EXPECT_EQ(state(), TConnectionState::csConnected);
    collect->ModalActivity = false;
    stoppedPollAnswered();

    // Closing the main window during a collection asks first, then stops it
    // and closes.
    startCollection();
    std::vector<std::string> questions;
    form->ConfirmHook = [&](const std::string& q) {
        questions.push_back(q);
        return true;
    };
    bool gone = false;
    form->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == form) gone = true;
        e.Skip();
    });
    form->Close();
    ASSERT_TRUE(PumpUntil([&] { return gone; }));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("You are currently collecting data from Slow_Reservoir."), std::string::npos)
        << questions[0];
    test::Pump();
}

}  // namespace quorvel
