// The Monitor tab's controller with a fake server and a fake window: the
// road of a value on a table-based logger (clone, advise, poll, record),
// the fill of an empty grid, poll retries per area, deleting cells, values
// set by the user, input locations of a mixed-array logger, and ini keys
// written at finalize.
#include "quorvel/monitor/MonitorController.h"

#include "quorvel/monitor/FastData.h"

#include "quorvel/client/QelStream.h"
#include "quorvel/collect/CollectAreaManager.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

using namespace quorvel;

// Records every call as one line; answers from small tables.
class FakeMonServer final : public iMonitorServer {
public:
    std::vector<std::string> calls;
    std::vector<std::string> areas{"Public", "Hourly", "Status"};
    std::map<std::string, std::int64_t> persistence{{"Public", 1}, {"Hourly", 1}, {"Public_Clone", 4}, {"Hourly_Clone", 4}};
    std::map<std::string, std::vector<std::string>> fields{
        {"Public", {"RecNum", "TimeStamp", "BattV", "Temp(1)", "Temp(2)", "TrellanAddress", "FileMark"}},
        {"Hourly", {"RecNum", "TimeStamp", "Rain"}},
        {"Public_Clone", {"RecNum", "TimeStamp", "BattV", "Temp(1)", "Temp(2)"}},
        {"MonInLocs", {"RecNum", "TimeStamp", "Level", "Flow"}}};
    std::vector<std::string> labels;
    bool throwOnSet = false;

    void Log(std::string s) { calls.push_back(std::move(s)); }
    bool Called(const std::string& s) const { return std::find(calls.begin(), calls.end(), s) != calls.end(); }
    std::size_t Count(const std::string& s) const { return std::size_t(std::count(calls.begin(), calls.end(), s)); }

    std::vector<std::string> GetCollectAreas(const std::string&) override { return areas; }
    std::int64_t ViewPersistence(const std::string&, const std::string& a) override {
        auto it = persistence.find(a);
        return it == persistence.end() ? -1 : it->second;
    }
    int ViewInLocLabelId(const std::string&, const std::string& l) override {
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == l) return int(i) + 1;
        return -1;
    }
    std::vector<std::string> ViewDefinedInLocLabels(const std::string&) override { return labels; }
    bool CreateInLocsCollectArea(const std::string&, const std::string& a) override {
        Log("create " + a);
        return true;
    }
    bool CloneCollectArea(const std::string&, const std::string& a, const std::string& c,
                          const std::string& f) override {
        Log("clone " + a + " as " + c + " [" + f + "]");
        return true;
    }
    bool DeleteCollectArea(const std::string&, const std::string& a) override {
        Log("delete " + a);
        return true;
    }
    bool PollCollectArea(const std::string&, const std::string& a) override {
        Log("poll " + a);
        return true;
    }
    bool StopAreaPoll(const std::string&, const std::string& a) override {
        Log("stop poll " + a);
        return true;
    }
    bool SetInlocIds(const std::string&, const std::string& a, const std::string& l) override {
        Log("inlocs " + a + " [" + l + "]");
        return true;
    }
    bool SetDataFileOption(const std::string&, const std::string& a, std::uint32_t o) override {
        Log("file option " + a + " " + std::to_string(o));
        return true;
    }
    bool SetTableCollectAllOnFirstPoll(const std::string&, const std::string& a, bool on) override {
        Log("all on first poll " + a + (on ? " on" : " off"));
        return true;
    }
    bool LoadTableDefs(const std::string& l) override {
        Log("load " + l);
        return true;
    }
    bool FreeTableDefs(const std::string& l) override {
        Log("free " + l);
        return true;
    }
    std::vector<std::string> GetTables(const std::string&) override {
        std::vector<std::string> t;
        for (auto& [k, v] : fields) t.push_back(k);
        return t;
    }
    std::vector<std::string> GetFields(const std::string&, const std::string& t) override {
        std::vector<std::string> out;
        for (auto& f : fields[t]) {
            const std::string base = f.substr(0, f.find('('));
            if (std::find(out.begin(), out.end(), base) == out.end()) out.push_back(base);
        }
        return out;
    }
    std::vector<std::string> GetExpandedFields(const std::string&, const std::string& t) override {
        return fields[t];
    }
    bool IsFieldDefined(const std::string&, const std::string& t, const std::string& f) override {
        if (f == "RecNum" || f == "TimeStamp") return false;
        auto& list = fields[t];
        return std::find(list.begin(), list.end(), f) != list.end();
    }
    std::int32_t FieldModifyingCmd(const std::string&, const std::string&, const std::string& f) override {
        return f == "BattV" ? 0 : 1;
    }
    std::int32_t MaxTextLength(const std::string&, const std::string&, const std::string& f) override {
        return f == "Label(1)" ? 12 : 0;
    }
    bool StartDataAdvise(const std::string&, const std::string& t, const std::string& f, bool all) override {
        Log("advise " + t + (all ? " all" : " [" + f + "]"));
        return true;
    }
    bool ContinueDataAdvise(const std::string&, const std::string& t) override {
        Log("continue " + t);
        return true;
    }
    bool StopDataAdvise(const std::string&, const std::string& t) override {
        Log("stop advise " + t);
        return true;
    }
    TQelVariant ReadData(const std::string&, const std::string&, const std::string&, TQelStream& msg) override {
        return double(msg.readIeee4());
    }
    bool SetVariable(const std::string&, const std::string& t, const std::string& f, const TQelVariant& v) override {
        if (throwOnSet) throw std::invalid_argument("no number");
        Log("set " + t + "." + f + "=" + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?"));
        return true;
    }
};

