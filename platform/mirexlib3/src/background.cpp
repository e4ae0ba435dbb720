#include "background.h"

namespace qel::mirex {

bool BackgroundJobs::add(std::function<void()> job) {
    std::lock_guard<std::mutex> lk(mutex_);
    if (jobs_.size() >= max_waiting_) return false;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    return true;
}

void BackgroundJobs::settle() {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        jobs_.clear();
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

void BackgroundJobs::run() {
    std::unique_lock<std::mutex> lk(mutex_);
    for (;;) {
        wake_.wait(lk, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lk.unlock();
        job();
        lk.lock();
    }
}

}  // namespace qel::mirex
