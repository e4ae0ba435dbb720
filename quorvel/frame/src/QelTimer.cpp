#include "quorvel/frame/QelTimer.h"

#include "quorvel/client/QelOneShot.h"

namespace quorvel {

TQelTimer::~TQelTimer() { cancel(); }

void TQelTimer::schedule() { TQelOneShot::start(TQelOneShotMethod::of(this, &TQelTimer::Tick), FInterval); }

void TQelTimer::cancel() { TQelOneShot::cancel(TQelOneShotMethod::of(this, &TQelTimer::Tick)); }

void TQelTimer::SetEnabled(bool enabled) {
    FEnabled = enabled;
    cancel();
    if (FEnabled) schedule();
}

void TQelTimer::SetInterval(std::uint32_t ms) {
    FInterval = ms;
    if (FEnabled) {
        cancel();
        schedule();
    }
}

void TQelTimer::Tick() {
    if (OnTimer) OnTimer(FOwner ? FOwner : this);
    // A handler that switched the timer off and on has scheduled already.
    if (FEnabled) {
        cancel();
        schedule();
    }
}

}  // namespace quorvel
