// The Collect page's steps against the in-process stand-in (the table-based
// logger "Weir" with its areas Hourly, Inlocs, Public and Status, the array-based
// "Riverside" with two final-storage areas) and the results window's model.
#include "quorvel/ui/CollectTab.h"

#include "NetmapRig.h"
#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace quorvel;
using netmaptest::Rig;

struct CollectViewLog : iCollectView {
    std::vector<std::string> messages, notices;
    bool confirmAnswer = true;
    int confirms = 0, activities = 0, activityClosed = 0, results = 0, resultsClosed = 0, retryClosed = 0;
    bool retryShowing = false, mainEnabled = true;
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool Confirm(const std::string&) override { return ++confirms, confirmAnswer; }
    void ControlsChanged() override {}
    void TableListChanged() override {}
    void ShowActivity(const std::string&, const std::string&) override { ++activities; }
    void ActivityProgress(std::uint32_t, std::uint32_t, const std::string&) override {}
    void CloseActivity() override { ++activityClosed; }
    void ShowRetryNotice(const std::string& t) override { notices.push_back(t), retryShowing = true; }
    void CloseRetryNotice() override { ++retryClosed, retryShowing = false; }
    bool RetryNoticeShowing() const override { return retryShowing; }
    void EnableMainWindow(bool e) override { mainEnabled = e; }
    void ShowResults() override { ++results; }
    void CloseResults() override { ++resultsClosed; }
};

class CollectPage : public ::testing::Test {
protected:
    void SetUp() override {
        mgr.SetServerConnection(&rig.conn);
        mgr.SetMonitorSettings(true);
        dc.SetServerConnection(&rig.conn);
        tab.OnCollectEvent = [this](const std::string&, int code) { events.push_back(code); };
        ini = std::make_unique<TMemIniFile>((rig.work / "Weir.ini").string());
        tab.LoggerIni = ini.get();
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] {
            return mgr.GetCollectAreas("Weir") == "Hourly\nPublic\nStatus\nInlocs\n" &&
                   mgr.GetDataFileOption("Weir", "Status") == 2 && mgr.GetDataFileOption("Riverside", "final_storage_2") == 2 &&
                   dc.GetStationType("Weir") != 0;
        }));
    }
    // One collection on Weir with the rows checked as given.
    void Start(bool allData, std::vector<bool> checked) {
        tab.Initialize("Weir", TOvsDevType(32), rig.work.string());
        ASSERT_EQ(tab.Rows.size(), 4u);  // Hourly, Inlocs, Public, Status
        for (std::size_t i = 0; i < 4; ++i) tab.Rows[i].checked = checked[i];
        tab.rbAllData = allData;
        tab.BtnCollectClick();
    }
    bool Idle() { return rig.Until([&] { return !tab.CollectingData(); }); }
    // Moves the stand-in's virtual clock on in small steps until the condition holds
    // (a held answer counts from when its command reached the server).
    bool AdvanceUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < 100; ++i) {
            if (rig.Until(pred, 100)) return true;
            rig.stand().advance_clock(250);
        }
        return false;
    }

    Rig rig;
    TCollectAreaManager mgr;
    TDataCollector dc;
    CollectViewLog view;
    TCollectTab tab{view, mgr, dc};
    std::unique_ptr<TMemIniFile> ini;
    std::vector<int> events;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The data file's lines (CR LF ends each).
std::vector<std::string> Lines(const std::string& data) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = data.find("\r\n", at);
        if (end == std::string::npos) break;
        out.push_back(data.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A text record: the time as the formats write it, the record number, the values.
bool IsRecordLine(const std::string& line) {
    static const std::regex record(R"re("\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d+)?",\d+(,[-+0-9.e]+)+)re");
    return std::regex_match(line, record);
}

