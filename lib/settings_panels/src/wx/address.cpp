#include "qel/settings_panels/wx/address.h"

#include "qel/core/languages.h"
#include "qel/core/string_context.h"
#include "qel/messaging/socket_connection.h"
#include "qel/settings_panels/address_text.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/valtext.h>

using Qel::Panels::check_time_field;
using Qel::Panels::clock_format_for;
using Qel::Panels::complete_ipv4_text;
using Qel::Panels::complete_ipv6_text;
using Qel::Panels::FieldCheck;
using Qel::Panels::hour_field_maximum;
using Qel::Panels::HourDisplay;
using Qel::Panels::ipv4_text_to_uint;
using Qel::Panels::ipv4_uint_to_text;
using Qel::Panels::is_valid_ipv4_text;
using Qel::Panels::is_valid_ipv6_text;
using Qel::Panels::join_hour;
using Qel::Panels::leading_number;
using Qel::Panels::split_hour;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

namespace {
// Focus loss of an address field: complete the text or beep, then tell the
// parent (the plain text control's forwarding follows as well).
void address_focus_lost(MyTextCtrl* control, wxFocusEvent& event,
                        std::optional<std::string> (*complete)(std::string_view)) {
  const wxString shown = control->GetValue();
  if (const auto completed = complete(to_utf8(shown))) {
    if (to_wx(*completed) != shown) {
      control->ChangeValue(to_wx(*completed));
      wxCommandEvent changed(wxEVT_TEXT, control->GetId());
      changed.SetEventObject(control->GetParent());
      changed.SetString(control->GetValue());
      control->GetParent()->GetEventHandler()->ProcessEvent(changed);
    }
  } else {
    wxBell();
  }
  wxCommandEvent lost(wxEVT_COMMAND_KILL_FOCUS, control->GetId());
  lost.SetEventObject(control->GetParent());
  lost.SetClientData(event.GetWindow());
  control->GetParent()->GetEventHandler()->ProcessEvent(lost);
  event.Skip();
}

wxSize address_best_size(const wxTextCtrl* control, const wxSize& own, const wxString& widest, int minimum) {
  const int text = control->GetSizeFromTextSize(control->GetTextExtent(widest).x + 25).x;
  return wxSize(std::max({own.x, text, minimum}), own.y);
}
}  // namespace

MyIpAddressCtrl::MyIpAddressCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                 const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : MyTextCtrl(parent, id, value, pos, size, style, validator, name) {
  set_char_list(U"0123456789.", false);
  InvalidateBestSize();
  // Bound after the base's forwarding, so it runs first.
  Bind(wxEVT_KILL_FOCUS, &MyIpAddressCtrl::on_focus_lost, this);
}

uint32_t MyIpAddressCtrl::get_address() const { return ipv4_text_to_uint(to_utf8(GetValue())); }
wxString MyIpAddressCtrl::get_address_text() const { return to_wx(ipv4_uint_to_text(get_address())); }
void MyIpAddressCtrl::set_address(uint32_t address) { SetValue(to_wx(ipv4_uint_to_text(address))); }
bool MyIpAddressCtrl::is_valid() const { return is_valid_ipv4_text(to_utf8(GetValue()), false); }

wxSize MyIpAddressCtrl::DoGetBestSize() const {
  return address_best_size(this, MyTextCtrl::DoGetBestSize(), "255.255.255.255", 0);
}

void MyIpAddressCtrl::on_focus_lost(wxFocusEvent& event) { address_focus_lost(this, event, complete_ipv4_text); }

MyIp6AddressCtrl::MyIp6AddressCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                   const wxSize& size, long style, const wxValidator& validator,
                                   const wxString& name)
    : MyTextCtrl(parent, id, value, pos, size, style, validator, name) {
  set_char_list(U"0123456789abcdefABCDEF:/", false);
  SetMinSize(wxSize(200, -1));
  InvalidateBestSize();
  Bind(wxEVT_KILL_FOCUS, &MyIp6AddressCtrl::on_focus_lost, this);
}

Qel::SocketAddress MyIp6AddressCtrl::get_address() const {
  std::string host = to_utf8(GetValue());
  host = host.substr(0, host.find('/'));
  try {
    std::vector<Qel::SocketAddress> found;
    Qel::SocketAddress::resolve(found, host, 0, false, true);
    if (!found.empty()) return found.front();
  } catch (const std::exception&) {
  }
  return Qel::SocketAddress();
}

bool MyIp6AddressCtrl::is_valid() const { return is_valid_ipv6_text(to_utf8(GetValue()), true); }

wxSize MyIp6AddressCtrl::DoGetBestSize() const {
  return address_best_size(this, MyTextCtrl::DoGetBestSize(), "FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF", 200);
}

void MyIp6AddressCtrl::on_focus_lost(wxFocusEvent& event) { address_focus_lost(this, event, complete_ipv6_text); }

// ---- time of day