class FakeMonView final : public iMonitorView {
public:
    std::vector<std::string> messages, notices;
    bool noticeShowing = false;
    bool answerYes = true;
    int confirmations = 0;
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool ConfirmYesNo(const std::string&, const std::string&) override {
        ++confirmations;
        return answerYes;
    }
    void ShowRetryNotice(const std::string& t) override {
        notices.push_back(t);
        noticeShowing = true;
    }
    void CloseRetryNotice() override { noticeShowing = false; }
    bool RetryNoticeShowing() const override { return noticeShowing; }
};

class MonCtl : public ::testing::Test {
protected:
    void SetUp() override {
        ctl.OnCollectEvent = [this](void*, const std::string& l, std::int32_t code) {
            events.push_back(l + ":" + std::to_string(code));
        };
        ctl.IniFileLgr = [this] { return ini.get(); };
    }
    // A table-based logger (type 8) whose station definition arrived.
    void TableBasedRunning() {
        ctl.Initialize("Weir", TOvsDevType(8), "MonInLocs");
        ctl.StationDefined("Weir");
        ASSERT_TRUE(ctl.Monitoring());
    }
    // A record: rec 7, file mark, stamp, length, then Ieee4 values.
    static TQelStream Record(std::uint32_t recNum, std::int64_t stamp, const std::vector<float>& values) {
        TQelStream s;
        s.appendUInt31(recNum);
        s.appendUInt31(0);
        s.appendInt8(stamp);
        s.appendUInt31(std::uint32_t(values.size() * 4));
        for (float v : values) s.appendIeee4(v);
        s.SetPosition(0);
        return s;
    }
    std::string Text(int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); }

    qel::platform::HeadlessLoop loop{std::make_shared<qel::platform::ManualClock>()};
    qel::platform::ScopedMainLoop scoped{loop};
    FakeMonServer srv;
    FakeMonView view;
    TMonitorController ctl{srv, view};
    std::unique_ptr<TMemIniFile> ini;
    std::vector<std::string> events;
};

TEST_F(MonCtl, ValuesStayLeftAlignedThroughResetsGrowthAndDeletes) {
    ini = std::make_unique<TMemIniFile>();
    ASSERT_TRUE(ini->SetText("[Monitor]\nNumRows=2\nNumCols=1\n[Tables]\nT0=Public@\n[Fields]\nF0=BattV@\n"));
    TableBasedRunning();  // the settings reset every cell
    ctl.ApplyOptions(2, 1000, 4, 3);  // new cells
    ctl.Cells.KeyUp('A', true);
    ctl.DeleteSelectedCells();
    for (std::int32_t i = 0; i < ctl.Cells.CellCount(); ++i) {
        EXPECT_EQ(ctl.Cells.GetDataCell(i)->DataAlignment, TAlignment::taLeftJustify) << i;
        EXPECT_EQ(ctl.Cells.GetDataCell(i)->Alignment, TAlignment::taLeftJustify) << i;
    }
    ctl.finalize();
    EXPECT_EQ(ctl.Cells.GetDataCell(0)->DataAlignment, TAlignment::taLeftJustify);
}

TEST_F(MonCtl, TableBasedLoggerClonesAdvisesPollsAndShowsEachRecord) {
    ini = std::make_unique<TMemIniFile>();
    ASSERT_TRUE(ini->SetText("[Monitor]\nNumRows=3\nNumCols=1\n[Tables]\nT0=Public@\nT1=Public@\nT2=Public@\n"
                             "[Fields]\nF0=BattV@\nF1=Temp(2)@\nF2=RecNum@\n"));
    TableBasedRunning();
    EXPECT_TRUE(srv.Called("load Weir"));
    EXPECT_TRUE(srv.Called("clone Public as Public_Clone [BattV\nTemp(2)\n]"));
    EXPECT_FALSE(ctl.DataTimerRunning());  // nothing advised yet

    ctl.AreaCloned("Weir", "Public", "Public_Clone", 1);
    EXPECT_TRUE(srv.Called("all on first poll Public_Clone off"));
    EXPECT_TRUE(srv.Called("file option Public_Clone 1"));
    // The clone's definition: advised on the fields on screen; the timer ticks at once.
    ctl.TableDefined("Weir", "Public_Clone");
    EXPECT_TRUE(srv.Called("advise Public_Clone [BattV\nTemp(2)\n]"));
    EXPECT_EQ(srv.Count("poll Public_Clone"), 1u);
    EXPECT_TRUE(ctl.DataTimerRunning());
    loop.advance(1000);
    EXPECT_EQ(srv.Count("poll Public_Clone"), 1u);  // one poll under way at a time
    ctl.AreaPolled("Weir", "Public_Clone", 1);
    loop.advance(1000);
    EXPECT_EQ(srv.Count("poll Public_Clone"), 2u);

    TQelStream rec = Record(7, 0, {12.5f, 3.25f});
    ctl.DataCollected("Weir", "Public_Clone", 1, rec);
    EXPECT_EQ(Text(0), "12.50");
    EXPECT_EQ(Text(1), "3.25");
    EXPECT_EQ(Text(2), "7");
    EXPECT_TRUE(srv.Called("continue Public_Clone"));
    // Another logger's record changes nothing.
    TQelStream other = Record(8, 0, {99.f, 99.f});
    ctl.DataCollected("Riverside", "Public_Clone", 1, other);
    EXPECT_EQ(Text(0), "12.50");
    // A lost session reopened defines the clone again: its advise is still listed, so it is
    // not asked for again and the cells stay as they are.
    ctl.TableDefined("Weir", "Public_Clone");
    EXPECT_EQ(srv.Count("advise Public_Clone [BattV\nTemp(2)\n]"), 1u);
    EXPECT_EQ(Text(0), "12.50");

    // Stop: values emptied, advise and poll stopped, clone deleted.
    ctl.Stop();
    EXPECT_EQ(Text(0), "");
    EXPECT_TRUE(srv.Called("stop advise Public_Clone"));
    EXPECT_TRUE(srv.Called("stop poll Public_Clone"));
    EXPECT_TRUE(srv.Called("delete Public_Clone"));
    EXPECT_FALSE(ctl.DataTimerRunning());

    // Finalize writes the per-logger keys.
    ctl.finalize();
    EXPECT_EQ(ini->ReadString("Tables", "Table_1", ""), "Public@");
    EXPECT_EQ(ini->ReadString("Fields", "Field_1", ""), "Temp(2)@");
    EXPECT_EQ(ini->ReadInteger("Monitor", "NumRows", 0), 3);
    EXPECT_EQ(ctl.Logger(), "");
}

