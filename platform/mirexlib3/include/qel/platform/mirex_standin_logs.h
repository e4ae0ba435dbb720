// Test hooks of the stand-in's logs.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <string>
#include <vector>

namespace qel::mirex {

// Devices whose link warnings and faults were asked for (1027), in order;
// taking them empties the list.
std::vector<std::string> take_link_wf_requests(StandInServer& server);

} // namespace qel::mirex
