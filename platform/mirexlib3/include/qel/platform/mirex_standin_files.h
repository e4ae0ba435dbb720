// Test hooks of the stand-in's logger file systems (drives and files of a
// logger, 290-297 and 386/387). Each runs on the server thread in order with
// the traffic; a device that is not a logger of the map gives false or nothing.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel::mirex {

struct LoggerFileFlags {
    bool run_now = false;
    bool run_on_powerup = false;
    bool read_only = false;
    bool paused = false;
};

struct LoggerFileEntry {
    std::string path;   // "CPU:name"
    std::size_t size = 0;
    LoggerFileFlags flags;
};

// Puts a file on the logger ("DRV:name"; no colon: "CPU"), replacing one of
// that name; a drive the logger lacks is made (1,000,000,000 bytes). The
// name is taken as it stands, so tests can give odd names.
bool put_logger_file(StandInServer& server, const std::string& device, const std::string& path,
                     const std::vector<std::uint8_t>& bytes, const LoggerFileFlags& flags = {});
// The bytes of a file on the logger.
std::optional<std::vector<std::uint8_t>> logger_file(StandInServer& server, const std::string& device,
                                                     const std::string& path);
// Every file of the logger in listing order.
std::vector<LoggerFileEntry> logger_files(StandInServer& server, const std::string& device);
// The drive's capacity (the free space is what its files leave).
bool set_drive_capacity(StandInServer& server, const std::string& device, const std::string& drive,
                        std::uint64_t bytes);
// The bytes all loggers' files may hold together (16 MiB unless a test
// lowers it); a send that would pass it ends with 294 outcome 5.
void set_logger_files_bound(StandInServer& server, std::uint64_t bytes);
// The next file listing (291) of the logger gives its first entry an
// attribute 9 before the known ones.
bool add_unknown_file_attribute_next(StandInServer& server, const std::string& device);

// The server computer's files (907-912, a sandbox folder "<work folder>/files"
// shown as the disc "/"): the next folder listing (910) gives its first
// element an attribute 9 before the known ones.
void add_unknown_listing_attribute_next(StandInServer& server);

} // namespace qel::mirex