TEST_F(CollectPage, AllDataResetsBothTablesSetsThemAndPollsAfterTheLastAcknowledgement) {
    rig.stand().set_reply_delay(389, 1000);
    rig.stand().set_reply_delay(325, 1000);
    Start(true, {true, false, true, false});
    tab.ChangeFile("");  // no row selected: nothing changes
    EXPECT_EQ(view.confirms, 1);
    EXPECT_EQ(events, std::vector<int>{1});
    EXPECT_EQ(tab.AreasToReset, 2);
    rig.Settle();
    EXPECT_EQ(tab.SettingsToSet, 0);  // the settings wait for both resets

    ASSERT_TRUE(AdvanceUntil([&] { return tab.SettingsToSet == 12; }));  // 5 + 5, and 1 per unchecked row
    rig.Settle();
    EXPECT_EQ(tab.SettingsSet, 0);
    EXPECT_TRUE(tab.CollectingData());  // no poll before the acknowledgements

    ASSERT_TRUE(AdvanceUntil([&] { return !tab.CollectingData(); }));
    EXPECT_EQ(tab.SettingsSet, 12);
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
    EXPECT_EQ(view.results, 1);
    EXPECT_TRUE(view.messages.empty());

    // Both tables' files hold the records; the results list exactly those two.
    // The page asks for the long header (setting 20 = 3): the files carry
    // it, and the results say so.
    ASSERT_EQ(tab.Results.Rows.size(), 2u);
    for (auto& row : tab.Results.Rows) {
        EXPECT_EQ(row.mode, "Overwrite Existing File");
        EXPECT_EQ(row.format, "ASCII Table Data, Long Header (TQA5)");
        EXPECT_EQ(row.file, (rig.work / ("Weir_" + row.table + ".dat")).string());
        // Four header lines, then records with their times as date-time text.
        const auto lines = Lines(ReadAll(row.file));
        ASSERT_GE(lines.size(), 5u) << row.file;
        EXPECT_EQ(lines[0].rfind("\"TQA5\",\"Weir\",", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("\"TIMESTAMP\",\"RECORD\",", 0), 0u) << lines[1];
        for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_TRUE(IsRecordLine(lines[i])) << lines[i];
    }
    EXPECT_EQ(mgr.GetDataFileTqaHeaderFormat("Weir", "Hourly"), 3);
    EXPECT_FALSE(tab.Results.Cancelled);
    EXPECT_EQ(tab.Results.Rows[0].table, "Hourly");
    EXPECT_EQ(tab.Results.Rows[1].table, "Public");
    EXPECT_GT(tab.Results.NumValues, 0u);
    EXPECT_TRUE(TMemIniFile(ini->FileName()).ReadBool("DataCollection", "DataCollected", false));
}

TEST_F(CollectPage, NewDataWithOneOfFourRowsSendsEightSettingsAndAppends) {
    Start(false, {false, false, true, false});
    EXPECT_EQ(view.confirms, 0);
    EXPECT_EQ(tab.SettingsToSet, 8);  // 5, and 1 per unchecked row
    ASSERT_TRUE(Idle());
    EXPECT_EQ(tab.SettingsSet, 8);
    ASSERT_EQ(tab.Results.Rows.size(), 1u);
    EXPECT_EQ(tab.Results.Rows[0].mode, "Append to End of File");
    const std::string first = ReadAll(tab.Results.Rows[0].file);

    // A second run appends only the new records.
    rig.stand().advance_clock(3000);
    tab.BtnCollectClick();
    ASSERT_TRUE(Idle());
    const std::string second = ReadAll(tab.Results.Rows[0].file);
    EXPECT_EQ(second.rfind(first, 0), 0u);
    EXPECT_GT(second.size(), first.size());
    const auto lines = Lines(second);
    ASSERT_GT(lines.size(), 4u);
    for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_TRUE(IsRecordLine(lines[i])) << lines[i];
}

// The formats setting 28 names: a TQA5 file with its four header lines, a
// TQB1 file with five and binary records after them.
TEST_F(CollectPage, FilesCarryTheHeaderOfTheirFormat) {
    ASSERT_TRUE(mgr.SetTableFileFormat("Weir", "Hourly", 3));
    ASSERT_TRUE(mgr.SetTableFileFormat("Weir", "Public", 4));
    ASSERT_TRUE(rig.Until([&] {
        return mgr.GetTableFileFormat("Weir", "Hourly") == 3 && mgr.GetTableFileFormat("Weir", "Public") == 4;
    }));
    rig.stand().advance_clock(3 * 3600 * 1000);  // three hourly records
    Start(true, {true, false, true, false});
    ASSERT_TRUE(Idle());
    ASSERT_EQ(tab.Results.Rows.size(), 2u);
    EXPECT_EQ(tab.Results.Rows[0].format, "ASCII Table Data, Long Header (TQA5)");
    EXPECT_EQ(tab.Results.Rows[1].format, "Binary Table Data (TQB1)");

    const auto hourly = Lines(ReadAll(tab.Results.Rows[0].file));
    ASSERT_GE(hourly.size(), 5u);
    EXPECT_TRUE(std::regex_match(hourly[0], std::regex(R"re("TQA5","Weir",("[^"]*",){5}"Hourly")re"))) << hourly[0];
    EXPECT_EQ(hourly[1], R"re("TIMESTAMP","RECORD","BattV_Min","Temp_Avg(1)","Temp_Avg(2)","Temp_Avg(3)","Rain_mm_Tot")re");
    EXPECT_EQ(hourly[2], R"("TS","RN","Volts","Deg C","Deg C","Deg C","mm")");
    EXPECT_EQ(hourly[3], R"("","","Min","Avg","Avg","Avg","Tot")");
    for (std::size_t i = 4; i < hourly.size(); ++i) EXPECT_TRUE(IsRecordLine(hourly[i])) << hourly[i];

    const std::string pub = ReadAll(tab.Results.Rows[1].file);
    const auto header = Lines(pub.substr(0, pub.find("\r\n\"SecNano\"") + 2));
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[0].rfind(R"("TQB1","Weir",)", 0), 0u) << header[0];
    const std::size_t typesAt = pub.find("\"SecNano\",\"ULONG\"");
    ASSERT_NE(typesAt, std::string::npos);
    const std::size_t dataAt = pub.find("\r\n", typesAt) + 2;
    const std::string types = pub.substr(typesAt, dataAt - 2 - typesAt);
    const auto fields = std::count(types.begin(), types.end(), ',') + 1;
    EXPECT_EQ(fields, std::count(header[1].begin(), header[1].end(), ',') + 1) << "one type per column";
    // Each record: the widths of the types it names (SecNano 8: seconds and
    // nanoseconds; the record number ULONG 4; IEEE4 and LONG 4, IEEE8 8, BOOL 1).
    std::size_t recordSize = 0;
    for (const char* type : {"SecNano", "ULONG", "IEEE4", "LONG", "IEEE8", "BOOL"})
        for (std::size_t at = types.find(type); at != std::string::npos; at = types.find(type, at + 1))
            if (types[at - 1] == '"' && types[at + std::strlen(type)] == '"')
                recordSize += std::string(type) == "SecNano" || std::string(type) == "IEEE8" ? 8
                              : std::string(type) == "BOOL"                                  ? 1
                                                                                             : 4;
    ASSERT_GT(pub.size(), dataAt);
    EXPECT_EQ((pub.size() - dataAt) % recordSize, 0u);
    ASSERT_GE(pub.size() - dataAt, 2 * recordSize);
    // The record number is a ULONG and counts up; the first value, BattV,
    // an IEEE4 battery voltage; both least significant byte first, as
    // their type names say.
    auto byte = [&](std::size_t at) { return std::uint32_t(static_cast<unsigned char>(pub[dataAt + at])); };
    auto ulong = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24; };
    EXPECT_EQ(ulong(recordSize + 8), ulong(8) + 1);
    const std::uint32_t bits = ulong(12);
    float battery = 0;
    std::memcpy(&battery, &bits, sizeof battery);
    EXPECT_GT(battery, 12.3f);
    EXPECT_LT(battery, 12.9f);
}

TEST_F(CollectPage, ChecksBeforeStartingStillMarkDataCollected) {
    Start(false, {false, false, false, false});
    EXPECT_EQ(view.messages, std::vector<std::string>{"Place a check next to the tables you wish to collect from."});
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(TMemIniFile(ini->FileName()).ReadBool("DataCollection", "DataCollected", false));

    // "All data" answered No starts nothing either.
    view.confirmAnswer = false;
    tab.rbAllData = true;
    tab.Rows[0].checked = true;
    tab.BtnCollectClick();
    EXPECT_FALSE(tab.CollectingData());
    EXPECT_EQ(view.activities, 0);
}

TEST_F(CollectPage, PollOutcomesDecideActionMessageAndEvent) {
    struct Case {
        std::uint32_t code;
        const char* message;  // empty: none
        std::vector<int> events;
        int results;
    };
    const Case cases[] = {
        {1, "", {1, 2}, 1},
        {6, "Error collecting data from Weir.\r\nThere is no running program in the datalogger.", {1, 2, 4}, 0},
        {10, "Error collecting data from Weir.\r\nThere is no running program in the datalogger.", {1, 2, 4}, 0},
        {7, "", {1, 2}, 0},
        {9, "Error writing to one or more files.", {1, 2}, 0},
        {2, "Error collecting data from Weir.", {1, 2}, 0},
        {0, "", {1, 2, 5}, 0},
        {11, "", {1, 2, 5}, 0},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        events.clear();
        view.messages.clear();
        view.results = 0;
        rig.stand().fail_next(230, c.code);
        if (first) Start(false, {true, false, false, false}), first = false;
        else tab.BtnCollectClick();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(view.results, c.results);
        if (*c.message) EXPECT_EQ(view.messages, std::vector<std::string>{c.message});
        else EXPECT_TRUE(view.messages.empty());
    }
}

TEST_F(CollectPage, ThreeRetriesThenEventThreeAndStoredValuesResetTheCount) {
    for (int i = 0; i < 4; ++i) rig.stand().fail_next(230, 4);
    Start(false, {true, false, false, false});
    ASSERT_TRUE(Idle());
    ASSERT_EQ(view.notices.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view.notices[std::size_t(i)], "Error collecting data from Weir.\r\nCollection will be retried.\r\nRetry " +
                                                    std::to_string(i + 1) + " of 3...");
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.results, 0);

    // One failure, then values: the notice closes and the count starts again.
    events.clear();
    view.notices.clear();
    rig.stand().fail_next(230, 4);
    tab.BtnCollectClick();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.notices.size(), 1u);
    EXPECT_FALSE(view.retryShowing);
    EXPECT_EQ(tab.CollectRetries, 0);
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
    EXPECT_EQ(view.results, 1);
}

