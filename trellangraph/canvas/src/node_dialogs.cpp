#include "trellangraph/node_dialogs.h"

#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/spin.h"
#include "trellangraph/frame_logic.h"
#include "trellangraph/my_canvas.h"
#include "trellangraph/my_node.h"
#include "trellangraph/node_actions.h"
#include "trellangraph/texts.h"

#include "qel/device_config/mirex_trellan_session.h"
#include "qel/settings_panels/wx/status_bar.h"

#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <sstream>

namespace {

wxString ping_text(uint32 id) { return Qel::Panels::to_wx(TrellanGraph::ping_dialog_strings()[id]); }
wxString finder_text(uint32 id) { return Qel::Panels::to_wx(TrellanGraph::node_finder_dialog_strings()[id]); }

// A node's stored value, or the fallback when the configuration holds none.
int32 dialog_node_int(TrellanGraph::AppConfig& config, uint16 address, const char* key, int32 fallback) {
  if (!config.find_node_value(config.router_selection, address, key, false)) return fallback;
  int32 value = 0;
  config.get_node_value(value, address, key);
  return value;
}

bool dialog_node_bool(TrellanGraph::AppConfig& config, uint16 address, const char* key, bool fallback) {
  if (!config.find_node_value(config.router_selection, address, key, false)) return fallback;
  bool value = false;
  config.get_node_value(value, address, key);
  return value;
}

void dialog_grid_setup(wxGrid* grid, const wxString& label) {
  grid->CreateGrid(1, 1, wxGrid::wxGridSelectCells);
  grid->EnableEditing(false);
  grid->EnableDragRowSize(false);
  grid->EnableDragColSize(false);
  grid->SetColLabelValue(0, label);
}

void dialog_post_to_node(MyNode* node, uint32 type) {
  try {
    (new Qel::Event(type, node))->post(true);
  } catch (const std::exception&) {
  }
}

}  // namespace

namespace TrellanGraph {

void append_dialog_log_row(wxGrid* grid, const std::string& time, const wxString& message, int32& longest) {
  if (grid->GetNumberRows() > 1000) grid->DeleteRows(0, 100);
  grid->AppendRows(1);
  const int row = grid->GetNumberRows() - 1;
  grid->SetRowLabelValue(row, Qel::Panels::to_wx(time));
  grid->SetCellValue(row, 0, message);
  // A message on more lines, or longer than any before, fits the column to
  // the widest message and every row to its lines; the grid scrolls sideways.
  if (log_needs_refit(message.utf8_string(), longest)) {
    grid->SetRowLabelSize(wxGRID_AUTOSIZE);
    grid->AutoSizeColumns(false);
    grid->AutoSizeRows(false);
  }
  grid->MakeCellVisible(row, 0);
  grid->Scroll(0, -1);
}

}  // namespace TrellanGraph

// ---- ping dialog --------------------------------------------------------------

