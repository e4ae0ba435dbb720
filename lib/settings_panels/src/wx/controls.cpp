#include "qel/settings_panels/wx/controls.h"

#include "qel/settings_panels/browser.h"
#include "qel/settings_panels/wx/art.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>

#include <algorithm>

using Qel::Panels::cut_selection;
using Qel::Panels::EditResult;
using Qel::Panels::forward_focus;
using Qel::Panels::from_u32;
using Qel::Panels::open_in_browser;
using Qel::Panels::search_glass_bitmap;
using Qel::Panels::splice_paste;
using Qel::Panels::to_u32;
using Qel::Panels::to_utf8;

namespace {
template <class W>
void bind_focus(W* control) {
  control->Bind(wxEVT_SET_FOCUS, [control](wxFocusEvent& e) { forward_focus(control, e, true); });
  control->Bind(wxEVT_KILL_FOCUS, [control](wxFocusEvent& e) { forward_focus(control, e, false); });
}
}  // namespace

// ---- MyTextCtrl

MyTextCtrl::MyTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                       const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name) {
  Bind(wxEVT_CHAR, [this](wxKeyEvent& e) { on_char(e); });
  Bind(wxEVT_KEY_DOWN, &MyTextCtrl::on_key_down, this);
  bind_focus(this);
}

void MyTextCtrl::on_char(wxKeyEvent& event) {
  const wxChar c = event.GetUnicodeKey();
  const char32_t character = c != WXK_NONE ? char32_t(c) : char32_t(event.GetKeyCode());
  if (filter.key_passes(event.GetKeyCode(), character, event.ControlDown() || event.AltDown()))
    event.Skip();
}

void MyTextCtrl::on_key_down(wxKeyEvent& event) {
  if (!event.ControlDown() || event.AltDown() || event.ShiftDown()) {
    event.Skip();
    return;
  }
  switch (event.GetKeyCode()) {
    case 'V': paste(); break;
    case 'X': copy_selection(true); break;
    case 'C': copy_selection(false); break;
    default: event.Skip(); break;
  }
}

void MyTextCtrl::paste() {
  if (!wxTheClipboard->Open()) return;
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) {
      long from = 0, to = 0;
      GetSelection(&from, &to);
      const EditResult result = splice_paste(to_u32(GetValue()), std::size_t(from), std::size_t(to),
                                             to_u32(data.GetText()), filter);
      SetValue(from_u32(result.text));
      SetInsertionPoint(long(result.caret));
    }
  }
  wxTheClipboard->Close();
}

void MyTextCtrl::copy_selection(bool cut) {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from == to) return;
  const std::u32string value = to_u32(GetValue());
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(from_u32(value.substr(std::size_t(from), std::size_t(to - from)))));
    wxTheClipboard->Close();
  }
  if (cut) {
    // The insertion point goes back where it was (the end of the text when
    // that is now shorter).
    const long caret = GetInsertionPoint();
    const EditResult result = cut_selection(value, std::size_t(from), std::size_t(to));
    SetValue(from_u32(result.text));
    SetInsertionPoint(std::min(caret, long(result.text.size())));
  }
}

// ---- simple controls

MyComboBox::MyComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                       const wxSize& size, int n, const wxString choices[], long style,
                       const wxValidator& validator, const wxString& name)
    : wxComboBox(parent, id, value, pos, size, n, choices, style, validator, name) {
  bind_focus(this);
  InvalidateBestSize();
}

wxSize MyComboBox::DoGetBestSize() const {
  const wxSize best = wxComboBox::DoGetBestSize();
  const int height = GetSize().y;
  return wxSize(best.x, height > 0 ? height : best.y);
}

MySpinButton::MySpinButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxSpinButton(parent, id, pos, size, style, name) {
  SetRange(0, 100);
  bind_focus(this);
}

MyButton::MyButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                   const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxButton(parent, id, label, pos, size, style, validator, name) {
  bind_focus(this);
}

MyListBox::MyListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                     const wxString choices[], long style, const wxValidator& validator, const wxString& name)
    : wxListBox(parent, id, pos, size, n, choices, style, validator, name) {
  bind_focus(this);
  InvalidateBestSize();
}

