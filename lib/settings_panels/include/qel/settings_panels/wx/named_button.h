// Buttons created under the name the form filler looks them up by.
#pragma once

#include <wx/button.h>

namespace Qel::Panels {

// A `Button` (wxButton or a class taking wxButton's arguments) of the
// default size and style, named `name`.
template <class Button = wxButton>
Button* NamedButton(wxWindow* parent, const wxString& name, const wxString& caption, wxWindowID id) {
  return new Button(parent, id, caption, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
}

}  // namespace Qel::Panels
