#include "qel/settings_panels/wx/dlg_ssid.h"
#include "qel/core/strings.h"

#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "qel/settings_panels/wx/common_text.h"

#include <array>
#include <cmath>
#include <typeinfo>

#include <wx/accel.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/sizer.h>

namespace PanelSettingsEditor2 {

using namespace DlgDevorraSsidHelpers;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

namespace {

void put(wxImage& image, int x, int y, const wxColour& c) {
  image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
  image.SetAlpha(x, y, 255);
}

// A fan of four arcs from the bottom centre; lit arcs in the colour.
wxBitmap draw_arcs(int lit) {
  wxImage image(32, 32);
  image.InitAlpha();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) image.SetAlpha(x, y, 0);
  const wxColour colour = lit >= 3 ? wxColour(40, 160, 60) : lit == 2 ? wxColour(0, 140, 140) : wxColour(200, 40, 40);
  const wxColour grey(180, 180, 180);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double dx = x - 15.5, dy = 28.5 - y;
      if (dy < 0 || std::fabs(dx) > dy) continue;  // 45 degrees either side of vertical
      const double r = std::sqrt(dx * dx + dy * dy);
      for (int k = 0; k < 4; ++k)
        if (r >= 3 + 7 * k && r < 6 + 7 * k) put(image, x, y, k < lit ? colour : grey);
    }
  return wxBitmap(image);
}

wxBitmap draw_padlock(bool closed) {
  wxImage image(32, 32);
  image.InitAlpha();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) image.SetAlpha(x, y, 0);
  const wxColour body(200, 160, 40), shackle(90, 90, 90);
  for (int y = 15; y < 29; ++y)
    for (int x = 7; x < 25; ++x) put(image, x, y, body);
  // The shackle: a half ring over two legs; open, it is lifted and its
  // right leg leaves the body.
  const int lift = closed ? 0 : 5;
  for (int y = 0; y < 15; ++y)
    for (int x = 9; x < 23; ++x) {
      const int yy = y + lift;  // the closed shape's row
      if (yy < 3 || yy >= 15) continue;
      const double dx = x - 15.5, dy = yy - 10.0;
      const bool ring = yy <= 10 ? std::fabs(std::sqrt(dx * dx + dy * dy) - 5.5) < 1.0
                                 : std::fabs(std::fabs(dx) - 5.5) < 1.0;
      const bool gap = !closed && dx > 0 && yy > 10;
      if (ring && !gap) put(image, x, y, shackle);
    }
  return wxBitmap(image);
}

}  // namespace

const wxBitmap& ssid_icon(int index) {
  static const std::array<wxBitmap, 7> icons = [] {
    std::array<wxBitmap, 7> made;
    for (int i = 0; i < 5; ++i) made[size_t(i)] = draw_arcs(4 - i);  // 0: four arcs ... 4: none
    made[5] = draw_padlock(true);
    made[6] = draw_padlock(false);
    return made;
  }();
  return icons[size_t(std::clamp(index, 0, 6))];
}

// ---- renderer

void ServiceCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                               bool selected) {
  wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);
  if (col != 1 && col != 2) return;
  ServiceHandle service = dialog->get_service(row);
  if (!service) return;  // a row being rebuilt
  std::string text;
  const wxBitmap* icon;
  if (col == 1) {
    text = level_text(service->dbm);
    icon = &ssid_icon(4 - signal_arcs(service->dbm));
  } else {
    icon = &ssid_icon(service->encrypted ? 5 : 6);
  }
  if (!icon->IsOk()) return;
  dc.DrawBitmap(*icon, rect.x + 2, rect.y + rect.height / 2 - icon->GetHeight() / 2, true);
  if (text.empty()) return;
  dc.SetFont(attr.GetFont());
  dc.SetTextForeground(selected ? grid.GetSelectionForeground() : attr.GetTextColour());
  dc.SetTextBackground(selected ? grid.GetSelectionBackground() : attr.GetBackgroundColour());
  const wxSize extent = dc.GetTextExtent(to_wx(text));
  dc.DrawText(to_wx(text), rect.x + icon->GetWidth() + 4, rect.y + rect.height / 2 - extent.y / 2);
}

wxSize ServiceCellRenderer::GetBestSize(wxGrid&, wxGridCellAttr& attr, wxDC& dc, int, int col) {
  if (col != 1) return wxSize(36, 36);
  dc.SetFont(attr.GetFont());
  const wxSize extent = dc.GetTextExtent("-99 dBm");
  return wxSize(36 + extent.x + 5, std::max(36, extent.y + 5));
}

// ---- device commands

class DlgDevorraSsid::Poller : public Qel::Devorra::SettingPoller {
public:
  explicit Poller(DlgDevorraSsid* owner) : owner(owner) {}
  void on_poll_complete(int32_t outcome) override { owner->on_poll_complete(outcome); }

private:
  DlgDevorraSsid* owner;
};

class DlgDevorraSsid::Scanner : public Qel::Devorra::ControlTran {
public:
  explicit Scanner(DlgDevorraSsid* owner) : ControlTran(6), owner(owner) {}
  void on_control_complete(int32_t outcome) override { owner->on_scan_complete(outcome); }

private:
  DlgDevorraSsid* owner;
};

// ---- dialog