TEST_F(MonCtl, FillRules) {
    // Table-based, empty grid: the input-locations table less FileMark.
    TableBasedRunning();
    EXPECT_EQ(ctl.Cells.GetDataCell(0)->Caption, "RecNum");
    EXPECT_EQ(ctl.Cells.GetDataCell(5)->Caption, "TrellanAddress");
    EXPECT_EQ(ctl.Cells.GetDataCell(6)->Caption, "");  // FileMark left out
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->TableName, "Public");

    // A grid with one captioned cell is never filled.
    FakeMonServer srv2;
    FakeMonView view2;
    TMonitorController c2{srv2, view2};
    c2.Initialize("Weir", TOvsDevType(8), "MonInLocs");
    c2.Cells.GetDataCell(4)->Caption = "Rain";
    c2.Cells.GetDataCell(4)->TableName = "Hourly";
    c2.StationDefined("Weir");
    EXPECT_EQ(c2.Cells.GetDataCell(0)->Caption, "");

    // Mixed-array: only once the input-locations area is created and defined.
    FakeMonServer srv3;
    FakeMonView view3;
    TMonitorController c3{srv3, view3};
    c3.Cells.SetRowsAndCols(10, 1);
    c3.Initialize("Old", TOvsDevType(1), "MonInLocs");
    EXPECT_TRUE(srv3.Called("create MonInLocs"));
    c3.StationDefined("Old");
    EXPECT_EQ(c3.Cells.GetDataCell(0)->Caption, "");
    c3.TableDefined("Old", "monINlocs");
    c3.Start();
    EXPECT_EQ(c3.Cells.GetDataCell(0)->Caption, "RecNum");
    EXPECT_EQ(c3.Cells.GetDataCell(2)->Caption, "InputLocation_1");
    EXPECT_EQ(c3.Cells.GetDataCell(9)->Caption, "InputLocation_8");  // stops at the last cell
    EXPECT_TRUE(srv3.Called("inlocs MonInLocs [InputLocation_1\nInputLocation_2\nInputLocation_3\nInputLocation_4\n"
                            "InputLocation_5\nInputLocation_6\nInputLocation_7\nInputLocation_8\n]"));
    EXPECT_TRUE(srv3.Called("file option ports_and_flags 1"));
}

TEST_F(MonCtl, MixedArrayInputLocationsAdvisedOnAllColumnsOnceAcknowledged) {
    srv.labels = {"Level", "Flow"};
    ctl.Cells.SetRowsAndCols(4, 1);
    ctl.Initialize("Old", TOvsDevType(1), "MonInLocs");
    ctl.StationDefined("Old");
    ctl.InLocsCreated("Old", "MonInLocs", 1);
    ctl.TableDefined("Old", "MonInLocs");
    ctl.Start();
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->Caption, "Level");
    EXPECT_TRUE(srv.Called("inlocs MonInLocs [Level\nFlow\n]"));
    ctl.SettingsSet("Old", "MONINLOCS", 14, 1);
    EXPECT_FALSE(srv.Called("advise MonInLocs all"));  // the new list's definition is still to come
    ctl.TableDefined("Old", "MonInLocs");
    EXPECT_TRUE(srv.Called("advise MonInLocs all"));
    EXPECT_TRUE(srv.Called("poll ports_and_flags"));
    EXPECT_TRUE(srv.Called("poll MonInLocs"));
    TQelStream rec = Record(3, 0, {1.5f, 2.5f});
    ctl.DataCollected("Old", "MonInLocs", 1, rec);
    EXPECT_EQ(Text(2), "1.50");
    EXPECT_EQ(Text(3), "2.50");
    EXPECT_EQ(Text(0), "3");
    // Finalize deletes the input-locations area.
    ctl.finalize();
    EXPECT_TRUE(srv.Called("delete MonInLocs"));
}

