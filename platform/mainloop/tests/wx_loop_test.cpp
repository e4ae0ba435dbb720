#include "qel/platform/mainloop_wx.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace qel::platform;

// The toolkit's own libraries keep a few allocations until exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libfontconfig.so\nleak:libgtk-3.so\nleak:libgdk-3.so\n";
}

namespace {

class LoopApp : public wxApp {
public:
    std::string log;
    TimerId cancelled = 0;  // the 20 ms timer the 10 ms one cancels
    bool timed_out = false;
    std::unique_ptr<WxMainLoop> loop;
    int pipe_fds[2] = {-1, -1};
    int pair_fds[2] = {-1, -1};
    WatchId pair_watch = 0;
    int pair_calls = 0;
    // Watches whose handler runs a nested loop: [0] plain, [1] re-entrant,
    // [2] plain, asking to be read soon before it runs the nested loop.
    int nest_fds[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    int nest_outer_calls[3] = {0, 0, 0};
    int nest_inner_calls[3] = {0, 0, 0};
    bool nest_running[3] = {false, false, false};
    // A watch that asks to be read soon at every call, until a task posted
    // at its first call ran; its descriptor is never ready, but its read
    // says it got something.
    int soon_fds[2] = {-1, -1};
    WatchId soon_watch = 0;
    int soon_calls = 0;
    int soon_calls_at_post = -1;
    unsigned soon_ready = IoNone;
    int soon_reads = 0;
    // Read ahead by a turn that only looks whether anything is pending: the
    // call still comes, though its descriptor never becomes ready.
    int pend_fds[2] = {-1, -1};
    WatchId pend_watch = 0;
    int pend_calls = 0;

    bool OnInit() override {
        loop = std::make_unique<WxMainLoop>();
        set_main_loop(loop.get());
        if (::pipe(pipe_fds) != 0) return false;

        loop->schedule(4000, [this] {
            timed_out = true;
            ExitMainLoop();
        });
        // A post from another thread starts the rest on the GUI thread.
        std::thread([this] { main_loop().post([this] { started(); }); }).join();
        return true;
    }

    // The handler's first call makes its descriptor ready again and runs a
    // nested loop (as a modal dialog would); only a re-entrant watch is
    // called from it.
    void nest(int k, bool reentrant, bool ask_soon = false) {
        if (::pipe(nest_fds[k]) != 0) return;
        [[maybe_unused]] auto n = ::write(nest_fds[k][1], "n", 1);
        auto id = std::make_shared<WatchId>(0);
        *id = loop->watch(nest_fds[k][0], IoReadable, [this, k, ask_soon, id](unsigned) {
            char c;
            if (::read(nest_fds[k][0], &c, 1) != 1) return;
            if (nest_running[k]) {
                ++nest_inner_calls[k];
                return;
            }
            if (++nest_outer_calls[k] > 1) return;
            nest_running[k] = true;
            [[maybe_unused]] auto m = ::write(nest_fds[k][1], "m", 1);
            if (ask_soon) loop->read_soon(*id, [] { return true; });
            for (int i = 0; i < 3 && nest_inner_calls[k] == 0; ++i)
                if (auto* active = wxEventLoopBase::GetActive()) active->DispatchTimeout(20);
            nest_running[k] = false;
        });
        loop->set_watch_reentrant(*id, reentrant);
    }

    // Its read always gets something.
    void ask_soon() {
        loop->read_soon(soon_watch, [this] { return ++soon_reads, true; });
    }

    void started() {
        log += "p";
        nest(0, false);
        nest(1, true);
        nest(2, false, true);
        // Its calls go ahead of a task posted from the first of them, which
        // still runs after no more than kReadSoonTurns of them.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, soon_fds) != 0) return;
        soon_watch = loop->watch(soon_fds[0], IoReadable, [this](unsigned ready) {
            if (++soon_calls == 1) loop->post([this] { soon_calls_at_post = soon_calls; });
            soon_ready |= ready;
            if (soon_calls_at_post < 0) ask_soon();
        });
        ask_soon();
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pend_fds) != 0) return;
        pend_watch = loop->watch(pend_fds[0], IoReadable, [this](unsigned) { ++pend_calls; });
        loop->read_soon(pend_watch, [] { return true; });
        if (auto* active = wxEventLoopBase::GetActive()) active->Pending();
        // A descriptor ready both ways, whose handler ends its watch at the
        // first call: no more calls, none into a handler gone.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_fds) != 0) return;
        [[maybe_unused]] auto sent = ::write(pair_fds[1], "y", 1);
        pair_watch = loop->watch(pair_fds[0], IoReadable | IoWritable, [this](unsigned) {
            ++pair_calls;
            loop->unwatch(pair_watch);
        });
        // A timer put off to a later time (as a heartbeat is by every
        // send) runs at its new time, not at the one it first had; the
        // timers added after it, due earlier, still run first.
        const auto start = std::chrono::steady_clock::now();
        const TimerId put_off = loop->schedule(30, [this] { log += "!"; });
        loop->cancel(put_off);
        loop->schedule(60, [this, start] {
            log += std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(60) ? "L" : "e";
        });
        // The earlier timer is scheduled first: each due time counts from its
        // own call, so on a loaded machine a later call could otherwise fall
        // due after the 20 ms one.
        loop->schedule(10, [this] {
            log += "t";
            loop->cancel(cancelled);
            // A worker writes to the pipe; the watch sees it on this thread.
            std::thread([this] { [[maybe_unused]] auto n = ::write(pipe_fds[1], "x", 1); }).join();
        });
        cancelled = loop->schedule(20, [this] { log += "!"; });
        loop->watch(pipe_fds[0], IoReadable, [this](unsigned ready) {
            char c;
            if (::read(pipe_fds[0], &c, 1) == 1 && loop->on_main_thread()) log += "w";
            // Let the cancelled and the put-off timers' times pass first.
            loop->schedule(100, [this] { ExitMainLoop(); });
        });
    }

