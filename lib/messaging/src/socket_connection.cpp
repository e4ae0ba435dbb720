#include "qel/messaging/socket_connection.h"

#include "qel/core/exceptions.h"
#include "qel/core/report.h"
#include "qel/messaging/router.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/os.h"

#include <cerrno>
#include <mutex>

namespace Qel {

// ---- addresses ---------------------------------------------------------------

SocketAddress::SocketAddress(const std::string& host, uint16 port) {
  std::vector<SocketAddress> all;
  try {
    resolve(all, host, port);
  } catch (const std::exception&) {
    return;
  }
  if (!all.empty()) *this = all.front();
}

void SocketAddress::resolve(std::vector<SocketAddress>& addresses, const std::string& host, uint16 port,
                            bool passive, bool numeric) {
  unsigned flags = qel::platform::kResolveAny;
  if (passive || host.empty())
    flags = qel::platform::kResolvePassive | (numeric ? qel::platform::kResolveNumericHost : 0u);
  else
    flags = numeric ? qel::platform::kResolveNumericHost : qel::platform::kResolveCanonicalName;
  std::vector<qel::platform::Endpoint> found;
  const int rc = qel::platform::resolve_endpoints(host.empty() ? nullptr : host.c_str(), port, flags, found);
  // The resolver's own codes are negative; the failure reads in the socket
  // library's codes ("11001" and "no such host is known", ...).
  if (rc != 0) throw Win32::OsException(uint32(Win32::winsock_error_code(rc)), "address resolution failed");
  addresses.clear();
  for (const auto& endpoint : found) {
    const SocketAddress candidate(endpoint);
    bool seen = false;
    for (auto& known : addresses) seen = seen || known == candidate;
    if (!seen && !candidate.empty()) addresses.push_back(candidate);
  }
}

std::string SocketAddress::format() const {
  if (empty()) return {};
  const std::string host = get_address();
  const std::string port = std::to_string(get_port());
  return endpoint_.is_ipv6() ? "[" + host + "]:" + port : host + ":" + port;
}

namespace Win32 {

using Messaging::Message;
namespace platform = qel::platform;

namespace {

std::mutex resolver_lock;
SocketConnection::Resolver resolver_hook;

std::vector<SocketAddress> resolve_host(const std::string& host, uint16 port) {
  {
    std::lock_guard<std::mutex> guard(resolver_lock);
    if (resolver_hook) return resolver_hook(host, port);
  }
  std::vector<SocketAddress> addresses;
  try {
    SocketAddress::resolve(addresses, host, port);
  } catch (const std::exception&) {
    addresses.clear();
  }
  return addresses;
}

}  // namespace

void SocketConnection::set_resolver(Resolver resolver) {
  std::lock_guard<std::mutex> guard(resolver_lock);
  resolver_hook = std::move(resolver);
}

SocketConnection::SocketConnection(const std::string& host, uint16 port) : host_(host), port_(port) {}

SocketConnection::SocketConnection(int accepted_socket)
    : socket_(accepted_socket), accepted_(true), connected_(true) {
  platform::make_non_blocking(socket_);
  update_watch();
}

SocketConnection::~SocketConnection() { drop_socket(); }

void SocketConnection::drop_socket() {
  if (watch_ != 0 && platform::has_main_loop()) platform::main_loop().unwatch(watch_);
  watch_ = 0;
  platform::close_socket(socket_);
  socket_ = -1;
  connected_ = false;
  send_blocked_ = false;
  read_ahead_ = false;
  receive_closed_ = false;
  receive_error_ = 0;
}

void SocketConnection::open() {
  if (accepted_) {
    connected_ = true;
    return;
  }
  drop_socket();
  ++link_;
  end_reported_ = false;
  stream_broken_ = false;
  // A new link starts from a clean stream: nothing half sent or half read
  // on an earlier link may leak into it.
  send_queue_.pop(send_queue_.size());
  receive_queue_.pop(receive_queue_.size());
  expecting_length_ = true;
  const auto found = resolve_host(host_, port_);
  addresses_.assign(found.begin(), found.end());
  if (addresses_.empty()) throw OsException(0, "name resolution failed");
  std::string failure;
  if (!connect_next(failure)) throw OsException(0, failure.c_str());
}

bool SocketConnection::connect_next(std::string& failure) {
  while (!addresses_.empty()) {
    const SocketAddress address = addresses_.front();
    addresses_.pop_front();
    socket_ = platform::open_stream_socket(address.endpoint());
    if (socket_ < 0) {
      failure = "socket creation failure";
      continue;
    }
    bool in_progress = false;
    if (platform::connect_start(socket_, address.endpoint(), in_progress)) {
      update_watch();
      if (!in_progress) on_connect_result(0);
      return true;
    }
    platform::close_socket(socket_);
    socket_ = -1;
    failure = "connect failure";
  }
  return false;
}

void SocketConnection::update_watch() {
  if (socket_ < 0) return;
  unsigned events = platform::IoReadable;
  if (!connected_ || send_blocked_) events |= platform::IoWritable;
  if (watch_ == 0) {
    watch_ = platform::main_loop().watch(socket_, events, [this](unsigned ready) { on_ready(ready); });
    // Frames are handled in the turn that read them: a handler that runs a
    // nested loop (a modal dialog) still receives what comes next.
    platform::main_loop().set_watch_reentrant(watch_, true);
  } else
    platform::main_loop().set_watch_events(watch_, events);
}

void SocketConnection::close() { drop_socket(); }

void SocketConnection::fail(uint32 cause) {
  drop_socket();
  // Once a link: a loop nested in a handler may have read its end already.
  if (end_reported_) return;
  end_reported_ = true;
  report_failure(cause);
}

void SocketConnection::on_ready(unsigned events) {
  if (socket_ < 0) return;
  if (!connected_) {
    const int error = platform::connect_error(socket_);
    if (error == 0 && !(events & (platform::IoWritable | platform::IoError))) return;
    on_connect_result(error);
    return;
  }
  if (events & (platform::IoReadable | platform::IoError)) {
    // A received frame's handler may destroy this connection.
    const std::weak_ptr<char> alive = alive_;
    on_readable();
    if (alive.expired()) return;
  }
  if (socket_ >= 0 && (events & platform::IoWritable)) {
    send_blocked_ = false;
    update_watch();
    if (!send_queue_.empty()) flush();
  }
}

void SocketConnection::on_connect_result(int error) {
  if (error != 0) {
    if (watch_ != 0) platform::main_loop().unwatch(watch_);
    watch_ = 0;
    platform::close_socket(socket_);
    socket_ = -1;
    std::string failure;
    if (!connect_next(failure)) report_failure(Messaging::Router::cause_closed);
    return;
  }
  connected_ = true;
  update_watch();
  flush();
}

void SocketConnection::send(Message& message) {
  const uint32 length = message.bytes_stored();
  uint8 prefix[4];
  platform::write_be32(prefix, length);
  send_queue_.push(prefix, 4);
  send_queue_.push(message.get_data(), length);
  flush();
}

void SocketConnection::flush() {
  static uint8 piece[piece_size];
  bool sent_any = false;
  while (!send_blocked_ && connected_ && socket_ >= 0 && !send_queue_.empty()) {
    const uint32 n = send_queue_.copy(piece, piece_size);
    const long sent = platform::socket_send(socket_, piece, n);
    if (sent > 0) {
      send_queue_.pop(uint32(sent));
      sent_any = true;
    }
    if (sent < long(n)) {
      send_blocked_ = true;
      update_watch();
    }
  }
  // A request went out: a peer on this machine often answers before the
  // loop would wait, and the answer is then read at once, with no wait.
  if (sent_any && watch_ != 0) platform::main_loop().read_soon(watch_, [this] { return read_ahead(); });
  reset_watchdog();
}

bool SocketConnection::receive() {
  static uint8 buffer[piece_size];
  bool got_any = false;
  for (;;) {
    const long got = platform::socket_receive(socket_, buffer, sizeof buffer);
    if (got > 0) {
      receive_queue_.push(buffer, uint32(got));
      got_any = true;
      // A read that did not fill the buffer emptied the socket: the watch
      // reports what comes next, so no read is spent to learn it is empty.
      if (got < long(sizeof buffer)) break;
      continue;
    }
    if (got == platform::kSocketWouldBlock) break;
    // The end of the stream, or a receive error: one report, by on_readable.
    if (got == platform::kSocketFailed) receive_error_ = errno != 0 ? errno : EIO;
    receive_closed_ = true;
    return true;
  }
  return got_any;
}

bool SocketConnection::read_ahead() {
  if (socket_ < 0 || !connected_ || receive_closed_) return false;
  const bool got = receive();
  read_ahead_ = read_ahead_ || got;
  return got;
}

void SocketConnection::on_readable() {
  // What a read ahead got is handled here, in the turn that read it.
  if (!read_ahead_) receive();
  read_ahead_ = false;
  const bool closed = receive_closed_;
  const int receive_error = receive_error_;
  receive_closed_ = false;
  receive_error_ = 0;
  const bool bad = !take_frames();
  const std::weak_ptr<char> alive = alive_;
  const uint64 link = link_;
  deliver_frames();
  if (alive.expired() || (!bad && !closed)) return;
  if (!bad && receive_error != 0)
    Qel::trace("Qel::Win32::SocketConnection::onReceive -- connect failure: %s",
               WinsockException("receive failure", winsock_error_code(receive_error)).what());
  // The end of the link read here is told after its frames. When a handler
  // put a new link in its place meanwhile, the router still hears of the
  // end, and the new link stays.
  const uint32 cause = bad ? Messaging::Router::cause_handling : Messaging::Router::cause_closed;
  if (link_ == link)
    fail(cause);
  else
    report_failure(cause);
}

bool SocketConnection::take_frames() {
  if (stream_broken_) return true;  // told already
  try {
    for (;;) {
      if (expecting_length_) {
        if (receive_queue_.size() < 4) break;
        uint8 raw[4];
        receive_queue_.pop(raw, 4);
        expected_length_ = platform::read_be32(raw);
        // A frame shorter than a message header cannot be followed; one
        // longer than the bound is not buffered.
        if (expected_length_ < min_frame) throw MsgExcept("Invalid message length value received");
        if (expected_length_ > max_frame) throw MsgExcept("Not enough memory to buffer the message");
        expecting_length_ = false;
      } else {
        if (receive_queue_.size() < expected_length_) break;
        Message message(receive_queue_, expected_length_);
        expecting_length_ = true;
        if (message.get_message_type() != heartbeat_type) received_.push_back(std::move(message));
      }
    }
  } catch (const std::exception& e) {
    // The stream cannot be followed past a bad frame: the frames before it
    // are still delivered, then the link ends.
    Qel::trace("Qel::Win32::SocketConnection::onReceive -- connect failure: %s", e.what());
    stream_broken_ = true;
    receive_queue_.pop(receive_queue_.size());
    return false;
  }
  return true;
}

void SocketConnection::deliver_frames() {
  // Each frame goes to the router at once, in the order received, one at a
  // time from the member queue: a handler may close the link, open a new
  // one, destroy this connection or run a nested loop that reads and
  // delivers the next frames itself (the watch is re-entrant). Frames read
  // before a handler closed or replaced the link are still delivered, as
  // they were read.
  const std::weak_ptr<char> alive = alive_;
  while (!received_.empty()) {
    Message message = std::move(received_.front());
    received_.pop_front();
    deliver(message);
    if (alive.expired()) return;
  }
}

std::string SocketConnection::get_remote_address() const {
  if (socket_ < 0 || !connected_) return {};
  const platform::Endpoint peer = platform::peer_endpoint(socket_);
  if (peer.empty()) return {};
  return SocketAddress(peer).format();
}

}  // namespace Win32
}  // namespace Qel
