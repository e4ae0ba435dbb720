// The server's network backup file: the line "mirex-snapshot 1" and the
// world's state as the state file keeps it (handlers_network_admin.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "world.h"

namespace qel::mirex {

// The backup file's text for the world.
std::string backup_text(const World& world);
// Restores a backup file's text into the world, whose working and program
// folders (settings 24 and 25) stay its own. Returns the outcome of 918:
// 1 restored, 5 a backup of another version, 6 not a backup or one that
// does not load (the world then unchanged).
std::uint32_t restore_backup_text(World& world, const std::string& file);

}  // namespace qel::mirex
