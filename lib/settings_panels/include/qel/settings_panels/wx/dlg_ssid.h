// The Wi-Fi network picker: reads the device's list of visible networks
// (the SSID component's "pick" setting) once a second after asking the
// device to scan, shows one row per network with its signal and padlock
// icons, and leaves the user's choice in selected_ssid.
#pragma once

#include "qel/device_config/components/text.h"
#include "qel/device_config/setting_poller.h"
#include "qel/settings_panels/ssid_list.h"
#include "qel/settings_panels/wx/settings_editor.h"
#include "qel/settings_panels/wx/spin.h"

#include <wx/dialog.h>
#include <wx/grid.h>

namespace PanelSettingsEditor2 {

class DlgDevorraSsid;

class ServiceCellRenderer : public wxGridCellRenderer {
public:
  explicit ServiceCellRenderer(DlgDevorraSsid* dialog) : dialog(dialog) {}
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool selected) override;
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
  wxGridCellRenderer* Clone() const override { return new ServiceCellRenderer(dialog); }

private:
  DlgDevorraSsid* dialog;
};

// The seven icons, drawn by our own code once: 0-4 arcs lit, then the
// closed and the open padlock.
const wxBitmap& ssid_icon(int index);

class DlgDevorraSsid : public wxDialog {
public:
  enum Ids { id_grid = 10699, id_timer = 10700, id_refresh = 10701 };
  // Throws std::bad_cast for a component that is not an SSID, the shared
  // pointer's exception for a missing one or a missing manager, "Invalid
  // setting identifier" or "invalid pick setting specified".
  DlgDevorraSsid(ManagerHandle manager, CompHandle component, wxWindow* parent, wxWindowID id, const wxString& title,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~DlgDevorraSsid() override;

  DlgDevorraSsidHelpers::ServiceHandle get_service(int row) const;
  // Rebuilds the list and the grid from the pick setting's values.
  void merge();
  void on_refresh();
  void on_scan_complete(int32_t outcome);
  void on_poll_complete(int32_t outcome);

  std::string selected_ssid;
  MyGrid* get_grid() const { return grid; }
  wxButton* get_ok() const { return ok; }
  wxButton* get_refresh() const { return refresh; }
  const std::deque<DlgDevorraSsidHelpers::ServiceHandle>& get_networks() const { return networks; }
  const DlgDevorraSsidHelpers::PickerSchedule& get_schedule() const { return *schedule; }

private:
  class Poller;
  class Scanner;
  void start_scan();
  void start_poll();
  void on_select_cell(wxGridEvent& event);
  void on_double_click(wxGridEvent& event);

  ManagerHandle manager;
  Qel::SharedPtr<Qel::Devorra::SettingComp::CompSsid> component;
  std::deque<DlgDevorraSsidHelpers::ServiceHandle> networks;
  SettingHandle pick;
  DlgDevorraSsidHelpers::RecordLayout layout;
  std::unique_ptr<Poller> poller;
  std::unique_ptr<Scanner> scanner;
  std::unique_ptr<DlgDevorraSsidHelpers::PickerSchedule> schedule;
  bool updating = false;
  MyGrid* grid = nullptr;
  wxButton* refresh = nullptr;
  wxButton* ok = nullptr;
};

// Installs the picker into the SSID editors' browse button.
void install_ssid_picker();

}  // namespace PanelSettingsEditor2
