// A repeating timer on the process-wide one-shot scheduler: the next tick
// is scheduled when the handler returns, so the period runs from the end
// of one handler to the next tick.
#pragma once

#include "quorvel/frame/QelFormState.h"

#include <cstdint>

namespace quorvel {

class TQelTimer {
public:
    // The owner is the Sender of OnTimer when given (else the timer).
    explicit TQelTimer(void* owner = nullptr) : FOwner(owner) {}
    ~TQelTimer();
    TQelTimer(const TQelTimer&) = delete;
    TQelTimer& operator=(const TQelTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t ms);
    TNotifyEvent OnTimer;

private:
    void Tick();
    void schedule();
    void cancel();

    void* FOwner;
    std::uint32_t FInterval = 1000;
    bool FEnabled = false;
};

}  // namespace quorvel
