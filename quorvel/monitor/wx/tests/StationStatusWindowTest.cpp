// The station status window on real widgets against the in-process
// stand-in: Weir's "Status" values in the summary, a value crossing its
// limit in red, a reset through its button, save and print, the pages.
#include "quorvel/collect/StationStatusForm.h"
#include "quorvel/collect/TableFillForm.h"
#include "quorvel/monitor/StatusTableForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/mirex_standin_status.h"
#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <fstream>
#include <sstream>

namespace {

using namespace quorvel;
using netmaptest::Rig;

// The program's "Status Table" page, installed as the main window does, for
// one test.
struct StatusTablePageInstalled {
    StatusTablePageInstalled() { TFormStatus::StatusTablePageFactory = MakeStatusTablePage; }
    ~StatusTablePageInstalled() { TFormStatus::StatusTablePageFactory = nullptr; }
};

// The value of a row of the status table page ("-": no such row).
std::string StatusRowValue(TFormStatusTable* table, const std::string& name) {
    for (long i = 0; i < table->lvStatus->GetItemCount(); ++i)
        if (table->lvStatus->GetItemText(i) == name) return table->lvStatus->GetItemText(i, 1).utf8_string();
    return "-";
}

long StatusRowIndex(TFormStatusTable* table, const std::string& name) {
    for (long i = 0; i < table->lvStatus->GetItemCount(); ++i)
        if (table->lvStatus->GetItemText(i) == name) return i;
    return -1;
}

// The machine settings naming the authored summary files, then the logon;
// the rig's work folder.
std::string StatusWindowRigUp(Rig& rig) {
    SetFormatSettings(TFormatSettings{});
    const std::string base = rig.work.string();
    qel::platform::Registry::set_store_files(base + "/machine-registry", base + "/user-registry");
    qel::platform::Registry::write_string(qel::platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell",
                                          "SharedAppLib", QEL_STATUS_SUMMARY_DIR);
    rig.Connect();
    return base;
}

// Weir's window, opened through the dialog component as the main window
// opens it.
TFormStatus* OpenWeirStatus(Rig& rig, TStatusDialog& dialog, TMemIniFile& ini) {
    dialog.ServerConnection = &rig.conn;
    dialog.CreateWindow = [&rig] { return std::make_unique<TStatusWindowWx>(&rig.conn); };
    dialog.Execute("Weir", &ini, true);
    return static_cast<TStatusWindowWx*>(dialog.Window())->Form();
}

// A field picker made while another language is chosen shows that
// language's texts, looked up under the form's name.
TEST(StationStatusWindow, TheFieldPickerTakesTheChosenLanguagesTexts) {
    quorveltest::TGermanStrings strings(
        "stf_strings",
        R"(<group name="FormStatusFields">)"
        R"(<string name="FormStatusFields.Caption"><english>x</english><translated>Statusfelder</translated></string>)"
        R"(<string name="lbFields.Hint"><english>x</english><translated>Die gezeigten Felder</translated></string>)"
        R"(</group>)");
    ASSERT_TRUE(strings.loader->loadLanguages());
    ASSERT_TRUE(strings.loader->setLanguage(1031u));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "status table");
    auto* table = new TFormStatusTable(frame);
    {
        TFormStatusFields picker(table);
        EXPECT_EQ(picker.GetTitle().utf8_string(), "Statusfelder");
        ASSERT_NE(picker.lbFields->GetToolTip(), nullptr);
        EXPECT_EQ(picker.lbFields->GetToolTip()->GetTip().utf8_string(), "Die gezeigten Felder");
    }
    frame->Destroy();
    test::Pump();
}

