#include "qel/settings_panels/wx/about.h"

#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/version_line.h"
#include "qel/settings_panels/wx/art.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

using Qel::Panels::about_banner_image;
using Qel::Panels::about_strings;
using Qel::Panels::common_strings;
using Qel::Panels::format_version_line;
using Qel::Panels::to_wx;

AboutBox::AboutBox(const std::string& product_name, const Qel::VersionNumber& version, const std::string& notice,
                   const wxBitmap& icon_in, const wxString& extra_line, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, to_wx(about_strings()[1].c_str()), wxDefaultPosition, wxSize(400, 250),
               wxDEFAULT_DIALOG_STYLE | wxCLIP_CHILDREN, "dialog"),
      icon(icon_in) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxImage banner_image = about_banner_image();
  banner = wxBitmap(banner_image);
  if (icon.IsOk() && (icon.GetWidth() > 64 || icon.GetHeight() > 64)) {
    wxImage scaled = icon.ConvertToImage();
    scaled.Rescale(std::min(icon.GetWidth(), 64), std::min(icon.GetHeight(), 64), wxIMAGE_QUALITY_HIGH);
    icon = wxBitmap(scaled);
  }
  const wxFont base = GetFont();
  const wxColour grey(115, 117, 119);
  auto label = [&](const wxString& text, const wxFont& font, const wxColour& colour) {
    auto* l = new TransparentLabel(text, this);
    l->SetFont(font);
    l->set_colour(colour);
    return l;
  };
  wxFont title_font = base;
  title_font.SetPointSize(18);
  title_font.SetFamily(wxFONTFAMILY_SWISS);
  title_font.SetStyle(wxFONTSTYLE_ITALIC);
  title_font.SetWeight(wxFONTWEIGHT_NORMAL);
  wxFont text_font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  auto* title = label(to_wx(product_name), title_font, *wxBLACK);
  auto* version_label = label(to_wx(format_version_line(version)), text_font, grey);
  auto* notice_label = label(to_wx(notice), text_font, grey);
  const wxString address = to_wx(about_strings()[4].c_str());
  auto* link = new Hyperlink(address, address, this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Hyperlink");
  wxFont link_font = text_font;
  link_font.SetUnderlined(true);
  link->SetFont(link_font);
  auto* ok = Qel::Panels::NamedButton(this, "button", to_wx(common_strings()[1].c_str()), 5100);
  ok->SetDefault();
  SetAffirmativeId(5100);

  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(title);
  texts->Add(version_label);
  texts->Add(10, 5);
  texts->Add(notice_label);
  texts->Add(10, 5);
  if (!extra_line.empty()) {
    texts->Add(label(extra_line, text_font, grey));
    texts->Add(10, 5);
  }
  texts->Add(link);
  texts->Add(10, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const int icon_w = icon.IsOk() ? icon.GetWidth() : 0, icon_h = icon.IsOk() ? icon.GetHeight() : 0;
  row->Add(icon_w * 2, icon_h);
  row->Add(texts);
  row->Add(10, 10);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(banner.GetWidth(), 150);
  outer->Add(row, 0, wxALL, 10);
  outer->AddStretchSpacer(10);
  outer->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL);
  outer->Add(40, 40);
  outer->SetMinSize(banner.GetSize());
  SetSizerAndFit(outer);
  CentreOnScreen(wxBOTH);
  const wxSize client = GetClientSize();
  if (banner.GetWidth() < client.x || banner.GetHeight() < client.y) {
    banner_image.Rescale(client.x, client.y, wxIMAGE_QUALITY_HIGH);
    banner = wxBitmap(banner_image);
  }
  Bind(wxEVT_PAINT, &AboutBox::on_paint, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(5100); });
}

void AboutBox::on_paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (banner.IsOk()) dc.DrawBitmap(banner, 0, 0, true);
  if (icon.IsOk()) dc.DrawBitmap(icon, icon.GetWidth() - icon.GetWidth() / 4, 170, true);
}
