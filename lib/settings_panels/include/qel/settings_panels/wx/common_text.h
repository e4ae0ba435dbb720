// The panels' shared texts (the "common" table: OK, Cancel, Edit...) as the
// toolkit's strings, for every window of the panels.
#pragma once

#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <cstdint>

namespace Qel::Panels {

inline wxString common_text(uint32_t id) { return to_wx(common_strings()[id].to_string()); }

}  // namespace Qel::Panels
