// Named shared memory and a named single-instance lock, private to the user.
//
// Names are free text (e.g. "Global\\Orvane_3.2"); the user id is part of
// the system name, so each user has their own objects. An existing object is
// trusted only when it belongs to this user and no one else may read or
// write it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qel::platform {

class SharedMemory {
public:
    static constexpr std::size_t kMaxSize = 64u << 20;

    // Creates a new zero-filled object of `size` bytes (mode 0600). Fails
    // when one of that name exists already.
    static std::unique_ptr<SharedMemory> create(std::string_view name, std::size_t size,
                                                std::string* error = nullptr);
    // Opens an existing object and maps its first `size` bytes. Fails when
    // it is missing, smaller than size, not owned by this user, or open to
    // group or others.
    static std::unique_ptr<SharedMemory> open(std::string_view name, std::size_t size,
                                              std::string* error = nullptr);
    // open, or create when there is none; *created tells which happened.
    static std::unique_ptr<SharedMemory> open_or_create(std::string_view name, std::size_t size,
                                                        bool* created = nullptr,
                                                        std::string* error = nullptr);
    // Removes the name; processes that have the object mapped keep it.
    static bool remove(std::string_view name);
    // The system name used for `name` ("/qel-<uid>-<escaped name>").
    static std::string system_name(std::string_view name);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    unsigned char* data() { return static_cast<unsigned char*>(data_); }
    const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }
    std::size_t size() const { return size_; }

    // Takes the object's owner hold without waiting: true when this mapping
    // has it (taken now or before), false while another mapping, of this
    // process or another, holds it. The hold belongs to the object, not to a
    // folder, so every process that maps it agrees on one holder; it ends
    // with the mapping or when the process ends in any way.
    bool try_hold();

private:
    SharedMemory(void* data, std::size_t size, int fd) : data_(data), size_(size), fd_(fd) {}
    static std::unique_ptr<SharedMemory> map(int fd, std::size_t size, std::string* error);
    void* data_;
    std::size_t size_;
    int fd_;
    bool held_ = false;
};

// Held by at most one process of this user at a time; released when the
// object is destroyed or the process ends in any way, so a crashed holder
// never blocks the next start. The lock file lives in $XDG_RUNTIME_DIR/qel,
// or in /tmp/qel-<uid> when that variable is unset or names no folder; the
// folder must belong to the user and be closed to others.
class InstanceLock {
public:
    // Null when another process holds the lock (error says so) or the lock
    // folder cannot be trusted.
    static std::unique_ptr<InstanceLock> acquire(std::string_view name,
                                                 std::string* error = nullptr);
    // The per-user runtime folder ($XDG_RUNTIME_DIR/qel or /tmp/qel-<uid>),
    // created 0700 when missing and checked; empty when it cannot be trusted.
    static std::string runtime_dir(std::string* error = nullptr);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

// The running instance's end of its raise requests: a Unix socket in the
// per-user runtime folder (mode 0600), which a second start of the same
// program connects to, asking the first to bring its window to the front.
// Only the holder of the InstanceLock of the same name should listen: a
// stale socket file left by a crashed holder is replaced.
class RaiseListener {
public:
    static std::unique_ptr<RaiseListener> listen(std::string_view name,
                                                 std::string* error = nullptr);
    ~RaiseListener();
    RaiseListener(const RaiseListener&) = delete;
    RaiseListener& operator=(const RaiseListener&) = delete;

    // The listening descriptor (non-blocking), to watch for readability.
    int fd() const { return fd_; }
    // Takes every waiting connection; true when at least one of them came
    // from a process of this user and asked for a raise. Never blocks.
    bool take_requests();
    const std::string& path() const { return path_; }

private:
    RaiseListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

// Asks the running instance named `name` to come to the front. False when
// nobody listens (error says why).
bool send_raise_request(std::string_view name, std::string* error = nullptr);

// Escapes a free-text name into one safe file-name component: letters,
// digits, '-' and '.' stay, every other byte becomes '_' and two hex digits.
std::string escape_object_name(std::string_view name);

}  // namespace qel::platform
