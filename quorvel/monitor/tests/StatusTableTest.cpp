// The "Status Table" page's list: fields hidden through the ini section,
// the stored keys, values on one line, the sort and the saved list; and the
// page's model against the in-process stand-in (Weir, a table logger) and
// without a server on a hand-moved clock.
#include "quorvel/monitor/StatusTable.h"

#include "NetmapRig.h"

#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quorvel::TQelMsg;
using quorvel::TStatusTableIni;
using quorvel::TStatusTableModel;

// Section "Status" of a logger's ini object as a plain map.
struct StatusIniMap {
    std::map<std::string, std::string> keys;
    TStatusTableIni Ini() {
        TStatusTableIni ini;
        ini.Read = [this](const std::string& k, const std::string& def) {
            auto it = keys.find(k);
            return it == keys.end() ? def : it->second;
        };
        ini.Write = [this](const std::string& k, const std::string& v) { keys[k] = v; };
        ini.Delete = [this](const std::string& k) { keys.erase(k); };
        ini.Keys = [this] {
            std::vector<std::string> out;
            for (auto& [k, v] : keys) out.push_back(k);
            return out;
        };
        return ini;
    }
};

std::vector<std::string> RowNames(const TStatusTableModel& m) {
    std::vector<std::string> out;
    for (auto& r : m.Rows()) out.push_back(r.name);
    return out;
}

}  // namespace

TEST(StatusTableList, HiddenFieldsFromTheIniSection) {
    struct Case {
        std::map<std::string, std::string> keys;
        bool withIni;
        std::vector<std::string> rows;
    } cases[] = {
        {{}, true, {"RecNum", "TimeStamp", "Battery", "OSVersion"}},  // first use: all but FileMark
        {{{"NumFields", "2"}, {"Field_0", "Gone"}}, true, {"RecNum", "Battery", "OSVersion"}},  // Field_1 missing
        {{{"NumFields", "1"}, {"Field_0", "Battery"}}, true, {"RecNum", "TimeStamp", "OSVersion"}},
        {{{"NumFields", "-7"}}, true, {"RecNum", "TimeStamp", "Battery", "OSVersion"}},
        // Names kept beyond today's field count (the table shrank) still hide theirs.
        {{{"NumFields", "6"},
          {"Field_0", "Gone0"},
          {"Field_1", "Gone1"},
          {"Field_2", "Gone2"},
          {"Field_3", "Gone3"},
          {"Field_4", "OSVersion"},
          {"Field_5", "Battery"}},
         true,
         {"RecNum", "TimeStamp"}},
        // A huge count reads no further than the section can hold (missing keys hide by position).
        {{{"NumFields", "2000000000"}, {"Field_0", "Gone"}}, true, {"RecNum"}},
        {{}, false, {}},
    };
    for (auto& c : cases) {
        TStatusTableModel m;
        m.SetStatusFields("RecNum\nTimeStamp\nBattery\nFileMark\nOSVersion\n");
        StatusIniMap map{c.keys};
        TStatusTableIni ini = map.Ini();
        std::int32_t w0 = 0, w1 = 0;
        m.ArrangeRows(c.withIni ? &ini : nullptr, w0, w1);
        EXPECT_EQ(RowNames(m), c.rows);
        if (c.withIni) {
            EXPECT_EQ(std::make_pair(w0, w1), std::make_pair(175, 450));
        }
    }
}

TEST(StatusTableList, PrintedPagesAndTheSaveDialogsDefaultExtension) {
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) lines.push_back("Field" + std::to_string(i) + ": " + std::to_string(i));
    const auto pages = quorvel::StatusPages(lines, 50);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 50u);
    EXPECT_EQ(pages[1].front(), "Field50: 50");
    EXPECT_EQ(pages[2].size(), 20u);
    EXPECT_EQ(quorvel::StatusPages({}, 50).size(), 1u);  // an empty list still prints its page
    EXPECT_EQ(quorvel::StatusPages(lines, 0).size(), 120u);
    const struct {
        const char* chosen;
        bool csv;
        const char* saved;
    } names[] = {
        {"/tmp/status", false, "/tmp/status.txt"},
        {"/tmp/status", true, "/tmp/status.csv"},
        {"/tmp/status.log", false, "/tmp/status.log"},
        {"/tmp/v1.2/status", false, "/tmp/v1.2/status.txt"},
        {"", false, ""},
    };
    for (auto& n : names) EXPECT_EQ(quorvel::StatusSaveFileName(n.chosen, n.csv), n.saved) << n.chosen;
}

