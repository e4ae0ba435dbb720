#include "qel/platform/mainloop_wx.h"
#include "timer_queue.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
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

    // Timers: one wxTimer armed for the earliest due time. It is started
    // again only for an earlier time: a due time moved later (a heartbeat
    // put off by every send) lets it fire early once, and the next due time
    // is armed then. Starting the toolkit's timer takes its loop's lock,
    // which the descriptor thread's posts take too.
    detail::TimerQueue timers;
    wxTimer timer{this};
    std::optional<std::uint64_t> armed_for;  // the due time the wxTimer fires at
    bool timers_queued = false;  // a CallAfter to run due timers is pending

    // Watches: a poll thread reports readiness to the GUI thread. Each
    // descriptor is in the thread's epoll set once-only: a report disarms
    // it until its handler has run, so the thread does not spin while the
    // GUI thread is busy, and the GUI thread arms it again itself, without
    // waking the thread.
    std::mutex watch_mutex;
    std::map<WatchId, WxWatch> watches;
    WatchId next_watch = 1;
    int wake_pipe[2] = {-1, -1};
    int epoll_fd = -1;
    std::atomic<bool> stopping{false};
    std::thread poller;

    Impl() {
        if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll_fd < 0) {
            const int error = errno;
            ::close(wake_pipe[0]);
            ::close(wake_pipe[1]);
            throw std::system_error(error, std::generic_category(), "epoll_create1");
        }
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.u64 = 0;  // no watch has id 0
        ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_pipe[0], &wake);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            armed_for.reset();
            run_due_timers();
        });
    }

    ~Impl() override {
        stop_poller();
        timer.Stop();
        ::close(epoll_fd);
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

    // Puts the watch's descriptor in the set (op EPOLL_CTL_ADD) or arms it
    // again (EPOLL_CTL_MOD) for its events; errors and hang-ups always.
    static void arm(int epoll, int op, WatchId id, const WxWatch& w) {
        epoll_event e{};
        e.events = EPOLLONESHOT;
        if (w.events & IoReadable) e.events |= EPOLLIN;
        if (w.events & IoWritable) e.events |= EPOLLOUT;
        e.data.u64 = id;
        ::epoll_ctl(epoll, op, w.fd, &e);
    }

    void rearm_timer() {
        auto due = timers.next_due();
        if (!due) return;  // an armed timer fires once for nothing
        const std::uint64_t now = clock.now_ms();
        if (*due <= now) {
            if (armed_for) timer.Stop();
            armed_for.reset();
            if (!timers_queued) {
                timers_queued = true;
                CallAfter([this] {
                    timers_queued = false;
                    run_due_timers();
                });
            }
            return;
        }
        if (armed_for && *armed_for <= *due) return;
        const std::uint64_t wait = *due - now;
        timer.StartOnce(static_cast<int>(wait > 0x7FFFFFFF ? 0x7FFFFFFF : wait));
        armed_for = *due;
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
        epoll_event events[64];
        while (!stopping) {
            const int n = ::epoll_wait(epoll_fd, events, 64, -1);
            if (n < 0 && errno != EINTR) break;
            std::vector<std::pair<WatchId, unsigned>> ready;
            for (int i = 0; i < n; ++i) {
                if (events[i].data.u64 == 0) {
                    char buf[64];
                    while (::read(wake_pipe[0], buf, sizeof buf) > 0) {
                    }
                    continue;
                }
                unsigned r = IoNone;
                if (events[i].events & EPOLLIN) r |= IoReadable;
                if (events[i].events & EPOLLOUT) r |= IoWritable;
                if (events[i].events & (EPOLLERR | EPOLLHUP)) r |= IoError;
                if (r != IoNone) ready.emplace_back(WatchId(events[i].data.u64), r);
            }
            if (!ready.empty() && !stopping) {
                {
                    std::lock_guard lock(watch_mutex);
                    for (const auto& [id, r] : ready) {
                        auto it = watches.find(id);
                        if (it != watches.end()) it->second.armed = false;
                    }
                }
                CallAfter([this, ready] { dispatch(ready); });
            }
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
            if (it != watches.end() && !it->second.armed) {
                it->second.armed = true;
                arm(epoll_fd, EPOLL_CTL_MOD, id, it->second);
            }
        }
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
        auto& w = impl_->watches
                      .emplace(id, WxWatch{fd, events, true,
                                           std::make_shared<std::function<void(unsigned)>>(std::move(handler))})
                      .first->second;
        Impl::arm(impl_->epoll_fd, EPOLL_CTL_ADD, id, w);
    }
    impl_->ensure_poller();
    return id;
}

void WxMainLoop::set_watch_events(WatchId id, unsigned events) {
    std::lock_guard lock(impl_->watch_mutex);
    auto it = impl_->watches.find(id);
    if (it == impl_->watches.end() || it->second.events == events) return;
    it->second.events = events;
    // A disarmed one is armed with them after its handler.
    if (it->second.armed) Impl::arm(impl_->epoll_fd, EPOLL_CTL_MOD, id, it->second);
}

void WxMainLoop::unwatch(WatchId id) {
    std::lock_guard lock(impl_->watch_mutex);
    auto it = impl_->watches.find(id);
    if (it == impl_->watches.end()) return;
    // The descriptor may be closed already, which took it out of the set.
    ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_DEL, it->second.fd, nullptr);
    impl_->watches.erase(it);
}

bool WxMainLoop::on_main_thread() const {
    return std::this_thread::get_id() == impl_->main_thread;
}

}  // namespace qel::platform
