// The UDP search window under Xvfb against the stand-in: only included
// device types get rows, one empty row stays at the bottom, "Add Selected"
// on it does nothing and on a device reports it and closes.
#include "WxTestSupport.h"

#include "NetmapRig.h"

#include "quorvel/netmap/UDPSearchDialogForm.h"

#include <wx/button.h>
#include <wx/grid.h>

using namespace netmaptest;

TEST(UDPSearchWindow, ShowsIncludedTypesAndAddsTheSelectedOne) {
    Rig rig(false, R"J({"serverComputer": {"udpResponders": [
        {"ip": "192.168.1.20", "deviceType": 12, "parameters": [{"id": 2, "text": "Pump House"}]},
        {"ip": "192.168.1.22", "deviceType": 3, "parameters": [{"id": 2, "text": "Not a logger"}]},
        {"ip": "192.168.1.21", "deviceType": 64, "parameters": [{"id": 2, "text": "Weir"}]}]}})J");
    rig.Connect();
    auto* form = new TUDPSearchForm();
    form->IncludedDevices = DefaultUDPSearchTypes();
    std::vector<std::string> added;
    form->OnAddDevice = [&](const std::string& name, TOvsDevType type, const TUDPInfo& info) {
        added.push_back(name + "|" + std::to_string(static_cast<int>(type)) + "|" + info.ipAddress);
    };
    form->SetServerConnection(&rig.conn);
    form->QelUDP().Connect();
    form->StartUDPDiscovery();
    form->Show();
    wxGrid* grid = form->StringGrid1;
    ASSERT_TRUE(rig.Until([&] { return grid->GetNumberRows() == 3; }));
    rig.Settle();
    test::Pump();
    EXPECT_EQ(form->GetTitle(), "UDP Search");
    EXPECT_EQ(grid->GetNumberRows(), 3);   // two devices and the empty row, under the header
    EXPECT_EQ(grid->GetColLabelValue(0), "Station Name");
    EXPECT_EQ(grid->GetColLabelValue(2), "IP Address");
    EXPECT_EQ(grid->GetCellValue(0, 0), "Pump House");
    EXPECT_EQ(grid->GetCellValue(0, 1), TOrvaneDevice::GetDeviceTypeName(TOvsDevType::ldiLX104));
    EXPECT_EQ(grid->GetCellValue(1, 0), "Weir");
    EXPECT_EQ(grid->GetCellValue(1, 2), "192.168.1.21");
    EXPECT_EQ(grid->GetCellValue(2, 0), "");
    grid->SelectRow(0);
    test::Pump();
    test::Screenshot(form, "udp_search");

    grid->SetGridCursor(2, 0);
    grid->SelectRow(2);
    test::Click(form->AddButton);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(form->IsShown());

    grid->SetGridCursor(0, 0);
    grid->SelectRow(0);
    test::Click(form->AddButton);
    EXPECT_EQ(added, std::vector<std::string>{"Pump House|44|192.168.1.20"});
    EXPECT_FALSE(form->IsShown());
    EXPECT_EQ(form->Result, wxID_OK);
    delete form;
}
