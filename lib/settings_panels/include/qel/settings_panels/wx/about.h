// The tools' About dialog: banner, application icon and a few text lines.
#pragma once

#include "qel/core/version_number.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <string>

class AboutBox : public wxDialog {
public:
  AboutBox(const std::string& product_name, const Qel::VersionNumber& version, const std::string& notice,
           const wxBitmap& icon, const wxString& extra_line, wxWindow* parent = nullptr);
  const wxBitmap& get_icon() const { return icon; }
  const wxBitmap& get_banner() const { return banner; }

private:
  void on_paint(wxPaintEvent& event);
  wxBitmap icon;
  wxBitmap banner;
};
