#include "qel/platform/mainloop_wx.h"
#include "soon_reads.h"
#include "timer_queue.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <glib.h>

#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace qel::platform {

namespace {

// A watch is a source of the toolkit's own loop (GLib's default context):
// the GUI thread sleeps in that loop's poll on the descriptor itself, so a
// ready descriptor wakes it at once, with no other thread in between. The
// source is not dispatched again while its handler runs (a modal dialog
// opened from the handler does not call it a second time), as GLib blocks
// a source during its own dispatch; a re-entrant watch is a source that
// may recurse.
struct WatchSource {
    GSource base;  // first: GLib allocates the whole struct
    void* loop;    // the WxMainLoop::Impl
    WatchId id;
};

// The source of the calls asked for by read_soon: it has no descriptor and
// a priority just above the toolkit's input events. It reads ahead in its
// prepare; when that got something it is ready, and GLib then neither
// prepares the sources after it (the X connection's, which reads that
// connection each time) nor waits, so an answer already there takes no call
// but its own read.
struct SoonSource {
    GSource base;  // first: GLib allocates the whole struct
    void* loop;    // the WxMainLoop::Impl
};
constexpr gint kSoonPriority = G_PRIORITY_DEFAULT - 1;

// GLib's conditions are poll(2)'s flags; errors and hang-ups are always
// asked for, since a watch always reports them.
GIOCondition condition_of(unsigned events) {
    return static_cast<GIOCondition>(detail::to_poll_events(events) | G_IO_ERR | G_IO_HUP);
}

}  // namespace

struct WxMainLoop::Impl : public wxEvtHandler {
    SteadyClock clock;
    std::thread::id main_thread = std::this_thread::get_id();

    // Timers: one wxTimer armed for the earliest due time. It is started
    // again only for an earlier time: a due time moved later (a heartbeat
    // put off by every send) lets it fire early once, and the next due time
    // is armed then, which saves the toolkit's timer calls on every send.
    detail::TimerQueue timers;
    wxTimer timer{this};
    std::optional<std::uint64_t> armed_for;  // the due time the wxTimer fires at
    bool timers_queued = false;  // a CallAfter to run due timers is pending

    struct Watch {
        GSource* source;
        gpointer tag;  // the descriptor in the source; null once it was closed
        unsigned events;
        std::shared_ptr<std::function<void(unsigned)>> handler;
        bool reentrant = false;
        // Handler calls under way: a read_soon call from a loop nested in
        // the handler is left out unless the watch is re-entrant (its own
        // source is blocked by GLib meanwhile).
        std::shared_ptr<int> running = std::make_shared<int>(0);
    };
    std::map<WatchId, Watch> watches;  // the GUI thread's only
    WatchId next_watch = 1;

    // The reads read_soon asked for, and the watches whose read got
    // something, to be called.
    detail::SoonReads soon;
    std::vector<WatchId> soon_ready, calling_soon;
    GSource* soon_source = nullptr;

