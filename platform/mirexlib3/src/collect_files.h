// What collect_files.cpp offers beyond the poll (engine.h): the repair of a
// data file's torn end on its own, for the fuzz entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qel::mirex {

// Makes the end of a data file whole as the start does for the file an
// area wrote last: a torn last record is cut off, an XML file gets its
// closing tags again. The position the next records would be written at;
// nullopt for a file of no kind this server writes, or one it cannot cut.
std::optional<std::uint64_t> tidy_data_file(const std::string& path);

}  // namespace qel::mirex
