#include "qel/settings_panels/wx/status_bar.h"

#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using Qel::Panels::box_place;
using Qel::Panels::BoxFill;
using Qel::Panels::BoxPlace;
using Qel::Panels::common_strings;
using Qel::Panels::connection_text;
using Qel::Panels::state_look;
using Qel::Panels::StateLook;
using Qel::Panels::to_u16;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

MyStatusBarConnection::MyStatusBarConnection(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel") {
  Bind(wxEVT_PAINT, &MyStatusBarConnection::on_paint, this);
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(GetParent()))
      if (bar->get_client()) bar->get_client()->on_connection_double_clicked();
  });
}

void MyStatusBarConnection::set_text(const wxString& value, int32_t new_state) {
  text = value;
  state = new_state;
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  wxCoord w = 0, h = 0, descent = 0;
  dc.GetTextExtent(text, &w, &h, &descent);
  best_width = w + 20;
  best_height = h + descent;
  InvalidateBestSize();
}

void MyStatusBarConnection::on_paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  const StateLook look = state_look(state);
  wxColour fill;
  switch (look.fill) {
    case BoxFill::cyan: fill = *wxCYAN; break;
    case BoxFill::green: fill = *wxGREEN; break;
    case BoxFill::red: fill = *wxRED; break;
    case BoxFill::none: break;
  }
  if (fill.IsOk()) {
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(wxPen(fill, 0));
  }
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetFont(GetFont());
  dc.SetTextForeground(look.white_text ? *wxWHITE : *wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(text, 10, 1);
}

MyStatusBar::MyStatusBar(wxWindow* parent, wxWindowID id, MyStatusBarClient* client)
    : wxStatusBar(parent, id, 0, "statusBar"), client(client) {
  connection = new MyStatusBarConnection(this);
  connection->SetFont(GetFont());
  connection->set_text(wxString(), 0);
  Bind(wxEVT_SIZE, &MyStatusBar::on_size, this);
}

void MyStatusBar::set_connection_state(int32_t new_state, const std::u16string& detail) {
  const wxSize old_size = connection->GetBestSize();
  state = new_state;
  const wxString full = to_wx(connection_text(new_state, to_utf8(to_wx(detail))));
  text = to_u16(full);
  connection->set_text(full, new_state);
  const wxSize best = connection->GetBestSize();
  if (best != old_size) {
    const BoxPlace place = box_place(GetClientSize().x, best.x);
    connection->SetSize(place.x, place.y, best.x, best.y);
  }
  Refresh(true);
  connection->Refresh(true);
}

void MyStatusBar::on_size(wxSizeEvent& event) {
  const BoxPlace place = box_place(GetClientSize().x, connection->GetBestSize().x);
  connection->Move(place.x, place.y);
  event.Skip();
}

IntEntryDialog::IntEntryDialog(wxWindow* parent, const wxString& title, const wxString& prompt, int32_t value,
                               int32_t minimum, int32_t maximum)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(200, 150), wxDEFAULT_DIALOG_STYLE, "dialog"),
      value(value) {
  auto* label = new wxStaticText(this, wxID_ANY, prompt, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  spin = new MySpinCtrl(this, 1, minimum, maximum, value);
  const Qel::LocalStringLoader& common = common_strings();
  ok = Qel::Panels::NamedButton(this, "button", to_wx(common[1].c_str()), 2);
  cancel = Qel::Panels::NamedButton(this, "button", to_wx(common[2].c_str()), 3);
  ok->SetDefault();
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  outer->Add(10, 5);
  outer->Add(spin, 0, wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok);
  buttons->Add(10, 10);
  buttons->Add(cancel);
  outer->Add(buttons, 0, wxALL, 10);
  SetSizerAndFit(outer);
  Bind(EVT_MY_SPIN_CTRL_CHANGED, [this](MySpinCtrlChangedEvent& e) { ok->Enable(e.is_valid()); }, 1);
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    this->value = int32_t(spin->get_value());
    EndModal(5100);
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(5101); });
  SetEscapeId(3);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(5101); });
}
