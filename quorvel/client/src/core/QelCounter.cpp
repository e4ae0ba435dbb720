#include "quorvel/client/QelCounter.h"

#include "qel/platform/mainloop.h"

#include <chrono>

namespace quorvel {

namespace {
constexpr std::uint32_t kMsPerDay = 86400000u;
}

std::uint32_t TQelCounter::DefaultReading(TCounterType type) {
    using namespace std::chrono;
    if (type == TCounterType::ctMsIntoDay) {
        const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        return static_cast<std::uint32_t>(ms % kMsPerDay);
    }
    if (qel::platform::has_main_loop()) return qel::platform::main_loop().tick_ms();
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TQelCounter::TQelCounter(TCounterType type, TReading reading)
    : FCounterType(type), FReading(std::move(reading)) {
    start = this->reading();
}

std::uint32_t TQelCounter::reading() const {
    return FReading ? FReading(FCounterType) : DefaultReading(FCounterType);
}

void TQelCounter::SetCounterType(TCounterType type) {
    FCounterType = type;
    start = reading();
}

std::uint32_t TQelCounter::elapsed() const {
    const std::uint32_t now = reading();
    if (FCounterType == TCounterType::ctMsIntoDay)
        return now < start ? now - start + kMsPerDay : now - start;
    return now - start;  // modulo 2^32
}

std::uint32_t TQelCounter::reset() {
    const std::uint32_t a = elapsed();
    start = reading();
    return a;
}

}  // namespace quorvel
