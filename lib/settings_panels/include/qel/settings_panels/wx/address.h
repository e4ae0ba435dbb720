// IPv4 and IPv6 address fields and the time-of-day control.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/messaging/socket_connection.h"
#include "qel/settings_panels/time_fields.h"
#include "qel/settings_panels/wx/controls.h"

class MyIpAddressCtrl : public MyTextCtrl {
public:
  MyIpAddressCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = "text");
  // Host byte order; 0 for an empty or unreadable text.
  uint32_t get_address() const;
  wxString get_address_text() const;
  void set_address(uint32_t address);
  bool is_valid() const;

protected:
  wxSize DoGetBestSize() const override;

private:
  void on_focus_lost(wxFocusEvent& event);
};

class MyIp6AddressCtrl : public MyTextCtrl {
public:
  MyIp6AddressCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                   const wxValidator& validator = wxDefaultValidator, const wxString& name = "text");
  // The address before any "/": numeric texts only (no name look-up); the
  // empty address when the text names none.
  Qel::SocketAddress get_address() const;
  bool is_valid() const;

protected:
  wxSize DoGetBestSize() const override;

private:
  void on_focus_lost(wxFocusEvent& event);
};

class TimeUnitControl : public MyTextCtrl {
public:
  TimeUnitControl(wxWindow* parent, wxWindowID id, uint32_t maximum);
  void set_value(uint32_t number);
  uint32_t get_number() const;

protected:
  wxSize DoGetBestSize() const override;

private:
  uint32_t maximum;
};

class TimeInputControl : public wxPanel {
public:
  // clock_mode 0: 24-hour; 1 or 2: the clock of the selected language.
  TimeInputControl(wxWindow* parent, wxWindowID id, const Qel::LgrDate& time, bool with_seconds = true,
                   int clock_mode = 2, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  Qel::LgrDate get_time() const;
  void set_time(const Qel::LgrDate& time);
  bool contains_focus() const;
  int get_clock_mode() const { return clock.mode; }

  TimeUnitControl* hours_field() const { return hours; }
  TimeUnitControl* minutes_field() const { return minutes; }
  TimeUnitControl* seconds_field() const { return seconds; }
  MyChoice* ampm_choice() const { return ampm; }

private:
  bool owns(const wxWindow* window) const;
  void on_changed(wxCommandEvent& event);

  Qel::Panels::ClockFormat clock;
  TimeUnitControl* hours = nullptr;
  TimeUnitControl* minutes = nullptr;
  TimeUnitControl* seconds = nullptr;
  MyChoice* ampm = nullptr;
  bool updating = false;
};
