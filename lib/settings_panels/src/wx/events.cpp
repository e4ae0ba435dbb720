#include "qel/settings_panels/wx/events.h"

#include "qel/platform/codepage.h"
#include "qel/settings_panels/wx/wx_text.h"

wxDEFINE_EVENT(EVT_MY_SEARCH, MySearchEvent);
wxDEFINE_EVENT(EVT_MY_SPIN_CTRL_CHANGED, MySpinCtrlChangedEvent);
wxDEFINE_EVENT(EVT_MY_HTML_TITLE, wxCommandEvent);
wxDEFINE_EVENT(EVT_MY_HTML_LINK, MyHtmlWindowLinkEvent);
wxDEFINE_EVENT(EVT_MY_HTML_OPENING_URL, MyHtmlWindowOpeningUrlEvent);

MySearchEvent::MySearchEvent(int id, const wxString& text) : wxCommandEvent(EVT_MY_SEARCH, id) {
  SetString(text);
}

MySpinCtrlChangedEvent::MySpinCtrlChangedEvent(int id, bool valid)
    : wxCommandEvent(EVT_MY_SPIN_CTRL_CHANGED, id), valid(valid) {}

MyHtmlWindowLinkEvent::MyHtmlWindowLinkEvent(int id, const wxHtmlLinkInfo& link)
    : wxCommandEvent(EVT_MY_HTML_LINK, id), link_info(link) {}

MyHtmlWindowOpeningUrlEvent::MyHtmlWindowOpeningUrlEvent(int id, int kind, const wxString& url)
    : wxCommandEvent(EVT_MY_HTML_OPENING_URL, id), url_kind(kind), url(url) {}

namespace Qel::Panels {

void forward_focus(wxWindow* control, wxFocusEvent& event, bool gained) {
  if (wxWindow* parent = control->GetParent()) {
    wxCommandEvent command(gained ? wxEVT_COMMAND_SET_FOCUS : wxEVT_COMMAND_KILL_FOCUS, control->GetId());
    command.SetEventObject(parent);
    command.SetClientData(event.GetWindow());
    parent->GetEventHandler()->ProcessEvent(command);
  }
  event.Skip();
}

wxString to_wx(const std::string& utf8) {
  wxString result = wxString::FromUTF8(utf8.data(), utf8.size());
  if (result.empty() && !utf8.empty()) result = wxString(utf8.data(), wxConvLocal, utf8.size());
  return result;
}

wxString to_wx(const std::u16string& text) {
  wxString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out += wxUniChar(static_cast<wxUint32>(c));
  }
  return out;
}

std::u16string to_u16(const wxString& text) {
  std::u16string out;
  for (wxUniChar c : text) qel::platform::codepage::append_utf16(out, c.GetValue());
  return out;
}

std::u32string to_u32(const wxString& text) {
  std::u32string out;
  for (wxUniChar c : text) out += char32_t(c.GetValue());
  return out;
}

wxString from_u32(const std::u32string& text) {
  wxString out;
  for (char32_t c : text) out += wxUniChar(static_cast<wxUint32>(c));
  return out;
}

}  // namespace Qel::Panels
