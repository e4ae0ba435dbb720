// The fill info window on real widgets against the in-process stand-in.
#include "quorvel/collect/FillInfoForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include "GermanStrings.h"

#include <gtest/gtest.h>

#include <set>

#include <wx/listctrl.h>
#include <wx/statbox.h>

namespace {

using namespace quorvel;
using netmaptest::Rig;

TEST(FillInfoWindow, ListsEachTableWithItsFillTimeAndSorts) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    auto* w = new TFormFillInfo(nullptr);
    w->Execute(&rig.conn, "Weir");  // a table-based logger without table information: per table
    auto cell = [&](const std::string& table, int column) {
        for (long i = 0; i < w->lvTables->GetItemCount(); ++i)
            if (w->lvTables->GetItemText(i) == table) return w->lvTables->GetItemText(i, column).utf8_string();
        return std::string();
    };
    // A row reads "N/A" until its table's information has come.
    auto known = [&](const std::string& table) {
        const std::string text = cell(table, 2);
        return !text.empty() && text != "N/A";
    };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return known("Status") && known("Public") && known("Inlocs");
    }, 10000));
    EXPECT_EQ(w->GetTitle(), "Table Fill Times: Weir");
    EXPECT_EQ(cell("Status", 1), "1,000");
    EXPECT_EQ(cell("Status", 2), "0 days 2 hours 46 mins 40.000 secs");  // 1,000 records every 10 s
    EXPECT_EQ(cell("Public", 2), "0 days 0 hours 16 mins 40.000 secs");
    EXPECT_EQ(cell("Inlocs", 2), "0 days 0 hours 16 mins 40.000 secs");
    // Inlocs and Public fill alike (in the order their information came), before the rest.
    auto pair = [&](long a, long b) {
        std::set<std::string> out = {w->lvTables->GetItemText(a).utf8_string(), w->lvTables->GetItemText(b).utf8_string()};
        return out;
    };
    const std::set<std::string> shortest = {"Inlocs", "Public"};
    w->SortBy(2);
    EXPECT_EQ(pair(0, 1), shortest);
    const long n = w->lvTables->GetItemCount();
    w->SortBy(2);
    EXPECT_EQ(pair(n - 2, n - 1), shortest);
    w->Raise();
    test::Pump(20);
    test::Screenshot(w, "fill_info");
    w->Destroy();
    test::Pump();
}

TEST(FillInfoWindow, ReadsDataTableInfoWithCardCopiesAndPlainCounts) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(64, "Mesa", "IPPort_1");  // plain entries in its table information
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    auto* w = new TFormFillInfo(nullptr);
    auto names = [&] {
        std::vector<std::string> out;
        for (long i = 0; i < w->lvTables->GetItemCount(); ++i) out.push_back(w->lvTables->GetItemText(i).utf8_string());
        return out;
    };
    w->Execute(&rig.conn, "Canyon");
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvTables->GetItemCount() == 3;
    }, 10000));
    EXPECT_EQ(w->Model.tableInfoTableName, "DataTableInfo");
    EXPECT_EQ(names(), (std::vector<std::string>{"Public", "Hourly", "CRD:Hourly"}));
    EXPECT_EQ(w->lvTables->GetItemText(2, 1), "24000");  // table information: no separators
    EXPECT_EQ(w->lvTables->GetItemText(2, 2), "1000 days 0 hours 0 mins 0.000 secs");
    EXPECT_GT(w->lvTables->GetColumnWidth(2), w->lvTables->GetTextExtent(w->lvTables->GetItemText(2, 2)).x);
    w->Close();  // stops the advise and forgets the logger
    EXPECT_TRUE(w->Model.currStation.empty());
    w->Destroy();
    test::Pump();

    auto* m = new TFormFillInfo(nullptr);
    m->Execute(&rig.conn, "Mesa");
    // Type 64 gets "CRD:" entries here (not in the table fill view); its
    // plain entries give each copy the count of its table.
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return m->lvTables->GetItemCount() == 4;
    }, 10000));
    EXPECT_EQ(m->lvTables->GetItemText(3), "CRD:Hourly");
    EXPECT_EQ(m->lvTables->GetItemText(3, 1), "8760");
    m->Destroy();
    test::Pump();
}