PingDialog::PingDialog(MyCanvas* canvas, uint16 address, MyNode* owner)
    : wxDialog(canvas, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog"),
      node_address(address),
      node(owner),
      config(canvas->get_config()) {
  SetTitle(ping_text(1) + wxString::Format("%u", unsigned(address)));
  auto* relay_label = new wxStaticText(this, wxID_ANY, ping_text(14));
  relay_choice = new MyChoice(this, 1);
  auto* packet_label = new wxStaticText(this, wxID_ANY, ping_text(2));
  packet_size = new MySpinCtrl(this, 2, 12, 1000, 12);
  auto* count_label = new wxStaticText(this, wxID_ANY, ping_text(3));
  count = new MySpinCtrl(this, 3, 1, 65535, 1);
  manual_stop = new MyCheckBox(this, 4, ping_text(4), wxDefaultPosition, wxDefaultSize, 0, "MyCheckBox");
  auto* delay_label = new wxStaticText(this, wxID_ANY, ping_text(5));
  delay = new MySpinCtrl(this, 5, 0, 65535, 0);
  delay_units = new MyChoice(this, 6);
  maintain_connection = new MyCheckBox(this, 7, ping_text(9), wxDefaultPosition, wxDefaultSize, 0, "MyCheckBox");
  start_button = new wxButton(this, 5100, ping_text(10));
  stop_button = new wxButton(this, 5101, ping_text(11));
  message_grid = new MyGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxWANTS_CHARS, "panel");
  relay_choice->append_value(ping_text(15), 0);
  relay_choice->select_value(0);
  delay_units->append_value(ping_text(6), 1);
  delay_units->append_value(ping_text(7), 1000);
  delay_units->append_value(ping_text(8), 60000);
  delay_units->SetSelection(0);
  start_button->SetDefault();
  stop_button->Enable(false);
  dialog_grid_setup(message_grid, ping_text(12));
  for (const auto& shape : canvas->get_shapes())
    if (auto* other = dynamic_cast<MyNode*>(shape.get_rep()))
      update_relay_choice(other->get_description(), other->get_address(), true);

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = new wxFlexGridSizer(2, 10, 5);
  const int label_flags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
  fields->Add(relay_label, 0, label_flags);
  fields->Add(relay_choice);
  fields->Add(packet_label, 0, label_flags);
  fields->Add(packet_size);
  fields->Add(count_label, 0, label_flags);
  fields->Add(count);
  fields->Add(10, 10);
  fields->Add(manual_stop);
  fields->Add(delay_label, 0, label_flags);
  auto* delay_row = new wxBoxSizer(wxHORIZONTAL);
  delay_row->Add(delay);
  delay_row->Add(10, 10);
  delay_row->Add(delay_units);
  fields->Add(delay_row);
  fields->Add(10, 10);
  fields->Add(maintain_connection);
  top->Add(fields, 0, wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(start_button);
  buttons->Add(10, 10);
  buttons->Add(stop_button);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  message_grid->SetMinSize(wxSize(300, 150));
  top->Add(message_grid, 1, wxEXPAND | wxALL, 10);
  // Fitted without size hints, so the stored size applies.
  SetSizer(top);
  Fit();
  load_settings();
  message_grid->SetColSize(0, std::max(20, GetSize().x - message_grid->GetRowLabelSize() - 29));

  Bind(wxEVT_CLOSE_WINDOW, &PingDialog::on_close, this);
  Bind(wxEVT_BUTTON, &PingDialog::on_start, this, 5100);
  Bind(wxEVT_BUTTON, &PingDialog::on_stop, this, 5101);
  Bind(wxEVT_CHECKBOX, &PingDialog::on_manual_stop, this, 4);
}

PingDialog::~PingDialog() { save_settings(); }

void PingDialog::load_settings() {
  TrellanGraph::AppConfig& c = *config;
  Move(dialog_node_int(c, node_address, "ping_xpos", 100), dialog_node_int(c, node_address, "ping_ypos", 100));
  // Without a stored size: 265 x 350, or the fitted size where the
  // toolkit's controls need more.
  SetSize(dialog_node_int(c, node_address, "ping_w", std::max(265, GetSize().x)),
          dialog_node_int(c, node_address, "ping_h", std::max(350, GetSize().y)));
  // A stored value outside a control's range leaves the control as it is.
  auto set_spin = [](MySpinCtrl* spin, int64_t value, int64_t low, int64_t high) {
    if (value >= low && value <= high) spin->set_value(value);
  };
  set_spin(packet_size, dialog_node_int(c, node_address, "packet_size", 10), 12, 1000);
  set_spin(count, dialog_node_int(c, node_address, "ping_count", 10), 1, 65535);
  manual_stop->SetValue(dialog_node_bool(c, node_address, "ping_manual_stop", false));
  set_spin(delay, dialog_node_int(c, node_address, "ping_delay", 100), 0, 65535);
  const int32 unit = dialog_node_int(c, node_address, "ping_delay_units", 0);
  if (unit >= 0 && unit < 3) delay_units->SetSelection(unit);
  maintain_connection->SetValue(dialog_node_int(c, node_address, "ping_maintain_connection", 1) != 0);
  count->Enable(!manual_stop->GetValue());
}

void PingDialog::save_settings() {
  TrellanGraph::AppConfig& c = *config;
  const wxPoint position = GetPosition();
  const wxSize size = GetSize();
  c.set_node_value(int32(position.x), node_address, "ping_xpos");
  c.set_node_value(int32(position.y), node_address, "ping_ypos");
  c.set_node_value(int32(size.x), node_address, "ping_w");
  c.set_node_value(int32(size.y), node_address, "ping_h");
  c.set_node_value(int32(packet_size->get_value()), node_address, "packet_size");
  c.set_node_value(int32(count->get_value()), node_address, "ping_count");
  c.set_node_value(manual_stop->GetValue(), node_address, "ping_manual_stop");
  c.set_node_value(int32(delay->get_value()), node_address, "ping_delay");
  c.set_node_value(int32(delay_units->GetSelection()), node_address, "ping_delay_units");
  c.set_node_value(int32(maintain_connection->GetValue() ? 1 : 0), node_address, "ping_maintain_connection");
}

void PingDialog::on_manual_stop(wxCommandEvent&) { count->Enable(!manual_stop->GetValue()); }

void PingDialog::on_start(wxCommandEvent&) {
  if (message_grid->GetNumberRows() > 0) message_grid->DeleteRows(0, message_grid->GetNumberRows());
  longest_message = 0;
  const uint32 ping_count = manual_stop->GetValue() ? 0xFFFFFFFFu : uint32(count->get_value());
  const uint32 unit = uint32(std::max(1, delay_units->get_selected_value()));
  const uint32 delay_ms = uint32(delay->get_value()) * unit;
  if (node->start_pinging(ping_count, uint16(packet_size->get_value()), delay_ms, maintain_connection->GetValue(),
                          uint16(relay_choice->get_selected_value())))
    set_idle(false);
}

void PingDialog::on_stop(wxCommandEvent&) {
  node->stop_pinging();
  set_idle(true);
}

void PingDialog::set_idle(bool idle) {
  SetTitle(ping_text(1) + wxString::Format("%u", unsigned(node_address)));
  for (wxWindow* w : std::initializer_list<wxWindow*>{relay_choice, start_button, packet_size, manual_stop, delay,
                                                      delay_units, maintain_connection})
    w->Enable(idle);
  count->Enable(idle && !manual_stop->GetValue());
  stop_button->Enable(!idle);
}

void PingDialog::add_log_line(const std::string& time, const wxString& message) {
  TrellanGraph::append_dialog_log_row(message_grid, time, message, longest_message);
}

void PingDialog::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event) return;
  if (event->get_type() == TrellanGraph::EventIds::pinging_finished) {
    set_idle(true);
  } else if (event->get_type() == PingLogEvent::event_id) {
    auto* line = static_cast<PingLogEvent*>(event.get_rep());
    add_log_line(line->time_stamp.to_string(), line->message);
  }
}

