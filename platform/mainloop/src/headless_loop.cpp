#include "qel/platform/mainloop.h"
#include "soon_reads.h"
#include "timer_queue.h"

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <linux/futex.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace qel::platform {

namespace {

struct Watch {
    int fd;
    unsigned events;
    std::shared_ptr<std::function<void(unsigned)>> handler;
    bool reentrant = false;
    // Handler calls under way; while one runs, a watch that is not
    // re-entrant stays out of the polls of loops nested in it.
    std::shared_ptr<int> running = std::make_shared<int>(0);
};

}  // namespace

constexpr std::size_t kMaxPasses = 1000000;
constexpr std::size_t kPassesBeforeLooking = 16;

struct HeadlessLoop::Impl {
    std::shared_ptr<Clock> clock;
    std::thread::id main_thread = std::this_thread::get_id();
    int wake_fd = -1;

    std::mutex post_mutex;
    std::deque<Task> posted;
    // The loop sleeps only after saying so here (under post_mutex); a post
    // wakes it only then, once per sleep. While the loop runs, posts are
    // seen in the queue itself, so neither side makes a system call for
    // them. Without watches the loop sleeps on the futex word wakes, which
    // costs a waker and a sleeper one call each (a condition variable's
    // mutex costs the sleeper one more); with watches it sleeps in poll on
    // them and the wake descriptor, which costs a write, the poll and a
    // read.
    enum class Sleep { Awake, OnWatches, OnPosts } sleeping = Sleep::Awake;
    bool wake_written = false;
    std::atomic<std::uint32_t> wakes{0};  // moved on by each wake of a sleep on posts

    detail::TimerQueue timers;
    std::map<WatchId, Watch> watches;
    WatchId next_watch = 1;
    detail::SoonReads soon;

    std::uint64_t now() const { return clock->now_ms(); }

    void wake() {
        const std::uint64_t one = 1;
        // A full counter still wakes the reader; nothing else can fail here.
        [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
    }

    void drain_wake() {
        std::uint64_t value;
        [[maybe_unused]] ssize_t n = ::read(wake_fd, &value, sizeof value);
    }

    std::size_t run_posted() {
        std::deque<Task> batch;
        {
            std::lock_guard lock(post_mutex);
            batch.swap(posted);
        }
        std::size_t ran = 0;
        try {
            while (!batch.empty()) {
                Task task = std::move(batch.front());
                batch.pop_front();
                ++ran;
                if (task) task();
            }
        } catch (...) {
            // The tasks after the one that threw still run, first, next time.
            std::lock_guard lock(post_mutex);
            while (!batch.empty()) {
                posted.push_front(std::move(batch.back()));
                batch.pop_back();
            }
            throw;
        }
        return ran;
    }

    std::size_t run_due_timers() {
        std::size_t ran = 0;
        const std::uint64_t now_ms = now();
        // Timers scheduled by these callbacks wait for the next pass.
        std::size_t budget = timers.size();
        while (budget-- > 0) {
            auto task = timers.take_due(now_ms);
            if (!task) break;
            if (*task) (*task)();
            ++ran;
        }
        return ran;
    }

    bool work_posted() {
        std::lock_guard lock(post_mutex);
        return !posted.empty();
    }

    // Sleeps for at most timeout_ms, unless work was posted meanwhile (then
    // it returns at once): on the watches in poll_once, or on posts alone
    // when there are none. Returns whether the watches were looked at (with
    // none, they count as looked at).
    bool wait_once(int timeout_ms) {
        if (run_soon()) return false;
        if (watches.empty()) {
            wait_for_posts(timeout_ms);
            return true;
        }
        {
            std::lock_guard lock(post_mutex);
            if (!posted.empty()) return false;
            sleeping = Sleep::OnWatches;
        }
        // Awake again before the handlers run: what they post needs no wake.
        poll_once(timeout_ms, [this] {
            std::lock_guard lock(post_mutex);
            sleeping = Sleep::Awake;
            wake_written = false;
        });
        return true;
    }

    void wait_for_posts(int timeout_ms) {
        std::uint32_t seen;
        {
            std::lock_guard lock(post_mutex);
            if (!posted.empty()) return;
            sleeping = Sleep::OnPosts;
            seen = wakes.load();
        }
        // Returns at once when a post moved the word on since.
        const timespec limit{timeout_ms / 1000, long(timeout_ms % 1000) * 1000000L};
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes), FUTEX_WAIT_PRIVATE, seen, &limit, nullptr, 0);
        std::lock_guard lock(post_mutex);
        sleeping = Sleep::Awake;
        wake_written = false;
    }

    // Before a wait: the reads read_soon asked for, and in place of the wait
    // the handlers of the watches whose read got something, unless
    // kReadSoonTurns waits in a row were taken that way (the reads are then
    // dropped, and the wait is an ordinary one). Returns whether it called.
    bool run_soon() {
        std::vector<WatchId> ready;
        soon.read(
            [this](WatchId id) {
                auto it = watches.find(id);
                return it != watches.end() && usable_soon(it->second);
            },
            ready);
        if (ready.empty()) return false;
        soon.gave_way();
        for (const WatchId id : ready) {
            auto it = watches.find(id);
            if (it != watches.end() && usable_soon(it->second)) detail::call_watch(it->second, IoReadable);
        }
        return true;
    }

    static bool usable_soon(const Watch& w) { return (w.events & IoReadable) && (*w.running == 0 || w.reentrant); }

    // Polls the wake descriptor and every watch; dispatches what is ready.
    // Drains the wake descriptor when it was written to (a wake that came
    // after the sleep ended leaves it readable until then).
    // woken, when given, runs once the poll returned (also when it failed).
    std::size_t poll_once(int timeout_ms, const std::function<void()>& woken = nullptr) {
        std::vector<pollfd> fds;
        std::vector<WatchId> ids;
        fds.push_back({wake_fd, POLLIN, 0});
        for (const auto& [id, w] : watches) {
            if (*w.running > 0 && !w.reentrant) continue;
            fds.push_back({w.fd, detail::to_poll_events(w.events), 0});
            ids.push_back(id);
        }
        int rc = ::poll(fds.data(), fds.size(), timeout_ms);
        if (woken) woken();
        if (rc <= 0) return 0;
        if (fds[0].revents) drain_wake();
        std::size_t ran = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const unsigned ready = detail::from_poll_events(fds[i + 1].revents);
            if (ready == IoNone) continue;
            auto it = watches.find(ids[i]);
            if (it == watches.end()) continue;  // removed by an earlier handler
            const unsigned wanted = it->second.events | IoError;
            if ((ready & wanted) == IoNone) continue;
            // Called by a loop nested in its handler since the poll.
            if (*it->second.running > 0 && !it->second.reentrant) continue;
            detail::call_watch(it->second, ready & wanted);
            ++ran;
        }
        return ran;
    }

    // With look_at_descriptors false, the caller has just polled them (in
    // run_until's wait, which ran the ready ones) and polls them next
    // anyway: they are looked at here only once many passes ran, so that
    // posts that keep coming cannot starve them.
    std::size_t run_until_idle(bool look_at_descriptors = true) {
        std::size_t total = 0;
        for (std::size_t pass = 0;; ++pass) {
            if (pass == kMaxPasses) {
                // A descriptor that stays ready, or work that keeps adding
                // work, would otherwise hang the caller.
                std::fputs("qel: HeadlessLoop::run_until_idle never became idle\n", stderr);
                std::abort();
            }
            std::size_t ran = run_posted();
            ran += run_due_timers();
            // descriptors are looked at when there are any to watch; posts
            // made meanwhile are in the queue
            if (!watches.empty() && (look_at_descriptors || pass >= kPassesBeforeLooking)) ran += poll_once(0);
            if (ran == 0 && !work_posted()) break;
            total += ran;
        }
        return total;
    }
};

