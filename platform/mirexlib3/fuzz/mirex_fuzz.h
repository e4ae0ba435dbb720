// Fuzz entry point of the stand-in server: any bytes, read as a mode byte
// and then the TCP stream of one client (32-bit big-endian length, then
// session, type and body), are served by a server in-process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::mirex {

// Serves the frames of data on one in-process connection of a new server
// (built-in world; security on when the first byte is odd). The stream ends
// at its first length that is not of a frame. Returns the number of frames
// the server sent back.
std::size_t fuzz_stream(const std::uint8_t* data, std::size_t size);

// The same on a new connection of one of two servers kept for the life of
// the process (security on when the first byte is odd), each working in a
// scratch folder of its own under /dev/shm, else /tmp (removed at exit): what one input
// leaves behind (logger files, collected data, backups, logs, settings)
// is there for the next, and the handlers that write files are reached.
// The libFuzzer target uses it; a finding may need the inputs before it.
std::size_t fuzz_stream_persistent(const std::uint8_t* data, std::size_t size);

// The server's own files: the rest of the input after a mode byte is a
// world file (even byte) or a state file applied to the built-in world
// (odd byte). What reads is saved as state, and that state applied to the
// same world again must save alike. Bad files are refused with an
// exception; a broken property aborts.
void fuzz_world_files(const std::uint8_t* data, std::size_t size);

// What a world file (state false) or a state file applied to the built-in
// world (state true) gives, read streamed or whole: "read: " and the map
// and state it leaves, or "refused: " and the error.
std::string world_file_outcome(const std::string& text, bool state, bool streamed);

// A network backup file restored into the built-in world with folders of
// its own: a file that restores keeps those folders, and the backup then
// written of that world restores to the same state; a file refused leaves
// the world as it was. A broken property aborts.
void fuzz_backup_file(const std::uint8_t* data, std::size_t size);

// A data file of a collect area, as a kill may have left it: its torn end
// is made whole (tidy_data_file) without growing it beyond its closing
// tags, and a second pass finds nothing to change. A broken property
// aborts.
void fuzz_data_file(const std::uint8_t* data, std::size_t size);

} // namespace qel::mirex
