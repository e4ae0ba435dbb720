// The station status window's logic and its dialog against the in-process
// stand-in: Weir (type 32) has a status table, Hilltop (type 20) is a
// classic logger read through the statistics.
#include "quorvel/collect/StationStatus.h"

#include "NetmapRig.h"

#include "quorvel/client/QelDebug.h"

#include "qel/platform/mirex_standin_status.h"
#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using netmaptest::Rig;

class StationStatusRig : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base = rig.work.string();
        qel::platform::Registry::set_store_files(base + "/machine-registry", base + "/user-registry");
        qel::platform::Registry::write_string(qel::platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell",
                                              "SharedAppLib", QEL_STATUS_SUMMARY_DIR);
        dialog.ServerConnection = &rig.conn;
        dialog.OnStatusChecked = [this] { ++checked; };
        dialog.OnClose = [this] { ++closed; };
        if (std::getenv("QEL_STATUS_TRACE"))
            SetDebugTraceSink([](std::string_view ch, std::string_view line) {
                if (ch == "Status") std::fprintf(stderr, "[Status] %.*s\n", int(line.size()), line.data());
            });
        rig.Connect();
    }
    void TearDown() override {
        SetDebugTraceSink(nullptr);
        qel::platform::Registry::set_store_files("", "");
    }

    TStationStatus& Logic() { return dialog.Window()->Logic(); }
    THeadlessStatusWindow& Headless() { return static_cast<THeadlessStatusWindow&>(*dialog.Window()); }
    std::string SummaryText() { return dialog.Window() ? Logic().Summary.Visible().getText() : std::string(); }
    // The loggers record on the stand-in's scan clock: it moves on 10 s
    // (a "Status" record) at a time while waiting.
    bool Scanning(const std::function<bool()>& pred, std::uint32_t ms = 15000) {
        for (std::uint32_t waited = 0; waited < ms; waited += 250) {
            if (rig.Until(pred, 250)) return true;
            rig.stand().advance_clock(10000);
        }
        return pred();
    }
    bool SummaryHas(const std::string& text, std::uint32_t ms = 15000) {
        return Scanning([&] { return SummaryText().find(text) != std::string::npos; }, ms);
    }
    const TTextLabel* Label(const std::string& text) {
        for (auto& l : Logic().Summary.Visible().Labels())
            if (l->Caption.find(text) != std::string::npos) return l.get();
        return nullptr;
    }
    TTextLabel* ResetButton() {
        for (auto& l : Logic().Summary.Visible().Labels())
            if (l->IsControl) return l.get();
        return nullptr;
    }

    Rig rig;
    TStatusDialog dialog;
    int checked = 0, closed = 0;
};

TEST_F(StationStatusRig, CheckWithoutErrorsReportsCheckedAndReleasesTheWindow) {
    dialog.checkStatus("Weir", nullptr);
    ASSERT_NE(dialog.Window(), nullptr);
    EXPECT_FALSE(dialog.Showing());
    ASSERT_TRUE(Scanning([&] { return checked == 1; }));
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_EQ(closed, 0);
}

TEST_F(StationStatusRig, CheckWithErrorsGoesToTheHandlerOrShowsTheWindowAndWarning) {
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "Battery", 10.5));
    int errors = 0;
    dialog.OnStatusErrors = [&] { ++errors; };
    dialog.checkStatus("Weir", nullptr);
    ASSERT_TRUE(Scanning([&] { return errors == 1; }));
    EXPECT_EQ(checked, 0);
    EXPECT_FALSE(dialog.Showing());
    EXPECT_EQ(Logic().Summary.errors(), "Battery: 10.50 V (low)");

    // Nobody handles errors: the window shows itself with the warning.
    dialog.OnStatusErrors = nullptr;
    dialog.FormStatusAbortShow();
    rig.Settle();
    dialog.checkStatus("Weir", nullptr);
    ASSERT_TRUE(Scanning([&] { return dialog.Window() && !Headless().Warnings.empty(); }));
    EXPECT_TRUE(dialog.Showing());
    EXPECT_EQ(Headless().Warnings[0], "The following error(s) were found:\r\nBattery: 10.50 V (low)");
    EXPECT_EQ(Label("Battery")->Font.color, summary::clSummaryRed);
}

