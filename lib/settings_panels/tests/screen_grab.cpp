// What the X server shows in a rectangle of the screen, read from the server
// itself on every call. Kept apart from program_window.h so that Xlib's
// macros (None, Status, Bool, ...) stay out of the tests that include it.
#include "screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace paneltest {

namespace {

int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

wxImage grab_screen(const wxRect& rect) {
  wxImage image(rect.width, rect.height, true);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return image;
  XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, unsigned(rect.width),
                           unsigned(rect.height), AllPlanes, ZPixmap);
  if (shot != nullptr) {
    const int rs = shift_of(shot->red_mask), gs = shift_of(shot->green_mask), bs = shift_of(shot->blue_mask);
    for (int y = 0; y < rect.height; ++y)
      for (int x = 0; x < rect.width; ++x) {
        const unsigned long p = XGetPixel(shot, x, y);
        image.SetRGB(x, y, (unsigned char)((p & shot->red_mask) >> rs), (unsigned char)((p & shot->green_mask) >> gs),
                     (unsigned char)((p & shot->blue_mask) >> bs));
      }
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

}  // namespace paneltest
