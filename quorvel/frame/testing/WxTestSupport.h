// What the window tests share: the wx application and main loop started
// once per test program, pumping events, synthetic key and button events,
// and screenshots into the build tree.
#pragma once

#include <wx/window.h>

#include <string>

namespace quorvel::test {

// Runs pending events and idle handlers a few times.
void Pump(int rounds = 5);
// A character as typed: the control's own handlers first; when they let it
// through, the text control gets it as the platform would insert it.
void TypeChar(wxWindow* control, wxChar c);
void KeyDown(wxWindow* control, int keyCode);
// A button press as the user makes it.
void Click(wxWindow* button);
// Saves what the window shows on screen to screenshots/<name>.png.
bool Screenshot(wxWindow* window, const std::string& name);

}  // namespace quorvel::test
