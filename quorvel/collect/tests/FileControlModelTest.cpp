// The file control window's logic without widgets: against the in-process
// stand-in (Canyon, type 44, lists its free space; Ridge, type 53, reports it
// in its "Status" table), and without a server on a hand-moved clock.
#include "quorvel/collect/FileControlModel.h"

#include "NetmapRig.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using netmaptest::Rig;

// Records what the model shows; every question is answered Yes.
class RecordingView : public iFileControlView {
public:
    void SetStatusText(int panel, const std::string& text) override { status[panel == 0 ? 0 : 1] = text; }
    void Hourglass(bool on) override { busy = on; }
    void Say(const std::string& text) override { said.push_back(text); }
    bool WindowShown() const override { return true; }
    int SelectedDeviceRow() const override { return selectedRow; }
    void ShowDevices(const std::vector<TFcDeviceRow>& rows) override { devices = rows; }
    void ShowFreeSpace(std::size_t row, const std::string& text) override { devices.at(row).BytesFree = text; }
    void ShowFiles(const std::vector<TFcFileRow>& rows) override { files = rows; }
    void ShowSummary(const std::vector<TFcSummaryLine>& lines) override { summary = lines; }
    void CloseActivity() override { ++activityClosed; }
    void CloseWindow() override { ++closed; }
    TFileControlUi OperationUi() override {
        TFileControlUi ui;
        ui.Ask = [this](const std::string& text, const std::string&, TFcButtons) {
            asked.push_back(text);
            return TFcAnswer::Yes;
        };
        ui.ShowError = ui.ShowMessage = [this](const std::string& text) { said.push_back(text); };
        ui.SetStatus = [this](const std::string& text) { status[1] = text; };
        ui.Hourglass = [this](bool on) { busy = on; };
        ui.ActivityProgress = [this](std::uint64_t, std::uint64_t, const std::string& text) {
            progress.push_back(text);
        };
        return ui;
    }

    std::string status[2];
    bool busy = false;
    int selectedRow = -1, activityClosed = 0, closed = 0;
    std::vector<std::string> said, asked, progress;
    std::vector<TFcDeviceRow> devices;
    std::vector<TFcFileRow> files;
    std::vector<TFcSummaryLine> summary;
};

std::vector<std::string> Names(const std::vector<TFcFileRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.Name);
    return out;
}

std::string FreeOf(const RecordingView& view, const std::string& device) {
    for (auto& r : view.devices)
        if (r.Device == device) return r.BytesFree;
    return "(no row)";
}

// The model of a window opened on a logger of the stand-in.
class FileControlModelRig : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});  // "," and "."
        rig.Connect();
        rig.stand().add_device(44, "Canyon", "IPPort_1");
        rig.stand().add_device(53, "Ridge", "IPPort_1");
        model.OnChangingRunOptions = [this](bool on) { changing.push_back(on); };
    }
    void TearDown() override { SetFormatSettings(saved); }
    // A client of the same server beside the window's, with its session.
    void Join(TServerSettings& other) {
        other.SetServerConnection(&rig.conn);
        ASSERT_TRUE(rig.Until([&] { return other.Server() != nullptr; }));
    }
    // The loggers record on the stand-in's scan clock: it moves on 10 s at a
    // time while waiting.
    bool Scanning(const std::function<bool()>& pred, std::uint32_t ms = 15000) {
        for (std::uint32_t waited = 0; waited < ms; waited += 250) {
            if (rig.Until(pred, 250)) return true;
            rig.stand().advance_clock(10000);
        }
        return pred();
    }
    // Opens the logger as the window does (the clients join the server
    // first) and waits for its listing.
    void Open(const std::string& station, std::int32_t type, std::size_t files) {
        model.SetServerConnection(&rig.conn);
        ASSERT_TRUE(model.Open(station, type, true));
        model.RefreshFileList();
        ASSERT_TRUE(rig.Until([&] { return view.files.size() == files && !view.busy; }, 10000))
            << view.files.size() << " " << ::testing::PrintToString(view.said);
    }

    TFormatSettings saved;
    Rig rig;
    RecordingView view;
    TFileControlModel model{view};
    std::vector<bool> changing;
};