TEST_F(MonCtl, PollRetriesPerAreaThenEvents) {
    TableBasedRunning();
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 1);
    ctl.TableDefined("Weir", "Public_Clone");
    struct Step {
        int code;
        std::size_t polls;  // polls of the clone so far
        const char* notice; // last notice, "" none new
        const char* event;
    };
    const Step steps[] = {
        {6, 2, "Retry 1 of 3...", ""}, {7, 3, "Retry 2 of 3...", ""}, {1, 3, "", ""},  // success: count back to 0
        {6, 4, "Retry 1 of 3...", ""}, {6, 5, "Retry 2 of 3...", ""}, {6, 6, "Retry 3 of 3...", ""},
        {7, 6, "", "Weir:3"},  // the fourth failure in a row stops
    };
    std::size_t notices = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        ctl.AreaPolled("Weir", "Public_Clone", s.code);
        EXPECT_EQ(srv.Count("poll Public_Clone"), s.polls);
        if (*s.notice) {
            ASSERT_EQ(view.notices.size(), ++notices);
            EXPECT_NE(view.notices.back().find(s.notice), std::string::npos) << view.notices.back();
            EXPECT_EQ(view.notices.back().find("Error collecting data from Weir.\nCollection will be retried.\n"), 0u);
        }
        EXPECT_EQ(events.empty() ? "" : events.back(), std::string(s.event));
    }
    EXPECT_FALSE(ctl.Monitoring());
    // Later failures re-poll nothing: monitoring is off.
    ctl.AreaPolled("Weir", "Public_Clone", 6);
    EXPECT_EQ(srv.Count("poll Public_Clone"), 6u);

    // Started again, the retries stay used up until the next Initialize: a failure is
    // polled again at once, with no notice and no limit.
    events.clear();
    ctl.Start();
    for (int k = 0; k < 5; ++k) ctl.AreaPolled("Weir", "Public_Clone", 6);
    EXPECT_EQ(srv.Count("poll Public_Clone"), 11u);
    EXPECT_EQ(view.notices.size(), notices);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ctl.Monitoring());
    EXPECT_EQ(ctl.RetryCount(), 3);
    // 9 raises 4 and keeps monitoring; 5 raises 5 and stops.
    ctl.AreaPolled("Weir", "Public_Clone", 9);
    EXPECT_EQ(events, std::vector<std::string>{"Weir:4"});
    EXPECT_TRUE(ctl.Monitoring());
    ctl.UpdatingTableDefs = true;
    ctl.AreaPolled("Weir", "Public_Clone", 9);
    EXPECT_EQ(events.size(), 1u);
    ctl.AreaPolled("Weir", "Public_Clone", 5);
    EXPECT_EQ(events.back(), "Weir:5");
    EXPECT_FALSE(ctl.Monitoring());
}

TEST_F(MonCtl, RetryCancelStopsAndRaisesThree) {
    TableBasedRunning();
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 1);
    ctl.TableDefined("Weir", "Public_Clone");
    ctl.AreaPolled("Weir", "Public_Clone", 6);
    ASSERT_TRUE(view.noticeShowing);
    ctl.RetryCancelled();
    EXPECT_FALSE(view.noticeShowing);
    EXPECT_FALSE(ctl.Monitoring());
    EXPECT_EQ(events, std::vector<std::string>{"Weir:3"});
    // The area and its count stay: started again, its next failure is the second retry.
    EXPECT_EQ(ctl.RetryTable(), "Public_Clone");
    ctl.Start();
    ctl.AreaPolled("Weir", "Public_Clone", 6);
    ASSERT_FALSE(view.notices.empty());
    EXPECT_NE(view.notices.back().find("Retry 2 of 3..."), std::string::npos) << view.notices.back();
}

TEST_F(MonCtl, DeletingCellsKeepsACloneAnotherCellUses) {
    ctl.Cells.SetRowsAndCols(3, 1);
    ctl.Initialize("Weir", TOvsDevType(8), "MonInLocs");
    ctl.Cells.SetCurrentCellIndex(0);
    ctl.AddSelection("Public", {"BattV", "Temp(1)"});
    ctl.Cells.SetCurrentCellIndex(2);
    ctl.AddSelection("Hourly", {"Rain"});
    ctl.StationDefined("Weir");
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 1);
    ctl.AreaCloned("Weir", "Hourly", "Hourly_Clone", 1);
    ctl.TableDefined("Weir", "Public_Clone");
    ctl.TableDefined("Weir", "Hourly_Clone");
    ASSERT_EQ(ctl.AdvisedAreas().size(), 2u);

    // Cell 0 goes: Public is still on screen in cell 1.
    ctl.Cells.UnselectAll();
    ctl.Cells.MouseDown(0, true, false, false);
    ctl.DeleteSelectedCells();
    EXPECT_FALSE(srv.Called("delete Public_Clone"));
    // Cell 2 goes: Hourly's clone is deleted and leaves the lists on the report.
    ctl.Cells.MouseDown(2, true, false, false);
    ctl.DeleteSelectedCells();
    EXPECT_TRUE(srv.Called("delete Hourly_Clone"));
    ctl.AreaDeleted("Weir", "Hourly_Clone", 1);
    EXPECT_EQ(ctl.AdvisedAreas(), std::vector<std::string>{"Public_Clone"});
    EXPECT_FALSE(ctl.FindArea("Hourly")->Cloned);
}

TEST_F(MonCtl, ChangingATablesFieldsReplacesItsClone) {
    TableBasedRunning();
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 1);
    ctl.Cells.SetCurrentCellIndex(20);
    ctl.AddSelection("Public", {"Temp(1)"});
    EXPECT_TRUE(srv.Called("delete Public_Clone"));
    srv.calls.clear();
    ctl.AreaDeleted("Weir", "Public_Clone", 1);
    EXPECT_EQ(srv.calls.size(), 1u);
    EXPECT_EQ(srv.calls[0].rfind("clone Public as Public_Clone", 0), 0u);
    // Reply 2 asks again once; reply 3 drops the area.
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 2);
    EXPECT_EQ(srv.calls.size(), 2u);
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 3);
    EXPECT_EQ(ctl.FindArea("Public"), nullptr);
}

TEST_F(MonCtl, AddWithoutCurrentCellOnlyIntoAnEmptyFirstCell) {
    ctl.Initialize("Weir", TOvsDevType(8), "MonInLocs");
    ctl.AddSelection("Hourly", {"Rain", "RecNum"});
    EXPECT_EQ(ctl.Cells.GetDataCell(1)->Caption, "RecNum");
    ctl.AddSelection("Public", {"BattV"});
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Please select a cell to paste the selection into.");
    EXPECT_EQ(ctl.Cells.GetDataCell(0)->Caption, "Rain");
}

