#include "qel/settings_panels/wx/spin.h"

#include "qel/settings_panels/wx/wx_text.h"

#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <algorithm>
#include <limits>

using Qel::Panels::forward_focus;
using Qel::Panels::SpinModel;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;
using Qel::Panels::whole_number;

class MySpinCtrl::CustomTextCtrl : public MyTextCtrl {
public:
  CustomTextCtrl(MySpinCtrl* owner, const wxString& value)
      : MyTextCtrl(owner, 2, value, wxDefaultPosition, wxDefaultSize, 0, wxTextValidator(wxFILTER_NUMERIC),
                   "text"),
        owner(owner) {
    set_char_list(U"-0123456789", false);
    InvalidateBestSize();
  }

protected:
  void on_char(wxKeyEvent& event) override {
    if (!event.ControlDown() && !event.AltDown()) {
      if (event.GetKeyCode() == WXK_UP) return owner->step_key(+1);
      if (event.GetKeyCode() == WXK_DOWN) return owner->step_key(-1);
    }
    MyTextCtrl::on_char(event);
  }
  wxSize DoGetBestSize() const override {
    const std::size_t digits = std::max(std::to_string(owner->model.minimum()).size(),
                                        std::to_string(owner->model.maximum()).size());
    const int text = int(digits + 2) * GetTextExtent("0").x + 3;
    return wxSize(GetSizeFromTextSize(text).x, MyTextCtrl::DoGetBestSize().y);
  }

private:
  MySpinCtrl* owner;
};

namespace {
class CustomSpinButton : public MySpinButton {
public:
  explicit CustomSpinButton(wxWindow* parent) : MySpinButton(parent, 1, wxDefaultPosition, wxDefaultSize,
                                                             wxSP_VERTICAL, "My Spin Button") {
    InvalidateBestSize();
  }

protected:
  // As tall as a text line, but never below the toolkit's own least height
  // (GTK warns at every allocation below it).
  wxSize DoGetBestSize() const override {
    const wxSize native = MySpinButton::DoGetBestSize();
    return wxSize(native.x, std::max(GetCharHeight() + 8, native.y));
  }
};
}  // namespace

namespace {
int button_int(int64_t v) {
  return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

MySpinCtrl::MySpinCtrl(wxWindow* parent, wxWindowID id, int64_t minimum, int64_t maximum, int64_t value,
                       const wxPoint& pos, const wxSize& size, long)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"), model(minimum, maximum, value) {
  text = new CustomTextCtrl(this, wxString::Format("%lld", (long long)value));
  spin = new CustomSpinButton(this);
  spin->SetRange(button_int(minimum), button_int(maximum));
  spin->SetValue(button_int(value));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(text, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(3, 3);
  row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
  SetSizerAndFit(row);
  if (parent) parent->Layout();
  spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) { on_spin(e, +1); });
  spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) { on_spin(e, -1); });
  Bind(wxEVT_TEXT, &MySpinCtrl::on_text, this, 2);
  Bind(wxEVT_COMMAND_KILL_FOCUS, &MySpinCtrl::on_leave, this, 2);
  Bind(wxEVT_COMMAND_SET_FOCUS, &MySpinCtrl::on_focus_gained, this, 1, 2);
}

wxTextCtrl* MySpinCtrl::get_text() const { return text; }
wxSpinButton* MySpinCtrl::get_spin() const { return spin; }

void MySpinCtrl::write_text(const wxString& value) {
  updating = true;
  text->ChangeValue(value);
  updating = false;
}

void MySpinCtrl::set_value(int64_t v) {
  if (!model.set_value(v)) return;
  spin->SetValue(button_int(v));
  write_text(wxString::Format("%lld", (long long)v));
}

void MySpinCtrl::set_value_text(const wxString& value) {
  int64 number = 0;
  if (whole_number(to_utf8(value), number)) set_value(number);
}

void MySpinCtrl::set_range(int64_t minimum, int64_t maximum) {
  model.set_range(minimum, maximum);
  spin->SetRange(button_int(minimum), button_int(maximum));
  text->InvalidateBestSize();
  if (GetParent()) GetParent()->Layout();
}

void MySpinCtrl::send_change(bool valid) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  if (valid) {
    wxCommandEvent changed(wxEVT_TEXT, GetId());
    changed.SetEventObject(parent);
    changed.SetString(text->GetValue());
    parent->GetEventHandler()->ProcessEvent(changed);
  }
  MySpinCtrlChangedEvent event(GetId(), valid);
  event.SetEventObject(parent);
  parent->GetEventHandler()->ProcessEvent(event);
}

void MySpinCtrl::step_key(int direction) {
  if (!model.step(direction)) {
    wxBell();
    return;
  }
  spin->SetValue(button_int(model.value()));
  write_text(wxString::Format("%lld", (long long)model.value()));
  text->SelectAll();
  send_change(true);
}

void MySpinCtrl::on_spin(wxSpinEvent& event, int direction) {
  if (direction > 0 ? model.value() >= model.maximum() : model.value() <= model.minimum()) {
    event.Skip();
    return;
  }
  set_value(model.value() + direction);
  text->SetFocus();
  text->SelectAll();
  send_change(true);
}

void MySpinCtrl::on_text(wxCommandEvent&) {
  if (updating) return;
  model.edit(to_utf8(text->GetValue()));
  if (model.valid()) spin->SetValue(button_int(model.value()));
  send_change(model.valid());
}

void MySpinCtrl::on_leave(wxCommandEvent& event) {
  const SpinModel::Leave left = model.leave(to_utf8(text->GetValue()));
  if (left.rewrite) {
    text->SetValue(to_wx(left.text));
    wxBell();
  }
  event.SetId(GetId());
}

void MySpinCtrl::on_focus_gained(wxCommandEvent& event) {
  event.SetId(GetId());
  event.Skip();
}

// ---- MyGrid

MyGrid::MyGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name)
    : wxGrid(parent, id, pos, size, style, name) {
  // Keys reach the grid's inner window first.
  GetGridWindow()->Bind(wxEVT_KEY_DOWN, &MyGrid::on_key_down, this);
  GetGridWindow()->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SHIFT) shift_down = false;
    if (e.GetKeyCode() == WXK_CONTROL) control_down = false;
    if (e.GetKeyCode() == WXK_ALT) alt_down = false;
    e.Skip();
  });
  GetGridWindow()->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { forward_focus(this, e, true); });
  GetGridWindow()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { forward_focus(this, e, false); });
}

void MyGrid::on_key_down(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_SHIFT: shift_down = true; break;
    case WXK_CONTROL: control_down = true; break;
    case WXK_ALT: alt_down = true; break;
    default: break;
  }
  if (event.GetKeyCode() != WXK_TAB || control_down || alt_down || event.ControlDown() || event.AltDown()) {
    event.Skip();
    return;
  }
  wxWindow* parent = GetParent();
  if (!parent) return;
  const wxWindowList& children = parent->GetChildren();
  std::vector<wxWindow*> siblings(children.begin(), children.end());
  const auto self = std::find(siblings.begin(), siblings.end(), static_cast<wxWindow*>(this));
  if (self == siblings.end()) return;
  const std::size_t count = siblings.size();
  const std::size_t start = std::size_t(self - siblings.begin());
  const bool backwards = event.ShiftDown();
  for (std::size_t step = 1; step < count; ++step) {
    wxWindow* candidate = siblings[(start + (backwards ? count - step : step)) % count];
    if (candidate->IsShown() && candidate->CanAcceptFocusFromKeyboard()) {
      candidate->SetFocus();
      return;
    }
  }
}