TEST(StationStatusWindow, SummaryShowsLimitsResetsSavesAndPrints) {
    Rig rig;
    StatusTablePageInstalled statusTablePage;
    const std::string base = StatusWindowRigUp(rig);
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
    auto rowValue = [&](const std::string& name) { return StatusRowValue(table, name); };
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
    // object; storing them erases the section, the summary's file name too.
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
    EXPECT_EQ(ini.ReadString("Status", "SummaryFilename", ""), "");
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

// Weir's "Status" table is missing until the window asks for a
// table-definition update: the status table page lists it once it comes.
// Then the page's own widgets: the field picker, header clicks sorting, a
// double click opening the value window, a live value leaving typed text
// alone, and Apply writing the value to the logger.
TEST(StationStatusWindow, StatusTablePageFollowsAnUpdateSortsAndSetsValues) {
    Rig rig;
    StatusTablePageInstalled statusTablePage;
    const std::string base = StatusWindowRigUp(rig);
    ASSERT_TRUE(qel::mirex::hold_status_table_until_update(rig.stand(), "Weir"));
    TMemIniFile ini(base + "/Weir.ini");
    TStatusDialog dialog;
    TFormStatus* form = OpenWeirStatus(rig, dialog, ini);
    auto scanning = [&](const std::function<bool()>& pred) {
        for (int i = 0; i < 60; ++i) {
            test::Pump(1);
            if (rig.Until(pred, 250)) return true;
            rig.stand().advance_clock(10000);
        }
        return false;
    };
    TFormStatusTable* table = nullptr;
    ASSERT_TRUE(scanning([&] {
        table = dynamic_cast<TFormStatusTable*>(form->StatusTablePage);
        return table && StatusRowValue(table, "StationName") == "Weir";
    }));
    EXPECT_EQ(StatusRowValue(table, "FileMark"), "-");
    // The page as the user selects it in the notebook.
    form->PageControl->SetSelection(2);
    test::Pump(5);
    EXPECT_EQ(form->PageControl->GetCurrentPage()->FindWindow(table->GetId()), table);
    test::Screenshot(form, "station_status_table");

    // The field picker from its button, every field but "FileMark" chosen.
    test::Click(table->btnSelectFields);
    ASSERT_TRUE(table->Picker && table->Picker->IsShown());
    TFormStatusFields* picker = table->Picker.get();
    wxArrayInt chosen;
    picker->lbFields->GetSelections(chosen);
    EXPECT_EQ(chosen.size(), picker->lbFields->GetCount());
    EXPECT_EQ(picker->lbFields->FindString("FileMark"), wxNOT_FOUND);
    test::Screenshot(picker, "status_fields");
    test::Click(picker->FindWindow(wxID_CANCEL));
    test::Pump(2);
    EXPECT_FALSE(picker->IsShown());

    // Header clicks: ascending, descending, then the table's order again.
    auto headerClick = [&](int column) {
        wxListEvent e(wxEVT_LIST_COL_CLICK, table->lvStatus->GetId());
        e.SetColumn(column);
        e.SetEventObject(table->lvStatus);
        table->lvStatus->GetEventHandler()->ProcessEvent(e);
        return table->lvStatus->GetItemText(0).utf8_string();
    };
    const std::string configured = table->lvStatus->GetItemText(0).utf8_string();
    EXPECT_EQ(configured, "RecNum");
    EXPECT_EQ(headerClick(1), "Battery");
    EXPECT_EQ(headerClick(1), "WatchdogErrors");
    EXPECT_EQ(headerClick(1), configured);

    // The value window from a double click on "WatchdogErrors".
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "WatchdogErrors", 2));
    ASSERT_TRUE(scanning([&] { return StatusRowValue(table, "WatchdogErrors") == "2"; }));
    const long row = StatusRowIndex(table, "WatchdogErrors");
    table->lvStatus->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, table->lvStatus->GetId());
    activate.SetIndex(row);
    activate.SetEventObject(table->lvStatus);
    table->lvStatus->GetEventHandler()->ProcessEvent(activate);
    test::Pump(3);
    TFormViewValue* viewer = table->ViewValueDlg.Window();
    ASSERT_TRUE(viewer && viewer->IsShown());
    EXPECT_EQ(viewer->GetTitle(), "View/Modify the Current Value");
    EXPECT_EQ(viewer->gbSelection->GetLabel(), "Status.WatchdogErrors");
    EXPECT_EQ(viewer->Memo->GetValue().Trim(), "2");
    EXPECT_FALSE(viewer->BtnApply->IsEnabled());
    // The user starts typing; the next record's value does not replace it.
    test::KeyDown(viewer->Memo, WXK_END);
    viewer->Memo->ChangeValue("0");
    EXPECT_TRUE(viewer->BtnApply->IsEnabled());
    ASSERT_TRUE(qel::mirex::set_table_value(rig.stand(), "Weir", "Status", "WatchdogErrors", 7));
    ASSERT_TRUE(scanning([&] { return viewer->DataValue() == "7"; }));
    EXPECT_EQ(viewer->Memo->GetValue(), "0");
    test::Screenshot(viewer, "status_value_view");
    // Apply writes "0" (276); the page polls and shows it.
    test::Click(viewer->BtnApply);
    ASSERT_TRUE(scanning([&] { return StatusRowValue(table, "WatchdogErrors") == "0"; }));
    EXPECT_EQ(table->ViewValueDlg.Window(), nullptr);
    EXPECT_TRUE(table->lvStatus->IsEnabled());

    dialog.Close();
    test::Pump(3);
    rig.Settle(50);
    test::Pump();
    qel::platform::Registry::set_store_files("", "");
}

