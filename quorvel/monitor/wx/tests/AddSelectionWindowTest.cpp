// "Add Selection" under Xvfb against the in-process stand-in, opened by the
// Monitor tab's Add button: the logger's tables listed, a table's fields
// shown on a click, "&Paste" of two chosen fields into the cells from the
// current cell on, and a drag of a field from the list onto the grid, handed
// over from the current cell too; Close forgets the window.
#include "quorvel/monitor/AddSelectionForm.h"
#include "quorvel/monitor/MonitorForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {

using namespace quorvel;

void AddSelMouse(wxWindow* w, wxEventType type, wxPoint at, bool leftDown) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = leftDown;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

wxPoint AddSelCellCentre(TDataCells& cells, int index) {
    const TCellRect r = cells.CellRect(index);
    return wxPoint(r.left + r.width / 4, r.top + r.height / 2);
}

TEST(AddSelectionWindow, PasteAndDragOntoACellHandOverTheSelection) {
    netmaptest::Rig rig;
    rig.Connect();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Monitor Data", wxPoint(0, 0), wxSize(760, 420));
    auto* form = new TFormMonitor(frame, &rig.conn);
    TMonitorController& ctl = form->Controller();
    frame->Show();
    test::Pump();
    ASSERT_TRUE(rig.Until([&] { return !form->CaManager.GetCollectAreas("Weir").empty(); }));
    ctl.Initialize("Weir", TOvsDevType(32), "MonInLocs");
    ASSERT_TRUE(rig.Until([&] { return ctl.Monitoring(); }));

    test::Click(form->BtnAdd);
    TFormAddSelection* sel = form->AddDialog.Form();
    ASSERT_TRUE(sel);
    sel->Move(800, 60);
    EXPECT_EQ(sel->GetTitle(), "Add Selection");
    ASSERT_TRUE(rig.Until([&] { return sel->TableList->FindString("Public") != wxNOT_FOUND; }, 5000));
    EXPECT_FALSE(sel->BtnInLocs->IsShown());  // a table-based logger

    // A click on "Public" lists its fields without the file mark.
    const int pub = sel->TableList->FindString("Public");
    sel->TableList->SetSelection(pub);
    wxCommandEvent click(wxEVT_LISTBOX, sel->TableList->GetId());
    click.SetEventObject(sel->TableList);
    click.SetInt(pub);
    sel->TableList->GetEventHandler()->ProcessEvent(click);
    ASSERT_GT(sel->FieldList->GetCount(), 4u);
    EXPECT_EQ(sel->FieldList->GetString(0), "RecNum");
    EXPECT_EQ(sel->FieldList->FindString("FileMark"), wxNOT_FOUND);
    const int battV = sel->FieldList->FindString("BattV"), ptemp = sel->FieldList->FindString("PTemp_C");
    const int temp1 = sel->FieldList->FindString("Temp(1)");
    ASSERT_NE(battV, wxNOT_FOUND);
    ASSERT_NE(temp1, wxNOT_FOUND);

    // Paste: two chosen fields go into the current cell (20) and the next.
    test::Pump();
    AddSelMouse(form->DataCells, wxEVT_LEFT_DOWN, AddSelCellCentre(ctl.Cells, 20), true);
    AddSelMouse(form->DataCells, wxEVT_LEFT_UP, AddSelCellCentre(ctl.Cells, 20), false);
    EXPECT_EQ(ctl.Cells.GetCurrentCellIndex(), 20);
    sel->FieldList->SetSelection(battV);
    sel->FieldList->SetSelection(ptemp);
    test::Pump();
    EXPECT_TRUE(test::Screenshot(sel, "AddSelection"));
    test::Click(sel->BtnPaste);
    EXPECT_EQ(ctl.Cells.GetDataCell(20)->Caption, "BattV");
    EXPECT_EQ(ctl.Cells.GetDataCell(21)->Caption, "PTemp_C");
    EXPECT_EQ(ctl.Cells.GetDataCell(21)->TableName, "Public");
    EXPECT_EQ(ctl.Cells.GetDataCell(22)->Caption, "");
    wxArrayInt chosen;
    EXPECT_EQ(sel->FieldList->GetSelections(chosen), 0);  // cleared after the paste

    // A drag of "Temp(1)" from the field list released over cell 30: the selection is
    // handed over as by Paste, from the current cell (20) on; cell 30 stays as it was.
    sel->FieldList->SetSelection(temp1);
    test::Pump();
    AddSelMouse(sel->FieldList, wxEVT_LEFT_DOWN, wxPoint(20, 8), true);
    AddSelMouse(sel->FieldList, wxEVT_MOTION, wxPoint(40, 30), true);
    const wxPoint over = form->DataCells->ClientToScreen(AddSelCellCentre(ctl.Cells, 30));
    AddSelMouse(sel->FieldList, wxEVT_LEFT_UP, sel->FieldList->ScreenToClient(over), false);
    EXPECT_EQ(ctl.Cells.GetCurrentCellIndex(), 20);
    EXPECT_EQ(ctl.Cells.GetDataCell(20)->Caption, "Temp(1)");
    EXPECT_EQ(ctl.Cells.GetDataCell(21)->Caption, "PTemp_C");
    EXPECT_EQ(ctl.Cells.GetDataCell(30)->Caption, "");

    // A release inside the list is a click, not a drop.
    AddSelMouse(sel->FieldList, wxEVT_LEFT_DOWN, wxPoint(20, 8), true);
    AddSelMouse(sel->FieldList, wxEVT_MOTION, wxPoint(40, 30), true);
    AddSelMouse(sel->FieldList, wxEVT_LEFT_UP, wxPoint(40, 30), false);
    EXPECT_EQ(ctl.Cells.GetDataCell(31)->Caption, "");

    // Close frees the window; the next Add makes a new one.
    test::Click(sel->BtnClose);
    test::Pump();
    EXPECT_EQ(form->AddDialog.Form(), nullptr);
    ctl.Stop();
    frame->Destroy();
    test::Pump();
}

}  // namespace
