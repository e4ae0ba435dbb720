// What the program asks of the operating system beyond files and sockets:
// its own path, random bytes, shared libraries loaded at run time, and
// big-endian integers in byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel::platform {

// Full path of the running program ("" when the system does not say).
std::string program_path();
// Its folder, with a trailing '/' ("" when unknown).
std::string program_folder();
// Full path of the module (shared library or program) holding the code or
// data at `address`; the program's path when the system does not say.
std::string module_path(const void* address);

// The user's folder for the files programs keep (the freedesktop data
// folder): $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; with a trailing '/'; "" when neither is known.
// Nothing of the suite goes directly into the home folder.
std::string user_data_folder();

// The system's number of the running process.
int process_id();

// The process's working folder, without a trailing '/' ("" when unknown).
std::string current_folder();
// The size of a memory page.
std::size_t page_size();
// How many more bytes of address space the process may take: its limit
// (128 TiB when unlimited) less what it has mapped now.
std::uint64_t available_virtual_memory();

// Fills `size` bytes from the system's random source. False when the source
// fails (the buffer is then unspecified).
bool random_bytes(void* data, std::size_t size);

// A shared library loaded at run time; unloaded when the object goes.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { close(); }
    SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads `path` with its symbols private to it; false and error() when it
    // cannot be loaded. A library already open is closed first.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return handle_ != nullptr; }
    // Address of the named symbol, or null.
    void* symbol(const char* name) const;
    template <class Fn>
    Fn function(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }
    // The system's text for the last failure of open().
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Big-endian (network order) integers in a byte buffer.
inline std::uint16_t read_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((std::uint16_t(p[0]) << 8) | p[1]);
}
inline std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint64_t read_be64(const std::uint8_t* p) {
    return (std::uint64_t(read_be32(p)) << 32) | read_be32(p + 4);
}
inline void write_be16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void write_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
inline void write_be64(std::uint8_t* p, std::uint64_t v) {
    write_be32(p, static_cast<std::uint32_t>(v >> 32));
    write_be32(p + 4, static_cast<std::uint32_t>(v));
}

}  // namespace qel::platform