void PingDialog::update_relay_choice(const wxString& description, uint16 address, bool present) {
  const int index = relay_choice->find_value(address);
  if (!present) {
    if (index != wxNOT_FOUND) relay_choice->delete_item(unsigned(index));
    return;
  }
  if (index != wxNOT_FOUND) {
    if (relay_choice->GetString(unsigned(index)) == description) return;
    relay_choice->delete_item(unsigned(index));
  }
  relay_choice->append_value(description, address);
}

void PingDialog::on_close(wxCloseEvent&) {
  Hide();
  save_settings();
  dialog_post_to_node(node, TrellanGraph::EventIds::ping_dialog_closed);
}

// ---- neighbour search -------------------------------------------------------------

NodeFinderDialog::NodeFinderDialog(Qel::SharedPtr<TrellanGraph::AppConfig> configuration, MyCanvas* owner,
                                   const StrUni& router_name, MyNode* owner_node)
    : wxDialog(owner, wxID_ANY, wxString(), wxPoint(configuration->search_xpos, configuration->search_ypos),
               wxSize(configuration->search_width, configuration->search_height),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN, "dialog"),
      canvas(owner),
      node(owner_node),
      config(configuration) {
  SetTitle(finder_text(1));
  port_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, "listBox");
  if (router_name == StrUni(u"__global__")) {
    for (const StrUni& port : canvas->get_frame()->get_port_names())
      port_list->Append(Qel::Panels::to_wx(port.to_utf8()));
  } else {
    port_list->Append(Qel::Panels::to_wx(router_name.to_utf8()));
  }
  if (port_list->GetCount() > 0) port_list->SetSelection(0);
  start_button = new wxButton(this, 5100, finder_text(3));
  stop_button = new wxButton(this, 5101, finder_text(4));
  message_grid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "grid");
  dialog_grid_setup(message_grid, finder_text(5));
  message_grid->SetColSize(0, std::max(20, GetSize().x - message_grid->GetRowLabelSize() - 29));

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, finder_text(2)), 0);
  top->Add(port_list, 1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(start_button, 0, wxALL, 10);
  buttons->Add(stop_button, 0, wxALL, 10);
  top->Add(buttons, 0, wxALIGN_CENTER);
  top->Add(message_grid, 1, wxEXPAND | wxALL, 10);
  SetSizer(top);
  set_idle(true);

  Bind(wxEVT_CLOSE_WINDOW, &NodeFinderDialog::on_close, this);
  Bind(wxEVT_BUTTON, &NodeFinderDialog::on_start, this, 5100);
  Bind(wxEVT_BUTTON, &NodeFinderDialog::on_stop, this, 5101);
  Bind(wxEVT_LISTBOX, &NodeFinderDialog::on_list_selected, this);
}

