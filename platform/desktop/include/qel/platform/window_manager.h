// How the suite's frames meet the desktop's window manager.
#pragma once

class wxTopLevelWindow;

namespace qel::platform {

// Call before a frame with a menu bar or a tool bar is first shown. Under a
// window manager that reports frame extents, wxGTK holds a frame's first
// show back until the extents arrive and realizes it meanwhile at a width
// of 2 pixels: the menu bar, the tool bar and the status bar are laid out
// at that width and GTK logs criticals for each (every start of the
// programs). The frame is then shown at once; wx still learns the
// decoration sizes when the extents come, and keeps the frame's outer size.
void show_frame_at_once(wxTopLevelWindow& frame);

}  // namespace qel::platform
