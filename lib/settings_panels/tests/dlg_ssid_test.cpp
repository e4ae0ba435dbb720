// The Wi-Fi picker over the simulated device: the first merge, the scan
// 100 ms after opening and the reads that follow, the user's pick and the
// double click.
#include "panel_fixture.h"

#include "qel/settings_panels/wx/dlg_ssid.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace paneltest;
using Qel::Panels::to_utf8;

namespace {
std::vector<std::string> rows(DlgDevorraSsid& d) {
  std::vector<std::string> out;
  for (int r = 0; r < d.get_grid()->GetNumberRows(); ++r) out.push_back(to_utf8(d.get_grid()->GetCellValue(r, 0)));
  return out;
}
}  // namespace

TEST(DlgDevorraSsidTest, ScanThenReadsAndTheUsersPick) {
  PanelWindow w;
  w.start();
  // Control code 6 makes the device scan: a new list with new levels.
  w.device->on_control = [&](int code) {
    if (code == 6) w.device->set(9, "Cafe\n-60\n0\nLab\n-50\n1\n");
  };
  auto dialog = new DlgDevorraSsid(w.manager, w.manager->get_setting(8)->get_component(0), w.frame, wxID_ANY, "Network");
  // The values read with the settings: Lab and LAB are one network.
  EXPECT_EQ(rows(*dialog), (std::vector<std::string>{"Lab", "Home"}));
  EXPECT_EQ(dialog->get_networks()[0]->dbm, -55.0f);
  EXPECT_TRUE(dialog->get_grid()->IsInSelection(1, 0));  // the current value
  EXPECT_FALSE(dialog->get_ok()->IsEnabled());           // until the user picks
  // Enter confirms even before a pick, with the current value.
  const std::string current = dialog->selected_ssid;
  wxCommandEvent enter(wxEVT_MENU, wxID_OK);
  dialog->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(dialog->GetReturnCode(), 5100);
  EXPECT_EQ(dialog->selected_ssid, current);
  dialog->SetReturnCode(0);
  dialog->Show();
  EXPECT_TRUE(w.device->controls.empty());
  pump_until([&] { return w.device->polls >= 1 && !dialog->get_schedule().is_polling(); }, 3000);
  EXPECT_EQ(w.device->controls, std::vector<int>{6});
  EXPECT_EQ(dialog->get_schedule().get_interval(), 1000u);
  EXPECT_EQ(rows(*dialog), (std::vector<std::string>{"Lab", "Cafe"}));  // Home gone, Cafe at the end
  pump_until([&] { return w.device->polls >= 2; }, 3000);
  EXPECT_EQ(w.device->controls.size(), 1u);  // later ticks only read

  wxGridEvent select(DlgDevorraSsid::id_grid, wxEVT_GRID_SELECT_CELL, dialog->get_grid(), 1, 0);
  dialog->get_grid()->GetEventHandler()->ProcessEvent(select);
  EXPECT_EQ(dialog->selected_ssid, "Cafe");
  EXPECT_TRUE(dialog->get_ok()->IsEnabled());
  save_screenshot(dialog, "dlg_ssid");

  wxGridEvent twice(DlgDevorraSsid::id_grid, wxEVT_GRID_CELL_LEFT_DCLICK, dialog->get_grid(), 0, 0);
  dialog->get_grid()->GetEventHandler()->ProcessEvent(twice);
  EXPECT_EQ(dialog->selected_ssid, "Lab");
  EXPECT_EQ(dialog->GetReturnCode(), 5100);
  dialog->Destroy();
  pump(20);
}

TEST(DlgDevorraSsidTest, RefusesWhatIsNoSsid) {
  PanelWindow w;
  w.start();
  EXPECT_THROW(DlgDevorraSsid(w.manager, w.manager->get_setting(5)->get_component(0), w.frame, wxID_ANY, "x"),
               std::bad_cast);
  EXPECT_THROW(DlgDevorraSsid(w.manager, CompHandle(), w.frame, wxID_ANY, "x"), std::exception);
}

TEST(DlgDevorraSsidTest, IconsAreDrawnOnce) {
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(ssid_icon(i).IsOk());
    EXPECT_EQ(ssid_icon(i).GetWidth(), 32);
  }
  EXPECT_EQ(&ssid_icon(5), &ssid_icon(5));
  wxImage strip(32 * 7, 32);
  for (int i = 0; i < 7; ++i) strip.Paste(ssid_icon(i).ConvertToImage(), 32 * i, 0);
  save_image(strip, "ssid_icons");
}
