// The debug-trace channels: lines that a separate reader (qel-trace CHANNEL)
// may watch. Each channel is a Unix datagram socket bound by its reader
// under $XDG_RUNTIME_DIR/qel/debug/ (or /tmp/qel-<uid>/debug), folders 0700
// and socket 0600. Writing to a channel nobody reads costs one failed send
// and writes nothing. Channel names compare without case ("Trace" and
// "trace" are one channel).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qel::platform {

// Sends one line to the channel's reader, after redact_secrets. Never
// blocks: a line is dropped when the reader is missing or its queue is full.
// Lines longer than kMaxTraceLine bytes are cut. Thread-safe. Returns
// whether the line was handed to a reader.
inline constexpr std::size_t kMaxTraceLine = 60000;
bool trace_write(std::string_view channel, std::string_view line);

// Replaces the values of secret-looking fields with "***": a name that
// contains password, passwd, passphrase, pwd, secret, digest, token, key, hash or
// credential (any case) followed by '=' or ':' and the value (a quoted text
// or a run up to white space, ',', ';', '&' or a closing bracket), and the
// password of "scheme://user:password@host".
std::string redact_secrets(std::string_view line);

// The socket path of a channel (empty when it cannot be formed).
std::string trace_socket_path(std::string_view channel);

// Whether a reader listens on the channel, for callers that skip formatting
// a line nobody reads. The file system is asked at most once every
// kReaderCheckMs per channel; in between the last answer stands, so asking
// for every message costs no system call. A reader opened or closed in this
// process is seen at once. The second form takes the time (tests).
inline constexpr std::uint32_t kReaderCheckMs = 250;
bool trace_reader_present(std::string_view channel);
bool trace_reader_present(std::string_view channel, std::chrono::steady_clock::time_point now);

// The listening end of a channel. Binds the socket, replacing a stale one
// left by a reader that died; refuses when another reader is listening.
class TraceReader {
public:
    static std::unique_ptr<TraceReader> open(std::string_view channel,
                                             std::string* error = nullptr);
    ~TraceReader();  // removes the socket
    TraceReader(const TraceReader&) = delete;
    TraceReader& operator=(const TraceReader&) = delete;

    // Waits up to timeout_ms (-1: for ever) for a line. False on timeout,
    // interruption or error.
    bool receive(std::string& line, int timeout_ms);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    TraceReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace qel::platform
