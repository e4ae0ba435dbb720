#include "qel/platform/mainloop_wx.h"
#include "timer_queue.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qel::platform {

namespace {

struct WxWatch {
    int fd;
    unsigned events;
    bool armed;  // false while a readiness report waits on the GUI thread
    std::shared_ptr<std::function<void(unsigned)>> handler;
};

}  // namespace

struct WxMainLoop::Impl : public wxEvtHandler {
    SteadyClock clock;
    std::thread::id main_thread = std::this_thread::get_id();

    // Timers: one wxTimer armed for the earliest due time.
    detail::TimerQueue timers;
    wxTimer timer{this};
    bool timers_queued = false;  // a CallAfter to run due timers is pending

    // Watches: a poll thread reports readiness to the GUI thread. A ready
    // descriptor is disarmed until its handler has run, so the thread does
    // not spin while the GUI thread is busy.
    std::mutex watch_mutex;
    std::map<WatchId, WxWatch> watches;
    WatchId next_watch = 1;
    int wake_pipe[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::thread poller;

    Impl() {
        if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { run_due_timers(); });
    }

    ~Impl() override {
        stop_poller();
        timer.Stop();
        ::close(wake_pipe[0]);
        ::close(wake_pipe[1]);
    }

    void stop_poller() {
        if (!poller.joinable()) return;
        stopping = true;
        wake_poller();
        poller.join();
    }

    void wake_poller() {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &c, 1);
    }

    void rearm_timer() {
        auto due = timers.next_due();
        if (!due) {
            timer.Stop();
            return;
        }
        const std::uint64_t now = clock.now_ms();
        if (*due <= now) {
            timer.Stop();
            if (!timers_queued) {
                timers_queued = true;
                CallAfter([this] {
                    timers_queued = false;
                    run_due_timers();
                });
            }
            return;
        }
        const std::uint64_t wait = *due - now;
        timer.StartOnce(static_cast<int>(wait > 0x7FFFFFFF ? 0x7FFFFFFF : wait));
    }

    void run_due_timers() {
        const std::uint64_t now = clock.now_ms();
        std::size_t budget = timers.size();
        while (budget-- > 0) {
            auto task = timers.take_due(now);
            if (!task) break;
            if (*task) (*task)();
        }
        rearm_timer();
    }

    void ensure_poller() {
        if (!poller.joinable()) poller = std::thread([this] { poll_thread(); });
    }

    void poll_thread() {
        std::vector<pollfd> fds;
        std::vector<WatchId> ids;
        while (!stopping) {
            fds.assign(1, pollfd{wake_pipe[0], POLLIN, 0});
            ids.clear();
            {
                std::lock_guard lock(watch_mutex);
                for (const auto& [id, w] : watches) {
                    if (!w.armed) continue;
                    fds.push_back({w.fd, detail::to_poll_events(w.events), 0});
                    ids.push_back(id);
                }
            }
            int rc = ::poll(fds.data(), fds.size(), -1);
            if (rc < 0 && errno != EINTR) break;
            if (fds[0].revents) {
                char buf[64];
                while (::read(wake_pipe[0], buf, sizeof buf) > 0) {
                }
            }
            std::vector<std::pair<WatchId, unsigned>> ready;
            {
                std::lock_guard lock(watch_mutex);
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    const unsigned r = detail::from_poll_events(fds[i + 1].revents);
                    if (r == IoNone) continue;
                    auto it = watches.find(ids[i]);
                    if (it == watches.end() || !it->second.armed) continue;
                    it->second.armed = false;
                    ready.emplace_back(ids[i], r);
                }
            }
            if (!ready.empty() && !stopping)
                CallAfter([this, ready] { dispatch(ready); });
        }
    }

    void dispatch(const std::vector<std::pair<WatchId, unsigned>>& ready) {
        for (const auto& [id, r] : ready) {
            std::shared_ptr<std::function<void(unsigned)>> handler;
            unsigned wanted = 0;
            {
                std::lock_guard lock(watch_mutex);
                auto it = watches.find(id);
                if (it == watches.end()) continue;
                handler = it->second.handler;
                wanted = it->second.events | IoError;
            }
            if (r & wanted) (*handler)(r & wanted);
            std::lock_guard lock(watch_mutex);
            auto it = watches.find(id);
            if (it != watches.end()) it->second.armed = true;
        }
        wake_poller();
    }
};

WxMainLoop::WxMainLoop() : impl_(std::make_unique<Impl>()) {}

WxMainLoop::~WxMainLoop() = default;

void WxMainLoop::post(Task task) {
    impl_->CallAfter([task = std::move(task)] {
        if (task) task();
    });
}

TimerId WxMainLoop::schedule(std::uint32_t delay_ms, Task task) {
    const TimerId id = impl_->timers.add(impl_->clock.now_ms() + delay_ms, std::move(task));
    impl_->rearm_timer();
    return id;
}

bool WxMainLoop::cancel(TimerId id) {
    const bool removed = impl_->timers.cancel(id);
    if (removed) impl_->rearm_timer();
    return removed;
}

std::uint32_t WxMainLoop::tick_ms() const {
    return static_cast<std::uint32_t>(impl_->clock.now_ms());
}

WatchId WxMainLoop::watch(int fd, unsigned events, std::function<void(unsigned)> handler) {
    WatchId id;
    {
        std::lock_guard lock(impl_->watch_mutex);
        id = impl_->next_watch++;
        impl_->watches.emplace(
            id, WxWatch{fd, events, true,
                        std::make_shared<std::function<void(unsigned)>>(std::move(handler))});
    }
    impl_->ensure_poller();
    impl_->wake_poller();
    return id;
}

void WxMainLoop::set_watch_events(WatchId id, unsigned events) {
    {
        std::lock_guard lock(impl_->watch_mutex);
        auto it = impl_->watches.find(id);
        if (it == impl_->watches.end()) return;
        it->second.events = events;
    }
    impl_->wake_poller();
}

void WxMainLoop::unwatch(WatchId id) {
    {
        std::lock_guard lock(impl_->watch_mutex);
        impl_->watches.erase(id);
    }
    impl_->wake_poller();
}

bool WxMainLoop::on_main_thread() const {
    return std::this_thread::get_id() == impl_->main_thread;
}

}  // namespace qel::platform
