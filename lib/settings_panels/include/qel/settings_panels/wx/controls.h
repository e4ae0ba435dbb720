// The library's thin control classes: each tells its parent about focus
// changes (forward_focus); the text control filters characters and does
// its own clipboard keys; the search field offers a list of matches.
#pragma once

#include "qel/settings_panels/text_filter.h"
#include "qel/settings_panels/wx/events.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <vector>

class MyTextCtrl : public wxTextCtrl {
public:
  MyTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
             const wxValidator& validator = wxDefaultValidator, const wxString& name = "text");

  // refuse true: the listed characters are dropped; false: only they pass.
  void set_char_list(std::u32string_view characters, bool refuse) {
    filter.set_list(std::u32string(characters.begin(), characters.end()), refuse);
  }
  const Qel::Panels::CharacterFilter& get_filter() const { return filter; }

protected:
  // The typed-character filter; derived fields handle their own keys first.
  virtual void on_char(wxKeyEvent& event);
  Qel::Panels::CharacterFilter filter;

private:
  void on_key_down(wxKeyEvent& event);
  void paste();
  void copy_selection(bool cut);
};

class MyComboBox : public wxComboBox {
public:
  MyComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, int n = 0,
             const wxString choices[] = nullptr, long style = 0,
             const wxValidator& validator = wxDefaultValidator, const wxString& name = "comboBox");

protected:
  wxSize DoGetBestSize() const override;
};

class MySpinButton : public wxSpinButton {
public:
  MySpinButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxSP_VERTICAL,
               const wxString& name = "spinButton");
};

class MyButton : public wxButton {
public:
  MyButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0,
           const wxValidator& validator = wxDefaultValidator, const wxString& name = "button");
};

class MyListBox : public wxListBox {
public:
  MyListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, int n = 0, const wxString choices[] = nullptr,
            long style = 0, const wxValidator& validator = wxDefaultValidator,
            const wxString& name = "MyListBox");

protected:
  wxSize DoGetBestSize() const override;
};

class MySearchCtrl : public wxPanel {
public:
  MySearchCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~MySearchCtrl() override;

  wxString get_value() const { return text->GetValue(); }
  void clear_list() { list->Clear(); }
  void append_to_list(const wxString& item) { list->Append(item); }

  // For the owner and tests.
  MyTextCtrl* get_text() const { return text; }
  MyListBox* get_list() const { return list; }
  bool is_list_shown() const { return popup->IsShown(); }

private:
  void on_text(wxCommandEvent& event);
  void on_key(wxKeyEvent& event);
  void on_focus_lost(wxFocusEvent& event);
  void on_list_click(wxMouseEvent& event);
  void on_size(wxSizeEvent& event);
  void show_popup();
  void place_popup();
  void commit();

  MyTextCtrl* text;
  wxStaticBitmap* icon;
  wxPopupWindow* popup;
  MyListBox* list;
  bool committing = false;
};

class MyChoice : public wxChoice {
public:
  MyChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, const wxString& name = "choice");

  // Each item carries its value as client data.
  void append_value(const wxString& text, int32_t value);
  void delete_item(unsigned int index);
  int32_t get_selected_value() const;
  int find_value(int32_t value) const;
  void select_value(int32_t value);

protected:
  wxSize DoGetBestSize() const override;
};

struct EnumEntryU8 {
  wxString text;
  uint8_t value;
  uint8_t level;
};
struct EnumEntryI16 {
  wxString text;
  int16_t value;
  uint8_t level;
};
struct EnumEntryI32 {
  wxString text;
  int32_t value;
  uint8_t level;
};
// Appends the entries whose level is not above the given one, in order.
void append_enum_items(MyChoice* choice, const std::vector<EnumEntryU8>& entries, uint8_t level);
void append_enum_items(MyChoice* choice, const std::vector<EnumEntryI16>& entries, uint8_t level);
void append_enum_items(MyChoice* choice, const std::vector<EnumEntryI32>& entries, uint8_t level);

// Sets the minimum height of a window that scrolls its content (a multi-line
// text, an HTML pane) to the height asked for, but never below what the
// toolkit needs to lay out its vertical scroll bar: a lower box leaves the
// scroll bar shorter than its own least length, and once the content
// scrolls GTK logs a critical at every frame and the bar cannot be used (a
// device description may ask for a few pixels).
void set_scrolling_min_height(wxWindow* window, int height);

class MyCheckBox : public wxCheckBox {
public:
  MyCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "check");
};

// A label that draws only its text, so that it can stand on a picture.
class TransparentLabel : public wxControl {
public:
  TransparentLabel(const wxString& text, wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0, const wxString& name = "staticText");
  bool SetFont(const wxFont& font) override;
  void set_colour(const wxColour& c) { colour = c; }
  const wxString& get_text() const { return text; }

protected:
  wxSize DoGetBestSize() const override { return wxSize(best_width, best_height); }
  void on_paint(wxPaintEvent& event);
  wxString text;
  wxColour colour;
  int best_width = 0;
  int best_height = 0;
};

class Hyperlink : public TransparentLabel {
public:
  Hyperlink(const wxString& link, const wxString& label, wxWindow* parent, wxWindowID id = wxID_ANY,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
            const wxString& name = "Hyperlink");
  const wxString& get_link() const { return link; }

private:
  wxString link;
};
