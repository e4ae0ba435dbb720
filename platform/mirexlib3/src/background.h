// Work the server thread hands off so that no client waits for it (an
// LX105 compile): one worker thread runs the jobs in the order given. A job
// hands its result back to the server thread with Engine::post.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qel::mirex {

class BackgroundJobs {
public:
    explicit BackgroundJobs(std::size_t max_waiting) : max_waiting_(max_waiting) {}
    ~BackgroundJobs() { settle(); }
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Queues the job; false when max_waiting jobs wait already.
    bool add(std::function<void()> job);
    // Drops the jobs still waiting and waits for the running one (the
    // server stops: nothing could take their results).
    void settle();

private:
    void run();

    const std::size_t max_waiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qel::mirex
