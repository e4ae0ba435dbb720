// The event types of the shared controls.
#pragma once

#include <wx/event.h>
#include <wx/html/htmlwin.h>

class MySearchEvent : public wxCommandEvent {
public:
  MySearchEvent(int id = 0, const wxString& text = wxString());
  wxEvent* Clone() const override { return new MySearchEvent(*this); }
};

class MySpinCtrlChangedEvent : public wxCommandEvent {
public:
  MySpinCtrlChangedEvent(int id = 0, bool valid = true);
  wxEvent* Clone() const override { return new MySpinCtrlChangedEvent(*this); }
  bool is_valid() const { return valid; }
  bool valid;
};

class MyHtmlWindowLinkEvent : public wxCommandEvent {
public:
  MyHtmlWindowLinkEvent(int id, const wxHtmlLinkInfo& link);
  wxEvent* Clone() const override { return new MyHtmlWindowLinkEvent(*this); }
  wxHtmlLinkInfo link_info;
  bool do_default = true;
};

class MyHtmlWindowOpeningUrlEvent : public wxCommandEvent {
public:
  MyHtmlWindowOpeningUrlEvent(int id = 0, int kind = 0, const wxString& url = wxString());
  wxEvent* Clone() const override { return new MyHtmlWindowOpeningUrlEvent(*this); }
  int url_kind;
  int status = 0;  // 0 open, 1 block, 2 open the redirect
  wxString url;
  wxString redirect;
};

wxDECLARE_EVENT(EVT_MY_SEARCH, MySearchEvent);
wxDECLARE_EVENT(EVT_MY_SPIN_CTRL_CHANGED, MySpinCtrlChangedEvent);
wxDECLARE_EVENT(EVT_MY_HTML_TITLE, wxCommandEvent);
wxDECLARE_EVENT(EVT_MY_HTML_LINK, MyHtmlWindowLinkEvent);
wxDECLARE_EVENT(EVT_MY_HTML_OPENING_URL, MyHtmlWindowOpeningUrlEvent);

namespace Qel::Panels {
// Tells the parent that a control gained or lost the focus: a command
// focus event with the control's id and the parent as event object (the
// window that takes the focus rides along as client data).
void forward_focus(wxWindow* control, wxFocusEvent& event, bool gained);
}  // namespace Qel::Panels
