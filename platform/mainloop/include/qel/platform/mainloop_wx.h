// wxWidgets backend of the main loop, for the GUI programs. Lives in its own
// target (qel_mainloop_wx) so that libraries without windows never link wx.
#pragma once

#include "qel/platform/mainloop.h"

#include <memory>

namespace qel::platform {

// Create on the GUI thread after wxApp is initialised (e.g. in OnInit) and
// install it with set_main_loop. Posts go through wxEvtHandler::CallAfter,
// timers through wxTimer, descriptor watches through sources of the
// toolkit's own (GLib) loop, in whose poll the GUI thread sleeps.
class WxMainLoop final : public MainLoop {
public:
    WxMainLoop();
    ~WxMainLoop() override;
    WxMainLoop(const WxMainLoop&) = delete;
    WxMainLoop& operator=(const WxMainLoop&) = delete;

    void post(Task task) override;
    TimerId schedule(std::uint32_t delay_ms, Task task) override;
    bool cancel(TimerId id) override;
    std::uint32_t tick_ms() const override;
    WatchId watch(int fd, unsigned events,
                  std::function<void(unsigned)> handler) override;
    void set_watch_events(WatchId id, unsigned events) override;
    void set_watch_reentrant(WatchId id, bool reentrant) override;
    void read_soon(WatchId id, std::function<bool()> read_ahead) override;
    void unwatch(WatchId id) override;
    bool on_main_thread() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qel::platform
