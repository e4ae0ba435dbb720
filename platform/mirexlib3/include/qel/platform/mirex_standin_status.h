// Test hooks of the stand-in for the station status views: a logger table's
// value scripted from now on (as if the logger's program changed it), such
// as a "Status" value crossing a limit at a chosen step; and a logger whose
// "Status" table appears only after a table-definition update. Each runs on the
// server thread in order with the traffic.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <string>

namespace qel::mirex {

// The element ("Battery", "Temp(2)") of the logger's table reads value in
// every record from now on; false when the device, table or column is unknown.
bool set_table_value(StandInServer& server, const std::string& device, const std::string& table,
                     const std::string& element, double value);

// The logger's table definitions lack "Status" from now on until a
// table-definition update (252) succeeds; sessions enumerating its tables
// hear it deleted (401 change 2). False when the device is no table logger.
bool hold_status_table_until_update(StandInServer& server, const std::string& device);

} // namespace qel::mirex
