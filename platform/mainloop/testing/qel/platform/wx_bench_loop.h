// The GUI programs' loop for a benchmark: wxWidgets started when there is a
// display, a WxMainLoop installed as the process loop and a toolkit event
// loop made active, so that a round trip can be taken as the programs take
// it: the GUI thread asleep in the toolkit's wait until a socket, a post or
// a timer wakes it.
#pragma once

#include "qel/platform/mainloop.h"
#include "qel/platform/mainloop_wx.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace qel::platform::testing {

class WxBenchLoop {
public:
    explicit WxBenchLoop(char* argv0) {
        int argc = 1;
        char* argv[] = {argv0, nullptr};
        wxApp::SetInstance(new wxApp);
        started_ = std::getenv("DISPLAY") != nullptr && wxEntryStart(argc, argv);
        if (!started_) return;
        gui_loop_ = std::make_unique<wxEventLoop>();
        active_ = std::make_unique<wxEventLoopActivator>(gui_loop_.get());
        loop_ = std::make_unique<WxMainLoop>();
        scope_ = std::make_unique<ScopedMainLoop>(*loop_);
    }
    ~WxBenchLoop() {
        scope_.reset();
        loop_.reset();
        active_.reset();
        gui_loop_.reset();
        if (started_) wxEntryCleanup();
    }
    WxBenchLoop(const WxBenchLoop&) = delete;
    WxBenchLoop& operator=(const WxBenchLoop&) = delete;

    // Whether there was a display to start on.
    bool started() const { return started_; }

    // Runs the toolkit's loop until pred() holds or timeout_ms passed; each
    // turn sleeps until something is ready or the time is up.
    static bool run_until(const std::function<bool()>& pred, std::uint32_t timeout_ms) {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
        auto* active = wxEventLoopBase::GetActive();
        while (!pred()) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            if (!active || left <= 0) return false;
            active->DispatchTimeout(static_cast<unsigned long>(left));
        }
        return true;
    }

private:
    bool started_ = false;
    std::unique_ptr<wxEventLoopBase> gui_loop_;
    std::unique_ptr<wxEventLoopActivator> active_;
    std::unique_ptr<WxMainLoop> loop_;
    std::unique_ptr<ScopedMainLoop> scope_;
};

}  // namespace qel::platform::testing
