// Test doubles of the Trellan router: a router that records what it logs,
// an in-memory port pair that carries link frames through the main loop, an
// XOR cipher, a client transaction and an echo client. Used by the tests,
// the benchmarks and the fuzz entry point's neighbours.
#pragma once

#include "link_frame.h"
#include "qel/platform/mainloop.h"
#include "qel/trellan/transaction.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TrellanTest {

using namespace Qel::Trellan;

class TestRouter : public Router {
public:
  using Router::Router;
  void log_debug(const StrAsc& source, const StrAsc& text) override {
    debug.emplace_back(source.c_str(), text.c_str());
  }
  void log_comms(int severity, const StrAsc& text) override { comms.emplace_back(severity, text.c_str()); }
  bool on_trelctrl_message(const Qel::SharedPtr<Message>& message) override {
    ctrl_seen.emplace_back(message->get_data()[0], message->encrypted);
    return Router::on_trelctrl_message(message);
  }
  std::vector<std::pair<uint8, bool>> ctrl_seen;  // type, decoded from an envelope
  bool logged_comms(const std::string& text) const {
    for (const auto& [severity, line] : comms)
      if (line == text) return true;
    return false;
  }
  bool logged_debug(const std::string& source, const std::string& text) const {
    for (const auto& [s, t] : debug)
      if (s == source && t == text) return true;
    return false;
  }
  std::vector<std::pair<std::string, std::string>> debug;
  std::vector<std::pair<int, std::string>> comms;
};

// One end of an in-memory link. Frames travel through the main loop; each
// frame received counts as its sender heard.
class MemoryPort : public PortBase {
public:
  MemoryPort(Router& router, std::string name) : router_(router), name_(std::move(name)) { router.add_port(this); }
  ~MemoryPort() override {
    *alive_ = false;
    if (peer_ != nullptr) peer_->peer_ = nullptr;
  }
  static void connect(MemoryPort& a, MemoryPort& b) {
    a.peer_ = &b;
    b.peer_ = &a;
  }
  // Drops the link: the other end loses its neighbour.
  void disconnect() {
    MemoryPort* peer = peer_;
    peer_ = nullptr;
    if (peer != nullptr) {
      peer->peer_ = nullptr;
      peer->router_.on_port_delivery_failure(peer, 0);
    }
    router_.on_port_delivery_failure(this, 0);
  }
  // Tells the other end that this node is there (a hello request).
  void announce() {
    Qel::SharedPtr<Message> request(new TrelCtrlMessage);
    static_cast<TrelCtrlMessage&>(*request).set_message_type(TrelCtrlMessage::type_hello_request);
    request->destination = Message::broadcast_address;
    request->source = request->physical_source = router_.get_this_node_address();
    transmit_message(request);
  }

  void on_message_ready(uint16 neighbour, uint32) override {
    ++ready_calls;
    if (drain_posted_) return;
    drain_posted_ = true;
    qel::platform::main_loop().post([this, alive = alive_] {
      if (!*alive) return;
      drain_posted_ = false;
      if (hold) return;
      drain();
    });
  }
  void drain() {
    Qel::SharedPtr<Message> next;
    std::set<uint16> targets;
    for (const auto& m : router_.get_unrouted_messages()) {
      if (m->use_port && m->port == this) targets.insert(m->physical_destination);
      if (auto route = router_.find_route(m->destination); route && route->port == this)
        targets.insert(route->neighbour);
    }
    for (uint16 neighbour : targets)
      while (router_.get_next_message(this, neighbour, next)) send_frame(*next);
  }
  void transmit_message(const Qel::SharedPtr<Message>& message) override { send_frame(*message); }
  void on_message_withdrawn(uint16) override { ++withdrawn; }
  uint16 get_beacon_interval() override { return beacon_interval; }
  uint16 get_verify_interval() override { return verify_interval; }
  uint32 get_worst_case_response() override { return worst_case_response; }
  HopMetric get_hop_metric() override { return HopMetric(hop_metric); }
  bool session_is_open(uint16, uint16) override { return session_open; }
  bool is_ready() override { return ready; }
  bool link_is_active() override { return active; }
  bool suppresses_hello() override { return suppress_hello; }
  void on_neighbour_goodbye(uint16 address) override { goodbyes.push_back(address); }
  bool is_neighbour_allowed(uint16 address) override { return refused.count(address) == 0; }
  bool is_dialed_link() override { return dialed; }
  void on_route_used(uint16, uint16 destination) override { routes_used.push_back(destination); }
  StrAsc get_name() override { return StrAsc(name_.c_str()); }

