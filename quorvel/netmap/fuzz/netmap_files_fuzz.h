// Fuzz entry point of files the network map reads from disk: a replacement
// "Settings.txt" setting schema and the device library's "usb-drivers.xml".
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// The first byte picks the file (even: Settings.txt read as definition
// text; odd: usb-drivers.xml written to a private folder and read as the
// library's list). Never more definitions or entries than the bytes could
// hold, and no driver file that leads outside the library folder.
// Aborts when a property is broken.
int netmap_files_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