NodeFinderDialog::~NodeFinderDialog() {
  if (timer_id != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer_id);
  const wxPoint position = GetPosition();
  const wxSize size = GetSize();
  config->search_xpos = position.x;
  config->search_ypos = position.y;
  config->search_width = size.x;
  config->search_height = size.y;
  config->changed = true;
  finders.clear();
}

void NodeFinderDialog::set_idle(bool now_idle) {
  idle = now_idle;
  start_button->Enable(idle);
  port_list->Enable(idle);
  stop_button->Enable(!idle);
}

void NodeFinderDialog::on_list_selected(wxCommandEvent& event) {
  wxArrayInt selections;
  start_button->Enable(port_list->GetSelections(selections) > 0);
  event.Skip();
}

void NodeFinderDialog::add_log_line(const wxString& message) {
  const Qel::LgrDate now = Qel::LgrDate::now();
  const std::string stamp = canvas->get_frame()->add_log_message_at(now, message);
  TrellanGraph::append_dialog_log_row(message_grid, stamp, message, longest_message);
}

void NodeFinderDialog::on_start(wxCommandEvent&) {
  if (message_grid->GetNumberRows() > 0) message_grid->DeleteRows(0, message_grid->GetNumberRows());
  longest_message = 0;
  wxArrayInt selections;
  port_list->GetSelections(selections);
  for (int index : selections) {
    const wxString port = port_list->GetString(unsigned(index));
    try {
      Qel::SharedPtr<Mirex::Device::TrellanNeighbourFinder> finder(new Mirex::Device::TrellanNeighbourFinder);
      finder->set_device_name(make_StrUni(port).to_u16string());
      Mirex::ClientBase* session = canvas->get_routers_enumerator().get_rep();
      if (session == nullptr) throw std::runtime_error("not connected");
      finder->start(this, session);
      finders.push_back(finder);
    } catch (const std::exception& e) {
      add_log_line(finder_text(6) + port + ": " + Qel::Panels::to_wx(std::string(e.what())));
    }
  }
  if (!finders.empty()) {
    set_idle(false);
    if (timer_id != 0) qel::platform::main_loop().cancel(timer_id);
    timer_id = qel::platform::main_loop().schedule(continuing_ms, [this] { on_timer(); });
  }
}

void NodeFinderDialog::on_stop(wxCommandEvent&) {
  set_idle(true);
  for (const auto& finder : finders)
    add_log_line(finder_text(7) + Qel::Panels::to_wx(StrUni(finder->get_device_name()).to_utf8()));
  finders.clear();
}

void NodeFinderDialog::on_started(Mirex::Device::TrellanNeighbourFinder* finder) {
  add_log_line(finder_text(8) + Qel::Panels::to_wx(StrUni(finder->get_device_name()).to_utf8()));
}

void NodeFinderDialog::on_failure(Mirex::Device::TrellanNeighbourFinder* finder, uint32 code) {
  wxString reason;
  switch (code) {
    case 1: reason = finder_text(9); break;
    case 2: reason = finder_text(10); break;
    case 4: reason = finder_text(11); break;
    case 5: reason = finder_text(12); break;
    case 6: reason = finder_text(13); break;
    case 7: reason = finder_text(14); break;
    default: break;
  }
  add_log_line(finder_text(6) + Qel::Panels::to_wx(StrUni(finder->get_device_name()).to_utf8()) + ": " + reason);
}

