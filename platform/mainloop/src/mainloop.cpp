#include "qel/platform/mainloop.h"
#include "timer_queue.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

namespace qel::platform {

std::uint64_t SteadyClock::now_ms() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct ManualClock::State {
    std::atomic<std::uint64_t> now{0};
};

ManualClock::ManualClock(std::uint64_t start_ms) : state_(std::make_shared<State>()) {
    state_->now.store(start_ms);
}
std::uint64_t ManualClock::now_ms() const { return state_->now.load(); }
void ManualClock::set(std::uint64_t ms) { state_->now.store(ms); }
void ManualClock::advance(std::uint64_t ms) { state_->now.fetch_add(ms); }

namespace {
std::atomic<MainLoop*> g_loop{nullptr};
}

void set_main_loop(MainLoop* loop) { g_loop.store(loop); }

MainLoop& main_loop() {
    MainLoop* loop = g_loop.load();
    if (!loop) {
        std::fputs("qel: no main loop installed\n", stderr);
        std::abort();
    }
    return *loop;
}

bool has_main_loop() { return g_loop.load() != nullptr; }

ScopedMainLoop::ScopedMainLoop(MainLoop& loop) : previous_(g_loop.exchange(&loop)) {}
ScopedMainLoop::~ScopedMainLoop() { g_loop.store(previous_); }

namespace detail {

short to_poll_events(unsigned events) {
    short out = 0;
    if (events & IoReadable) out |= POLLIN;
    if (events & IoWritable) out |= POLLOUT;
    return out;
}

unsigned from_poll_events(short revents) {
    unsigned out = IoNone;
    if (revents & POLLIN) out |= IoReadable;
    if (revents & POLLOUT) out |= IoWritable;
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) out |= IoError;
    return out;
}

}  // namespace detail
}  // namespace qel::platform
