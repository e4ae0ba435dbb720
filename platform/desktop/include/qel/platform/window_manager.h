// How the suite's frames meet the desktop's window manager.
#pragma once

class wxTopLevelWindow;
class wxRect;

namespace qel::platform {

// Call before a frame with a menu bar or a tool bar is first shown. Under a
// window manager that reports frame extents, wxGTK holds a frame's first
// show back until the extents arrive and realizes it meanwhile at a width
// of 2 pixels: the menu bar, the tool bar and the status bar are laid out
// at that width and GTK logs criticals for each (every start of the
// programs). The frame is then shown at once; wx learns the decoration
// sizes when the extents come and then keeps the frame's inside size, so a
// frame placed before that grows by its decorations (set_outer_rect below).
// A dialog placed before its first show (centred on the screen or its
// owner) needs it as well: held back, it is mapped without that place and
// the window manager puts it where it likes (the screen's top-left corner).
void show_frame_at_once(wxTopLevelWindow& frame);

// Places a top-level window at an outer rectangle, title bar and borders
// included: the rectangle its GetRect() reads, which the programs store.
// Where the window manager has not yet told the window its decorations
// (before its first show), wx would take the size for the inside and the
// window would come out larger by them at every start: the outer size is
// set once more as soon as the decorations are known.
void set_outer_rect(wxTopLevelWindow& window, const wxRect& rect);

}  // namespace qel::platform