TEST_F(MonCtl, SettingValues) {
    TableBasedRunning();
    const int battV = 2, trellan = 5;
    ctl.SetCellValue(battV, std::string("13.5"));
    EXPECT_TRUE(srv.Called("set Public.BattV=13.5"));
    // "TrellanAddress" asks first; No sends nothing.
    view.answerYes = false;
    ctl.SetCellValue(trellan, std::string("7"));
    EXPECT_EQ(view.confirmations, 1);
    EXPECT_FALSE(srv.Called("set Public.TrellanAddress=7"));
    view.answerYes = true;
    ctl.SetCellValue(trellan, std::string("7"));
    EXPECT_TRUE(srv.Called("set Public.TrellanAddress=7"));

    struct Outcome {
        std::uint32_t code;
        const char* text;
    };
    const Outcome outcomes[] = {{0, "Unable to set the value.\nError code: 0"},
                                {1, ""},
                                {3, "Unable to set the value.\nAn invalid table name was specified."},
                                {10, ""},
                                {13, "Unable to set the value.\nError code: 13"}};
    for (const Outcome& o : outcomes) {
        view.messages.clear();
        ctl.VariableSet("Public", o.code);
        EXPECT_EQ(view.messages.empty() ? "" : view.messages[0], std::string(o.text)) << o.code;
    }
    ctl.VariableSet("Public", 12);
    EXPECT_EQ(events, std::vector<std::string>{"Weir:4"});
    // A text longer than its field's last dimension is refused with its length; a
    // text that fits goes out. A field of no limit takes any text.
    view.messages.clear();
    ctl.Cells.GetDataCell(7)->SetSelection("Public", "Label(1)");
    ctl.SetCellValue(7, std::string("Thirteen char"));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "The max length of this string is 12");
    EXPECT_FALSE(srv.Called("set Public.Label(1)=Thirteen char"));
    ctl.SetCellValue(7, std::string("Twelve chars"));
    EXPECT_TRUE(srv.Called("set Public.Label(1)=Twelve chars"));
    ctl.SetCellValue(battV, std::string("13.5000000000000"));
    EXPECT_TRUE(srv.Called("set Public.BattV=13.5000000000000"));
    EXPECT_EQ(view.messages.size(), 1u);
    // A text that does not convert says so and sends nothing.
    srv.throwOnSet = true;
    view.messages.clear();
    ctl.SetCellValue(battV, std::string("abc"));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Unable to set the value.\nInvalid data or data type specified.");
}

TEST_F(MonCtl, NotAvailableSetAndCleared) {
    TableBasedRunning();
    ctl.Cells.GetDataCell(40)->TableName = "Gone";
    ctl.Cells.GetDataCell(40)->FieldName = ctl.Cells.GetDataCell(40)->Caption = "X";
    ctl.Stop();
    ctl.StationDefined("Weir");  // not loading any more: marks what the logger lacks
    EXPECT_EQ(Text(40), "N/A");
    EXPECT_EQ(Text(2), "");  // Public.BattV is still there
    ctl.TableDeleted("Weir", "Public", 2);
    EXPECT_EQ(Text(2), "N/A");
    ctl.TableDefined("Weir", "Public");
    EXPECT_EQ(Text(2), "");
    // A deleted clone does not mark its table.
    ctl.AreaCloned("Weir", "Public", "Public_Clone", 1);
    ctl.TableDeleted("Weir", "Public_Clone", 2);
    EXPECT_EQ(Text(2), "");
}

TEST_F(MonCtl, ObserverMessagesStartAndStop) {
    TableBasedRunning();
    ctl.ObserverNotify(nullptr, 2, 2);
    EXPECT_FALSE(ctl.Monitoring());
    ctl.ObserverNotify(nullptr, 2, 1);
    EXPECT_TRUE(ctl.Monitoring());
    ctl.ObserverNotify(nullptr, 1, 0);
    EXPECT_TRUE(ctl.Loading());
    ctl.ObserverNotify(nullptr, 2, 2);
    ctl.ObserverNotify(nullptr, 2, 1);
    EXPECT_FALSE(ctl.Monitoring());  // waits for the next station definition
    EXPECT_TRUE(ctl.GetSubscribedMessages().test(1));
    EXPECT_TRUE(ctl.GetSubscribedMessages().test(2));
}

// Against the in-process stand-in: the clone of "Public" is made with the
// fields on screen, advised and polled; the cells change with the logger's
// records; an injected poll outcome 6 shows the retry notice; a stop deletes the clone.
// The Monitor tab's fast data client and collect-area manager on the stand-in.
struct MonStandIn {
    netmaptest::Rig rig;
    FastData::TFastData fd;
    TCollectAreaManager ca;
    MonStandIn() {
        fd.MaxRecs = 1;
        fd.OrderOpt = FastData::TOrderOpt::RealTime;
        fd.StartOpt = FastData::TStartOpt::AtNewest;
        ca.SetMonitorSettings(true);
        fd.SetServerConnection(&rig.conn);
        ca.SetServerConnection(&rig.conn);
    }
};

// The tab's controller on them, with a fake window; collection events as "logger:code".
struct MonStandInTab : MonStandIn {
    TMonitorServerLink link{fd, ca};
    FakeMonView view;
    TMonitorController ctl{link, view};
    std::vector<std::string> events;
    MonStandInTab() {
        link.Bind(ctl);
        ctl.OnCollectEvent = [this](void*, const std::string& l, std::int32_t c) {
            events.push_back(l + ":" + std::to_string(c));
        };
    }
};