DlgDevorraSsid::DlgDevorraSsid(ManagerHandle manager_in, CompHandle component_in, wxWindow* parent, wxWindowID id,
                               const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, title, pos, size, wxDEFAULT_DIALOG_STYLE, "dialog"), manager(std::move(manager_in)) {
  if (!component_in) throw Qel::SharedPtrException<Qel::Devorra::SettingComp::CompBase>();
  component = Qel::SharedPtr<Qel::Devorra::SettingComp::CompSsid>(component_in);  // std::bad_cast
  selected_ssid = component->get_str();
  if (!component->desc) throw Qel::SharedPtrException<Qel::Devorra::SettingComp::CompSsidDesc>();
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  const auto& desc = *component->desc;
  pick = manager->get_setting(desc.pick);
  if (!pick) throw std::invalid_argument("invalid pick setting specified");
  // The offsets come from the description: checked here, once.
  layout = make_layout(pick->get_desc()->components_per_level(), desc.ssid_pos, desc.dbm_pos, desc.encrypted_pos);
  poller = std::make_unique<Poller>(this);
  scanner = std::make_unique<Scanner>(this);
  schedule = std::make_unique<PickerSchedule>([this] { start_scan(); }, [this] { start_poll(); });

  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->AddStretchSpacer(10);
  refresh = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(36), id_refresh);
  top->Add(refresh);
  main->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  grid = new MyGrid(this, id_grid, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxWANTS_CHARS, "panel");
  grid->CreateGrid(0, 3);
  grid->EnableEditing(false);
  grid->SetCellHighlightPenWidth(0);
  grid->SetSelectionMode(wxGrid::wxGridSelectRows);
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize(0);
  grid->SetMinSize(wxSize(300, 300));
  main->Add(grid, 1, wxEXPAND | wxALL, 10);
  main->Add(10, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  ok = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(1), wxID_OK);
  ok->SetDefault();
  ok->Disable();
  row->Add(ok);
  row->Add(10, 10);
  row->Add(Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(2), wxID_CANCEL));
  main->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_RETURN, wxID_OK}, {wxACCEL_NORMAL, WXK_ESCAPE, wxID_CANCEL}};
  SetAcceleratorTable(wxAcceleratorTable(2, keys));
  SetSizerAndFit(main);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_refresh(); }, id_refresh);
  // Enter confirms as the OK button would, also before the user picked a
  // row: the name handed back is then the component's current value.
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        SetReturnCode(wxID_OK);
        EndDialog(wxID_OK);
      },
      wxID_OK);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { EndDialog(wxID_CANCEL); }, wxID_CANCEL);
  Bind(wxEVT_GRID_SELECT_CELL, &DlgDevorraSsid::on_select_cell, this);
  Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &DlgDevorraSsid::on_double_click, this, id_grid);

  merge();
  schedule->start();
}

DlgDevorraSsid::~DlgDevorraSsid() {
  schedule.reset();
  scanner.reset();
  poller.reset();
}

ServiceHandle DlgDevorraSsid::get_service(int row) const {
  if (row < 0 || size_t(row) >= networks.size()) return ServiceHandle();
  return networks[size_t(row)];
}

void DlgDevorraSsid::start_scan() {
  refresh->Disable();
  scanner->start(session_of(manager.get_rep()), manager->security_code);
}

void DlgDevorraSsid::start_poll() {
  poller->add_setting(pick);
  poller->start(session_of(manager.get_rep()), manager->security_code);
}

void DlgDevorraSsid::on_scan_complete(int32_t) {
  refresh->Enable();
  schedule->scan_complete();
}

void DlgDevorraSsid::on_poll_complete(int32_t) {
  schedule->poll_complete();
  merge();
}

void DlgDevorraSsid::on_refresh() {
  networks.clear();
  if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
  schedule->refresh();
}

void DlgDevorraSsid::merge() {
  // A value that does not convert keeps the list as it was.
  const auto records = read_records(*pick, layout);
  if (!records) return;
  DlgDevorraSsidHelpers::merge(networks, *records);
  updating = true;
  grid->BeginBatch();
  const int rows = grid->GetNumberRows(), wanted = int(networks.size());
  if (rows > wanted) grid->DeleteRows(0, rows - wanted);
  if (rows < wanted) grid->InsertRows(0, wanted - rows);
  for (int k = 0; k < wanted; ++k) {
    wxFont font = grid->GetCellFont(k, 0);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    grid->SetCellFont(k, 0, font);
    grid->SetCellAlignment(k, 0, wxALIGN_RIGHT, wxALIGN_CENTRE);
    grid->SetCellValue(k, 0, to_wx(networks[size_t(k)]->ssid));
    grid->SetCellRenderer(k, 1, new ServiceCellRenderer(this));
    grid->SetCellRenderer(k, 2, new ServiceCellRenderer(this));
    if (Qel::same_ignoring_case(networks[size_t(k)]->ssid, selected_ssid)) grid->SelectRow(k);
  }
  updating = false;
  grid->EndBatch();
  grid->AutoSizeColumns();
  grid->AutoSizeRows();
}

void DlgDevorraSsid::on_select_cell(wxGridEvent& event) {
  if (updating) return;
  updating = true;
  selected_ssid = to_utf8(grid->GetCellValue(event.GetRow(), 0));
  grid->SelectRow(event.GetRow());
  grid->SetGridCursor(event.GetRow(), 0);
  ok->Enable();
  updating = false;
}

void DlgDevorraSsid::on_double_click(wxGridEvent& event) {
  selected_ssid = to_utf8(grid->GetCellValue(event.GetRow(), 0));
  SetReturnCode(wxID_OK);
  EndDialog(wxID_OK);
}

void install_ssid_picker() {
  ssid_picker() = [](wxWindow* parent, SettingsManagerHandle source, CompHandle component,
                     const std::string& title) -> std::optional<std::string> {
    auto* managed = dynamic_cast<ManagerSource*>(source.get_rep());
    if (!managed) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
    DlgDevorraSsid dialog(managed->get_manager(), component, parent, wxID_ANY, to_wx(title));
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.selected_ssid;
  };
}

}  // namespace PanelSettingsEditor2
