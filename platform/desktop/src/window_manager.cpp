#include "qel/platform/window_manager.h"

#include <wx/toplevel.h>

namespace qel::platform {

#ifdef __WXGTK__
namespace {
// The flag is protected in wxTopLevelWindowGTK; a class derived from it may
// name it, and the member pointer reaches it on any frame.
struct DeferredShowFlag : wxTopLevelWindow {
    static constexpr bool wxTopLevelWindowGTK::*member = &DeferredShowFlag::m_deferShow;
};
}  // namespace

void show_frame_at_once(wxTopLevelWindow& frame) { frame.*DeferredShowFlag::member = false; }
#else
void show_frame_at_once(wxTopLevelWindow&) {}
#endif

}  // namespace qel::platform