HeadlessLoop::HeadlessLoop(std::shared_ptr<Clock> clock) : impl_(std::make_unique<Impl>()) {
    impl_->clock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
    impl_->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl_->wake_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

HeadlessLoop::~HeadlessLoop() {
    // Destroy pending callables before the descriptor goes away; a callable's
    // destructor may still post.
    impl_->timers.clear();
    impl_->watches.clear();
    {
        std::deque<Task> dropped;
        {
            std::lock_guard lock(impl_->post_mutex);
            dropped.swap(impl_->posted);
        }
    }
    ::close(impl_->wake_fd);
}

void HeadlessLoop::post(Task task) {
    Impl::Sleep wake = Impl::Sleep::Awake;
    {
        std::lock_guard lock(impl_->post_mutex);
        impl_->posted.push_back(std::move(task));
        if (impl_->sleeping != Impl::Sleep::Awake && !impl_->wake_written) {
            impl_->wake_written = true;
            wake = impl_->sleeping;
        }
    }
    // Outside the lock: the woken loop does not wait for it again.
    if (wake == Impl::Sleep::OnPosts) {
        impl_->wakes.fetch_add(1);
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&impl_->wakes), FUTEX_WAKE_PRIVATE, 1, nullptr,
                  nullptr, 0);
    } else if (wake == Impl::Sleep::OnWatches)
        impl_->wake();
}

