#include "qel/settings_panels/wx/html.h"

#include "qel/html/html.h"
#include "qel/settings_panels/browser.h"
#include "qel/settings_panels/html_text.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/owx_string_stream.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/sizer.h>

using Qel::Panels::common_strings;
using Qel::Panels::folder_of;
using Qel::Panels::forward_focus;
using Qel::Panels::frame_html_page;
using Qel::Panels::LinkAction;
using Qel::Panels::LinkRoute;
using Qel::Panels::message_buttons;
using Qel::Panels::MessageButtons;
using Qel::Panels::open_in_browser;
using Qel::Panels::page_charset;
using Qel::Panels::redirect_relative_url;
using Qel::Panels::route_help_link;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

MyHtmlWindow::MyHtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxHtmlWindow(parent, id, pos, size, style, name) {
  Bind(wxEVT_KEY_DOWN, &MyHtmlWindow::on_key_down, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { forward_focus(this, e, true); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { forward_focus(this, e, false); });
}

bool MyHtmlWindow::SetPage(const wxString& source) {
  return wxHtmlWindow::SetPage(to_wx(frame_html_page(to_utf8(source), page_charset())));
}

void MyHtmlWindow::set_document(Qel::Html::Document& document) {
  document.set_charset(page_charset());
  OwxStringStream out;
  std::ostream& narrow = out;
  document.format_start(narrow);
  document.format_body(narrow);
  document.format_end(narrow);
  SetPage(out.str());
}

void MyHtmlWindow::OnLinkClicked(const wxHtmlLinkInfo& link) {
  MyHtmlWindowLinkEvent event(GetId(), link);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
  if (event.do_default) wxHtmlWindow::OnLinkClicked(link);
}

wxHtmlOpeningStatus MyHtmlWindow::OnOpeningURL(wxHtmlURLType type, const wxString& url, wxString* redirect) const {
  MyHtmlWindowOpeningUrlEvent event(GetId(), int(type), url);
  event.SetEventObject(const_cast<MyHtmlWindow*>(this));
  const_cast<MyHtmlWindow*>(this)->GetEventHandler()->ProcessEvent(event);
  if (event.status == wxHTML_REDIRECT && redirect) *redirect = event.redirect;
  return wxHtmlOpeningStatus(event.status);
}

void MyHtmlWindow::OnSetTitle(const wxString& title) {
  wxCommandEvent event(EVT_MY_HTML_TITLE, GetId());
  event.SetEventObject(this);
  event.SetString(title);
  GetEventHandler()->ProcessEvent(event);
  wxHtmlWindow::OnSetTitle(title);
}

void MyHtmlWindow::on_key_down(wxKeyEvent& event) {
  if (event.GetKeyCode() != 'C' || event.GetModifiers() != wxMOD_CONTROL) {
    event.Skip();
    return;
  }
  const wxString selected = SelectionToText();
  if (!selected.empty() && wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(selected));
    wxTheClipboard->Close();
  }
}

void MyLinkedHtmlWindow::OnLinkClicked(const wxHtmlLinkInfo& link) {
  const std::string href = to_utf8(link.GetHref());
  const wxString location = GetOpenedPage();
  const std::string folder = folder_of(to_utf8(location.empty() ? base_path : location));
  // The help book's folder bounds where file links may lead.
  const LinkRoute route = route_help_link(href, folder, folder_of(to_utf8(base_path)));
  switch (route.action) {
    case LinkAction::inside: MyHtmlWindow::OnLinkClicked(link); break;
    case LinkAction::browser: open_in_browser(route.target); break;
    case LinkAction::show: LoadFile(wxFileName(to_wx(route.target))); break;
    case LinkAction::refuse: wxBell(); break;
  }
}

HtmlMessageDialog::HtmlMessageDialog(wxWindow* parent, const wxString& text, bool is_location,
                                     const wxString& base_path, long style, const wxPoint& pos)
    : wxDialog(parent, wxID_ANY, "Message Box", pos, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog") {
  if (!base_path.empty()) base_url = wxFileSystem::FileNameToURL(wxFileName(base_path));
  html = new MyHtmlWindow(this, 1, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxHW_SCROLLBAR_AUTO,
                          "htmlwindow");
  html->SetMinSize(wxSize(600, 400));
  const Qel::LocalStringLoader& common = common_strings();
  const MessageButtons buttons = message_buttons(style);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(html, 1, wxEXPAND | wxALL, 10);
  if (buttons.any()) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](int id, uint32 text_no) {
      auto* button = new MyButton(this, id, to_wx(common[text_no].c_str()));
      row->Add(button, 0, wxLEFT | wxRIGHT, 10);
      if (buttons.default_id == id) button->SetDefault();
      button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
    };
    if (buttons.ok) add(5100, 1);
    if (buttons.yes_no) {
      add(5103, 8);
      add(5104, 9);
    }
    if (buttons.cancel) add(5101, 2);
    outer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);
    outer->Add(10, 10);
  }
  SetSizerAndFit(outer);
  SetEscapeId(5101);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(5101); });
  Bind(EVT_MY_HTML_OPENING_URL, [this](MyHtmlWindowOpeningUrlEvent& e) {
    if (const auto redirect = redirect_relative_url(to_utf8(base_url), to_utf8(e.url))) {
      e.redirect = to_wx(*redirect);
      e.status = wxHTML_REDIRECT;
    }
  }, 1);
  Bind(EVT_MY_HTML_LINK, [](MyHtmlWindowLinkEvent&) {}, 1);
  Bind(EVT_MY_HTML_TITLE, [this](wxCommandEvent& e) { SetTitle(e.GetString()); }, 1);
  if (is_location) html->LoadPage(text);
  else html->SetPage(text);
}
