#include "qel/platform/window_storage.h"

namespace qel::platform {

bool WindowPixelStorage::start() {
    if (display_) return true;
    if (!x11_.open("libX11.so.6") || !composite_.open("libXcomposite.so.1")) return false;
    auto openDisplay = x11_.function<void* (*)(const char*)>("XOpenDisplay");
    auto rootWindow = x11_.function<unsigned long (*)(void*)>("XDefaultRootWindow");
    auto sync = x11_.function<int (*)(void*, int)>("XSync");
    auto query = composite_.function<int (*)(void*, int*, int*)>("XCompositeQueryExtension");
    auto version = composite_.function<int (*)(void*, int*, int*)>("XCompositeQueryVersion");
    auto redirect = composite_.function<void (*)(void*, unsigned long, int)>("XCompositeRedirectSubwindows");
    close_display_ = x11_.function<int (*)(void*)>("XCloseDisplay");
    if (!openDisplay || !rootWindow || !sync || !query || !version || !redirect || !close_display_) return false;
    display_ = openDisplay(nullptr);
    if (!display_) return false;
    int event = 0, error = 0, major = 0, minor = 4;
    if (!query(display_, &event, &error) || !version(display_, &major, &minor)) return false;
    const int kAutomaticRedirect = 0;
    redirect(display_, rootWindow(display_), kAutomaticRedirect);
    sync(display_, 0);
    return true;
}

void WindowPixelStorage::stop() {
    if (display_ && close_display_) close_display_(display_);
    display_ = nullptr;
}

}  // namespace qel::platform