// The window's first show with the program's own pages (the table fill view
// and the status table, installed as the main window installs them): every
// page is realized at the book's size, so no list or scrolling box is laid
// out narrower or shorter than its scroll bars, which the toolkit refuses
// with a critical (the rig fails the test on it). The summary box and the
// pages added at the show each did so at the default 20 pixels.
TEST(StationStatusWindow, AFirstShowWithTheProgramsPagesLaysNoScrollBarOutShort) {
    Rig rig;
    StatusTablePageInstalled statusTablePage;
    const std::string base = StatusWindowRigUp(rig);
    TFormStatus::TableFillPageFactory = [](wxWindow* parent, TServerConnection* conn, const std::string& logger,
                                           bool allowReset, TMemIniFile*,
                                           std::function<void(const std::string&, const std::string&)>) -> wxWindow* {
        auto* page = new TFormTableFill(parent);
        page->Execute(conn, logger, allowReset);
        return page;
    };
    TMemIniFile ini(base + "/Weir.ini");
    TStatusDialog dialog;
    TFormStatus* form = OpenWeirStatus(rig, dialog, ini);
    bool shown = false;
    for (int i = 0; i < 60 && !shown; ++i) {
        test::Pump(1);
        shown = rig.Until([&] { return form->IsShown() && form->PageControl->GetPageCount() == 3; }, 250);
    }
    ASSERT_TRUE(shown);
    test::Pump(5);
    auto* fill = dynamic_cast<TFormTableFill*>(form->TableFillPage);
    ASSERT_NE(fill, nullptr);
    // Each page as the user selects it: laid out at the page area.
    for (std::size_t page = 0; page < form->PageControl->GetPageCount(); ++page) {
        form->PageControl->SetSelection(page);
        test::Pump(3);
        EXPECT_EQ(form->PageControl->GetPage(page)->GetSize(), form->PageControl->GetPage(0)->GetSize()) << page;
        if (page == 1) test::Screenshot(form, "station_status_fill");
    }
    dialog.Close();
    test::Pump(3);
    TFormStatus::TableFillPageFactory = nullptr;
    rig.Settle(50);
    test::Pump();
    qel::platform::Registry::set_store_files("", "");
}

// The label box's view passes the mouse to the label under it: a
// highlighting label lights up and its click reaches OnLabelClick; moving
// over empty space restores it.
TEST(StationStatusWindow, LabelBoxViewHoversAndClicksTheLabelUnderTheMouse) {
    TLabelTextBox box;  // outlives the view
    wxFrame frame(nullptr, wxID_ANY, "labels", wxDefaultPosition, wxSize(300, 200));
    auto* view = new TLabelTextBoxView(&frame, box);
    box.AddLine("plain");
    TTextLabel* link = box.AddLine("Open the log", TMouseMoveAction::Highlight);
    int clicked = 0;
    box.OnLabelClick = [&](TTextLabel& l) { clicked += &l == link; };
    frame.Show();
    test::Pump(3);
    auto mouse = [&](wxEventType type, int x, int y) {
        wxMouseEvent e(type);
        e.SetPosition(view->CalcScrolledPosition(wxPoint(x, y)));
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
        test::Pump(2);
    };
    mouse(wxEVT_MOTION, link->Left + 2, link->Top + 2);
    EXPECT_TRUE(box.Highlighted(*link));
    const int syncs = view->SyncCount();
    mouse(wxEVT_MOTION, link->Left + 3, link->Top + 2);
    EXPECT_EQ(view->SyncCount(), syncs);  // the same effect paints nothing again
    mouse(wxEVT_LEFT_UP, link->Left + 2, link->Top + 2);
    EXPECT_EQ(clicked, 1);
    mouse(wxEVT_MOTION, 250, 150);
    EXPECT_FALSE(box.Highlighted(*link));
    mouse(wxEVT_LEFT_UP, box.Labels()[0]->Left + 2, box.Labels()[0]->Top + 2);  // "plain": no action, no click
    EXPECT_EQ(clicked, 1);

    // A wheel notch back scrolls down by several lines' worth, forward back to the top.
    for (int i = 0; i < 60; ++i) box.AddLine("line " + std::to_string(i));
    test::Pump(3);
    auto wheel = [&](int rotation) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_linesPerAction = 3;
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
        int x = 0, y = 0;
        view->GetViewStart(&x, &y);
        return y;
    };
    const int lineHeight = box.Labels()[1]->Height;
    EXPECT_GE(wheel(-120), 3 * (lineHeight - box.TextVertSpacing) - 3);
    EXPECT_EQ(wheel(120), 0);
}

}  // namespace