TEST_F(CollectPage, CancelInTheRetryNoticeAbortsWithEventThree) {
    rig.stand().fail_next(230, 4);
    rig.stand().set_reply_delay(254, 5000);
    Start(false, {true, false, false, false});
    // The virtual clock moves on until the held failure arrives (the poll may reach the server late).
    ASSERT_TRUE(AdvanceUntil([&] { return !view.notices.empty(); }));
    tab.RetryCancel();
    EXPECT_FALSE(tab.CollectingData());
    EXPECT_TRUE(view.mainEnabled);
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.results, 1);  // an aborted collection shows what there is
}

// A cancelled collection says so and counts only what reached a file:
// cancelled before its poll, no file was written and the rows say that
// rather than calling the files remote or inaccessible.
TEST_F(CollectPage, ACancelBeforeThePollCountsNothingAndSaysSo) {
    rig.stand().set_reply_delay(325, 60000);
    Start(false, {true, false, true, false});
    ASSERT_TRUE(rig.Until([&] { return tab.SettingsToSet == 12; }));
    tab.CancelCollection();
    EXPECT_FALSE(tab.CollectingData());
    EXPECT_EQ(view.results, 1);
    EXPECT_TRUE(tab.Results.Cancelled);
    EXPECT_EQ(tab.Results.CancelledText(), "Collection aborted.");
    EXPECT_EQ(tab.Results.NumValues, 0u);
    ASSERT_FALSE(tab.Results.Rows.empty());
    for (std::size_t i = 0; i < tab.Results.Rows.size(); ++i) {
        const auto& row = tab.Results.Rows[i];
        EXPECT_EQ(row.file, "Not written: the collection was cancelled. (" + row.path + ")");
        EXPECT_FALSE(tab.Results.ViewEnabled(int(i)));
    }
    // A results window cleared for the next collection forgets the cancel.
    tab.Results.Clear();
    EXPECT_EQ(tab.Results.CancelledText(), "");
}

