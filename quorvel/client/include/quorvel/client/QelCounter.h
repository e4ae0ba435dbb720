// A millisecond counter: time of day (wrapping at midnight UTC) or the
// system's 32-bit tick count (wrapping at 2^32).
#pragma once

#include <cstdint>
#include <functional>

namespace quorvel {

enum class TCounterType { ctMsIntoDay, ctMsSystemUp };

class TQelCounter {
public:
    // A source of readings for a counter type; tests replace the default.
    using TReading = std::function<std::uint32_t(TCounterType)>;

    explicit TQelCounter(TCounterType type = TCounterType::ctMsIntoDay,
                         TReading reading = nullptr);

    TCounterType CounterType() const { return FCounterType; }
    void SetCounterType(TCounterType type);

    // Time since the last start; the counter restarts now.
    std::uint32_t reset();
    std::uint32_t elapsed() const;
    void setStart(std::uint32_t newStart) { start = newStart; }

    std::uint32_t reading() const;
    // The default readings: UTC milliseconds into the day, and the main
    // loop's tick (the steady clock when no loop is installed).
    static std::uint32_t DefaultReading(TCounterType type);

private:
    std::uint32_t start = 0;
    TCounterType FCounterType;
    TReading FReading;
};

}  // namespace quorvel
