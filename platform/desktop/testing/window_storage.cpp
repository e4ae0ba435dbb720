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

namespace {

// The leading fields of Xlib's XImage, as its header lays them out.
struct XImageHead {
    int width, height, xoffset, format;
    char* data;
    int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
    unsigned long red_mask, green_mask, blue_mask;
};

int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

}  // namespace

bool grab_screen(int x, int y, int width, int height, std::vector<unsigned char>& rgb) {
    if (width <= 0 || height <= 0 || x < 0 || y < 0) return false;
    SharedLibrary x11;
    if (!x11.open("libX11.so.6")) return false;
    auto openDisplay = x11.function<void* (*)(const char*)>("XOpenDisplay");
    auto closeDisplay = x11.function<int (*)(void*)>("XCloseDisplay");
    auto rootWindow = x11.function<unsigned long (*)(void*)>("XDefaultRootWindow");
    auto getImage = x11.function<XImageHead* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int)>(
        "XGetImage");
    auto destroyImage = x11.function<int (*)(XImageHead*)>("XDestroyImage");
    if (!openDisplay || !closeDisplay || !rootWindow || !getImage || !destroyImage) return false;
    void* display = openDisplay(nullptr);
    if (!display) return false;
    const unsigned long kAllPlanes = ~0UL;
    const int kZPixmap = 2;
    XImageHead* image = getImage(display, rootWindow(display), x, y, unsigned(width), unsigned(height), kAllPlanes,
                                 kZPixmap);
    bool ok = false;
    if (image && image->data && (image->bits_per_pixel == 32 || image->bits_per_pixel == 24)) {
        const int bytes = image->bits_per_pixel / 8;
        const int rs = MaskShift(image->red_mask), gs = MaskShift(image->green_mask), bs = MaskShift(image->blue_mask);
        rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const auto* p = reinterpret_cast<const unsigned char*>(image->data) +
                                std::size_t(row) * std::size_t(image->bytes_per_line) + std::size_t(col) * bytes;
                unsigned long pixel = 0;
                for (int b = 0; b < bytes; ++b)
                    pixel |= static_cast<unsigned long>(p[b]) << (image->byte_order == 0 ? 8 * b : 8 * (bytes - 1 - b));
                unsigned char* out = &rgb[(std::size_t(row) * std::size_t(width) + std::size_t(col)) * 3];
                out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> rs);
                out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> gs);
                out[2] = static_cast<unsigned char>((pixel & image->blue_mask) >> bs);
            }
        ok = true;
    }
    if (image) destroyImage(image);
    closeDisplay(display);
    return ok;
}

}  // namespace qel::platform