TEST_F(StationStatusRig, ExecuteShowsTheSummaryAndResetWritesTheCounter) {
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "WatchdogErrors", 2));
    dialog.Execute("Weir", nullptr, true);
    EXPECT_TRUE(dialog.Showing());
    ASSERT_TRUE(SummaryHas("Watchdog Errors: 2"));
    EXPECT_NE(SummaryText().find("Station Name: Weir"), std::string::npos);
    EXPECT_EQ(Label("Watchdog Errors")->Font.color, summary::clSummaryRed);
    TTextLabel* reset = ResetButton();
    ASSERT_NE(reset, nullptr);
    reset->OnClick();
    EXPECT_FALSE(reset->Enabled);
    // 276 writes 0; the refresh after the answer shows it in the next record.
    ASSERT_TRUE(SummaryHas("Watchdog Errors: 0", 15000));
    EXPECT_EQ(ResetButton(), nullptr);
    EXPECT_EQ(Label("Watchdog Errors")->Font.color, summary::clSummaryGreen);
    // An unattended check while the window shows does nothing.
    dialog.checkStatus("Weir", nullptr);
    EXPECT_EQ(Logic().StatusType, TStatusType::stManual);
}

TEST_F(StationStatusRig, ThirdBusyAnswerIsReported) {
    // Each refresh polls "DataTableInfo", then "Status": both busy three times.
    for (int i = 0; i < 6; ++i) rig.stand().fail_next(332, 10);
    dialog.Execute("Weir", nullptr, true);
    ASSERT_TRUE(rig.Until([&] { return SummaryText() == "Error polling Status Table.The Datalogger is busy."; }))
        << SummaryText();
    EXPECT_EQ(Label("busy")->Font.color, summary::clSummaryRed);
    EXPECT_EQ(Logic().pollCount(), 3);
}

TEST_F(StationStatusRig, FailingTableInfoPollStillBuildsTheSummary) {
    rig.stand().fail_next(332, 6);  // the first poll is "DataTableInfo"'s
    dialog.Execute("Weir", nullptr, true);
    ASSERT_TRUE(SummaryHas("Station Name: Weir", 15000)) << SummaryText();
    EXPECT_TRUE(Logic().TableInfoTableExists());
}

TEST_F(StationStatusRig, ClassicLoggerReadsStatisticsAndResetsByCommand) {
    ASSERT_TRUE(rig.stand().set_statistic("Hilltop", "Watchdog_Timer_Reset Count", 3));
    dialog.Execute("Hilltop", nullptr, true);
    ASSERT_TRUE(SummaryHas("Watchdog Errors: 3", 15000)) << SummaryText();
    EXPECT_FALSE(Logic().hasStatusTable());
    TTextLabel* reset = ResetButton();
    ASSERT_NE(reset, nullptr);
    reset->OnClick();
    EXPECT_FALSE(reset->Enabled);
    ASSERT_TRUE(SummaryHas("Watchdog Errors: 0", 15000)) << SummaryText();

    // A failing classic request says so.
    rig.stand().fail_next(1051, 3);
    Logic().Refresh();
    ASSERT_TRUE(rig.Until([&] { return !Headless().Messages.empty(); }));
    EXPECT_EQ(Headless().Messages[0], "Failed to retrieve status values.\r\nA communication failure has occurred.");
}