TimerId HeadlessLoop::schedule(std::uint32_t delay_ms, Task task) {
    return impl_->timers.add(impl_->now() + delay_ms, std::move(task));
}

bool HeadlessLoop::cancel(TimerId id) { return impl_->timers.cancel(id); }

std::uint32_t HeadlessLoop::tick_ms() const {
    return static_cast<std::uint32_t>(impl_->now());
}

WatchId HeadlessLoop::watch(int fd, unsigned events, std::function<void(unsigned)> handler) {
    const WatchId id = impl_->next_watch++;
    impl_->watches.emplace(
        id, Watch{fd, events, std::make_shared<std::function<void(unsigned)>>(std::move(handler))});
    return id;
}

void HeadlessLoop::set_watch_events(WatchId id, unsigned events) {
    auto it = impl_->watches.find(id);
    if (it != impl_->watches.end()) it->second.events = events;
}

void HeadlessLoop::set_watch_reentrant(WatchId id, bool reentrant) {
    auto it = impl_->watches.find(id);
    if (it != impl_->watches.end()) it->second.reentrant = reentrant;
}

void HeadlessLoop::read_soon(WatchId id, std::function<bool()> read_ahead) {
    if (impl_->watches.count(id) != 0) impl_->soon.ask(id, std::move(read_ahead));
}

void HeadlessLoop::unwatch(WatchId id) {
    impl_->watches.erase(id);
    impl_->soon.drop(id);
}

bool HeadlessLoop::on_main_thread() const {
    return std::this_thread::get_id() == impl_->main_thread;
}

std::size_t HeadlessLoop::run_until_idle() { return impl_->run_until_idle(); }

void HeadlessLoop::advance(std::uint64_t ms) {
    auto* manual = dynamic_cast<ManualClock*>(impl_->clock.get());
    if (!manual) {
        run_for(static_cast<std::uint32_t>(ms));
        return;
    }
    const std::uint64_t target = manual->now_ms() + ms;
    impl_->run_until_idle();
    for (;;) {
        auto due = impl_->timers.next_due();
        if (!due || *due > target) break;
        if (*due > manual->now_ms()) manual->set(*due);
        impl_->run_until_idle();
    }
    manual->set(target);
    impl_->run_until_idle();
}

bool HeadlessLoop::run_until(const std::function<bool()>& pred, std::uint32_t real_timeout_ms) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(real_timeout_ms);
    const bool real_clock = dynamic_cast<ManualClock*>(impl_->clock.get()) == nullptr;
    // Ready descriptors are run before the run returns. While pred is
    // false, the wait polls them (at once when they are ready), so a caller
    // that has just sent a request spends no call on looking for its answer
    // early; after a wait, which ran those ready then, only posts and
    // timers. A pred that held before they were looked at is not asked
    // again after they ran: it may take what it looks at.
    for (bool polled = false;;) {
        impl_->run_until_idle(false);
        if (pred && pred()) {
            if (!polled) impl_->run_until_idle(true);
            return true;
        }
        const auto now = steady_clock::now();
        if (now >= deadline) {
            impl_->run_until_idle();  // descriptors too, with no wait left to look at them
            return pred ? pred() : false;
        }
        auto wait = duration_cast<milliseconds>(deadline - now).count() + 1;
        if (real_clock) {
            if (auto due = impl_->timers.next_due()) {
                const std::uint64_t clock_now = impl_->now();
                const auto until_due =
                    static_cast<long long>(*due > clock_now ? *due - clock_now : 0);
                if (until_due < wait) wait = until_due;
            }
        } else if (wait > 10) {
            wait = 10;  // another thread may move the manual clock
        }
        polled = impl_->wait_once(static_cast<int>(wait));
    }
}

void HeadlessLoop::run_for(std::uint32_t real_ms) {
    run_until([] { return false; }, real_ms);
}

std::size_t HeadlessLoop::pending_timers() const { return impl_->timers.size(); }

}  // namespace qel::platform