TEST(MonitorStandIn, TableBasedLoggerCellsFollowTheRecords) {
    MonStandInTab mon;
    netmaptest::Rig& rig = mon.rig;
    FastData::TFastData& fd = mon.fd;
    TCollectAreaManager& ca = mon.ca;
    FakeMonView& view = mon.view;
    TMonitorController& ctl = mon.ctl;
    std::vector<std::string>& events = mon.events;
    TMemIniFile ini;
    ASSERT_TRUE(ini.SetText("[Monitor]\nNumRows=4\nNumCols=1\nPollInterval=50\n"
                            "[Tables]\nT0=Public@\nT1=Public@\nT2=Public@\nT3=Public@\n"
                            "[Fields]\nF0=RecNum@\nF1=BattV@\nF2=Temp(2)@\nF3=Counter@\n"));
    ctl.IniFileLgr = [&] { return &ini; };

    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return !ca.GetCollectAreas("Weir").empty() && !fd.GetStations().empty(); }));
    ctl.Initialize("Weir", TOvsDevType(32), "MonInLocs");
    ASSERT_TRUE(rig.Until([&] { return ctl.Monitoring(); }));
    auto text = [&](int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); };
    ASSERT_TRUE(rig.Until([&] { return !text(0).empty() && !text(1).empty(); }, 10000)) << [&] {
        std::string d = "advised:";
        for (auto& a : ctl.AdvisedAreas()) d += " " + a;
        d += " polling:";
        for (auto& a : ctl.PolledAreas()) d += " " + a;
        for (auto& a : ctl.Areas()) d += " [" + a.AreaName + "/" + a.CloneName + (a.Cloned ? " cloned" : "") + "]";
        for (auto& m : view.messages) d += " msg:" + m;
        d += " tables: " + fd.GetTables("Weir") + " areas: " + ca.GetCollectAreas("Weir");
        return d;
    }();
    EXPECT_EQ(ctl.AdvisedAreas(), std::vector<std::string>{"Public_Clone"});
    EXPECT_TRUE(ctl.FindArea("Public")->Cloned);
    EXPECT_EQ(ctl.FindArea("Public")->SelectedFields, "BattV\nTemp(2)\nCounter\n");
    const std::string firstRec = text(0);
    rig.stand().advance_clock(1000);
    ASSERT_TRUE(rig.Until([&] { return text(0) != firstRec; }, 10000)) << firstRec;
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(view.messages.empty());

    // An injected 6 on the next poll: the retry notice, a poll again at once, and the next success closes it.
    rig.stand().fail_next(332, 6);
    ASSERT_TRUE(rig.Until([&] { return !view.notices.empty(); }, 10000));
    EXPECT_EQ(view.notices[0], "Error collecting data from Weir.\nCollection will be retried.\nRetry 1 of 3...");
    EXPECT_TRUE(rig.Until([&] { return !view.noticeShowing; }, 10000));
    EXPECT_TRUE(ctl.Monitoring());
    EXPECT_EQ(ctl.RetryCount("Public_Clone"), 0);

    ctl.Stop();
    EXPECT_EQ(text(1), "");
    EXPECT_TRUE(rig.Until([&] { return ca.GetCollectAreas("Weir").find("Public_Clone") == std::string::npos; }));
}

// Weir (type 32) from an empty grid: its input-locations table is "Inlocs",
// whose elements (less none, as it has no "FileMark") fill the grid in
// order; the "Inlocs" clone is advised on them and the cells follow its records.
TEST(MonitorStandIn, TableBasedLoggerFromAnEmptyGridFillsItsInputLocationsTable) {
    MonStandInTab mon;
    netmaptest::Rig& rig = mon.rig;
    TCollectAreaManager& ca = mon.ca;
    TMonitorController& ctl = mon.ctl;
    TMemIniFile ini;
    ASSERT_TRUE(ini.SetText("[Monitor]\nNumRows=15\nNumCols=3\nPollInterval=50\n"));
    ctl.IniFileLgr = [&] { return &ini; };
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return !ca.GetCollectAreas("Weir").empty() && !mon.fd.GetStations().empty(); }));
    ctl.Initialize("Weir", TOvsDevType(32), "MonInLocs");
    ASSERT_TRUE(rig.Until([&] { return ctl.Monitoring(); }));
    const char* filled[] = {"RecNum",   "TimeStamp", "BattV",    "Ports(1)", "Ports(2)", "Ports(3)", "Ports(4)", "Flags(1)",
                            "Flags(2)", "Flags(3)",  "Flags(4)", "Flags(5)", "Flags(6)", "Flags(7)", "Flags(8)"};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(ctl.Cells.GetDataCell(i)->TableName, "Inlocs") << i;
        EXPECT_EQ(ctl.Cells.GetDataCell(i)->Caption, filled[i]) << i;
    }
    EXPECT_EQ(ctl.Cells.GetDataCell(15)->Caption, "");
    auto text = [&](int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); };
    ASSERT_TRUE(rig.Until([&] { return !text(0).empty() && !text(2).empty() && !text(14).empty(); }, 10000));
    EXPECT_EQ(ctl.AdvisedAreas(), std::vector<std::string>{"Inlocs_Clone"});
    const std::string firstRec = text(0);
    rig.stand().advance_clock(1000);
    ASSERT_TRUE(rig.Until([&] { return text(0) != firstRec; }, 10000)) << firstRec;
    EXPECT_TRUE(mon.events.empty());
    EXPECT_TRUE(mon.view.messages.empty());
    ctl.Stop();
}