// A cancel that reaches the server after its poll wrote the files: the
// window first counts nothing, then the poll's own answer (done) shows the
// files and the values they hold.
TEST_F(CollectPage, APollThatEndedBeforeItsCancelStillShowsItsFiles) {
    rig.stand().set_reply_delay(254, 5000);
    Start(false, {false, false, true, false});
    ASSERT_TRUE(rig.Until([&] { return tab.ValuesCollected > 0; }));
    const std::uint32_t written = tab.ValuesCollected;
    tab.CancelCollection();
    EXPECT_EQ(view.results, 1);
    EXPECT_TRUE(tab.Results.Cancelled);
    EXPECT_EQ(tab.Results.NumValues, 0u);
    ASSERT_TRUE(AdvanceUntil([&] { return view.results == 2; }));
    EXPECT_FALSE(tab.Results.Cancelled);
    EXPECT_EQ(tab.Results.NumValues, written);
    ASSERT_EQ(tab.Results.Rows.size(), 1u);
    EXPECT_EQ(tab.Results.Rows[0].file, (rig.work / "Weir_Public.dat").string());
    EXPECT_TRUE(tab.Results.ViewEnabled(0));
}

TEST_F(CollectPage, FailedResetAndFailedSettingCancelTheCollection) {
    rig.stand().fail_next(388, 2);
    Start(true, {true, false, true, false});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.messages.at(0), "Unable to reset Collect Area");
    EXPECT_EQ(view.results, 1);

    view.messages.clear();
    rig.stand().fail_next(324, 3);
    tab.rbAllData = false;
    tab.BtnCollectClick();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.messages.at(0), "Error in Setting a CollectArea Setting. Error Code: 3\r\nCollection aborted.");
}

