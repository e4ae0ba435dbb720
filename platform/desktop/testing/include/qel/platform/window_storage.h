// Window pixels kept off screen, for programs that read windows back
// (screenshots of window tests).
#pragma once

#include "qel/platform/os.h"

#include <vector>

namespace qel::platform {

// While started, every top-level window of the display keeps its pixels in
// storage of its own (X Composite, automatic redirection), for as long as
// this object's display connection is open. Without it a window covered by
// another one, such as a window of another program sharing the display, has
// no pixels to read where it is covered: a copy of it comes out black there,
// or keeps what was drawn before it was covered. The X libraries are loaded
// at run time, so their headers' macros stay out of callers; a display
// without the extension (or no display) only loses the protection.
class WindowPixelStorage {
public:
    WindowPixelStorage() = default;
    WindowPixelStorage(const WindowPixelStorage&) = delete;
    WindowPixelStorage& operator=(const WindowPixelStorage&) = delete;
    ~WindowPixelStorage() { stop(); }

    // True when the display now keeps the windows' pixels.
    bool start();
    void stop();

private:
    SharedLibrary x11_, composite_;
    int (*close_display_)(void*) = nullptr;
    void* display_ = nullptr;
};

// What the display shows now in the rectangle of the screen, read from the
// X server itself (XGetImage on the root window): a pop-up menu, which is a
// window of its own, comes out with the window under it. rgb gets three
// bytes per pixel, row by row. False without a display or for a rectangle
// outside the screen.
bool grab_screen(int x, int y, int width, int height, std::vector<unsigned char>& rgb);

}  // namespace qel::platform
