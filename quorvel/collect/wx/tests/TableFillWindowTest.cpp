// The table fill view on real widgets against the in-process stand-in.
#include "quorvel/collect/TableFillForm.h"
#include "quorvel/collect/FillInfoForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/chart_wx.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

namespace {

using namespace quorvel;
using netmaptest::Rig;

struct TableFillHost {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Station Status", wxDefaultPosition, wxSize(620, 560));
    TFormTableFill* view = new TFormTableFill(frame);
    std::vector<std::pair<std::string, std::string>> said;
    std::vector<std::string> asked;
    bool answer = true;

    TableFillHost() {
        view->AskHook = [this](const std::string& text, const std::string&) {
            asked.push_back(text);
            return answer;
        };
        view->MessageHook = [this](const std::string& text, const std::string& caption) { said.emplace_back(text, caption); };
        frame->Show();
    }
    ~TableFillHost() {
        frame->Destroy();
        test::Pump();
    }
    std::string Cell(const std::string& table, int column) const {
        for (long i = 0; i < view->lvTables->GetItemCount(); ++i)
            if (view->lvTables->GetItemText(i) == table) return view->lvTables->GetItemText(i, column).utf8_string();
        return {};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (long i = 0; i < view->lvTables->GetItemCount(); ++i) out.push_back(view->lvTables->GetItemText(i).utf8_string());
        return out;
    }
};

TEST(TableFillWindow, TableInformationWithCardCopiesChartSelectAllAndReset) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");  // reports its tables in DataTableInfo, with a card
    TableFillHost host;
    TFormTableFill* v = host.view;
    std::vector<std::string> reset;
    v->OnTableReset = [&](void*, const std::string& station, const std::string& table) {
        reset.push_back(station + "/" + table);
    };
    v->Execute(&rig.conn, "Canyon", true);
    ASSERT_TRUE(rig.Until(
        [&] {
            test::Pump(1);
            return v->lvTables->GetItemCount() == 3;
        },
        10000))
        << v->Model.currType << " " << v->Model.tableInfoTableName << " " << v->Model.collecting << " "
        << ::testing::PrintToString(host.Names());
    EXPECT_EQ(v->Model.tableInfoTableName, "DataTableInfo");
    EXPECT_EQ(v->lblCaption->GetLabel(), "Table Fill Times: Canyon");
    // "Public" has no copy on the card (its card record count is 0): listed once.
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"Public", "Hourly", "CRD:Hourly"}));
    EXPECT_EQ(host.Cell("Hourly", 1), "8,760");
    EXPECT_EQ(host.Cell("Hourly", 2), "365 days 0 hours 0 mins 0.000 secs");
    EXPECT_EQ(host.Cell("CRD:Hourly", 1), "24,000");
    EXPECT_EQ(host.Cell("CRD:Hourly", 2), "1000 days 0 hours 0 mins 0.000 secs");
    EXPECT_EQ(host.Cell("Public", 2), "0 days 0 hours 16 mins 40.000 secs");
    // The column shows the longest fill time whole (it was cut off at 210 pixels).
    EXPECT_GT(v->lvTables->GetColumnWidth(2),
              v->lvTables->GetTextExtent("1000 days 0 hours 0 mins 0.000 secs").x);

    // One bar per table in a colour of its own, the axis up to 1.1 times the longest.
    const auto& chart = v->TimeChart->model();
    ASSERT_EQ(chart.bars().size(), 3u);
    EXPECT_EQ(chart.bars()[2].label, "CRD:Hourly");
    EXPECT_DOUBLE_EQ(chart.bars()[2].value, 1000.0);
    EXPECT_NE(chart.bars()[0].colour, chart.bars()[1].colour);
    EXPECT_EQ(chart.axis_min(), 0);
    EXPECT_DOUBLE_EQ(chart.axis_max(), 1100.0);
    EXPECT_EQ(chart.axis_title, "Days");
    EXPECT_EQ(chart.format_value(1000.0 / 3), "333.3333");
    EXPECT_TRUE(v->btnReset->IsShown());
    EXPECT_TRUE(v->cbSelectAll->IsShown());
    EXPECT_TRUE(v->lvTables->HasCheckBoxes());

    // Nothing checked: the reset only asks for a selection.
    test::Click(v->btnReset);
    ASSERT_EQ(host.said.size(), 1u);
    EXPECT_EQ(host.said[0].first, "Please select the table(s) you wish to reset.");
    EXPECT_EQ(host.said[0].second, "Confirm Action");
    EXPECT_TRUE(host.asked.empty());

    // "Select All" checks every row; unchecking one row unchecks it and no other row.
    v->cbSelectAll->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, v->cbSelectAll->GetId());
    click.SetEventObject(v->cbSelectAll);
    click.SetInt(1);
    v->cbSelectAll->GetEventHandler()->ProcessEvent(click);
    for (long i = 0; i < 3; ++i) EXPECT_TRUE(v->lvTables->IsItemChecked(i));
    v->lvTables->CheckItem(2, false);
    test::Pump();
    EXPECT_FALSE(v->cbSelectAll->GetValue());
    EXPECT_TRUE(v->lvTables->IsItemChecked(0));
    EXPECT_TRUE(v->lvTables->IsItemChecked(1));

    // No to the question: nothing is reset.
    host.answer = false;
    test::Click(v->btnReset);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].rfind("This action will cause all of the data in the logger for the selected tables to be\r", 0), 0u);
    // Yes: one reset per checked row; the second fails on the logger.
    host.answer = true;
    rig.stand().fail_next(354, 1);
    rig.stand().fail_next(354, 3);
    test::Click(v->btnReset);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return host.said.size() == 2;
    }, 10000));
    EXPECT_EQ(reset, (std::vector<std::string>{"Canyon/Public"}));
    EXPECT_EQ(host.said[1].first, "Attempt to reset the table has failed for Hourly. Datalogger communications failed.");
    // The checks survive the next update of the table information.
    EXPECT_TRUE(v->lvTables->IsItemChecked(0));

    // Sorting by fill time: ascending, then descending.
    v->SortBy(2);
    EXPECT_EQ(host.Names().front(), "Public");
    v->SortBy(2);
    EXPECT_EQ(host.Names().front(), "CRD:Hourly");
    test::Pump(20);
    test::Screenshot(host.frame, "table_fill");
}

