// What the screen shows in a rectangle, read from the X server on every
// call (the toolkit's screen DC kept handing back the first picture it took).
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace paneltest {

wxImage grab_screen(const wxRect& rect);

}  // namespace paneltest