wxSize MyListBox::DoGetBestSize() const {
  int width = 0;
  for (unsigned int i = 0; i < GetCount(); ++i) width = std::max(width, GetTextExtent(GetString(i)).x);
  return wxSize(GetCount() == 0 ? 50 : width + 15, wxListBox::DoGetBestSize().y);
}

// ---- MySearchCtrl

MySearchCtrl::MySearchCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
  text = new MyTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  icon = new wxStaticBitmap(this, wxID_ANY, search_glass_bitmap(), wxDefaultPosition, wxSize(16, 16), 0,
                            "staticBitmap");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(text, 1, wxALIGN_CENTER_VERTICAL);
  row->Add(2, 2);
  row->Add(icon, 0, wxALIGN_CENTER_VERTICAL);
  SetSizerAndFit(row);
  popup = new wxPopupWindow(this, wxBORDER_NONE);
  list = new MyListBox(popup, wxID_ANY);
  text->Bind(wxEVT_TEXT, &MySearchCtrl::on_text, this);
  text->Bind(wxEVT_KEY_DOWN, &MySearchCtrl::on_key, this);
  text->Bind(wxEVT_KILL_FOCUS, &MySearchCtrl::on_focus_lost, this);
  list->Bind(wxEVT_LEFT_DOWN, &MySearchCtrl::on_list_click, this);
  list->Bind(wxEVT_KILL_FOCUS, &MySearchCtrl::on_focus_lost, this);
  Bind(wxEVT_SIZE, &MySearchCtrl::on_size, this);
}

MySearchCtrl::~MySearchCtrl() { popup->Destroy(); }

void MySearchCtrl::place_popup() {
  const wxSize size(GetSize().x, 150);
  popup->SetSize(size);
  list->SetSize(popup->GetClientSize());
  const wxPoint origin = ClientToScreen(wxPoint(0, 0));
  popup->Position(wxPoint(origin.x + GetSize().x - 1, origin.y), GetSize());
}

void MySearchCtrl::show_popup() {
  place_popup();
  if (!popup->IsShown()) popup->Show();
}

void MySearchCtrl::on_size(wxSizeEvent& event) {
  place_popup();
  event.Skip();
}

void MySearchCtrl::on_text(wxCommandEvent&) {
  if (committing) return;
  show_popup();
  wxCommandEvent changed(wxEVT_TEXT, GetId());
  changed.SetEventObject(this);
  changed.SetString(text->GetValue());
  GetEventHandler()->ProcessEvent(changed);
}

void MySearchCtrl::on_key(wxKeyEvent& event) {
  const int count = int(list->GetCount());
  const int selected = list->GetSelection();
  switch (event.GetKeyCode()) {
    case WXK_DOWN:
      show_popup();
      if (count > 0) list->SetSelection(selected == wxNOT_FOUND || selected + 1 >= count ? 0 : selected + 1);
      break;
    case WXK_PAGEDOWN:
      show_popup();
      break;
    case WXK_UP:
      show_popup();
      if (count > 0) list->SetSelection(selected == wxNOT_FOUND ? 0 : selected == 0 ? count - 1 : selected - 1);
      break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      commit();
      break;
    case WXK_ESCAPE:
      if (popup->IsShown()) popup->Hide();
      break;
    default:
      event.Skip();
      break;
  }
}

void MySearchCtrl::on_focus_lost(wxFocusEvent& event) {
  wxWindow* next = event.GetWindow();
  if (next != text && next != list) popup->Hide();
}

void MySearchCtrl::on_list_click(wxMouseEvent& event) {
  const int item = list->HitTest(event.GetPosition());
  if (item != wxNOT_FOUND) {
    list->SetSelection(item);
    commit();
  }
  event.Skip();
}

