// The two small things every Quorvel window needs: a UTF-8 text as a
// wxString, and a button created under the name the form filler looks its
// translated caption up by.
#pragma once

#include <wx/button.h>
#include <wx/string.h>

#include <string>

namespace quorvel {

inline wxString W(const std::string& s) { return wxString::FromUTF8(s); }

inline wxButton* NamedButton(wxWindow* parent, const wxString& name, const wxString& caption, wxWindowID id,
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                             long style = 0) {
    return new wxButton(parent, id, caption, pos, size, style, wxDefaultValidator, name);
}

}  // namespace quorvel
