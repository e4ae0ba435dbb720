// TCP sockets for the suite's links: stream-socket addresses and their
// look-up, connects, listeners and accepts, reads and writes that never block
// and never raise SIGPIPE, a wake-up event for a thread that waits on its
// sockets, and that wait itself.
//
// Sockets are plain descriptors (int, -1 for none) so that callers can hand
// them to the main loop's watches. Every socket made here is closed on exec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr;

namespace qel::platform {

// A socket address of any family: the bytes of the system's address
// structure.
class Endpoint {
public:
    static constexpr std::size_t kMaxLength = 128;

    Endpoint();
    // Copies the address; a null or over-long one leaves the endpoint empty.
    Endpoint(const sockaddr* address, std::uint32_t length);
    // 127.0.0.1 and the port.
    static Endpoint ipv4_loopback(std::uint16_t port);
    // The IPv6 address of 16 bytes in network order, port 0.
    static Endpoint ipv6(const std::uint8_t* bytes);

    bool empty() const { return length_ == 0; }
    // The system's address family number (0 when empty).
    int family() const;
    bool is_ipv4() const;
    bool is_ipv6() const;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(storage_); }
    std::uint32_t length() const { return length_; }

    // The numeric host as the resolver writes it back (an IPv6 link-local
    // address keeps its "%scope"); "" when empty or not convertible.
    std::string numeric_host() const;
    // The bare numeric address of an IPv4 or IPv6 endpoint, without scope;
    // "" for other families.
    std::string address_text() const;
    std::uint16_t port() const;
    void set_port(std::uint16_t port);
    // The 16 address bytes of an IPv6 endpoint; false for other families.
    bool ipv6_bytes(std::uint8_t* out) const;
    // Same family and host (IPv6 also the same scope); the ports are not
    // compared. Other families compare all their bytes.
    bool same_host(const Endpoint& other) const;

private:
    alignas(8) unsigned char storage_[kMaxLength];
    std::uint32_t length_ = 0;
};

// How resolve_endpoints looks a host up.
enum ResolveFlags : unsigned {
    kResolveAny = 0,
    kResolvePassive = 1,        // addresses to listen on (null host: every interface)
    kResolveNumericHost = 2,    // the host must be a numeric address
    kResolveCanonicalName = 4,  // ask for the canonical name as well
    kResolveIpv4Only = 8,
};

// The stream-socket addresses of host and port in the resolver's order
// (duplicates included). host may be null (see kResolvePassive). Returns 0,
// or the resolver's error code (found is then empty).
int resolve_endpoints(const char* host, std::uint16_t port, unsigned flags, std::vector<Endpoint>& found);
// The resolver's text for one of its error codes.
std::string resolver_error_text(int code);
// Whether text is a numeric IPv4 or IPv6 address.
bool is_numeric_address(const char* text);

// Results of the non-blocking calls below beside a count of bytes.
constexpr long kSocketWouldBlock = -1;
constexpr long kSocketFailed = -2;

// A new non-blocking stream socket of the endpoint's family; -1 on failure.
int open_stream_socket(const Endpoint& endpoint);
// Starts a non-blocking connect of a socket from open_stream_socket: true,
// with in_progress set when the outcome comes later (the socket turns
// writable; see connect_error); false when it failed at once (the socket
// stays open).
bool connect_start(int socket, const Endpoint& to, bool& in_progress);
// Connects and waits for the outcome; the socket then is non-blocking.
// -1 on failure.
int connect_wait(const Endpoint& to);
// The outcome of a started connect: 0, or the system's error number.
int connect_error(int socket);

// Binds the socket to the endpoint (the address reused at once; an IPv6
// socket takes IPv6 only). 0 or the system's error number.
int bind_socket(int socket, const Endpoint& at);
// Starts listening. 0 or the system's error number.
int listen_socket(int socket, int backlog);
// The address a socket is bound to, with 0 or the system's error number.
Endpoint local_endpoint(int socket, int& error);
// The address of a connected socket's peer; empty when there is none.
Endpoint peer_endpoint(int socket);
// A connection waiting on a listener, as a non-blocking socket; or
// kSocketWouldBlock (none waiting, or interrupted) or kSocketFailed, with
// the system's error number in *error when one is asked for.
int accept_socket(int listener, int* error = nullptr);
// Whether an accept failed for want of a descriptor or memory (EMFILE,
// ENFILE, ENOBUFS, ENOMEM): the connection stays waiting and the listener
// stays readable until one is free, so a loop that polls it would spin.
bool accept_lacks_resources(int error);

// Makes an existing socket non-blocking and closed on exec.
void make_non_blocking(int socket);
// Sends every small write at once instead of waiting to join it with the
// next one.
void set_no_delay(int socket);

// Reads what is there: the byte count (> 0), 0 at the end of the stream,
// kSocketWouldBlock or kSocketFailed.
long socket_receive(int socket, void* data, std::size_t size);
// Writes what fits now: the byte count, kSocketWouldBlock or kSocketFailed.
long socket_send(int socket, const void* data, std::size_t size);
// The same for two pieces that follow each other on the stream (a frame's
// header and body), written in one call: the count counts both.
long socket_send_pair(int socket, const void* first, std::size_t first_size, const void* second,
                      std::size_t second_size);
// Ends both directions (the peer sees the end of the stream).
void shutdown_socket(int socket);
void close_socket(int socket);

// What wait_sockets is asked for and reports.
enum SocketEvents : unsigned {
    kSocketReadable = 1,
    kSocketWritable = 2,
    kSocketClosed = 4,  // reported only: hang-up or an error on the socket
};

struct SocketWait {
    int socket = -1;  // ignored when negative
    unsigned events = 0;
    unsigned ready = 0;
};

// Waits up to timeout_ms (0: no wait; negative: no limit) until one of the
// sockets is ready.
// Returns how many are, 0 on time-out or an interrupted wait (every ready
// then 0), -1 on failure.
int wait_sockets(SocketWait* items, std::size_t count, int timeout_ms);

// A counter a thread's wait_sockets watches (its socket()) so that another
// thread can wake it.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool valid() const { return fd_ >= 0; }
    // The system's error number when the event could not be made.
    int error() const { return error_; }
    int socket() const { return fd_; }
    // Any thread: wakes the waiter.
    void signal();
    // The waiter: clears the signals seen.
    void drain();

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace qel::platform
