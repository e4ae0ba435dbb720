#include "qel/device_config/components/array_stamp.h"
#include "qel/device_config/components/text.h"
#include "qel/settings_panels/editor_values.h"
#include "qel/settings_panels/nesting_guard.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/comp_editors.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <cmath>
#include <sstream>

#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/filedlg.h>

namespace PanelSettingsEditor2 {

namespace SC = Qel::Devorra::SettingComp;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

namespace {

std::string text(uint32_t id, std::initializer_list<::StrAsc> args = {}) {
  if (args.size() == 0) return Qel::Panels::settings_editor_strings()[id].c_str();
  return Qel::Panels::settings_editor_strings().format(id, args).c_str();
}

// Runs a modal step with the host's automatic refresh held off.
template <class F>
auto modal(SettingsEditorBase* host, F&& run) {
  Qel::NestingGuard guard;
  const bool refresh = host->set_auto_refresh(false);
  struct Restore {
    SettingsEditorBase* host;
    bool flag;
    ~Restore() { host->set_auto_refresh(flag); }
  } restore{host, refresh};
  return run();
}

// A string editor's browse reads at most this much when the description
// gives no length.
constexpr std::size_t unbounded_browse_limit = 64 * 1024;

}  // namespace

FilePicker& file_picker() {
  static FilePicker picker = [](wxWindow* parent, const std::string& message) -> std::optional<std::string> {
    wxFileDialog dialog(parent, to_wx(message), wxString(), wxString(), "*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return to_utf8(dialog.GetPath());
  };
  return picker;
}

SsidPicker& ssid_picker() {
  // The settings panel installs the Wi-Fi list dialog; without it there is
  // nothing to pick from.
  static SsidPicker picker = [](wxWindow*, SettingsManagerHandle manager, CompHandle,
                                const std::string&) -> std::optional<std::string> {
    if (!manager) throw Qel::SharedPtrException<SettingsSource>();
    return std::nullopt;
  };
  return picker;
}

// ---- string

StringEditor::StringEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : CompEditorBase(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &StringEditor::on_text_changed, this);
  Bind(wxEVT_BUTTON, &StringEditor::on_browse, this);
  Bind(wxEVT_COMMAND_SET_FOCUS, &StringEditor::on_set_focus, this);
}

void StringEditor::forget_controls() {
  control = nullptr;
  confirm = nullptr;
  browse = nullptr;
}

bool StringEditor::owns(int id) const {
  return (control && id == control->GetId()) || (confirm && id == confirm->GetId()) ||
         (browse && id == browse->GetId());
}

void StringEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (control) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  create_label(parent, sizer);
  const bool read_only = is_read_only();
  uint32_t max_length = 0;
  bool password = false, needs_confirm = false, with_browse = false;
  multi_line = !component;
  if (component) {
    switch (component->get_comp_type()) {
      case SC::type_string: {
        auto* d = dynamic_cast<SC::StringCompDesc*>(component->get_desc().get());
        if (d) {
          multi_line = d->multi_line;
          max_length = d->length;
          password = d->get_password();
          needs_confirm = d->get_needs_confirm();
          with_browse = d->get_browse();
        }
        break;
      }
      case SC::type_md_float_array: multi_line = true; break;
      case SC::type_url_address: {
        auto* d = dynamic_cast<SC::UrlAddressDesc*>(component->get_desc().get());
        if (d) max_length = d->max_length;
        break;
      }
      default: break;
    }
  }
  long style = multi_line ? wxTE_MULTILINE : (password ? wxTE_PASSWORD : 0);
  if (read_only) style |= wxTE_READONLY;
  control = new MyTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style,
                           wxDefaultValidator, "text");
  if (!multi_line) control->SetMaxLength(max_length);
  row->Add(control, 1, wxEXPAND, 10);
  if (multi_line && setting->get_desc()->multi_line_height > 0)
    set_scrolling_min_height(control, setting->get_desc()->multi_line_height);
  if (with_browse) {
    browse = Qel::Panels::NamedButton<MyButton>(parent, "button", "...", wxID_ANY);
    row->Add(3, 3);
    row->Add(browse, 0, 0, 0);
  }
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  if ((style & wxTE_PASSWORD) && needs_confirm) {
    confirm = new MyTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style,
                             wxDefaultValidator, "text");
    sizer->Add(10, 10);
    sizer->Add(confirm, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  }
}

