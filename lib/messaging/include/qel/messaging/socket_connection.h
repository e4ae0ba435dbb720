// The TCP transport under a session router. Each message travels as its
// length (uint32, big-endian, counting the 8-byte header) followed by the
// message bytes. Non-blocking sockets watched through the process's main
// loop: everything runs on the GUI thread.
#pragma once

#include "qel/core/types.h"
#include "qel/messaging/byte_queue.h"
#include "qel/messaging/connection.h"
#include "qel/platform/socket.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qel {

// A socket address of any family (the bytes of the system's address
// structure, kept without its header).
class SocketAddress {
public:
  SocketAddress() = default;
  SocketAddress(const sockaddr* address, uint32 length) : endpoint_(address, length) {}
  explicit SocketAddress(const qel::platform::Endpoint& endpoint) : endpoint_(endpoint) {}
  // Resolves the host and takes the first address found (empty when none).
  SocketAddress(const std::string& host, uint16 port);

  // Every address of the host, in resolver order, without duplicates.
  // A failing look-up throws Win32::OsException "address resolution failed".
  static void resolve(std::vector<SocketAddress>& addresses, const std::string& host, uint16 port,
                      bool passive = false, bool numeric = false);

  bool empty() const { return endpoint_.empty(); }
  int family() const { return endpoint_.family(); }
  const sockaddr* get() const { return endpoint_.get(); }
  uint32 length() const { return endpoint_.length(); }
  const qel::platform::Endpoint& endpoint() const { return endpoint_; }
  std::string get_address() const { return endpoint_.numeric_host(); }
  uint16 get_port() const { return endpoint_.port(); }
  void set_port(uint16 port) { endpoint_.set_port(port); }
  // Numeric host ("[...]" for IPv6), ":" and the port.
  std::string format() const;
  bool operator==(const SocketAddress& other) const { return endpoint_.same_host(other.endpoint_); }

private:
  qel::platform::Endpoint endpoint_;
};

namespace Win32 {

class SocketConnection : public Messaging::Connection {
public:
  static constexpr uint32 piece_size = 2048;
  static constexpr uint32 min_frame = 8;
  static constexpr uint32 max_frame = 16u << 20;

  // Connects to host and port when the router opens its first session.
  SocketConnection(const std::string& host, uint16 port);
  // Wraps an accepted socket (connected at once).
  explicit SocketConnection(int accepted_socket);
  ~SocketConnection() override;

  void on_first_session() override { open(); }
  void on_last_session_closed() override { close(); }
  void send(Messaging::Message& message) override;
  std::string get_peer_address() const override { return get_remote_address(); }

  virtual void open();
  virtual void close();
  std::string get_remote_address() const;
  bool is_connected() const { return connected_; }

  // Replaces name resolution (tests); null restores the system resolver.
  using Resolver = std::function<std::vector<SocketAddress>(const std::string& host, uint16 port)>;
  static void set_resolver(Resolver resolver);

private:
  // Connects to the next address; false when none is left.
  bool connect_next(std::string& failure);
  void on_ready(unsigned events);
  void on_connect_result(int error);
  void on_readable();
  // Reads what the socket holds into receive_queue_, without blocking;
  // whether it got bytes, the end or an error (noted for on_readable).
  bool receive();
  // The loop's read before it would wait (read_soon): the same read, kept
  // for the on_readable call that follows in that turn.
  bool read_ahead();
  void flush();
  void update_watch();
  void drop_socket();
  // Closes the socket and tells the router once.
  void fail(uint32 cause);
  // Moves the whole frames received to received_; false at a bad frame.
  bool take_frames();
  // Hands the frames in received_ to the router, until none is left or a
  // handler destroyed this connection.
  void deliver_frames();

  int socket_ = -1;
  std::string host_;
  uint16 port_ = 0;
  bool accepted_ = false;
  bool send_blocked_ = false;
  bool expecting_length_ = true;
  bool connected_ = false;
  ByteQueue send_queue_;
  ByteQueue receive_queue_;
  // Whole frames not yet delivered.
  std::deque<Messaging::Message> received_;
  // Read ahead of the on_readable call that handles it; the end of the
  // stream or a receive error read and not yet reported.
  bool read_ahead_ = false;
  bool receive_closed_ = false;
  int receive_error_ = 0;
  // A bad frame was read: nothing more is taken from this link.
  bool stream_broken_ = false;
  uint32 expected_length_ = 0;
  std::deque<SocketAddress> addresses_;
  uint64 watch_ = 0;
  // Moved on by each new link: the end of an earlier link does not close
  // the one a handler opened meanwhile.
  uint64 link_ = 0;
  // The router heard of this link's end.
  bool end_reported_ = false;
  // Gone when the connection is: a received frame's handler may destroy it.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace Win32
}  // namespace Qel