// Storing erases the section (the summary's remembered file name too) and
// keeps only the status window's place and size, which it wrote there.
TEST(StatusTableList, StoringErasesTheSectionButTheWindowsPlace) {
    TStatusTableModel m;
    m.SetStatusFields("RecNum\nTimeStamp\nBattery\nOSVersion\n");
    m.SetRows({"Battery", "RecNum"});
    StatusIniMap map{{{"SummaryFilename", "/tmp/s.rtf"},
                      {"Width", "700"},
                      {"left", "5"},
                      {"Field_7", "Old"},
                      {"NumFields", "9"},
                      {"Other", "x"}}};
    TStatusTableIni ini = map.Ini();
    m.StoreSettings(ini, 180, 460);
    EXPECT_EQ(map.keys, (std::map<std::string, std::string>{{"ColWidth_0", "180"},
                                                            {"ColWidth_1", "460"},
                                                            {"Field_0", "TimeStamp"},
                                                            {"Field_1", "OSVersion"},
                                                            {"NumFields", "2"},
                                                            {"Width", "700"},
                                                            {"left", "5"}}));
}

TEST(StatusTableList, ValuesOnOneLineSortingCyclesAndSavedListsQuoteCommas) {
    TStatusTableModel m;
    m.SetStatusFields("RecNum\nTimeStamp\nb_Field\nA_Field\nC,Field\n");
    m.SetRows({"RecNum", "TimeStamp", "b_Field", "A_Field", "C,Field"});
    EXPECT_EQ(m.ShowValue("a_field", std::string("two\r\nlines\0hidden", 17)), 3);
    EXPECT_EQ(m.Rows()[3].value, "two  lines");
    EXPECT_EQ(m.ShowValue("Nothing", "x"), -1);
    m.ShowValue("C,Field", "say \"hi\"");
    m.ColumnClick(0);
    EXPECT_EQ(RowNames(m), (std::vector<std::string>{"a_field", "b_Field", "C,Field", "RecNum", "TimeStamp"}));
    m.ColumnClick(0);
    EXPECT_EQ(RowNames(m).front(), "TimeStamp");
    m.ColumnClick(0);  // the third click: the configured order
    EXPECT_EQ(RowNames(m), (std::vector<std::string>{"RecNum", "TimeStamp", "b_Field", "A_Field", "C,Field"}));
    // A new view counts clicks afresh but keeps the direction: one ascending
    // click, then after the reset the same header turns it descending.
    m.ColumnClick(0);
    m.ResetSortCount();
    m.ColumnClick(0);
    EXPECT_EQ(RowNames(m).front(), "TimeStamp");
    m.ColumnClick(0);
    m.ColumnClick(0);  // the third click since the reset
    EXPECT_EQ(RowNames(m).front(), "RecNum");
    EXPECT_EQ(m.Rows()[3].value, "two  lines");
    EXPECT_EQ(m.OutputLines("1/2/2026 3:04:05 PM", true),
              (std::vector<std::string>{"Status Summary", "1/2/2026 3:04:05 PM", " ", "RecNum,", "TimeStamp,",
                                        "b_Field,", "A_Field,two  lines", "\"C,Field\",\"say \"\"hi\"\"\""}));
    EXPECT_EQ(m.OutputLines("t", false).back(), "C,Field: say \"hi\"");
    const auto file = fs::temp_directory_path() / ("qel_status_table_" + std::to_string(::getpid()) + ".csv");
    std::string error;
    ASSERT_TRUE(m.Save(file.string(), "t", true, &error)) << error;
    std::ifstream in(file);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(),
              "Status Summary\r\nt\r\n \r\nRecNum,\r\nTimeStamp,\r\nb_Field,\r\nA_Field,two  lines\r\n"
              "\"C,Field\",\"say \"\"hi\"\"\"\r\n");
    fs::remove(file);
    EXPECT_FALSE(m.Save("/nonexistent-dir/x.csv", "t", true, &error));
    EXPECT_EQ(quorvel::StatusTableSetFailedText(8),
              "Failed to set the Status table value. Permission was denied by the station.");
    EXPECT_EQ(quorvel::StatusTableSetFailedText(13), "Failed to set the Status table value. ");
}