void StringEditor::show_value() {
  if (!control) return;
  long line = 0;
  if (multi_line) {
    const int p = control->GetScrollPos(wxVERTICAL), r = control->GetScrollRange(wxVERTICAL);
    const int n = control->GetNumberOfLines();
    if (r > 1 && n > 0) line = long(std::trunc((double(r) / n) * p));
  }
  loading = true;
  set_status("", false, false);
  std::ostringstream out;
  out.imbue(std::locale::classic());
  if (component) {
    if (setting->get_read_only()) out << component->get_desc()->format_prefix;
    component->format(out, true);
    if (setting->get_read_only()) out << component->get_format_postfix();
  } else {
    setting->format(out, true);
  }
  const wxString value = to_wx(out.str());
  if (value != control->GetValue()) {
    control->ChangeValue(value);
    if (confirm) confirm->ChangeValue(value);
    if (multi_line && line != 0) control->ShowPosition(control->XYToPosition(0, line));
  }
  loading = false;
}

void StringEditor::set_focus() {
  if (control) control->SetFocus();
}
bool StringEditor::has_focus() {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && (focus == control || (confirm && focus == confirm) || (browse && focus == browse));
}
void StringEditor::enable(bool flag) {
  if (control) control->Enable(flag);
  if (confirm) confirm->Enable(flag);
  if (browse) browse->Enable(flag);
}

void StringEditor::on_text_changed(wxCommandEvent& event) {
  if (loading || !control || (event.GetId() != control->GetId() && !(confirm && event.GetId() == confirm->GetId()))) {
    event.Skip();
    return;
  }
  parse_text(to_utf8(control->GetValue()));
}

void StringEditor::parse_text(const std::string& value) {
  bool stored = false;
  store(
      [&] {
        std::istringstream in(value);
        if (component) component->input(in, true);
        else setting->input(in, true);
        stored = true;
      },
      true);
  if (stored && confirm && confirm->GetValue() != control->GetValue()) set_status(text(47), true, true);
}

void StringEditor::on_browse(wxCommandEvent& event) {
  if (!browse || event.GetId() != browse->GetId() || !component) {
    event.Skip();
    return;
  }
  const auto path = modal(get_host(), [&] { return file_picker()(browse->GetParent(), component->get_name()); });
  if (!path) return;
  // Read at most one byte more than the component can take: a longer file
  // is refused all the same, and the memory used stays bounded.
  std::size_t limit = unbounded_browse_limit;
  if (auto* d = dynamic_cast<SC::StringCompDesc*>(component->get_desc().get()); d && d->length > 0)
    limit = std::size_t(d->length) + 1;
  std::string content;
  bool truncated = false;
  if (!read_file_bounded(*path, limit, content, truncated)) return;
  // The content is taken as it is and shown, then read as if typed: content
  // the description refuses stays in the component, and the status says why
  // (Apply waits until the text is valid).
  component->set_str(content, false);
  const std::string taken = component->get_str();
  loading = true;
  control->ChangeValue(to_wx(taken));
  loading = false;
  parse_text(taken);
}

// ---- SSID

SsidEditor::SsidEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : CompEditorBase(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &SsidEditor::on_text_changed, this);
  Bind(wxEVT_BUTTON, &SsidEditor::on_browse, this);
  Bind(wxEVT_COMMAND_SET_FOCUS, &SsidEditor::on_set_focus, this);
}

void SsidEditor::forget_controls() {
  control = nullptr;
  browse = nullptr;
}
bool SsidEditor::owns(int id) const {
  return (control && id == control->GetId()) || (browse && id == browse->GetId());
}

void SsidEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (control) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  create_label(parent, sizer);
  control = new MyTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "text");
  control->SetMaxLength(SC::CompSsidDesc::max_length);
  row->Add(control, 1, wxEXPAND | wxBOTTOM, 10);
  browse = Qel::Panels::NamedButton<MyButton>(parent, "button", "...", wxID_ANY);
  row->Add(3, 3);
  row->Add(browse, 0, 0, 0);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
}

void SsidEditor::show_value() {
  if (!control) return;
  const wxString value = to_wx(component->get_str());
  if (value != control->GetValue()) {
    loading = true;
    control->ChangeValue(value);
    loading = false;
  }
}

void SsidEditor::set_focus() {
  if (control) control->SetFocus();
}
bool SsidEditor::has_focus() {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && (focus == control || focus == browse);
}
void SsidEditor::enable(bool flag) {
  if (control) control->Enable(flag);
  if (browse) browse->Enable(flag);
}

void SsidEditor::store_name(const std::string& name) {
  // Checked: the name must fit the device's 32 bytes.
  store([&] { component->set_str(name, true); }, true);
}

void SsidEditor::on_text_changed(wxCommandEvent& event) {
  if (loading || !control || event.GetId() != control->GetId()) {
    event.Skip();
    return;
  }
  store_name(to_utf8(control->GetValue()));
}

void SsidEditor::on_browse(wxCommandEvent& event) {
  if (!browse || event.GetId() != browse->GetId()) {
    event.Skip();
    return;
  }
  try {
    SettingsManagerHandle manager = get_host()->get_settings_manager();
    const auto name = modal(get_host(), [&] {
      return ssid_picker()(browse->GetParent(), manager, component, component->get_name());
    });
    if (!name) return;
    store_name(*name);
    if (!has_error) {
      loading = true;
      control->ChangeValue(to_wx(*name));
      loading = false;
    }
  } catch (const std::exception&) {
    // No manager (a level dialog) or no dialog: nothing to pick.
  }
}

// ---- time stamp

TimeStampEditor::TimeStampEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component,
                                 int position)
    : CompEditorBase(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &TimeStampEditor::on_time_changed, this);
  Bind(wxEVT_DATE_CHANGED, &TimeStampEditor::on_date_changed, this);
  Bind(wxEVT_COMMAND_SET_FOCUS, &TimeStampEditor::on_set_focus, this);
}

void TimeStampEditor::forget_controls() {
  date = nullptr;
  time = nullptr;
}
bool TimeStampEditor::owns(int id) const { return (date && id == date->GetId()) || (time && id == time->GetId()); }

void TimeStampEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (date || time) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  create_label(parent, sizer);
  date = new wxDatePickerCtrl(parent, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                              wxDP_DROPDOWN, wxDefaultValidator, "datectrl");
  row->Add(date, 0, 0, 0);
  date->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    report_focus();
    e.Skip();
  });
  row->Add(10, 10);
  time = new TimeInputControl(parent, wxID_ANY, Qel::LgrDate(0), true, 2);
  row->Add(time, 0, 0, 0);
  sizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
}

namespace {
SC::TimeStamp& stamp_of(const CompHandle& component) {
  auto* stamp = dynamic_cast<SC::TimeStamp*>(component.get());
  if (!stamp) throw Qel::SharedPtrException<SC::TimeStamp>();
  return *stamp;
}
}  // namespace

void TimeStampEditor::show_value() {
  if (!date || !time) return;
  const Qel::LgrDate v = stamp_of(component).get_value();
  loading = true;
  date->SetValue(wxDateTime(wxLongLong(v.to_time_t()) * 1000));
  time->set_time(v);
  loading = false;
}