TEST_F(FileControlModelRig, ListsDrivesFilesSummaryAndTheOperatingSystemVersion) {
    ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Canyon", "USR", 1000000));
    ASSERT_NO_FATAL_FAILURE(Open("canyon", 44, 2));  // the map's "Canyon" in other letter case
    model.RefreshFileList();
    EXPECT_EQ(view.status[1], "Refreshing the file information");
    EXPECT_TRUE(view.busy);
    ASSERT_TRUE(rig.Until([&] { return !view.busy; }));
    EXPECT_EQ(view.status[1], "");
    EXPECT_EQ(view.status[0], "2 files");

    ASSERT_EQ(view.devices.size(), 3u);
    EXPECT_EQ(view.devices[0].Device, "CPU");
    EXPECT_EQ(view.devices[1].Device, "CRD");
    EXPECT_EQ(FreeOf(view, "USR"), "1,000.00 KB");  // empty, 1,000,000 bytes: still kilobytes
    EXPECT_EQ(view.devices[1].BytesFree.substr(view.devices[1].BytesFree.size() - 2), "GB");
    EXPECT_TRUE(model.clonedStatus.empty());  // the listing has the free space

    EXPECT_EQ(Names(view.files), (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));
    EXPECT_EQ(view.files[0].RunOptions, "running, power up");
    EXPECT_TRUE(view.files[0].Running);
    EXPECT_EQ(view.files[1].RunOptions, " ");
    EXPECT_FALSE(view.files[1].Running);
    EXPECT_EQ(view.files[1].Attributes, "RW");

    ASSERT_EQ(view.summary.size(), 5u);
    EXPECT_EQ(view.summary[0].Label + view.summary[0].Value, "Running Program: Pump.qpa");
    EXPECT_FALSE(view.summary[0].Red);
    EXPECT_EQ(view.summary[2].Label + view.summary[2].Value, "Program State: running");
    EXPECT_EQ(view.summary[3].Label, "===============");

    // The "Status" table's definitions bring the operating-system version once.
    ASSERT_TRUE(rig.Until([&] { return !model.osVerStr.empty(); }));
    EXPECT_EQ(model.osVerStr, "OS Version: QL1000.Std.07.02");
    EXPECT_EQ(model.Ops->osVerStr, model.osVerStr);

    // Choosing a device lists its files.
    model.SelectDevice("USR");
    EXPECT_EQ(model.Ops->currDevice, "USR");
    EXPECT_TRUE(view.files.empty());
    EXPECT_EQ(view.status[0], "0 files");
    EXPECT_TRUE(view.said.empty()) << view.said.front();
}

// Loggers without full file information: the free space of each drive comes
// from its own field of a clone of the "Status" area, advised.
TEST_F(FileControlModelRig, FreeSpaceOfEachDriveComesFromItsStatusField) {
    struct Case {
        const char* drive;
        std::uint64_t free;
        const char* text;
    };
    const Case cases[] = {{"CPU", 2000000, "2.00 MB"},
                          {"CRD", 3000000, "3.00 MB"},
                          {"P4A", 4000000, "4.00 MB"},
                          {"P4B", 5000000, "5.00 MB"},
                          {"USR", 6000000, "6.00 MB"}};
    // A drive's free space is its capacity less what its files hold.
    auto used = [&](const std::string& drive) {
        std::uint64_t bytes = 0;
        for (auto& f : qel::mirex::logger_files(rig.stand(), "Ridge"))
            if (f.path.rfind(drive + ":", 0) == 0) bytes += f.size;
        return bytes;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Ridge", c.drive, 1));  // made when missing
        ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Ridge", c.drive, used(c.drive) + c.free));
    }
    ASSERT_NO_FATAL_FAILURE(Open("Ridge", 53, 2));
    ASSERT_TRUE(rig.Until(
        [&] {
            for (const Case& c : cases)
                if (FreeOf(view, c.drive) != c.text) return false;
            return true;
        },
        10000))
        << ::testing::PrintToString(view.devices.size()) << " " << model.clonedStatus << " " << model.collecting;
    EXPECT_EQ(model.clonedStatus, "FC_Status");
    EXPECT_TRUE(model.collecting);

    // A new listing polls the advised clone instead of cloning again.
    ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Ridge", "USR", used("USR") + 7000000));
    model.RefreshFileList();
    ASSERT_TRUE(Scanning([&] { return FreeOf(view, "USR") == "7.00 MB"; })) << FreeOf(view, "USR");
    EXPECT_EQ(model.clonedStatus, "FC_Status");
}

