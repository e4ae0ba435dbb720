// The one way to run work later or on the main thread: posted callables,
// one-shot timers, a wrapping millisecond tick and watches on socket
// descriptors. Programs install the wxWidgets backend; tests use the
// headless backend with an injectable clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qel::platform {

// Monotonic milliseconds. Tests replace the real clock with a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t now_ms() const = 0;
};

// The system's steady clock.
class SteadyClock final : public Clock {
public:
    std::uint64_t now_ms() const override;
};

// A clock that moves only when told to. Thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint64_t start_ms = 0);
    std::uint64_t now_ms() const override;
    void set(std::uint64_t ms);
    void advance(std::uint64_t ms);
private:
    struct State;
    std::shared_ptr<State> state_;
};

using Task = std::function<void()>;
using TimerId = std::uint64_t;   // 0 is never a valid id
using WatchId = std::uint64_t;   // 0 is never a valid id

enum IoEvents : unsigned {
    IoNone = 0,
    IoReadable = 1,
    IoWritable = 2,
    IoError = 4,     // reported only: error or hang-up on the descriptor
};

class MainLoop {
public:
    virtual ~MainLoop() = default;

    // Thread-safe. Runs the task on the main thread, after every task posted
    // before it (FIFO across all posting threads).
    virtual void post(Task task) = 0;

    // Main thread only. Runs the task once, delay_ms from now (0: on the next
    // turn of the loop). Timers due at the same time run in the order they
    // were scheduled.
    virtual TimerId schedule(std::uint32_t delay_ms, Task task) = 0;

    // Main thread only. Cancelling an id that already fired or was
    // cancelled does nothing. Returns whether a pending timer was removed.
    virtual bool cancel(TimerId id) = 0;

    // Monotonic milliseconds, wrapping at 2^32 (the GetTickCount of old).
    virtual std::uint32_t tick_ms() const = 0;

    // Main thread only. Calls handler(events) on the main thread while the
    // descriptor is ready for any of `events` (IoReadable | IoWritable);
    // IoError is always reported.
    virtual WatchId watch(int fd, unsigned events,
                          std::function<void(unsigned ready)> handler) = 0;
    // Main thread only. Changes which events a watch waits for.
    virtual void set_watch_events(WatchId id, unsigned events) = 0;
    // Main thread only. While its handler runs, a watch is left out of the
    // loop's waits: a loop nested in the handler (a modal dialog) does not
    // call it again. A re-entrant watch is called from such a nested loop
    // whenever its descriptor is ready, so its handler must allow that.
    virtual void set_watch_reentrant(WatchId id, bool reentrant) = 0;
    // Main thread only. Says an answer is likely on the watch's descriptor
    // soon (a request went out). The next time the loop would wait, it first
    // calls read_ahead() once, which reads what is there without blocking,
    // keeps it for the handler and returns whether it got anything (bytes,
    // the end or an error). When it did, the loop calls the handler with
    // IoReadable in place of that wait, so an answer already there costs no
    // wait; when not, the loop waits as usual. At most kReadSoonTurns waits
    // in a row give way to such calls; the next is an ordinary one. The GUI
    // loop makes these calls ahead of the toolkit's input, drawing, posts
    // and timers, which the ordinary turn then serves first. Not asked of a
    // watch whose handler is running, unless it is re-entrant.
    virtual void read_soon(WatchId id, std::function<bool()> read_ahead) = 0;
    static constexpr unsigned kReadSoonTurns = 8;
    // Main thread only. The handler is never called after this returns.
    virtual void unwatch(WatchId id) = 0;

    // Whether the caller runs on the loop's main thread.
    virtual bool on_main_thread() const = 0;
};

// The process's loop. set_main_loop installs one (not owned; pass nullptr to
// remove it); main_loop() aborts with a message when none is installed.
void set_main_loop(MainLoop* loop);
MainLoop& main_loop();
bool has_main_loop();

// Headless backend for tests and console programs. The thread that creates
// it is its main thread. Time comes from the given clock (the steady clock by
// default); descriptors are polled for real.
class HeadlessLoop final : public MainLoop {
public:
    explicit HeadlessLoop(std::shared_ptr<Clock> clock = nullptr);
    ~HeadlessLoop() override;
    HeadlessLoop(const HeadlessLoop&) = delete;
    HeadlessLoop& operator=(const HeadlessLoop&) = delete;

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

    // Runs posted tasks, due timers and ready descriptors (polled without
    // waiting) until nothing more is ready. Returns the number of callbacks
    // run. A watch that stays ready (say IoWritable on an idle socket) keeps
    // the loop busy: turn such events off when there is nothing to do. After
    // a million passes without becoming idle the process aborts with a
    // message rather than hang.
    std::size_t run_until_idle();

    // With a ManualClock: advances the clock by ms in steps, running every
    // timer at its due time and everything else that becomes ready.
    void advance(std::uint64_t ms);

    // Runs the loop for real, waiting on descriptors and on posts from other
    // threads, until pred() is true or real_timeout_ms of wall time passed.
    // With a ManualClock timers fire only when the clock is moved. Returns
    // pred()'s last value.
    bool run_until(const std::function<bool()>& pred,
                   std::uint32_t real_timeout_ms = 5000);

    // Runs for real for the given wall time.
    void run_for(std::uint32_t real_ms);

    // Number of pending timers (for tests).
    std::size_t pending_timers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Installs a loop as the process loop for a scope (tests).
class ScopedMainLoop {
public:
    explicit ScopedMainLoop(MainLoop& loop);
    ~ScopedMainLoop();
    ScopedMainLoop(const ScopedMainLoop&) = delete;
    ScopedMainLoop& operator=(const ScopedMainLoop&) = delete;
private:
    MainLoop* previous_;
};

}  // namespace qel::platform
