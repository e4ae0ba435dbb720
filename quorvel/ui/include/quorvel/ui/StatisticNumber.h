// A statistics value as a number, for the main window's and the setup
// wizard's watches alike: the value itself, not its display text (an
// enumerated statistic such as "Line State" shows as its name).
#pragma once

#include "quorvel/client/QelVariant.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

// None for a missing value (the client's std::int16_t(-1)), a null or a text.
inline std::optional<std::int64_t> StatisticNumber(const TQelVariant& v) {
    if (const auto* marker = std::get_if<std::int16_t>(&v); marker && *marker == -1) return std::nullopt;
    return std::visit(
        [](const auto& x) -> std::optional<std::int64_t> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return x ? 1 : 0;
            else if constexpr (std::is_integral_v<T>)
                return std::int64_t(x);
            else if constexpr (std::is_same_v<T, double>)
                return std::int64_t(x);
            else
                return std::nullopt;
        },
        v);
}

}  // namespace quorvel