TEST_F(CollectPage, FinalStorageOutputNamesAreCountedSoLateAcknowledgementsCannotStartThePollEarly) {
    rig.stand().set_reply_delay(325, 1000);
    tab.Initialize("Riverside", TOvsDevType(18), rig.work.string());
    ASSERT_TRUE(tab.ShowFS1 && tab.ShowFS2);
    tab.cbFS1 = tab.cbFS2 = true;
    tab.EditFS1 = "fs1.dat";
    tab.EditFS2 = "fs2.dat";
    tab.BtnCollectClick();
    // Two output names, then five settings for each area (no ports-and-flags area here).
    EXPECT_EQ(tab.SettingsToSet, 12);
    ASSERT_TRUE(AdvanceUntil([&] { return !tab.CollectingData(); }));
    EXPECT_EQ(tab.SettingsSet, 12);
    EXPECT_TRUE(view.messages.empty());
    // The poll ran after the file options were set: both areas are in the results with their files.
    ASSERT_EQ(tab.Results.Rows.size(), 2u);
    EXPECT_EQ(tab.Results.Rows[0].file, (rig.work / "fs1.dat").string());
    EXPECT_EQ(tab.Results.Rows[0].format, "ASCII, Comma-Separated");
}

TEST(CollectTexts, FilterExtensionOnlyForNamesWithoutOne) {
    struct {
        const char* file;
        int filter;
        const char* out;
    } cases[] = {{"/d/x", 1, "/d/x.csv"}, {"/d/x", 0, "/d/x.dat"}, {"/d/x.txt", 1, "/d/x.txt"},
                 {"/d.dir/x", 3, "/d.dir/x.prn"}, {"/d/x", 4, "/d/x"}};
    for (auto& c : cases) EXPECT_EQ(WithFilterExtension(c.file, c.filter), c.out) << c.file;
}