TEST(TableFillWindow, PerTableFillTimesReadAsInTheFillInfoWindow) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    TableFillHost host;
    TFormTableFill* v = host.view;
    v->Execute(&rig.conn, "Weir", false);  // no table information: computed per table
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !host.Cell("Status", 2).empty() && !host.Cell("Public", 2).empty();
    }, 10000));
    EXPECT_FALSE(v->btnReset->IsShown());
    EXPECT_FALSE(v->lvTables->HasCheckBoxes());
    EXPECT_FALSE(v->Splitter->IsSplit());  // without reset: no chart

    auto* info = new TFormFillInfo(nullptr);
    info->Execute(&rig.conn, "Weir");
    auto infoCell = [&](const std::string& table) {
        for (long i = 0; i < info->lvTables->GetItemCount(); ++i)
            if (info->lvTables->GetItemText(i) == table) return info->lvTables->GetItemText(i, 2).utf8_string();
        return std::string();
    };
    // Each table's fill time comes with its own replies.
    const char* const tables[] = {"Status", "Public", "DataTableInfo"};
    rig.Until([&] {
        test::Pump(1);
        for (const char* table : tables)
            if (infoCell(table) != host.Cell(table, 2)) return false;
        return true;
    }, 10000);
    for (const char* table : tables) EXPECT_EQ(infoCell(table), host.Cell(table, 2)) << table;
    info->Destroy();
    test::Pump();
}

}  // namespace