TimeUnitControl::TimeUnitControl(wxWindow* parent, wxWindowID id, uint32_t maximum)
    : MyTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                 wxTextValidator(wxFILTER_NUMERIC), "text"),
      maximum(maximum) {
  SetMaxLength(2);
  set_char_list(U"+-", true);
  InvalidateBestSize();
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    const FieldCheck checked = check_time_field(to_utf8(GetValue()), this->maximum);
    if (checked.beep) {
      wxBell();
      ChangeValue(to_wx(checked.text));
    }
    e.Skip();
  });
}

void TimeUnitControl::set_value(uint32_t number) {
  ChangeValue(wxString::Format("%02u", std::min(number, maximum)));
  wxCommandEvent changed(wxEVT_TEXT, GetId());
  changed.SetEventObject(this);
  GetEventHandler()->ProcessEvent(changed);
}

uint32_t TimeUnitControl::get_number() const { return leading_number(to_utf8(GetValue())); }

wxSize TimeUnitControl::DoGetBestSize() const {
  // The width of "00" and 15 pixels, plus what the native field adds.
  return wxSize(GetSizeFromTextSize(GetTextExtent("00").x + 15).x, MyTextCtrl::DoGetBestSize().y);
}

TimeInputControl::TimeInputControl(wxWindow* parent, wxWindowID id, const Qel::LgrDate& time, bool with_seconds,
                                   int clock_mode, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  uint32 language = Qel::LocalStringLoader::get_language_id();
  if (language == 0) language = 1033;
  clock = clock_format_for(clock_mode == 0 ? 0 : 1, Qel::get_language_tag(language).c_str());
  const bool twelve = clock.mode == 1;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto add_colon = [&] {
    row->Add(2, 2);
    row->Add(new wxStaticText(this, wxID_ANY, ":", wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
             wxALIGN_CENTER_VERTICAL);
    row->Add(2, 2);
  };
  hours = new TimeUnitControl(this, 10000, hour_field_maximum(twelve));
  row->Add(hours, 0, wxALIGN_CENTER_VERTICAL);
  add_colon();
  minutes = new TimeUnitControl(this, 10001, 59);
  row->Add(minutes, 0, wxALIGN_CENTER_VERTICAL);
  if (with_seconds) {
    add_colon();
    seconds = new TimeUnitControl(this, 10002, 59);
    row->Add(seconds, 0, wxALIGN_CENTER_VERTICAL);
  }
  if (twelve) {
    row->Add(2, 2);
    ampm = new MyChoice(this, 10003, wxDefaultPosition, wxDefaultSize, "choice");
    ampm->append_value(to_wx(clock.am), 0);
    ampm->append_value(to_wx(clock.pm), 12);
    row->Add(ampm, 0, wxALIGN_CENTER_VERTICAL);
  }
  row->Add(5, 5);
  SetSizerAndFit(row);

  Bind(wxEVT_COMMAND_SET_FOCUS, [this](wxCommandEvent& e) {
    e.SetId(GetId());
    e.Skip();
  }, 9999, 10004);
  Bind(wxEVT_COMMAND_KILL_FOCUS, [this](wxCommandEvent& e) {
    if (owns(static_cast<wxWindow*>(e.GetClientData()))) return;
    e.SetId(GetId());
    e.Skip();
  }, 9999, 10004);
  Bind(wxEVT_TEXT, &TimeInputControl::on_changed, this, 10000, 10002);
  Bind(wxEVT_CHOICE, &TimeInputControl::on_changed, this, 10003);
  set_time(time);
}

bool TimeInputControl::owns(const wxWindow* window) const {
  return window != nullptr && (window == hours || window == minutes || window == seconds || window == ampm);
}

bool TimeInputControl::contains_focus() const { return owns(wxWindow::FindFocus()); }

void TimeInputControl::on_changed(wxCommandEvent&) {
  if (updating || !GetParent()) return;
  wxCommandEvent changed(wxEVT_TEXT, GetId());
  changed.SetEventObject(GetParent());
  GetParent()->GetEventHandler()->ProcessEvent(changed);
}

void TimeInputControl::set_time(const Qel::LgrDate& time) {
  uint32 h = 0, m = 0, s = 0, ns = 0;
  time.split_time(h, m, s, ns);
  updating = true;
  minutes->set_value(m);
  if (seconds) seconds->set_value(s);
  const HourDisplay shown = split_hour(h, ampm != nullptr);
  if (ampm) ampm->select_value(shown.ampm);
  hours->set_value(shown.field);
  updating = false;
}

Qel::LgrDate TimeInputControl::get_time() const {
  const int selected = ampm ? ampm->get_selected_value() : 0;
  // A field is read while it is typed into, before its own check on leaving
  // it: the hour goes no further than 24, minutes and seconds than 59.
  const uint32 hour = std::min(join_hour(hours->get_number(), selected < 0 ? 0 : selected, ampm != nullptr), 24u);
  const uint32 minute = std::min(minutes->get_number(), 59u);
  const uint32 second = std::min(seconds ? seconds->get_number() : 0u, 59u);
  // Counted in nanoseconds, so that 24:xx on the 24-hour clock reaches into the next day.
  return Qel::LgrDate(int64(hour) * Qel::LgrDate::nsec_per_hour + int64(minute) * Qel::LgrDate::nsec_per_min +
                      int64(second) * Qel::LgrDate::nsec_per_sec);
}