// A second Execute starts the sorting afresh: the first click on a column
// sorts it ascending even when that column was the last one sorted.
TEST(FillInfoWindow, ExecuteStartsSortingAfresh) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    auto* w = new TFormFillInfo(nullptr);
    w->Execute(&rig.conn, "Weir");
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvTables->GetItemCount() >= 3;
    }, 10000));
    auto first = [&] { return w->lvTables->GetItemText(0).utf8_string(); };
    auto last = [&] { return w->lvTables->GetItemText(w->lvTables->GetItemCount() - 1).utf8_string(); };
    w->SortBy(0);
    const std::string lowest = first(), highest = last();
    ASSERT_LT(lowest, highest);
    w->Execute(&rig.conn, "Weir");  // connected now: the tables are listed at once
    ASSERT_GE(w->lvTables->GetItemCount(), 3);
    w->SortBy(0);
    EXPECT_EQ(first(), lowest);
    EXPECT_EQ(last(), highest);
    w->SortBy(0);  // the same column again reverses
    EXPECT_EQ(first(), highest);
    w->Destroy();
    test::Pump();
}

// Reset answers for the logger shown: success says nothing, the failures
// their message without a final period, other codes nothing.
TEST(FillInfoWindow, ResetAnswersShowTheirMessage) {
    struct Case {
        std::uint32_t code;
        const char* shown;
    } cases[] = {
        {1, nullptr},
        {2, "Attempt to reset the table has failed for Hourly. "},
        {3, "Attempt to reset the table has failed for Hourly. Datalogger communications failed"},
        {4, "Attempt to reset the table has failed for Hourly. Datalogger communications are disabled"},
        {5, "Attempt to reset the table has failed for Hourly. "},
        {6, "Attempt to reset the table has failed for Hourly. Security code rejected by the datalogger"},
        {7, nullptr},
    };
    auto* w = new TFormFillInfo(nullptr);
    std::vector<std::string> said;
    w->MessageHook = [&](const std::string& text) { said.push_back(text); };
    w->Model.currStation = "Canyon";
    for (const Case& c : cases) {
        said.clear();
        w->Model.DataCollector.OnTableReset(nullptr, "canyon", "Hourly", c.code);
        w->Model.DataCollector.OnTableReset(nullptr, "Mesa", "Hourly", c.code);  // another logger: nothing
        EXPECT_EQ(said, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{}) << c.code;
    }
    w->Destroy();
    test::Pump();
}

// The window's texts come from group "FillInfoForm" of the string file.
TEST(FillInfoWindow, TextsComeFromItsGroup) {
    SetFormatSettings(TFormatSettings{});
    quorveltest::TGermanStrings strings(
        "fi_strings",
        R"(<group name="FillInfoForm">)"
        R"(<string name="TABLEFILLTIMES"><english>x</english><translated>Füllzeiten: </translated></string>)"
        R"(<string name="GroupBox1.Caption"><english>x</english><translated>Tabellen</translated></string>)"
        R"(<string name="DAYS"><english>x</english><translated>Tage</translated></string>)"
        R"(<string name="HOURS"><english>x</english><translated>Std</translated></string>)"
        R"(<string name="RESETFAILED"><english>x</english><translated>Zurücksetzen fehlgeschlagen: </translated></string>)"
        R"(<string name="COMMDISABLED"><english>x</english><translated>Kommunikation gesperrt</translated></string>)"
        R"(</group><group name="TableFillForm">)"
        R"(<string name="DAYS"><english>x</english><translated>Tg</translated></string>)"
        R"(</group>)");
    TStringLoader* loader = strings.loader;
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLanguage(1031u));
    {
        Rig rig;
        rig.Connect();
        auto* w = new TFormFillInfo(nullptr);
        w->Execute(&rig.conn, "Weir");
        ASSERT_TRUE(rig.Until([&] {
            test::Pump(1);
            return w->lvTables->GetItemCount() > 0 && !w->lvTables->GetItemText(0, 2).empty();
        }, 10000));
        EXPECT_EQ(w->GetTitle().utf8_string(), "Füllzeiten: Weir");
        EXPECT_NE(w->lvTables->GetItemText(0, 2).utf8_string().find(" Tage "), std::string::npos);
        EXPECT_NE(w->lvTables->GetItemText(0, 2).utf8_string().find(" Std "), std::string::npos);
        EXPECT_NE(w->lvTables->GetItemText(0, 2).utf8_string().find(" mins "), std::string::npos);
        EXPECT_EQ(TFormFillInfo::ResetFailureText(4, "Hourly"), "Zurücksetzen fehlgeschlagen: Hourly. Kommunikation gesperrt");
        EXPECT_EQ(TFormFillInfo::ResetFailureText(3, "Hourly"),
                  "Zurücksetzen fehlgeschlagen: Hourly. Datalogger communications failed");
        auto* box = dynamic_cast<wxStaticBox*>(wxWindow::FindWindowByName("GroupBox1", w));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLabel().utf8_string(), "Tabellen");
        w->Destroy();
        test::Pump();
    }
}

}  // namespace