// A mixed-array logger of the built-in world (Riverside) from an empty
// grid: the input-locations area is made from an empty list, the grid is
// filled once it is defined, its list becomes the locations on screen and
// the cells follow the area's records; a value set shows in the next
// record; finalize deletes the area and writes the ini keys.
TEST(MonitorStandIn, MixedArrayLoggerFromAnEmptyGrid) {
    MonStandInTab mon;
    netmaptest::Rig& rig = mon.rig;
    FakeMonView& view = mon.view;
    TMonitorController& ctl = mon.ctl;
    std::vector<std::string>& events = mon.events;
    TMemIniFile ini;
    ASSERT_TRUE(ini.SetText("[Monitor]\nNumRows=10\nNumCols=3\nPollInterval=50\n"));
    ctl.IniFileLgr = [&] { return &ini; };
    auto hasArea = [&](const std::string& name) {
        const auto areas = rig.stand().collect_areas("Riverside");
        return std::find(areas.begin(), areas.end(), name) != areas.end();
    };

    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return !mon.ca.GetCollectAreas("Riverside").empty() && mon.fd.FindStation("Riverside"); }));
    ctl.Initialize("Riverside", TOvsDevType(18), "MonInLocs");
    EXPECT_FALSE(ctl.IsTableOS());
    auto text = [&](int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); };
    ASSERT_TRUE(rig.Until([&] { return ctl.Monitoring() && ctl.Cells.GetDataCell(0)->Caption == "RecNum"; }, 10000));
    // "RecNum", "TimeStamp" and the 28 numbered locations (the logger has no labels): 30 cells.
    EXPECT_EQ(ctl.Cells.GetDataCell(1)->Caption, "TimeStamp");
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->Caption, "InputLocation_1");
    EXPECT_EQ(ctl.Cells.GetDataCell(29)->Caption, "InputLocation_28");
    EXPECT_EQ(ctl.Cells.GetDataCell(29)->TableName, "Input_Locations");
    // The area's table takes a record each second of the logger's clock.
    auto records = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 20 && !done(); ++i) {
            rig.stand().advance_clock(1000);
            rig.Until(done, 300);
        }
        return done();
    };
    ASSERT_TRUE(records([&] { return !text(0).empty() && !text(2).empty() && !text(29).empty(); })) << [&] {
        std::string d = "advised:";
        for (auto& a : ctl.AdvisedAreas()) d += " " + a;
        for (auto& m : view.messages) d += " msg:" + m;
        return d;
    }();
    EXPECT_EQ(ctl.AdvisedAreas(), std::vector<std::string>{"MonInLocs"});
    const std::vector<std::string> columns = MonitorLines(mon.fd.GetFields("Riverside", "MonInLocs"));
    ASSERT_EQ(columns.size(), 30u);
    EXPECT_EQ(columns[2], "InputLocation_1");
    EXPECT_EQ(columns[29], "InputLocation_28");
    EXPECT_EQ(MonitorLines(mon.ca.GetInlocIds("Riverside", "MonInLocs")).size(), 28u);
    const std::string rec = text(0);
    ASSERT_TRUE(records([&] { return text(0) != rec; })) << rec;

    // A value set on a location shows with the next record.
    ctl.SetCellValue(4, std::string("42.5"));
    ASSERT_TRUE(records([&] { return text(4) == "42.50"; })) << text(4);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(view.messages.empty()) << view.messages.front();
    EXPECT_TRUE(ctl.Monitoring());

    ctl.finalize();
    EXPECT_TRUE(rig.Until([&] { return !hasArea("MonInLocs"); }));
    for (const std::string& a : rig.stand().collect_areas("Riverside")) EXPECT_EQ(a.find("_Clone"), std::string::npos) << a;
    EXPECT_EQ(ini.ReadString("Fields", "Field_2", ""), "InputLocation_1@");
    EXPECT_EQ(ini.ReadString("Tables", "Table_2", ""), "Input_Locations@");
}

// A small array-based logger (type 1) whose program names its input
// locations (device setting 38, "Level" as 1 and "Flow" as 2): the grid is
// filled with the labels, the area's list carries their numbers, its table
// names its columns by them, and "ports_and_flags" is set to keep no file.
TEST(MonitorStandIn, MixedArrayLoggerWithLabels) {
    MonStandInTab mon;
    netmaptest::Rig& rig = mon.rig;
    ASSERT_NE(rig.stand().add_device(1, "Creek", "ComPort_1"), 0u);
    // count 2; number 1, "Level" (5 UTF-16 characters); number 2, "Flow" (4).
    ASSERT_TRUE(rig.stand().set_device_setting(
        "Creek", 38, netmaptest::Hex("00000002 0001 00000005 004C 0065 0076 0065 006C "
                                     "0002 00000004 0046 006C 006F 0077")));
    TMemIniFile ini;
    ASSERT_TRUE(ini.SetText("[Monitor]\nNumRows=4\nNumCols=1\n"));
    mon.ctl.IniFileLgr = [&] { return &ini; };
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return mon.fd.FindStation("Creek") && !mon.ca.ViewDefinedInLocLabels("Creek").empty(); }));
    mon.ctl.Initialize("Creek", TOvsDevType(1), "MonInLocs");
    auto text = [&](int i) { return mon.ctl.Cells.GetDataCell(i)->DataCaption(); };
    auto records = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 20 && !done(); ++i) {
            rig.stand().advance_clock(1000);
            rig.Until(done, 300);
        }
        return done();
    };
    ASSERT_TRUE(records([&] { return mon.ctl.Monitoring() && !text(2).empty() && !text(3).empty(); }));
    EXPECT_EQ(mon.ctl.Cells.GetDataCell(2)->Caption, "Level");
    EXPECT_EQ(mon.ctl.Cells.GetDataCell(3)->Caption, "Flow");
    EXPECT_EQ(mon.fd.GetFields("Creek", "MonInLocs"), "RecNum\nTimeStamp\nLevel\nFlow\n");
    EXPECT_EQ(rig.stand().area_setting("Creek", "MonInLocs", 14),
              netmaptest::Hex("00000002 0001 00000005 004C 0065 0076 0065 006C 0002 00000004 0046 006C 006F 0077"));
    EXPECT_EQ(rig.stand().area_setting("Creek", "ports_and_flags", 16), netmaptest::Hex("00000001"));
    EXPECT_TRUE(mon.view.messages.empty()) << mon.view.messages.front();
    EXPECT_TRUE(mon.events.empty());
    mon.ctl.finalize();
}