void NodeFinderDialog::on_timer() {
  timer_id = 0;
  if (idle) return;
  wxString line = finder_text(18);
  if (!finders.empty())
    line += finder_text(19) + Qel::Panels::to_wx(StrUni(finders.front()->get_device_name()).to_utf8()) + " ... ";
  add_log_line(line);
  timer_id = qel::platform::main_loop().schedule(continuing_ms, [this] { on_timer(); });
}

void NodeFinderDialog::on_close(wxCloseEvent&) {
  Hide();
  wxCommandEvent stop(wxEVT_BUTTON, 5101);
  on_stop(stop);
  dialog_post_to_node(node, TrellanGraph::EventIds::search_dialog_closed);
}

// ---- the node's dialogs ---------------------------------------------------------------

void MyNode::show_settings() {
  if (settings_dialog == nullptr) {
    settings_dialog = new SettingsDialog(my_canvas, address, this);
  } else {
    if (!Qel::InstanceValidator::is_valid<Qel::EventReceiver>(static_cast<Qel::EventReceiver*>(settings_dialog)))
      return;
    try {
      (new Qel::Event(TrellanGraph::EventIds::start_settings_manager, settings_dialog))->post(true);
    } catch (const std::exception&) {
    }
  }
  settings_dialog->Show();
  settings_dialog->SetFocus();
}

void MyNode::show_ping_dialog() {
  if (ping_dialog == nullptr) ping_dialog = new PingDialog(my_canvas, address, this);
  ping_dialog->Show();
  ping_dialog->SetFocus();
}

void MyNode::show_search_dialog() {
  if (search_dialog == nullptr)
    search_dialog = new NodeFinderDialog(config, my_canvas, make_StrUni(my_canvas->get_router_name()), this);
  search_dialog->Show();
  search_dialog->SetFocus();
}

// ---- device settings ------------------------------------------------------------------

namespace {

wxString settings_text(uint32 id) { return Qel::Panels::to_wx(TrellanGraph::settings_dialog_strings()[id]); }

}  // namespace

std::unique_ptr<Mirex::Setting> SecurityCodeSettingFactory::make_setting(uint32 identifier) const {
  if (identifier != 6) return nullptr;
  return Mirex::Device::DeviceSettingFactory::make_setting(identifier);
}

MySettingButton::MySettingButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button") {
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    SetFocus();
    event.Skip();
  });
}

SettingsDialog::SettingsDialog(MyCanvas* canvas, uint16 address, MyNode* owner)
    : wxDialog(canvas, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN, "dialog"),
      node_address(address),
      node(owner),
      parent_canvas(canvas),
      config(canvas->get_config()) {
  post_start();
  auto* top = new wxBoxSizer(wxVERTICAL);
  editor = new PanelSettingsEditor2::SettingsEditor(
      this, PanelSettingsEditor2::ManagerHandle(), this, false,
      Qel::Win32::read_work_dir("Devorra", "1.0").to_string(), canvas->get_frame()->get_summary_printing());
  editor->SetMinSize(wxSize(400, 400));
  top->Add(editor, 1, wxEXPAND | wxALL, 5);
  auto* grid = new wxFlexGridSizer(3, 10, 10);
  const uint32 labels[6] = {1, 2, 3, 4, 9, 10};
  for (int i = 0; i < 6; ++i) {
    buttons[i] = new MySettingButton(this, id_apply_close + i, settings_text(labels[i]));
    grid->Add(buttons[i]);
  }
  top->Add(grid, 0, wxALIGN_CENTER);
  top->Add(10, 10);
  SetSizerAndFit(top);
  get_button(id_apply_close)->Enable(false);
  get_button(id_apply)->Enable(false);
  get_button(id_defaults)->Enable(false);

  TrellanGraph::AppConfig& c = *config;
  const int32 width = dialog_node_int(c, node_address, "width", 0);
  const int32 height = dialog_node_int(c, node_address, "height", 0);
  const int32 sash = dialog_node_int(c, node_address, "sash_pos", 0);
  const bool has_position = c.find_node_value(c.router_selection, node_address, "xpos", false) &&
                            c.find_node_value(c.router_selection, node_address, "ypos", false);
  if (!has_position) {
    CentreOnScreen();
  } else {
    const wxPoint position(dialog_node_int(c, node_address, "xpos", 0), dialog_node_int(c, node_address, "ypos", 0));
    const wxSize size(width > 0 ? width : GetSize().x, height > 0 ? height : GetSize().y);
    if (wxDisplay::GetFromPoint(position) != wxNOT_FOUND) {
      SetSize(wxRect(position, size));
    } else {
      SetSize(size);
      CentreOnScreen();
    }
    if (sash > 0) editor->set_sash_position(sash);
  }
  update_title();

  Bind(wxEVT_CLOSE_WINDOW, &SettingsDialog::on_close, this);
  Bind(wxEVT_BUTTON, &SettingsDialog::on_button, this, id_apply_close, id_summary);
  Bind(wxEVT_CHAR_HOOK, &SettingsDialog::on_char_hook, this);
}

