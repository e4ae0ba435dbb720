// Pending one-shot timers ordered by due time, then by the order they were
// scheduled. Shared by the loop backends; not thread-safe (main thread only).
#pragma once

#include "qel/platform/mainloop.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace qel::platform::detail {

class TimerQueue {
public:
    TimerId add(std::uint64_t due_ms, Task task) {
        const TimerId id = next_id_++;
        auto it = timers_.emplace(Key{due_ms, id}, std::move(task)).first;
        index_.emplace(id, it);
        return id;
    }

    bool cancel(TimerId id) {
        auto found = index_.find(id);
        if (found == index_.end()) return false;
        timers_.erase(found->second);
        index_.erase(found);
        return true;
    }

    std::optional<std::uint64_t> next_due() const {
        if (timers_.empty()) return std::nullopt;
        return timers_.begin()->first.first;
    }

    // Removes and returns the earliest timer when it is due at now_ms.
    std::optional<Task> take_due(std::uint64_t now_ms) {
        if (timers_.empty() || timers_.begin()->first.first > now_ms) return std::nullopt;
        auto it = timers_.begin();
        Task task = std::move(it->second);
        index_.erase(it->first.second);
        timers_.erase(it);
        return task;
    }

    std::size_t size() const { return timers_.size(); }
    void clear() {
        index_.clear();
        timers_.clear();
    }

private:
    using Key = std::pair<std::uint64_t, TimerId>;  // due time, schedule order
    std::map<Key, Task> timers_;
    std::unordered_map<TimerId, std::map<Key, Task>::iterator> index_;
    TimerId next_id_ = 1;
};

// Translates between IoEvents and poll(2) flags.
short to_poll_events(unsigned events);
unsigned from_poll_events(short revents);

// Calls a watch's handler with what is ready, counting the call in the
// watch's running count for as long as it lasts. The handler is held here:
// it may unwatch itself.
template <class Watch>
void call_watch(Watch& w, unsigned ready) {
    auto handler = w.handler;
    auto running = w.running;
    ++*running;
    struct Done {
        decltype(running)& count;
        ~Done() { --*count; }
    } done{running};
    (*handler)(ready);
}

}  // namespace qel::platform::detail
