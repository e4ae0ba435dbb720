// The station status window on real widgets against the in-process
// stand-in: Weir's "Status" values in the summary, a value crossing its
// limit in red, a reset through its button, save and print, the pages.
#include "quorvel/collect/StationStatusForm.h"
#include "quorvel/collect/StatusTableForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/mirex_standin_status.h"
#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace quorvel;
using netmaptest::Rig;

TEST(StationStatusWindow, SummaryShowsLimitsResetsSavesAndPrints) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    const std::string base = rig.work.string();
    qel::platform::Registry::set_store_files(base + "/machine-registry", base + "/user-registry");
    qel::platform::Registry::write_string(qel::platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell",
                                          "SharedAppLib", QEL_STATUS_SUMMARY_DIR);
    rig.Connect();
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "Battery", 10.5));
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "WatchdogErrors", 2));

    // The program's table fill page comes from its hook.
    std::string fillFor;
    TFormStatus::TableFillPageFactory = [&](wxWindow* parent, TServerConnection*, const std::string& logger, bool,
                                            TMemIniFile*, std::function<void(const std::string&, const std::string&)>) {
        fillFor = logger;
        return new wxStaticText(parent, wxID_ANY, "fill times of " + logger);
    };
    TMemIniFile ini(base + "/Weir.ini");
    TStatusDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.CreateWindow = [&] { return std::make_unique<TStatusWindowWx>(&rig.conn); };
    int closed = 0;
    dialog.OnClose = [&] { ++closed; };
    dialog.Execute("Weir", &ini, true);
    auto* window = static_cast<TStatusWindowWx*>(dialog.Window());
    TFormStatus* form = window->Form();
    auto text = [&] { return form->Logic.Summary.Visible().getText(); };
    auto waitFor = [&](const std::string& part) {
        for (int i = 0; i < 60; ++i) {
            test::Pump(1);
            if (rig.Until([&] { return text().find(part) != std::string::npos; }, 250)) return true;
            rig.stand().advance_clock(10000);
        }
        return false;
    };
    ASSERT_TRUE(waitFor("Battery: 10.50 V (low)")) << text();
    test::Pump(3);
    EXPECT_EQ(form->GetTitle(), "Station Status - Weir");
    std::string pages;
    for (std::size_t i = 0; i < form->PageControl->GetPageCount(); ++i)
        pages += form->PageControl->GetPageText(i).utf8_string() + "|";
    ASSERT_EQ(pages, "Summary|Table Fill Times|Status Table|");
    EXPECT_EQ(form->PageControl->GetPageText(1), "Table Fill Times");
    EXPECT_EQ(form->PageControl->GetPageText(2), "Status Table");
    EXPECT_EQ(fillFor, "Weir");
    const TTextLabel* battery = nullptr;
    const TTextLabel* resetLabel = nullptr;
    for (auto& l : form->Logic.Summary.Visible().Labels()) {
        if (l->Caption.find("Battery") != std::string::npos) battery = l.get();
        if (l->IsControl) resetLabel = l.get();
    }
    ASSERT_TRUE(battery && resetLabel);
    EXPECT_EQ(battery->Font.color, summary::clSummaryRed);
    wxButton* reset = form->Summary->ltbsummary->ButtonOf(resetLabel);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetLabel(), "Reset");
    form->Raise();
    test::Pump(10);
    test::Screenshot(form, "station_status");


    // Save and print from the tool bar (the file names come from the test).
    const std::string rtf = base + "/summary.rtf", ps = base + "/summary.ps";
    form->Summary->ChooseSaveFile = [&](const std::string& initial) {
        EXPECT_EQ(initial, "StatusSummary.rtf");
        return rtf;
    };
    form->Summary->PrintToFile = ps;
    auto tool = [&](int id) {
        wxCommandEvent e(wxEVT_TOOL, id);
        form->ProcessWindowEvent(e);
    };
    tool(TFormStatus::ID_Save);
    std::ifstream saved(rtf);
    std::stringstream body;
    body << saved.rdbuf();
    EXPECT_EQ(body.str().rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(body.str().find("Battery: 10.50 V (low)"), std::string::npos);
    EXPECT_EQ(ini.ReadString("Status", "SummaryFilename", ""), rtf);
    tool(TFormStatus::ID_Print);
    EXPECT_GT(std::filesystem::file_size(ps), 0u);
    form->PageControl->SetSelection(1);
    test::Pump(2);
    EXPECT_FALSE(form->ToolBar->GetToolEnabled(TFormStatus::ID_Print));
    EXPECT_FALSE(form->ToolBar->GetToolEnabled(TFormStatus::ID_Save));
    form->PageControl->SetSelection(0);
    test::Pump(2);
    EXPECT_TRUE(form->ToolBar->GetToolEnabled(TFormStatus::ID_Print));

    // The status table page: every field of "Status" with its live value.
    auto* table = dynamic_cast<TFormStatusTable*>(form->StatusTablePage);
    ASSERT_NE(table, nullptr);
    form->PageControl->SetSelection(2);
    auto rowValue = [&](const std::string& name) {
        for (long i = 0; i < table->lvStatus->GetItemCount(); ++i)
            if (table->lvStatus->GetItemText(i) == name) return table->lvStatus->GetItemText(i, 1).utf8_string();
        return std::string("-");
    };
    bool listed = false;
    for (int i = 0; i < 60 && !listed; ++i) {
        test::Pump(1);
        listed = rig.Until([&] { return rowValue("StationName") == "Weir"; }, 250);
        if (!listed) rig.stand().advance_clock(10000);
    }
    ASSERT_TRUE(listed);
    EXPECT_EQ(rowValue("FileMark"), "-");
    EXPECT_EQ(rowValue("OSVersion"), "QL1000.Std.07.02");
    EXPECT_NE(rowValue("RecNum"), "");
    table->ChooseSaveFile = [&] { return std::make_pair(base + "/status.csv", true); };
    tool(TFormStatus::ID_Save);
    std::ifstream csv(base + "/status.csv");
    std::stringstream csvBody;
    csvBody << csv.rdbuf();
    EXPECT_NE(csvBody.str().find("\r\nStationName,Weir\r\n"), std::string::npos) << csvBody.str();
    // The field picker: two fields chosen, the rest hidden in the ini
    // object beside the summary's file name.
    table->SelectFieldsClick();
    ASSERT_TRUE(table->Picker);
    TFormStatusFields* picker = table->Picker.get();
    EXPECT_TRUE(picker->IsShown());
    EXPECT_EQ(picker->lbFields->FindString("FileMark"), wxNOT_FOUND);
    picker->lbFields->DeselectAll();
    picker->lbFields->SetSelection(picker->lbFields->FindString("StationName"));
    picker->lbFields->SetSelection(picker->lbFields->FindString("Battery"));
    test::Pump(3);
    test::Click(picker->FindWindow(wxID_OK));
    test::Pump(3);
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(table->lvStatus->GetItemCount(), 2);
    // Every field of "Status" is listed, shown or hidden: its six values and
    // the free space of Weir's three drives.
    EXPECT_EQ(ini.ReadString("Status", "NumFields", ""), "9");
    EXPECT_EQ(ini.ReadString("Status", "SummaryFilename", ""), rtf);
    form->PageControl->SetSelection(0);
    test::Pump(2);

    // Reset: 276 writes 0, the next record shows it and the button goes.
    test::Click(reset);
    ASSERT_TRUE(waitFor("Watchdog Errors: 0")) << text();
    // Without a reset button, an update that changes nothing does not rebuild the view.
    test::Pump(3);
    const int syncs = form->Summary->ltbsummary->SyncCount();
    form->Logic.Summary.updateData();
    test::Pump(3);
    EXPECT_EQ(form->Summary->ltbsummary->SyncCount(), syncs);

    dialog.Close();
    test::Pump(3);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ini.SectionExists("Status"));
    TFormStatus::TableFillPageFactory = nullptr;
    rig.Settle(50);
    test::Pump();
    qel::platform::Registry::set_store_files("", "");
}

}  // namespace
