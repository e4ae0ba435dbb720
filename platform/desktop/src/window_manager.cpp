#include "qel/platform/window_manager.h"

#include <wx/toplevel.h>

#include <unordered_map>

namespace qel::platform {

#ifdef __WXGTK__
namespace {
// The flag is protected in wxTopLevelWindowGTK; a class derived from it may
// name it, and the member pointer reaches it on any frame.
struct DeferredShowFlag : wxTopLevelWindow {
    static constexpr bool wxTopLevelWindowGTK::*member = &DeferredShowFlag::m_deferShow;
};

bool decorations_known(const wxTopLevelWindow& window) {
    const auto& d = window.m_decorSize;
    return d.left != 0 || d.right != 0 || d.top != 0 || d.bottom != 0;
}

// The outer sizes still to be set again once the decorations are known, by window.
std::unordered_map<wxTopLevelWindow*, wxSize>& pending_sizes() {
    static std::unordered_map<wxTopLevelWindow*, wxSize> sizes;
    return sizes;
}
}  // namespace

void show_frame_at_once(wxTopLevelWindow& frame) { frame.*DeferredShowFlag::member = false; }

void set_outer_rect(wxTopLevelWindow& window, const wxRect& rect) {
    window.SetSize(rect);
    auto& pending = pending_sizes();
    if (decorations_known(window)) {
        pending.erase(&window);
        return;
    }
    const bool watched = pending.count(&window) != 0;
    pending[&window] = rect.GetSize();
    if (watched) return;
    wxTopLevelWindow* w = &window;
    window.Bind(wxEVT_SIZE, [w](wxSizeEvent& e) {
        e.Skip();
        auto& sizes = pending_sizes();
        const auto it = sizes.find(w);
        if (it == sizes.end() || !decorations_known(*w)) return;
        const wxSize outer = it->second;
        sizes.erase(it);
        // Only the growth by the decorations is undone: a size set since
        // (by the program or the user) stays.
        const auto& d = w->m_decorSize;
        const wxSize grown(outer.x + d.left + d.right, outer.y + d.top + d.bottom);
        if (!w->IsMaximized() && !w->IsIconized() && !w->IsFullScreen() && w->GetSize() == grown) w->SetSize(outer);
    });
    window.Bind(wxEVT_DESTROY, [w](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() == w) pending_sizes().erase(w);
    });
}
#else
void show_frame_at_once(wxTopLevelWindow&) {}
void set_outer_rect(wxTopLevelWindow& window, const wxRect& rect) { window.SetSize(rect); }
#endif

}  // namespace qel::platform
