// The numeric rules of the spatial statistics (AvgSpa, MaxSpa, MinSpa),
// written once over any value type that answers like an Operand; the tokens
// and the compiled program both run them. at(k) gives the k-th argument in
// the order the tokens pop them, the last one written first.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "qel/expression/token.h"

namespace Qel::Expression::detail {

struct SpatialMean {
  double value;      // NaN when no argument is finite
  TimeStamp latest;  // of all the arguments, the non-finite ones included
};

// The mean of the finite arguments, summed in the order given.
template <class At>
SpatialMean spatial_mean(std::int32_t count, At at) {
  TimeStamp latest = 0;
  double sum = 0.0;
  std::int64_t finite = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const auto& x = at(k);
    latest = later_of(latest, x.get_timestamp());
    const double v = x.get_value_double();
    if (std::isfinite(v)) {
      sum += v;
      ++finite;
    }
  }
  return {finite ? sum / static_cast<double>(finite) : std::numeric_limits<double>::quiet_NaN(), latest};
}

// Which argument has the greatest (or least) finite value, the first in
// the order given among equals; -1 when none is finite.
template <class At>
std::int32_t spatial_extreme(std::int32_t count, At at, bool greatest) {
  std::int32_t best = -1;
  double best_value = 0.0;
  for (std::int32_t k = 0; k < count; ++k) {
    const double v = at(k).get_value_double();
    if (!std::isfinite(v)) continue;
    if (best < 0 || (greatest ? v > best_value : v < best_value)) {
      best = k;
      best_value = v;
    }
  }
  return best;
}

}  // namespace Qel::Expression::detail