void TimeStampEditor::set_focus() {
  if (date) date->SetFocus();
}
bool TimeStampEditor::has_focus() {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && ((date && (focus == date || focus->GetParent() == date)) || (time && time->contains_focus()));
}
void TimeStampEditor::enable(bool flag) {
  if (date) date->Enable(flag);
  if (time) time->Enable(flag);
}

void TimeStampEditor::on_date_changed(wxDateEvent& event) {
  if (loading || !date || event.GetId() != date->GetId()) {
    event.Skip();
    return;
  }
  const wxDateTime picked = event.GetDate();
  const Qel::LgrDate day(picked.GetYear(), uint32_t(picked.GetMonth()) + 1, picked.GetDay());
  const int64_t of_day = time->get_time().get_nanoseconds();
  store([&] { stamp_of(component).set_value(at_time_of_day(day, of_day)); });
}

void TimeStampEditor::on_time_changed(wxCommandEvent& event) {
  if (loading || !time || event.GetId() != time->GetId()) {
    event.Skip();
    return;
  }
  const int64_t of_day = time->get_time().get_nanoseconds();
  store([&] {
    SC::TimeStamp& stamp = stamp_of(component);
    stamp.set_value(at_time_of_day(stamp.get_value(), of_day));
  });
}

// ---- TLS key and certificate

TlsFileEditor::TlsFileEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position,
                             uint32_t load_text)
    : CompEditorBase(host, std::move(setting), std::move(component), position), load_text(load_text) {
  Bind(wxEVT_BUTTON, &TlsFileEditor::on_button, this);
  Bind(wxEVT_COMMAND_SET_FOCUS, &TlsFileEditor::on_set_focus, this);
}

TlsKeyEditor::TlsKeyEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : TlsFileEditor(host, std::move(setting), std::move(component), position, 41) {}

TlsCertificateEditor::TlsCertificateEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component,
                                           int position)
    : TlsFileEditor(host, std::move(setting), std::move(component), position, 42) {}

void TlsFileEditor::forget_controls() {
  load = nullptr;
  clear = nullptr;
}
bool TlsFileEditor::owns(int id) const {
  return (load && id == load->GetId()) || (clear && id == clear->GetId());
}

void TlsFileEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (load) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  create_label(parent, sizer);
  load = Qel::Panels::NamedButton<MyButton>(parent, "button", to_wx(text(load_text)), wxID_ANY);
  row->Add(load, 0, 0, 0);
  row->Add(10, 10);
  clear = Qel::Panels::NamedButton<MyButton>(parent, "button", to_wx(text(43)), wxID_ANY);
  row->Add(clear, 0, 0, 0);
  sizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
}

void TlsFileEditor::show_value() {
  const std::string value = component->get_str();
  set_status(value.empty() ? text(45) : text(44, {std::to_string(value.size()).c_str()}), false, false);
}

void TlsFileEditor::set_focus() {
  if (load) load->SetFocus();
}
bool TlsFileEditor::has_focus() {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && (focus == load || focus == clear);
}
void TlsFileEditor::enable(bool flag) {
  if (load) load->Enable(flag);
  if (clear) clear->Enable(flag);
}

void TlsFileEditor::on_button(wxCommandEvent& event) {
  if (clear && event.GetId() == clear->GetId()) {
    component->set_str(std::string(), false);
    set_status(text(45), false, true);
    return;
  }
  if (!load || event.GetId() != load->GetId()) {
    event.Skip();
    return;
  }
  const auto path = modal(get_host(), [&] { return file_picker()(load->GetParent(), component->get_name()); });
  if (!path) return;
  std::string content;
  bool truncated = false;
  if (!read_file_bounded(*path, tls_file_limit, content, truncated)) return;
  try {
    if (truncated)
      throw std::length_error("the file is larger than " + std::to_string(tls_file_limit) + " bytes");
    std::istringstream in(content);
    component->input(in, false);
    set_status(text(46, {path->c_str()}), false, true);
  } catch (const std::exception& e) {
    set_status(e.what(), true, true);
  }
}

}  // namespace PanelSettingsEditor2
