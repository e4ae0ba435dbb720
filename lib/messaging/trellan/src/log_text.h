// What the router's log lines share.
#pragma once

namespace Qel::Trellan {

// Between the quoted fields of a log line of the router and its transactions.
inline constexpr const char* log_separator = "\",\"";

}  // namespace Qel::Trellan
