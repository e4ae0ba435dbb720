// The value of a server table field or statistic as the program holds it:
// one of the server's value kinds, or null. The statistics, table and fast
// data clients read record values into it; windows show it as text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quorvel {

// A value of a table field or statistic; std::monostate is null.
using TQelVariant = std::variant<std::monostate, std::uint8_t, std::uint16_t, std::uint32_t, std::int16_t, std::int32_t,
                                 std::int64_t, double, bool, std::string>;

}  // namespace quorvel