namespace {

using quorvel::iStatusTableView;

// Records what the model shows; the list's column widths are widths.
class RecordingStatusView : public iStatusTableView {
public:
    void ShowRows() override { ++shown; }
    void RowChanged(int row, const std::string& text) override { changed[row] = text; }
    void ClearRows() override { ++cleared; }
    void SetColumnWidths(std::int32_t w0, std::int32_t w1) override { widths = {w0, w1}; }
    std::pair<std::int32_t, std::int32_t> ColumnWidths() const override { return widths; }
    void EnableList(bool on) override { enabled.push_back(on); }
    void Message(const std::string& text) override { messages.push_back(text); }
    void Error(const std::string& text) override { errors.push_back(text); }
    void OpenPicker(const std::vector<std::string>& fields, const std::vector<std::string>& chosen) override {
        pickerFields = fields;
        pickerChosen = chosen;
    }

    int shown = 0, cleared = 0;
    std::map<int, std::string> changed;
    std::pair<std::int32_t, std::int32_t> widths{0, 0};
    std::vector<bool> enabled;
    std::vector<std::string> messages, errors, pickerFields, pickerChosen;
};

class StatusTableModelRig : public ::testing::Test {
protected:
    // The loggers record on the stand-in's scan clock: it moves on 10 s at a
    // time while waiting.
    bool Scanning(const std::function<bool()>& pred) {
        for (int i = 0; i < 60; ++i) {
            if (rig.Until(pred, 250)) return true;
            rig.stand().advance_clock(10000);
        }
        return pred();
    }
    std::string Value(const std::string& name) const {
        for (auto& r : model.Rows())
            if (r.name == name) return r.value;
        return "(no row)";
    }

    netmaptest::Rig rig;
    RecordingStatusView view;
    quorvel::TStatusTableModel model{view};
};

// First use for a logger: every field but "FileMark" listed with the default
// widths, live values through the advise; the picker, a choice stored in the
// ini file, a value set on the logger and one the logger refuses.
TEST_F(StatusTableModelRig, ListsLiveValuesStoresTheChoiceAndSetsValues) {
    rig.Connect();
    quorvel::TMemIniFile ini((rig.work / "Weir.ini").string());
    model.Open(&rig.conn, "Weir", &ini);
    EXPECT_EQ(model.currStation(), "Weir");
    ASSERT_TRUE(Scanning([&] { return Value("StationName") == "Weir"; }));
    EXPECT_TRUE(model.collecting());
    EXPECT_EQ(view.widths, (std::pair<std::int32_t, std::int32_t>{175, 450}));
    EXPECT_EQ(model.Rows().front().name, "RecNum");
    EXPECT_EQ(Value("FileMark"), "(no row)");
    EXPECT_EQ(model.Rows().size(), model.statusFields().size());
    EXPECT_FALSE(view.changed.empty());

    model.SelectFields();
    EXPECT_EQ(view.pickerFields, model.statusFields());
    EXPECT_EQ(view.pickerChosen.size(), model.Rows().size());
    view.widths = {120, 300};
    model.FieldsSelected({"RecNum", "Battery", "WatchdogErrors"});
    EXPECT_EQ(RowNames(model), (std::vector<std::string>{"RecNum", "Battery", "WatchdogErrors"}));
    quorvel::TMemIniFile written((rig.work / "Weir.ini").string());  // written to its file
    EXPECT_EQ(written.ReadString("Status", "ColWidth_0", ""), "120");
    EXPECT_EQ(written.ReadString("Status", "NumFields", ""), std::to_string(model.statusFields().size() - 3));
    model.FieldsSelected({});  // nothing chosen: the rows stay
    EXPECT_EQ(model.Rows().size(), 3u);

    model.SetValue("Status", "WatchdogErrors", "4");
    EXPECT_EQ(view.enabled, (std::vector<bool>{false}));
    ASSERT_TRUE(Scanning([&] { return Value("WatchdogErrors") == "4"; }));
    EXPECT_EQ(view.enabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(view.messages.empty());
    rig.stand().fail_next(276, 8);
    model.SetValue("Status", "WatchdogErrors", "5");
    ASSERT_TRUE(rig.Until([&] { return !view.messages.empty(); }));
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Failed to set the Status table value. Permission was "
                                                       "denied by the station."}));

    // Closed: no advise, the settings stored again.
    model.Close();
    EXPECT_FALSE(model.collecting());
}