namespace {

// A status table longer than a page prints on as many pages as it needs:
// the pages drawn as a preview would show them (A4 at 96 dots per inch),
// and the printer's file holds the same count.
TEST(StatusTablePrint, ALongListBreaksIntoPages) {
    using namespace quorvel;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Status Table");
    auto* table = new TFormStatusTable(frame);
    std::vector<std::string> names;
    std::string fields = "RecNum\nTimeStamp\n";
    for (int i = 0; i < 80; ++i) fields += "Field" + std::to_string(i) + "\n";
    table->Model.SetStatusFields(fields);
    for (auto& f : table->Model.statusFields()) names.push_back(f);
    table->Model.SetRows(names);
    for (std::size_t i = 0; i < names.size(); ++i) table->Model.ShowValue(names[i], std::to_string(i * 7));

    auto printout = table->MakePrintout();
    auto* pages = dynamic_cast<TStatusTablePrintout*>(printout.get());
    ASSERT_NE(pages, nullptr);
    const wxSize a4(794, 1123);
    std::vector<wxBitmap> drawn;
    for (int page = 1; page <= 2; ++page) {
        wxBitmap bmp(a4, 24);
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout->SetDC(&dc);
        printout->SetPageSizePixels(a4.x, a4.y);
        printout->SetPaperRectPixels(wxRect(wxPoint(0, 0), a4));
        printout->SetPPIPrinter(96, 96);
        printout->SetPPIScreen(96, 96);
        printout->OnPreparePrinting();
        EXPECT_TRUE(printout->OnPrintPage(page));
        dc.SelectObject(wxNullBitmap);
        drawn.push_back(bmp);
    }
    EXPECT_EQ(pages->PageCount(), 2u);  // 3 heading lines and 82 rows
    EXPECT_TRUE(printout->HasPage(2));
    EXPECT_FALSE(printout->HasPage(3));
    wxFileName::Mkdir(QEL_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        drawn[i].SaveFile(wxString::Format("%s/quorvel-status_table_print_page%d.png", QEL_SCREENSHOT_DIR, int(i + 1)),
                          wxBITMAP_TYPE_PNG);

    // The printer's page holds more lines than the screen-sized preview: 200 rows.
    fields = "RecNum\nTimeStamp\n";
    for (int i = 0; i < 198; ++i) fields += "Field" + std::to_string(i) + "\n";
    table->Model.SetStatusFields(fields);
    table->Model.SetRows(table->Model.statusFields());
    const auto ps = std::filesystem::temp_directory_path() / ("qel_status_print_" + std::to_string(::getpid()) + ".ps");
    table->PrintToFile = ps.string();
    table->PrintStatus();
    std::ifstream in(ps);
    std::stringstream body;
    body << in.rdbuf();
    std::size_t showpages = 0;
    for (std::size_t at = body.str().find("showpage"); at != std::string::npos; at = body.str().find("showpage", at + 1))
        ++showpages;
    EXPECT_GE(showpages, 2u) << "the printer's file has every page";
    EXPECT_NE(body.str().find("Field197"), std::string::npos);
    std::filesystem::remove(ps);
    frame->Destroy();
    quorvel::test::Pump();
}

}  // namespace