// The network lock is asked for by an operation, held in the server while the
// logger's program changes, and released by the next listing.
TEST_F(FileControlModelRig, TheNetworkLockIsHeldUntilTheNextListing) {
    ASSERT_NO_FATAL_FAILURE(Open("Canyon", 44, 2));
    TServerSettings other;  // another client of the same server
    ASSERT_NO_FATAL_FAILURE(Join(other));
    ASSERT_TRUE(rig.Until([&] { return model.ServerSettings.Server() != nullptr; }));
    std::vector<int> otherFailed;
    int otherLocked = 0;
    other.OnNetworkLockFailed = [&](void*, int code, const std::string&, const std::string&) {
        otherFailed.push_back(code);
    };
    other.OnNetworkLocked = [&](void*) { ++otherLocked; };

    model.Ops->Selected = {"Calib.qpa"};
    model.Ops->DeleteSelection();
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_TRUE(model.hasLock);
    other.LockNetwork();
    ASSERT_TRUE(rig.Until([&] { return !otherFailed.empty(); }));
    EXPECT_EQ(otherFailed, std::vector<int>{4});  // locked by another client

    ASSERT_TRUE(rig.Until([&] { return view.files.size() == 1 && !model.hasLock; }));
    EXPECT_FALSE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:Calib.qpa"));
    other.LockNetwork();
    ASSERT_TRUE(rig.Until([&] { return otherLocked == 1; }));
    other.UnLockNetwork();
    EXPECT_TRUE(view.said.empty()) << view.said.front();
}

// The server closing the logger's session closes the window: the lock is
// released and a run-option change under way is over.
TEST_F(FileControlModelRig, AClosedSessionReleasesTheLockAndClosesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Open("Canyon", 44, 2));
    TServerSettings other;
    ASSERT_NO_FATAL_FAILURE(Join(other));
    int otherLocked = 0;
    other.OnNetworkLocked = [&](void*) { ++otherLocked; };
    ASSERT_TRUE(rig.Until([&] { return model.ServerSettings.Server() != nullptr; }));
    view.busy = true;
    model.ServerSettings.LockNetwork();
    ASSERT_TRUE(rig.Until([&] { return model.hasLock; }));
    changing.clear();
    ASSERT_GT(rig.stand().close_device_sessions("Canyon"), 0u);
    ASSERT_TRUE(rig.Until([&] { return view.closed == 1; }));
    EXPECT_FALSE(model.hasLock);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(changing, std::vector<bool>{false});
    other.LockNetwork();
    ASSERT_TRUE(rig.Until([&] { return otherLocked == 1; }));
    other.UnLockNetwork();
}

// The Refresh button also asks for "CompileResults"; after a program change
// the results are shown once, with the operating-system version.
TEST_F(FileControlModelRig, CompileResultsFromTheVariableAreShownOnceAfterAProgramChange) {
    ASSERT_NO_FATAL_FAILURE(Open("Canyon", 44, 2));
    ASSERT_TRUE(rig.Until([&] { return !model.osVerStr.empty(); }));
    model.Ops->ShowCompileResults = true;
    model.RefreshWithCompileResults();
    ASSERT_TRUE(rig.Until([&] { return !view.said.empty(); }));
    EXPECT_EQ(view.said, std::vector<std::string>{"Compile Results: Compiled in PipelineMode.\nOS Version: "
                                                  "QL1000.Std.07.02"});
    EXPECT_EQ(view.summary.back().Value, "Compiled in PipelineMode.");
    EXPECT_FALSE(model.Ops->ShowCompileResults);
    // The same results again show nothing.
    model.RefreshWithCompileResults();
    rig.Settle(200);
    EXPECT_EQ(view.said.size(), 1u);
}

// The station tools follow the logger's settings while the window is open;
// a run-option change that awaits compile results has the table
// definitions updated, which closes the activity window and reports the
// compile to the window's owner.
TEST_F(FileControlModelRig, UpdatedTablesAfterARunOptionChangeCloseTheActivityAndReportTheCompile) {
    int compiled = 0;
    model.OnProgramCompiled = [&] { ++compiled; };
    ASSERT_NO_FATAL_FAILURE(Open("Canyon", 44, 2));
    ASSERT_TRUE(rig.Until([&] { return model.monitoring; }));
    model.Ops->ShowCompileResults = true;
    model.FileManager.OnAttributesChanged(nullptr, "Mesa", "", 1);  // another logger: nothing
    model.FileManager.OnAttributesChanged(nullptr, "Canyon", "", 1);
    ASSERT_TRUE(rig.Until([&] { return compiled == 1; }, 10000));
    EXPECT_EQ(view.activityClosed, 1);
    // Canyon runs a program: the only thing told is its compile results.
    for (const std::string& said : view.said) EXPECT_EQ(said.rfind("Compile Results: ", 0), 0u) << said;
}