// A logger whose "Status" table is missing: the picker does not open, the
// message names the logger.
TEST_F(StatusTableModelRig, NoStatusTableNoPicker) {
    rig.Connect();
    ASSERT_TRUE(qel::mirex::hold_status_table_until_update(rig.stand(), "Weir"));
    model.Open(&rig.conn, "Weir", nullptr);
    rig.Settle(300);
    model.SelectFields();
    EXPECT_TRUE(view.pickerFields.empty());
    EXPECT_EQ(view.messages, (std::vector<std::string>{"No Status table was found in the table definitions.\r"
                                                       "Please update the table definitions for \"Weir\"."}));
    EXPECT_TRUE(model.Rows().empty());
}

// Without a server, on the headless loop with a clock moved by hand.
class StatusTableModelOffline : public ::testing::Test {
protected:
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(0);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    RecordingStatusView view;
    quorvel::TStatusTableModel model{view};
};

// The client's answers: polls other than success and a busy logger say so,
// errors other than 3 and 21 reach OnError with their code, a stopped
// advise of the logger's "Status" empties the list, the access level decides
// the value window; without an advise a record shows nothing.
TEST_F(StatusTableModelOffline, PollsErrorsStopsAndTheAccessLevel) {
    model.Open(nullptr, "Weir", nullptr);
    EXPECT_EQ(view.cleared, 1);
    for (std::uint32_t code : {1u, 10u, 2u, 11u}) model.FastDataClient.OnTablePolled(nullptr, "Status", code);
    EXPECT_EQ(view.messages, (std::vector<std::string>(2, "Attempt to poll the Status table has failed.")));
    for (std::int32_t code : {3, 21, 7}) model.FastDataClient.OnError(nullptr, code, "Broken");
    EXPECT_EQ(view.errors, (std::vector<std::string>{"Broken. Error code of 7"}));
    model.FastDataClient.OnCollectionStopped(nullptr, "Mesa", "Status", 1);
    model.FastDataClient.OnCollectionStopped(nullptr, "Weir", "Public", 1);
    EXPECT_EQ(view.cleared, 1);
    model.FastDataClient.OnCollectionStopped(nullptr, "WEIR", "status", 1);
    EXPECT_EQ(view.cleared, 2);
    EXPECT_FALSE(model.collecting());
    model.FastDataClient.OnAccessLevel(nullptr, 1000);
    EXPECT_FALSE(model.MayModifyValues());
    model.FastDataClient.OnAccessLevel(nullptr, 1001);
    EXPECT_TRUE(model.MayModifyValues());
    TQelMsg* msg = TQelMsg::createMsg(1);
    for (int i = 0; i < 6; ++i) msg->appendUInt4(7, true);
    msg->rewind();
    model.FastDataClient.OnDataCollected(nullptr, "Weir", "Status", 1, msg);
    EXPECT_TRUE(view.changed.empty());
    EXPECT_EQ(msg->Position(), 0u);
    msg->release();
    loop.advance(1000);  // nothing waits on the clock
    EXPECT_EQ(view.messages.size(), 2u);
}

}  // namespace
