// The about box's version line.
#pragma once

#include "qel/core/version_number.h"

#include <string>

namespace Qel::Panels {

// "Version 2.16.02 " (numbers after the first two digits wide, then a blank
// and the version's trailing text), or "Version unknown" without numbers.
std::string format_version_line(const VersionNumber& version);

}  // namespace Qel::Panels