// With a program running, compile results replace the summary's last line
// and are shown when a program change awaits them.
TEST_F(FileControlModelRig, CompileResultsReplaceTheSummaryLineAndAreShownOnlyWhenAwaited) {
    ASSERT_NO_FATAL_FAILURE(Open("Canyon", 44, 2));
    ASSERT_TRUE(rig.Until([&] { return !model.osVerStr.empty(); }));
    struct Case {
        const char* before;
        bool awaited;
        const char* text;
        const char* shown;  // the message, empty for none
        bool stillAwaited;
    };
    const Case cases[] = {
        {"", true, "Compiled OK.", "Compile Results: Compiled OK.\nOS Version: QL1000.Std.07.02", false},
        {"", false, "Compiled OK.", "", false},
        {"Compiled OK.", true, "COMPILED ok.", "", true},  // the same text in other case: nothing happens
        {"", true, " No Program\r\n", "", true},           // no program: nothing to show
    };
    for (const Case& c : cases) {
        view.said.clear();
        view.summary.clear();
        model.Ops->compResults = c.before;
        model.Ops->ShowCompileResults = c.awaited;
        model.CompileResultsChanged(c.text);
        const bool changed = std::string(c.before) != "Compiled OK.";
        EXPECT_EQ(view.said, c.shown[0] ? std::vector<std::string>{c.shown} : std::vector<std::string>{}) << c.text;
        EXPECT_EQ(model.Ops->ShowCompileResults, c.stillAwaited) << c.text;
        EXPECT_EQ(model.Ops->compResults, changed ? c.text : c.before) << c.text;
        // The summary is rebuilt with the new results in its last line.
        ASSERT_EQ(view.summary.empty(), !changed) << c.text;
        if (changed) EXPECT_EQ(view.summary.back().Value, c.text);
    }
}

// Without a server, on the headless loop with a clock moved by hand.
class FileControlModelOffline : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});
        ASSERT_TRUE(model.Open("Canyon", 44, true));
    }
    void TearDown() override { SetFormatSettings(saved); }
    TFormatSettings saved;
    std::shared_ptr<qel::platform::ManualClock> clock =
        std::make_shared<qel::platform::ManualClock>(0xFFFFF000u);  // the 32-bit tick wraps soon
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    RecordingView view;
    TFileControlModel model{view};
};

TEST_F(FileControlModelOffline, AFailedListingSaysWhyAndAnotherStationsListingIsIgnored) {
    struct Case {
        std::uint32_t outcome;
        const char* said;
    };
    const Case cases[] = {
        {2, "Unable to read the file system. Communications are disabled"},
        {3, "Unable to read the file system. The communication link with the station failed"},
        {4, "Unable to read the file system. The security code was not recognized by the station."},
        {5, "Unable to read the file system. The transaction number used was not valid."},
        {6, ""},
    };
    for (const Case& c : cases) {
        view.said.clear();
        view.busy = true;
        model.hasLock = false;
        model.FileManager.OnFilesUpdated(nullptr, "Mesa", c.outcome);  // another logger: nothing
        EXPECT_TRUE(view.busy);
        model.FileManager.OnFilesUpdated(nullptr, "CANYON", c.outcome);
        EXPECT_FALSE(view.busy);
        EXPECT_EQ(view.said, c.said[0] ? std::vector<std::string>{c.said} : std::vector<std::string>{}) << c.outcome;
    }
    // A listing without the station's drives still shows a "CPU" row, and
    // without a program the summary says so in red.
    model.FileManager.OnFilesUpdated(nullptr, "Canyon", 1);
    ASSERT_EQ(view.devices.size(), 1u);
    EXPECT_EQ(view.devices[0].Device, "CPU");
    ASSERT_EQ(view.summary.size(), 5u);
    EXPECT_EQ(view.summary[0].Label + view.summary[0].Value, "Running Program: No Program");
    EXPECT_TRUE(view.summary[0].Red);
    EXPECT_EQ(view.summary[4].Value, "No Program");
    EXPECT_EQ(model.Ops->compResults, "No Program");
}

// A retrieve's rate and elapsed time come from the loop's clock, across the
// wrap of its 32-bit tick.
TEST_F(FileControlModelOffline, RetrieveProgressTimesTheTransferOnTheLoopsClock) {
    model.Ops->Selected = {"Pump.qpa"};
    model.Ops->TempFolder = "/nonexistent/";
    model.Ops->View();  // no session: the retrieve is refused, but its clock started
    ASSERT_EQ(view.said.size(), 1u);
    loop.advance(8000);  // the tick passes 2^32
    model.FileManager.OnFileReceived(nullptr, "Canyon", 2, 2000);
    model.FileManager.OnFileReceived(nullptr, "Canyon", 2, 2000);
    ASSERT_EQ(view.progress.size(), 2u);
    EXPECT_EQ(view.progress[1], "4000 bytes have been transferred\n500 bytes per second, 00:00:08");
}

}  // namespace
