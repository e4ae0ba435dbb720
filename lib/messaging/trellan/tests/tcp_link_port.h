// A Trellan port over one TCP connection on 127.0.0.1, carrying link frames
// (link_frame.h). Reads are watched through the main loop; each frame
// received counts as its sender heard; a lost socket or a frame that cannot
// be read is a delivery failure of the port.
#pragma once

#include "link_frame.h"
#include "qel/platform/mainloop.h"
#include "qel/trellan/router.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace TrellanTest {

class TcpLinkPort : public Qel::Trellan::PortBase {
public:
  TcpLinkPort(Qel::Trellan::Router& router, std::string name) : router_(router), name_(std::move(name)) {
    router.add_port(this);
  }
  ~TcpLinkPort() override {
    *alive_ = false;
    drop(false);
    if (listener_ >= 0) {
      qel::platform::main_loop().unwatch(listen_watch_);
      ::close(listener_);
    }
  }

  // Listens on 127.0.0.1 and returns the port; the first caller is accepted.
  uint16 listen() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0)
      throw std::runtime_error("listen failed");
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    listen_watch_ = qel::platform::main_loop().watch(listener_, qel::platform::IoReadable, [this](unsigned) {
      const int accepted = ::accept(listener_, nullptr, nullptr);
      if (accepted >= 0 && socket_ < 0) attach(accepted);
    });
    return ntohs(address.sin_port);
  }

  void connect(uint16 port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(s);
      throw std::runtime_error("connect failed");
    }
    attach(s);
  }

  // Closes the socket as if the link broke.
  void break_link() { drop(true); }
  bool connected() const { return socket_ >= 0; }

  void on_message_ready(uint16 neighbour, uint32) override {
    targets_.insert(neighbour);
    if (drain_posted_) return;
    drain_posted_ = true;
    qel::platform::main_loop().post([this, alive = alive_] {
      if (!*alive) return;
      drain_posted_ = false;
      std::set<uint16> targets;
      targets.swap(targets_);
      Qel::SharedPtr<Qel::Trellan::Message> next;
      for (uint16 neighbour : targets)
        while (socket_ >= 0 && router_.get_next_message(this, neighbour, next)) send_frame(*next);
    });
  }
  void transmit_message(const Qel::SharedPtr<Qel::Trellan::Message>& message) override { send_frame(*message); }
  void on_message_withdrawn(uint16) override {}
  uint16 get_beacon_interval() override { return 0; }
  uint16 get_verify_interval() override { return 60; }
  uint32 get_worst_case_response() override { return 1000; }
  Qel::Trellan::HopMetric get_hop_metric() override { return Qel::Trellan::HopMetric(1); }
  bool session_is_open(uint16, uint16) override { return false; }
  bool is_ready() override { return true; }
  bool link_is_active() override { return socket_ >= 0; }
  bool suppresses_hello() override { return false; }
  void on_neighbour_goodbye(uint16 address) override { goodbyes.push_back(address); }
  bool is_neighbour_allowed(uint16) override { return true; }
  bool is_dialed_link() override { return false; }
  void on_route_used(uint16, uint16) override {}
  StrAsc get_name() override { return StrAsc(name_.c_str()); }

  // Changes a frame on its way out (tests).
  std::function<void(Bytes&)> tamper;
  std::vector<uint16> goodbyes;
  std::vector<Bytes> sent_frames;

private:
  void attach(int s) {
    socket_ = s;
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    watch_ = qel::platform::main_loop().watch(s, qel::platform::IoReadable, [this](unsigned) { on_readable(); });
    announce();
  }

public:
  // A hello request tells the other end that this node is there.
  void announce() {
    Qel::SharedPtr<Qel::Trellan::Message> request(new Qel::Trellan::TrelCtrlMessage);
    static_cast<Qel::Trellan::TrelCtrlMessage&>(*request).set_message_type(
        Qel::Trellan::TrelCtrlMessage::type_hello_request);
    request->destination = Qel::Trellan::Message::broadcast_address;
    request->source = request->physical_source = router_.get_this_node_address();
    request->physical_destination = Qel::Trellan::Message::broadcast_address;
    send_frame(*request);
  }

private:
  void send_frame(const Qel::Trellan::Message& message) {
    if (socket_ < 0) return;
    Bytes frame = encode_frame(message);
    sent_frames.push_back(frame);
    if (tamper) tamper(frame);
    size_t done = 0;
    while (done < frame.size()) {
      const ssize_t n = ::send(socket_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
      if (n <= 0) {
        drop(true);
        return;
      }
      done += size_t(n);
    }
  }

  void on_readable() {
    uint8 chunk[4096];
    const ssize_t n = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n <= 0) {
      drop(true);
      return;
    }
    received_.insert(received_.end(), chunk, chunk + n);
    try {
      for (;;) {
        const auto size = frame_size(received_.data(), uint32(received_.size()));
        if (!size) break;
        auto message = decode_frame(received_.data(), *size);
        received_.erase(received_.begin(), received_.begin() + *size);
        router_.on_neighbour_heard(this, message->physical_source, false);
        router_.on_port_message(this, message);
        if (socket_ < 0) return;
      }
    } catch (const std::invalid_argument&) {
      drop(true);  // a stream out of step cannot be read on
    }
  }

  void drop(bool report) {
    if (socket_ < 0) return;
    qel::platform::main_loop().unwatch(watch_);
    ::close(socket_);
    socket_ = -1;
    received_.clear();
    if (report) router_.on_port_delivery_failure(this, 0);
  }

  Qel::Trellan::Router& router_;
  std::string name_;
  int listener_ = -1;
  int socket_ = -1;
  qel::platform::WatchId listen_watch_ = 0;
  qel::platform::WatchId watch_ = 0;
  Bytes received_;
  std::set<uint16> targets_;
  bool drain_posted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace TrellanTest