// A logger whose "Status" table is missing from the server's definitions
// until they are updated from the logger (252): the window asks for the
// update and builds the summary from the table it brings; a failing update
// says why.
TEST_F(StationStatusRig, MissingStatusTableIsFetchedByATableDefinitionUpdate) {
    ASSERT_TRUE(qel::mirex::hold_status_table_until_update(rig.stand(), "Weir"));
    std::vector<std::string> steps;
    SetDebugTraceSink([&](std::string_view ch, std::string_view line) {
        if (ch == "Status") steps.emplace_back(line);
    });
    auto traced = [&](const std::string& step) { return std::find(steps.begin(), steps.end(), step) != steps.end(); };
    dialog.setContinuousChecking(true);
    dialog.checkStatus("Weir", nullptr);
    ASSERT_TRUE(Scanning([&] { return checked == 1; }));
    EXPECT_TRUE(traced("No Status Table, Updating Table Defs"));
    EXPECT_FALSE(traced("Table Defs Updated, but still no status table"));
    EXPECT_NE(SummaryText().find("Station Name: Weir"), std::string::npos) << SummaryText();
    SetDebugTraceSink(nullptr);
}

// The update's answer comes before the new table's definition: the window
// waits for the definition before it advises and polls, so the poll's
// record reaches the summary without waiting for the logger's next scan.
TEST_F(StationStatusRig, UpdatedStatusTableIsPolledOnceDefined) {
    ASSERT_TRUE(qel::mirex::hold_status_table_until_update(rig.stand(), "Weir"));
    dialog.Execute("Weir", nullptr, true);
    EXPECT_TRUE(rig.Until([&] { return SummaryText().find("Station Name: Weir") != std::string::npos; }, 5000))
        << SummaryText();
}

TEST_F(StationStatusRig, FailingTableDefinitionUpdateIsShown) {
    ASSERT_TRUE(qel::mirex::hold_status_table_until_update(rig.stand(), "Weir"));
    rig.stand().fail_next(252, 4);
    dialog.Execute("Weir", nullptr, true);
    ASSERT_TRUE(rig.Until([&] { return SummaryText().find("Error polling") != std::string::npos; }, 10000));
    EXPECT_EQ(SummaryText(), "Error polling Status Table.A communication failure has occurred.");
    // The definitions count as updated: a refresh does not ask again.
    Logic().Refresh();
    EXPECT_EQ(SummaryText(), "Station status is not available.Ensure there is a running program.");
}

// "Status" is an on-demand table: the window's poll brings a record of the
// current values although the logger's clock stands still.
TEST_F(StationStatusRig, PollBringsAFreshStatusRecordWithoutWaitingForTheScan) {
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "Battery", 12.25));
    dialog.Execute("Weir", nullptr, true);
    ASSERT_TRUE(rig.Until([&] { return SummaryText().find("Battery: 12.25 V") != std::string::npos; }, 10000))
        << SummaryText();
}

TEST_F(StationStatusRig, LeavingTheMapClosesTheWindow) {
    dialog.Execute("Weir", nullptr, true);
    ASSERT_TRUE(SummaryHas("Station Name: Weir", 15000));
    ASSERT_TRUE(rig.stand().delete_device("Weir"));
    ASSERT_TRUE(rig.Until([&] { return closed == 1; }, 10000));
    EXPECT_FALSE(dialog.Showing());
    EXPECT_EQ(dialog.Window(), nullptr);
}

TEST_F(StationStatusRig, ExecuteTakesOverACheckOfTheSameLoggerAndAnotherLoggerReleasesIt) {
    dialog.setContinuousChecking(true);
    dialog.checkStatus("Weir", nullptr);
    iStatusWindow* window = dialog.Window();
    dialog.Execute("Weir", nullptr, false);
    EXPECT_EQ(dialog.Window(), window);
    EXPECT_EQ(Logic().StatusType, TStatusType::stManual);
    EXPECT_FALSE(Logic().AllowReset);
    EXPECT_TRUE(window->IsVisible());
    dialog.Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(dialog.Window(), window);  // kept with continuous checking
    dialog.checkStatus("Hilltop", nullptr);
    EXPECT_NE(dialog.Window(), window);
}

}  // namespace