    Impl() {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            armed_for.reset();
            run_due_timers();
        });
        soon_source = g_source_new(&soon_funcs, sizeof(SoonSource));
        reinterpret_cast<SoonSource*>(soon_source)->loop = this;
        g_source_set_priority(soon_source, kSoonPriority);
        g_source_attach(soon_source, nullptr);
    }

    ~Impl() override {
        timer.Stop();
        g_source_destroy(soon_source);
        g_source_unref(soon_source);
        for (auto& [id, w] : watches) drop(w);
    }

    static void drop(Watch& w) {
        g_source_destroy(w.source);
        g_source_unref(w.source);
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

    static GSourceFuncs watch_funcs;

    static gboolean dispatch_watch(GSource* source, GSourceFunc, gpointer) {
        auto* s = reinterpret_cast<WatchSource*>(source);
        static_cast<Impl*>(s->loop)->dispatch(source, s->id);
        return G_SOURCE_CONTINUE;
    }

    void dispatch(GSource* source, WatchId id) {
        auto it = watches.find(id);
        if (it == watches.end()) return;
        Watch& w = it->second;
        if (w.tag == nullptr) return;
        const unsigned condition = g_source_query_unix_fd(source, w.tag);
        if (condition & G_IO_NVAL) {
            // Closed before it was unwatched: out of the poll, or every
            // turn of the loop would find it again.
            g_source_remove_unix_fd(source, w.tag);
            w.tag = nullptr;
            return;
        }
        const unsigned ready = detail::from_poll_events(static_cast<short>(condition)) & (w.events | IoError);
        if (ready == IoNone) return;
        detail::call_watch(w, ready);
    }

    static GSourceFuncs soon_funcs;

    // Reads ahead for the watches read_soon named; ready when a read got
    // something, except in the turn after kReadSoonTurns such turns in a
    // row: that one is left to the other sources (the reads asked for are
    // dropped; a descriptor that is ready is polled as usual).
    static gboolean prepare_soon(GSource* source, gint* timeout) {
        auto* impl = static_cast<Impl*>(reinterpret_cast<SoonSource*>(source)->loop);
        *timeout = -1;
        return impl->read_ahead() ? TRUE : FALSE;
    }

    // A turn that only looks whether anything is pending leaves the source
    // ready (GLib prepares it again only once dispatched), so what was read
    // ahead then is still handled by the next turn.
    bool read_ahead() {
        soon.read(
            [this](WatchId id) {
                auto it = watches.find(id);
                return it != watches.end() && usable_soon(it->second);
            },
            soon_ready);
        return !soon_ready.empty();
    }

    static bool usable_soon(const Watch& w) {
        return w.tag != nullptr && (w.events & IoReadable) && (*w.running == 0 || w.reentrant);
    }

    static gboolean check_soon(GSource*) { return FALSE; }

    static gboolean dispatch_soon(GSource* source, GSourceFunc, gpointer) {
        static_cast<Impl*>(reinterpret_cast<SoonSource*>(source)->loop)->run_soon();
        return G_SOURCE_CONTINUE;
    }

    void run_soon() {
        soon.gave_way();
        calling_soon.swap(soon_ready);
        for (const WatchId id : calling_soon) {
            auto it = watches.find(id);
            if (it != watches.end() && usable_soon(it->second)) detail::call_watch(it->second, IoReadable);
        }
        calling_soon.clear();
    }
};

GSourceFuncs WxMainLoop::Impl::watch_funcs = {nullptr, nullptr, WxMainLoop::Impl::dispatch_watch,
                                              nullptr, nullptr, nullptr};
GSourceFuncs WxMainLoop::Impl::soon_funcs = {WxMainLoop::Impl::prepare_soon,
                                             WxMainLoop::Impl::check_soon,
                                             WxMainLoop::Impl::dispatch_soon,
                                             nullptr,
                                             nullptr,
                                             nullptr};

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
    const WatchId id = impl_->next_watch++;
    GSource* source = g_source_new(&Impl::watch_funcs, sizeof(WatchSource));
    auto* s = reinterpret_cast<WatchSource*>(source);
    s->loop = impl_.get();
    s->id = id;
    // The priority of the toolkit's posted events: descriptors and posts
    // take turns, and neither goes before input and drawing.
    g_source_set_priority(source, G_PRIORITY_LOW);
    gpointer tag = g_source_add_unix_fd(source, fd, condition_of(events));
    impl_->watches.emplace(
        id, Impl::Watch{source, tag, events, std::make_shared<std::function<void(unsigned)>>(std::move(handler))});
    g_source_attach(source, nullptr);
    return id;
}

void WxMainLoop::set_watch_events(WatchId id, unsigned events) {
    auto it = impl_->watches.find(id);
    if (it == impl_->watches.end() || it->second.events == events) return;
    it->second.events = events;
    if (it->second.tag != nullptr) g_source_modify_unix_fd(it->second.source, it->second.tag, condition_of(events));
}

void WxMainLoop::set_watch_reentrant(WatchId id, bool reentrant) {
    auto it = impl_->watches.find(id);
    if (it == impl_->watches.end()) return;
    it->second.reentrant = reentrant;
    g_source_set_can_recurse(it->second.source, reentrant ? TRUE : FALSE);
}

void WxMainLoop::read_soon(WatchId id, std::function<bool()> read_ahead) {
    if (impl_->watches.count(id) != 0) impl_->soon.ask(id, std::move(read_ahead));
}

void WxMainLoop::unwatch(WatchId id) {
    auto it = impl_->watches.find(id);
    if (it == impl_->watches.end()) return;
    impl_->soon.drop(id);
    std::erase(impl_->soon_ready, id);
    Impl::drop(it->second);
    impl_->watches.erase(it);
}

bool WxMainLoop::on_main_thread() const {
    return std::this_thread::get_id() == impl_->main_thread;
}

}  // namespace qel::platform