    int OnExit() override {
        set_main_loop(nullptr);
        loop.reset();
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::close(pair_fds[0]);
        ::close(pair_fds[1]);
        ::close(soon_fds[0]);
        ::close(soon_fds[1]);
        ::close(pend_fds[0]);
        ::close(pend_fds[1]);
        for (auto& fds : nest_fds)
            for (int fd : fds)
                if (fd >= 0) ::close(fd);
        return wxApp::OnExit();
    }
};

// Also: a loop nested in a watch's handler calls that watch again only
// when it is re-entrant; read_soon calls go ahead of posts, a bounded number
// of times in a row.
TEST(WxMainLoop, PostTimerAndWatchRunOnTheGuiThread) {
    auto* app = new LoopApp;
    wxApp::SetInstance(app);
    int argc = 1;
    char arg0[] = "qel_mainloop_wx_test";
    char* argv[] = {arg0, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(app->CallOnInit());
    app->OnRun();
    app->OnExit();
    EXPECT_FALSE(app->timed_out);
    EXPECT_EQ(app->log, "ptwL");
    EXPECT_EQ(app->pair_calls, 1);
    // Plain: called again only once its handler returned, by the outer loop.
    EXPECT_EQ(app->nest_inner_calls[0], 0);
    EXPECT_EQ(app->nest_outer_calls[0], 2);
    EXPECT_EQ(app->nest_inner_calls[1], 1);
    EXPECT_EQ(app->nest_outer_calls[1], 1);
    // Asked to be read soon from its handler: the nested loop leaves it out
    // all the same.
    EXPECT_EQ(app->nest_inner_calls[2], 0);
    EXPECT_EQ(app->nest_outer_calls[2], 2);
    EXPECT_GE(app->soon_calls_at_post, 1);  // it ran
    EXPECT_LE(app->soon_calls_at_post, int(MainLoop::kReadSoonTurns));
    EXPECT_EQ(app->soon_calls, app->soon_calls_at_post);
    EXPECT_EQ(app->soon_reads, app->soon_calls);
    EXPECT_EQ(app->pend_calls, 1);
    EXPECT_EQ(app->soon_ready, unsigned(IoReadable));  // called on what its read got
    wxEntryCleanup();
}

}  // namespace
