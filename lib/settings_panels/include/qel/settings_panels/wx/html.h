// The HTML views: MyHtmlWindow (events of its own, framed pages, Ctrl+C),
// MyLinkedHtmlWindow (help texts whose links lead out of the window) and
// HtmlMessageDialog (a message box with an HTML text).
#pragma once

#include "qel/settings_panels/wx/events.h"

#include <wx/dialog.h>
#include <wx/html/htmlwin.h>

namespace Qel::Html {
class Document;
}

class MyHtmlWindow : public wxHtmlWindow {
public:
  MyHtmlWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxHW_DEFAULT_STYLE,
               const wxString& name = "htmlWindow");

  bool SetPage(const wxString& source) override;
  void set_document(Qel::Html::Document& document);

protected:
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;
  wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url, wxString* redirect) const override;
  void OnSetTitle(const wxString& title) override;

private:
  void on_key_down(wxKeyEvent& event);
};

class MyLinkedHtmlWindow : public MyHtmlWindow {
public:
  using MyHtmlWindow::MyHtmlWindow;
  // The path of the help file shown, for links of pages given as text.
  void set_base_path(const wxString& path) { base_path = path; }

protected:
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;

private:
  wxString base_path;
};

class HtmlMessageDialog : public wxDialog {
public:
  // style: OK 0x4, Yes 0x2, No 0x8, Cancel 0x10, no-default 0x80.
  HtmlMessageDialog(wxWindow* parent, const wxString& text, bool is_location, const wxString& base_path,
                    long style, const wxPoint& pos = wxDefaultPosition);
  MyHtmlWindow* get_html() const { return html; }
  const wxString& get_base_url() const { return base_url; }

private:
  wxString base_url;
  MyHtmlWindow* html;
};