SettingsDialog::~SettingsDialog() {
  if (close_timer != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(close_timer);
  store_geometry();
  config->set_node_value(int32(editor->get_sash_position()), node_address, "sash_pos");
  enumerator.clear();
  manager.clear();
}

wxButton* SettingsDialog::get_button(int id) const {
  return id >= id_apply_close && id <= id_summary ? buttons[id - id_apply_close] : nullptr;
}

void SettingsDialog::post_start() {
  try {
    (new Qel::Event(TrellanGraph::EventIds::start_settings_manager, this))->post(true);
  } catch (const std::exception&) {
  }
}

void SettingsDialog::notify_node_closed() { dialog_post_to_node(node, TrellanGraph::EventIds::setting_dialog_closed); }

void SettingsDialog::update_title() {
  wxString title = settings_text(5) + wxString::Format("%u", unsigned(node_address)) + "] ";
  if (node->get_device()) title += Qel::Panels::to_wx(StrUni(node->get_device()->get_name()).to_utf8()) + " ";
  SetTitle(title);
}

void SettingsDialog::start_settings_manager() {
  const Qel::Devorra::LibraryHandle& library = parent_canvas->get_device_library();
  if (!library) return;
  try {
    if (!enumerator && security_code == 0 && node->get_device()) {
      enumerator = Qel::SharedPtr<Mirex::Device::SettingsEnumerator>(new Mirex::Device::SettingsEnumerator);
      enumerator->set_device_name(StrUni(node->get_device()->get_name()).to_u16string());
      enumerator->set_setting_factory(new SecurityCodeSettingFactory);
      Mirex::ClientBase* session = parent_canvas->get_routers_enumerator().get_rep();
      if (session == nullptr) throw std::runtime_error("not connected");
      enumerator->start(this, session);
      return;
    }
    manager = Qel::SharedPtr<Qel::Devorra::SettingsManager>(new PanelSettingsEditor2::SessionManager(library, false));
    manager->add_client(this);
    editor->set_settings_manager(manager);
    Qel::SharedPtr<Mirex::ClientBase> server(parent_canvas->get_routers_enumerator());
    Qel::Devorra::SessionHandle session(new Qel::Devorra::MirexTrellanSession(
        library, server, make_StrUni(parent_canvas->get_frame()->get_selected_router()).to_u16string(),
        node_address));
    manager->start(session, security_code);
  } catch (const std::exception& e) {
    editor->show_help(e.what(), false);
  }
}

void SettingsDialog::on_setting_changed(Mirex::Device::SettingsEnumerator*, Qel::SharedPtr<Mirex::Setting>& setting) {
  if (!setting || setting->get_identifier() != 6) return;
  std::ostringstream text;
  setting->format(text);
  security_code = TrellanGraph::security_code_from_text(text.str());
}

void SettingsDialog::on_started(Mirex::Device::SettingsEnumerator*) { start_settings_manager(); }

void SettingsDialog::on_failure(Mirex::Device::SettingsEnumerator*, uint32) { enumerator.clear(); }

void SettingsDialog::on_started(Qel::Devorra::SettingsManager* started) {
  get_button(id_defaults)->Enable(started->can_use_device_action());
}

void SettingsDialog::on_commit_failure(Qel::Devorra::SettingsManager*, uint32_t) {
  get_button(id_apply_close)->Enable(false);
  get_button(id_apply)->Enable(false);
  commit_pending = false;
  editor->show_help(settings_text(7).utf8_string(), false);
}

void SettingsDialog::on_complete(Qel::Devorra::SettingsManager*, bool cancelled) {
  if (!cancelled) editor->show_help(settings_text(8).utf8_string(), false);
  get_button(id_apply_close)->Enable(false);
  get_button(id_apply)->Enable(false);
  if (commit_pending) {
    commit_pending = false;
    if (!closing) post_start();
  }
}

void SettingsDialog::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event) return;
  const uint32 type = event->get_type();
  if (type == PanelSettingsEditor2::event_setting_changed::event_id) {
    const bool pending = editor->has_pending_changes();
    get_button(id_apply)->Enable(pending);
    get_button(id_apply_close)->Enable(pending);
    get_button(id_defaults)->Enable(true);
  } else if (type == PanelSettingsEditor2::event_session_ended::event_id) {
    auto* ended = static_cast<PanelSettingsEditor2::event_session_ended*>(event.get_rep());
    get_button(id_apply)->Enable(false);
    if (ended->security_code_rejected) {
      Qel::SharedPtr<Qel::Event> keep = event;
      int32 code = security_code;
      bool confirmed = false;
      if (ask_security_code) {
        confirmed = ask_security_code(Qel::Panels::to_wx(ended->message), security_code, code);
      } else {
        IntEntryDialog prompt(nullptr, settings_text(6), Qel::Panels::to_wx(ended->message), security_code, 0, 65535);
        confirmed = prompt.ShowModal() == wxID_OK;
        code = prompt.get_value();
      }
      // The prompt ran a nested loop: this dialog may have gone meanwhile.
      if (!Qel::InstanceValidator::is_valid<Qel::EventReceiver>(static_cast<Qel::EventReceiver*>(this))) return;
      if (confirmed) {
        security_code = uint16(code);
        post_start();
      }
    } else if (ended->end_requested || closing) {
      close_dialog();
    }
  } else if (type == TrellanGraph::EventIds::start_settings_manager) {
    start_settings_manager();
  }
}

