// The whole-number field with a spin button, and the grid whose Tab key
// moves the focus on to its siblings.
#pragma once

#include "qel/settings_panels/spin_rules.h"
#include "qel/settings_panels/wx/controls.h"

#include <wx/grid.h>

class MySpinCtrl : public wxPanel {
public:
  // The range is 64-bit so that an unsigned 32-bit range fits; the arrow
  // button itself spans at most the range of int.
  MySpinCtrl(wxWindow* parent, wxWindowID id, int64_t minimum, int64_t maximum, int64_t value,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

  int64_t get_value() const { return model.value(); }
  void set_value(int64_t v);
  void set_value_text(const wxString& text);
  void set_range(int64_t minimum, int64_t maximum);
  bool is_valid() const { return model.valid(); }

  wxTextCtrl* get_text() const;
  wxSpinButton* get_spin() const;

private:
  class CustomTextCtrl;
  friend class CustomTextCtrl;
  // Up (+1) or Down (-1) in the text field.
  void step_key(int direction);
  void on_spin(wxSpinEvent& event, int direction);
  void on_text(wxCommandEvent& event);
  void on_leave(wxCommandEvent& event);
  void on_focus_gained(wxCommandEvent& event);
  void send_change(bool valid);
  void write_text(const wxString& text);

  CustomTextCtrl* text;
  MySpinButton* spin;
  Qel::Panels::SpinModel model;
  bool updating = false;
};

class MyGrid : public wxGrid {
public:
  MyGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
         const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS, const wxString& name = "grid");

private:
  void on_key_down(wxKeyEvent& event);
  bool shift_down = false;
  bool control_down = false;
  bool alt_down = false;
};