  void send_frame(const Message& message) {
    Bytes frame = encode_frame(message);
    frames.push_back(frame);
    if (tamper) tamper(frame);
    MemoryPort* peer = peer_;
    if (peer == nullptr) return;
    qel::platform::main_loop().post([peer, frame, alive = peer->alive_] {
      if (!*alive) return;
      auto m = decode_frame(frame.data(), uint32(frame.size()));
      peer->router_.on_neighbour_heard(peer, m->physical_source, false);
      peer->router_.on_port_message(peer, m);
    });
  }

  uint16 beacon_interval = 0;
  uint16 verify_interval = 60;
  uint32 worst_case_response = 1000;
  uint8 hop_metric = 1;
  bool session_open = false;
  bool ready = true;
  bool active = true;
  bool suppress_hello = false;
  bool dialed = false;
  bool hold = false;  // leave messages queued in the router
  std::set<uint16> refused;
  std::function<void(Bytes&)> tamper;
  std::vector<Bytes> frames;
  std::vector<uint16> goodbyes;
  std::vector<uint16> routes_used;
  int ready_calls = 0;
  int withdrawn = 0;

private:
  Router& router_;
  std::string name_;
  MemoryPort* peer_ = nullptr;
  bool drain_posted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Every byte xor-ed with a key; the plain text keeps its length.
class XorCipher : public CipherBase {
public:
  explicit XorCipher(uint8 key, uint8 code = 5) : key_(key), code_(code) {}
  uint32 get_max_payload() override { return 512; }
  void encode(StrBin& out, const void* bytes, uint32 count) override { apply(out, bytes, count); }
  void decode(StrBin& out, const void* bytes, uint32 count) override { apply(out, bytes, count); }
  uint8 get_cipher_code() override { return code_; }
  void set_envelope_header(const void* bytes, uint32 count) override {
    header.assign(static_cast<const uint8*>(bytes), static_cast<const uint8*>(bytes) + count);
  }
  Bytes header;

private:
  void apply(StrBin& out, const void* bytes, uint32 count) {
    const uint8* in = static_cast<const uint8*>(bytes);
    for (uint32 i = 0; i < count; ++i) {
      const uint8 b = in[i] ^ key_;
      out.append(&b, 1);
    }
  }
  uint8 key_;
  uint8 code_;
};

// A transaction of a client of the node: sends one TrelCtrl command and
// records what comes back.
class ClientTran : public TrellanTran {
public:
  ClientTran(Router* router, const Qel::SharedPtr<OneShot>& timer, int32 priority, uint16 destination,
             Qel::SharedPtr<Message> command = Qel::SharedPtr<Message>())
      : TrellanTran(router, timer, priority, destination), command_(command) {}
  void format(std::ostream& out) const override { out << "Client"; }
  void on_opened() override {
    if (ask_focus) request_focus();
  }
  void on_focus_start() override {
    ++focus_starts;
    if (command_) {
      set_round_trip_time(1000);
      send_trelctrl(command_);
    }
  }
  void on_trelctrl_message(const Qel::SharedPtr<Message>& message) override {
    TrellanTran::on_trelctrl_message(message);
    responses.push_back(message->to_bytes());
    release_focus();
  }
  void on_failure(uint32 code) override {
    TrellanTran::on_failure(code);
    failures.push_back(code);
  }
  bool keeps_link() const override { return keeps; }
  bool ask_focus = true;
  bool keeps = false;
  int focus_starts = 0;
  std::vector<Bytes> responses;
  std::vector<uint32> failures;

private:
  Qel::SharedPtr<Message> command_;
};

// TrelCtrl 20: asks a node to echo `address` with packets of `size` bytes.
inline Qel::SharedPtr<Message> remote_echo_command(uint16 address, uint16 size) {
  Qel::SharedPtr<Message> command(new TrelCtrlMessage);
  static_cast<TrelCtrlMessage&>(*command).set_message_type(TrelCtrlMessage::type_remote_echo);
  command->write_uint2(address);
  command->write_uint2(size);
  return command;
}

class EchoClient : public TranEchoClient {
public:
  void on_complete(TranEcho* echo, uint32 outcome) override {
    outcomes.push_back(outcome);
    length = echo->get_echo_length();
  }
  std::vector<uint32> outcomes;
  uint16 length = 0;
};

}  // namespace TrellanTest