TEST(CollectResultsWindow, ModesFormatsNoFileRowsAndTheSortCycle) {
    TCollectResults r;
    r.FileExists = [](const std::string& p) { return p == "/d/a.dat"; };
    r.AddFileInfo("b", "/d/gone.dat", 1, 0, 7, false);
    r.AddFileInfo("A", "/d/gone.dat", 2, 0, 3, true);
    r.AddFileInfo("c", "/d/a.dat", 3, 0, 99, false);
    EXPECT_EQ(r.Rows[0].file, "/d/gone.dat");  // mode 1 names the file even when it is missing
    EXPECT_EQ(r.Rows[0].mode, "No Output File");
    EXPECT_EQ(r.Rows[0].format, "QELXML Data File");
    EXPECT_EQ(r.Rows[1].file, "The file is remote/inaccessible or does not exist. (/d/gone.dat)");
    EXPECT_EQ(r.Rows[1].format, "ASCII, Printable");
    EXPECT_EQ(r.Rows[2].format, "");
    EXPECT_TRUE(r.ViewEnabled(0));
    EXPECT_FALSE(r.ViewEnabled(1));

    auto order = [&] {
        std::string s;
        for (auto& row : r.Rows) s += row.table;
        return s;
    };
    r.ColumnClick(0);
    EXPECT_EQ(order(), "Abc");
    r.ColumnClick(0);
    EXPECT_EQ(order(), "cbA");
    r.ColumnClick(2);  // another column: ascending, again ascending, then descending
    EXPECT_EQ(order(), "Abc");
    r.ColumnClick(2);
    EXPECT_EQ(order(), "Abc");
    r.ColumnClick(2);
    EXPECT_EQ(order(), "cbA");
}

TEST(CollectResultsWindow, ViewFileStartsTheRegisteredViewerWithTheFileAsOneArgument) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qviewer-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("QEL_CONFIG_DIR", dir.c_str(), 1);
    using qel::platform::Registry;
    using qel::platform::RegistryRoot;
    ASSERT_TRUE(Registry::write_string(RegistryRoot::LocalMachine, "Software\\Tarvell\\Pembrix", "AppDir", dir.string()));
    ASSERT_TRUE(Registry::write_string(RegistryRoot::LocalMachine, "Software\\Tarvell\\Pembrix", "Executable", "viewer.sh"));

    TCollectResults r;
    std::vector<std::string> shown;
    r.ShowMessage = [&](const std::string& t) { shown.push_back(t); };
    // The viewer is absent: the desktop's opener takes the file; when none
    // starts, the message names the file and the missing viewer.
    const std::string early = (dir / "early.dat").string();
    std::ofstream(early) << "x";
    r.AddFileInfo("T", early, 2, 0, 1, false);
    r.Rows[0].selected = true;
    std::vector<std::string> opened;
    r.OpenWithDesktop = [&](const std::string& f) {
        opened.push_back(f);
        return -ENOENT;
    };
    r.ViewFile();
    EXPECT_EQ(opened, std::vector<std::string>{early});
    EXPECT_EQ(shown, std::vector<std::string>{"Unable to open the file " + early + ". The data file viewer " +
                                              (dir / "viewer.sh").string() +
                                              " is not installed, and the desktop has no program that opens this "
                                              "file."});
    r.Clear();
    shown.clear();

    {
        std::ofstream sh(dir / "viewer.sh");
        sh << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << (dir / "args").string() << "\"\n";
    }
    fs::permissions(dir / "viewer.sh", fs::perms::owner_all);
    const std::string data = (dir / "a \"quoted\" name; $(x).dat").string();
    std::ofstream(data) << "x";
    r.AddFileInfo("T", data, 2, 0, 1, false);
    shown.clear();
    r.ViewFile();
    EXPECT_EQ(shown, std::vector<std::string>{"Please select the data file you wish to view."});
    r.Rows[0].selected = true;
    shown.clear();
    r.ViewFile();
    EXPECT_TRUE(shown.empty());
    for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i) ::usleep(10000);
    ::usleep(20000);
    EXPECT_EQ(ReadAll((dir / "args").string()), "1|" + data + "|");
    ::unsetenv("QEL_CONFIG_DIR");
    fs::remove_all(dir);
}

}  // namespace