void SettingsDialog::on_button(wxCommandEvent& event) {
  try {
    switch (event.GetId()) {
      case id_apply_close:
        security_code = 0;
        closing = true;
        [[fallthrough]];
      case id_apply:
        // Only a commit that started is waited for: with nothing to commit,
        // or settings the editor refused, the dialog stays as it is.
        commit_pending = editor->commit_settings();
        if (!commit_pending) closing = false;
        break;
      case id_cancel:
        // The dialog closes when the session has ended (the editor's
        // session-ended event), not before: the manager it releases on
        // closing is still cancelling or committing now.
        editor->cancel_settings();
        break;
      case id_defaults: editor->revert_settings(); break;
      case id_read_file: editor->load_summary(); break;
      case id_summary: editor->show_summary(); break;
      default: break;
    }
  } catch (const std::exception&) {
  }
}

void SettingsDialog::on_char_hook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_RETURN) {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == get_button(id_apply_close) || focus == get_button(id_cancel) || focus == get_button(id_apply))
      event.Skip();
    return;
  }
  if (event.GetKeyCode() == WXK_F5) {
    post_start();
    return;
  }
  event.Skip();
}

void SettingsDialog::on_close(wxCloseEvent&) { close_dialog(); }

void SettingsDialog::store_geometry() {
  const wxPoint position = GetPosition();
  const wxSize size = GetSize();
  config->set_node_value(int32(position.x), node_address, "xpos");
  config->set_node_value(int32(position.y), node_address, "ypos");
  config->set_node_value(int32(size.x), node_address, "width");
  config->set_node_value(int32(size.y), node_address, "height");
}

void SettingsDialog::close_dialog() {
  if (get_button(id_apply)->IsEnabled() && !commit_pending && editor->cancel_settings()) return;
  Hide();
  store_geometry();
  if (commit_pending)
    close_timer = qel::platform::main_loop().schedule(close_retry_ms, [this] { on_close_timer(); });
  else
    notify_node_closed();
}

void SettingsDialog::on_close_timer() {
  close_timer = 0;
  if (commit_pending)
    close_timer = qel::platform::main_loop().schedule(close_retry_ms, [this] { on_close_timer(); });
  else
    notify_node_closed();
}