void MySearchCtrl::commit() {
  const int selected = list->GetSelection();
  if (selected == wxNOT_FOUND) return;
  const wxString chosen = list->GetString(unsigned(selected));
  popup->Hide();
  committing = true;
  text->SetValue(chosen);
  committing = false;
  MySearchEvent event(GetId(), chosen);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

// ---- MyChoice

MyChoice::MyChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxChoice(parent, id, pos, size, 0, nullptr, 0, wxDefaultValidator, name) {
  bind_focus(this);
  InvalidateBestSize();
}

void MyChoice::append_value(const wxString& text, int32_t value) {
  Append(text, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
  InvalidateBestSize();
  if (GetParent()) GetParent()->Layout();
}

void MyChoice::delete_item(unsigned int index) {
  if (index < GetCount()) Delete(index);
  InvalidateBestSize();
}

int32_t MyChoice::get_selected_value() const {
  const int selected = GetSelection();
  if (selected == wxNOT_FOUND) return -1;
  return int32_t(reinterpret_cast<intptr_t>(GetClientData(unsigned(selected))));
}

int MyChoice::find_value(int32_t value) const {
  for (unsigned int i = 0; i < GetCount(); ++i)
    if (int32_t(reinterpret_cast<intptr_t>(GetClientData(i))) == value) return int(i);
  return -1;
}

void MyChoice::select_value(int32_t value) {
  const int index = find_value(value);
  if (index >= 0) SetSelection(index);
}

wxSize MyChoice::DoGetBestSize() const {
  int width = 50;
  for (unsigned int i = 0; i < GetCount(); ++i) width = std::max(width, GetTextExtent(GetString(i)).x + 50);
  const int height = GetSize().y;
  return wxSize(width, height > 0 ? height : wxChoice::DoGetBestSize().y);
}

namespace {
template <class Entry>
void append_entries(MyChoice* choice, const std::vector<Entry>& entries, uint8_t level) {
  for (const Entry& entry : entries)
    if (entry.level <= level) choice->append_value(entry.text, int32_t(entry.value));
}
}  // namespace

void append_enum_items(MyChoice* c, const std::vector<EnumEntryU8>& e, uint8_t level) { append_entries(c, e, level); }
void append_enum_items(MyChoice* c, const std::vector<EnumEntryI16>& e, uint8_t level) { append_entries(c, e, level); }
void append_enum_items(MyChoice* c, const std::vector<EnumEntryI32>& e, uint8_t level) { append_entries(c, e, level); }

void set_scrolling_min_height(wxWindow* window, int height) {
  // The theme sets the scroll bar's least length: a bar of the toolkit's own
  // tells it; the window's border comes on top.
  auto* bar = new wxScrollBar(window->GetParent(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  const int least = bar->GetBestSize().y + window->GetWindowBorderSize().y;
  bar->Destroy();
  window->SetMinSize(wxSize(window->GetMinSize().x, std::max(height, least)));
}

// ---- check box and labels

MyCheckBox::MyCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size, long, const wxString& name)
    : wxCheckBox(parent, id, label, pos, size, wxBORDER_NONE | wxTRANSPARENT_WINDOW, wxDefaultValidator, name) {
  bind_focus(this);
}

TransparentLabel::TransparentLabel(const wxString& text, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long, const wxString& name)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxTRANSPARENT_WINDOW | wxCLIP_CHILDREN,
                wxDefaultValidator, name),
      text(text) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(parent->GetFont());
  colour = GetForegroundColour();
  Bind(wxEVT_PAINT, &TransparentLabel::on_paint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

bool TransparentLabel::SetFont(const wxFont& font) {
  wxClientDC dc(this);
  dc.SetFont(font);
  const wxSize extent = dc.GetTextExtent(text);
  best_width = extent.x;
  best_height = extent.y;
  const bool result = wxControl::SetFont(font);
  InvalidateBestSize();
  return result;
}

void TransparentLabel::on_paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(dynamic_cast<Hyperlink*>(this) ? GetForegroundColour() : colour);
  dc.DrawText(text, 0, 0);
}

Hyperlink::Hyperlink(const wxString& link, const wxString& label, wxWindow* parent, wxWindowID id,
                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : TransparentLabel(label, parent, id, pos, size, style, name), link(link) {
  SetCursor(wxCursor(wxCURSOR_HAND));
  SetForegroundColour(wxColour(0, 0, 255));
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
    SetForegroundColour(wxColour(255, 0, 0));
    Refresh();
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    SetForegroundColour(wxColour(0, 0, 255));
    Refresh();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { open_in_browser(to_utf8(this->link)); });
}
