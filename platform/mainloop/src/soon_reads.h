// The reads read_soon asked for, shared by the loop backends: one per watch
// (a later request replaces the read), in the order asked, and the waits in
// a row that gave way to the calls they led to. Main thread only.
#pragma once

#include "qel/platform/mainloop.h"

#include <functional>
#include <utility>
#include <vector>

namespace qel::platform::detail {

class SoonReads {
public:
    void ask(WatchId id, std::function<bool()> read) {
        for (auto& [asked, kept] : asked_)
            if (asked == id) {
                kept = std::move(read);
                return;
            }
        asked_.emplace_back(id, std::move(read));
    }

    void drop(WatchId id) {
        std::erase_if(asked_, [id](const auto& asked) { return asked.first == id; });
    }

    // Before a wait: runs the reads of the watches usable(id) accepts, once
    // each, and returns those whose read got something; none, with the
    // reads dropped, once kReadSoonTurns waits in a row gave way. The count
    // starts again whenever none is returned.
    template <class Usable>
    std::vector<WatchId> read(Usable&& usable) {
        std::vector<WatchId> got;
        if (asked_.empty() || turns_ >= MainLoop::kReadSoonTurns) {
            asked_.clear();
            turns_ = 0;
            return got;
        }
        auto asked = std::move(asked_);
        asked_.clear();  // what a read asks for waits for the next turn
        for (auto& [id, read] : asked)
            if (usable(id) && read()) got.push_back(id);
        if (got.empty()) turns_ = 0;
        return got;
    }

    // The wait gave way to the calls of what read() returned.
    void gave_way() { ++turns_; }

private:
    std::vector<std::pair<WatchId, std::function<bool()>>> asked_;
    unsigned turns_ = 0;
};

}  // namespace qel::platform::detail