// Stations the tab can be given that have nothing to monitor: an NTCIP
// environmental sensor station (type 57, a logger without tables whose
// server refuses an input-locations area) says so and keeps its cells
// empty; a device that is no logger (a Trellan node) is never defined, so
// the tab stays waiting and asks the server for nothing.
TEST(MonitorStandIn, SensorStationAndNonLogger) {
    MonStandInTab mon;
    netmaptest::Rig& rig = mon.rig;
    FakeMonView& view = mon.view;
    TMonitorController& ctl = mon.ctl;
    std::vector<std::string>& events = mon.events;
    rig.Connect();
    ASSERT_NE(rig.stand().add_device(57, "Ess", "IPPort_1"), 0u);
    ASSERT_TRUE(rig.Until([&] { return mon.fd.FindStation("Ess") && mon.ca.FindLogger("Ess"); }));

    ctl.Initialize("Ess", TOvsDevType(57), "MonInLocs");
    ASSERT_TRUE(rig.Until([&] { return !view.messages.empty() && ctl.Monitoring(); }, 10000));
    EXPECT_EQ(view.messages, std::vector<std::string>{"Failed to create the input location area for Ess"});
    rig.stand().advance_clock(2000);
    rig.Settle(200);
    for (int i = 0; i < ctl.Cells.CellCount(); ++i) EXPECT_EQ(ctl.Cells.GetDataCell(i)->Caption, "") << i;
    EXPECT_TRUE(ctl.AdvisedAreas().empty());
    EXPECT_TRUE(rig.stand().collect_areas("Ess").empty());
    EXPECT_TRUE(events.empty());
    ctl.finalize();

    view.messages.clear();
    ctl.ObserverNotify(nullptr, 1, 0);  // the main window's logger changes
    ctl.Initialize("North_Field", TOvsDevType(37), "MonInLocs");
    rig.stand().advance_clock(2000);
    rig.Settle(300);
    EXPECT_TRUE(ctl.Loading());
    EXPECT_FALSE(ctl.Monitoring());
    EXPECT_TRUE(rig.stand().collect_areas("North_Field").empty());
    EXPECT_TRUE(view.messages.empty()) << view.messages.front();
    ctl.finalize();
    EXPECT_TRUE(events.empty());
}

// The stand-in's input-locations area of a mixed-array logger: a table
// whose columns follow setting 14, with a value per location, gone with the area.
TEST(MonitorStandIn, InputLocationsAreaIsATableFollowingItsLocationList) {
    MonStandIn mon;
    netmaptest::Rig& rig = mon.rig;
    FastData::TFastData& fd = mon.fd;
    TCollectAreaManager& ca = mon.ca;
    std::vector<std::string> defined, values;
    std::vector<int> set14;
    fd.OnTableDefined = [&](void*, const std::string&, const std::string& t, std::uint32_t) { defined.push_back(t); };
    ca.OnSettingsSet = [&](void*, const std::string&, const std::string&, int id, int code) {
        if (id == 14) set14.push_back(code);
    };
    int created = 0;
    ca.OnInLocsCreated = [&](void*, const std::string&, const std::string&, int code) { created = code; };
    rig.Connect();
    ASSERT_NE(rig.stand().add_device(1, "Old", "ComPort_1"), 0u);
    ASSERT_TRUE(rig.Until([&] { return !ca.GetCollectAreas("Old").empty() && fd.FindStation("Old"); }));
    ASSERT_TRUE(fd.LoadTableDefs("Old"));
    ASSERT_TRUE(ca.CreateInLocsCollectArea("Old", "MonInLocs", "InputLocation_1\nInputLocation_2"));
    ASSERT_TRUE(rig.Until([&] {
        return created == 1 && !fd.GetFields("Old", "MonInLocs").empty() &&
               ca.GetCollectAreas("Old").find("MonInLocs") != std::string::npos;
    }));
    EXPECT_EQ(fd.GetFields("Old", "MonInLocs"), "RecNum\nTimeStamp\nInputLocation_1\nInputLocation_2\n") << fd.GetTables("Old") << "/" << fd.GetExpandedFields("Old", "MonInLocs") << "/" << ca.GetCollectAreas("Old");

    // Setting 14 replaces the locations: the table's columns follow.
    defined.clear();
    ASSERT_TRUE(ca.SetInlocIds("Old", "MonInLocs", "InputLocation_3\nInputLocation_7\nInputLocation_9"));
    ASSERT_TRUE(rig.Until([&] { return !set14.empty() && !defined.empty(); })) << set14.size() << " " << defined.size() << " " << ca.GetInlocIds("Old", "MonInLocs");
    EXPECT_EQ(set14[0], 1);
    EXPECT_EQ(fd.GetFields("Old", "MonInLocs"), "RecNum\nTimeStamp\nInputLocation_3\nInputLocation_7\nInputLocation_9\n");

    // Its records carry a value per location.
    fd.OnDataCollected = [&](void*, const std::string& s, const std::string& t, std::uint32_t n, TQelMsg* m) {
        if (n == 0 || m->Remaining() < 20) return;
        m->readUInt31();
        m->readUInt31();
        m->readInt8();
        m->readUInt31();
        values.push_back(fd.ReadStrData(s, t, "InputLocation_7", *m));
    };
    ASSERT_TRUE(fd.StartDataAdvise("Old", "MonInLocs", "InputLocation_7\n", false));
    rig.stand().advance_clock(1000);
    ASSERT_TRUE(rig.Until([&] { return !values.empty(); }));
    EXPECT_FALSE(values[0].empty());

    // Deleting the area removes the table.
    ASSERT_TRUE(ca.DeleteCollectArea("Old", "MonInLocs"));
    EXPECT_TRUE(rig.Until([&] { return !fd.IsTableDefined("Old", "MonInLocs"); }));
}

}  // namespace
