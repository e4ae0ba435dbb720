// What a program needs of the system to run once per user and to hand work
// to its running instance: a guard that decides which process is first and
// carries a later start's signal to it, a private hand-over file, and data
// sealed under a per-user key.
//
// Everything lives in the per-user runtime folder of InstanceLock
// ($XDG_RUNTIME_DIR/qel or /tmp/qel-<uid>, mode 0700).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qel::platform {

// The first process of a name holds its InstanceLock (a flock, released
// when the holder dies in any way) and listens on its raise socket; every
// later process signals it once through that socket and holds nothing.
class SingleInstanceGuard {
public:
    using Signal = std::function<void()>;

    // Decides at once. In the first instance on_signal runs on the guard's
    // own thread for each signal of a later start, until the guard is
    // destroyed. Null, with error set, when the runtime folder cannot be
    // trusted or no thread can be started.
    static std::unique_ptr<SingleInstanceGuard> start(std::string_view name, Signal on_signal,
                                                      std::string* error = nullptr);
    ~SingleInstanceGuard();   // wakes and joins the guard's thread at once
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    bool is_first() const { return first_; }
    // Whether the later instance reached a listening first instance (a
    // first one still starting up has no socket yet).
    bool signalled() const { return signalled_; }

private:
    struct Impl;
    SingleInstanceGuard();
    std::unique_ptr<Impl> impl_;
    bool first_ = false;
    bool signalled_ = false;
};

// Appends one line (written whole, in one call) to a file of this user,
// creating it with mode 0600. A file that is a link, belongs to someone else
// or is open to others is refused.
bool append_private_line(const std::string& path, std::string_view line, std::string* error = nullptr);

// Takes the file away before reading it (renamed to a name of this process,
// so that a line appended meanwhile starts a new file), returns its content
// and removes it. Nothing when there is no file; error set when it cannot be
// trusted or is larger than max_bytes (it is removed all the same).
std::optional<std::string> take_private_file(const std::string& path, std::size_t max_bytes,
                                             std::string* error = nullptr);

// Seals data under this user's key (AES-256-GCM, a random 12-byte nonce, the
// 16-byte tag; the key is 32 random bytes in <runtime folder>/user-data.key,
// mode 0600, made on first use). Sealed = nonce, cipher text, tag.
bool protect_user_data(std::string_view plain, std::string& sealed, std::string* error = nullptr);
// False when the data was not sealed under this user's key or was altered.
bool unprotect_user_data(std::string_view sealed, std::string& plain, std::string* error = nullptr);

}  // namespace qel::platform
