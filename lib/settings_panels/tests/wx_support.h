// What the window tests share: pumping the toolkit's events, synthetic
// keys and screenshots into the build tree.
#pragma once

#include <wx/window.h>

#include <functional>
#include <string>

namespace paneltest {

// Handles pending events until pred holds or the time is up.
bool pump_until(const std::function<bool()>& pred, int milliseconds = 5000);
void pump(int milliseconds = 50);
// Sends a key event of the type to the window's handler; true when a
// handler consumed it (did not skip it).
bool send_key(wxWindow* window, wxEventType type, int key_code, int modifiers = 0, wxChar unicode = 0);
// Saves what the screen shows of the window to screenshots/<name>.png.
void save_screenshot(wxWindow* window, const std::string& name);
void save_image(const wxImage& image, const std::string& name);

}  // namespace paneltest
