// What the Trellan handlers share: finding the node a command names and
// the clock the simulated nodes keep.
#pragma once

#include <chrono>

#include "engine.h"

namespace qel::mirex::trellan {

constexpr std::uint16_t kBroadcast = 4095;
constexpr std::uint32_t kRouterType = 45;
// Longest body of a Trellan message (1000 bytes less type and transaction).
constexpr std::uint32_t kMaxBody = 998;

enum class Reach { Unknown, Unreachable, Reachable };

// Whether the command's node exists and answers; node is set when it exists.
inline Reach reach(Engine& e, std::uint32_t address, TrellanNode*& node) {
    node = address == 0 || address == kBroadcast ? nullptr : e.world().trellan_node(address);
    if (!node) return Reach::Unknown;
    return node->reachable ? Reach::Reachable : Reach::Unreachable;
}

// Nanoseconds since 1990-01-01 by the system clock.
inline std::int64_t now_1990_ns() {
    using namespace std::chrono;
    constexpr std::int64_t kUnixTo1990Seconds = 631152000;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() -
           kUnixTo1990Seconds * 1000000000;
}

// A count read from a command, refused when its entries (at least
// min_entry_size bytes each) could not fit in what is left of the body.
inline std::uint32_t bounded_count(Reader& r, std::size_t min_entry_size) {
    std::uint32_t count = r.u32();
    if (count > r.left() / min_entry_size) throw Malformed("count beyond the body");
    return count;
}

// Device-configuration commands (15-19) to a node that simulates a
// configurable device (handlers_device_config.cpp): answered into out,
// left unanswered by a test hook, or not served here.
enum class DeviceConfigAnswer { NotServed, Answered, Dropped };
DeviceConfigAnswer answer_device_config(Engine& e, std::uint16_t address, std::uint8_t type, Reader body,
                                        Writer& out);

}  // namespace qel::mirex::trellan
