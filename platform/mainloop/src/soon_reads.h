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
    // each, and leaves in got those whose read got something; none, with the
    // reads dropped, once kReadSoonTurns waits in a row gave way. The count
    // starts again whenever none got anything.
    template <class Usable>
    void read(Usable&& usable, std::vector<WatchId>& got) {
        got.clear();
        if (asked_.empty() || turns_ >= MainLoop::kReadSoonTurns) {
            asked_.clear();
            turns_ = 0;
            return;
        }
        reading_.swap(asked_);  // what a read asks for waits for the next turn
        for (auto& [id, read] : reading_)
            if (usable(id) && read()) got.push_back(id);
        reading_.clear();
        if (got.empty()) turns_ = 0;
    }

    // The wait gave way to the calls of what read() returned.
    void gave_way() { ++turns_; }

private:
    // Two lists taking turns, so that asking allocates nothing once warm.
    std::vector<std::pair<WatchId, std::function<bool()>>> asked_, reading_;
    unsigned turns_ = 0;
};

}  // namespace qel::platform::detail
