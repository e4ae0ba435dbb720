#include "router_fuzz.h"

#include "../tests/link_frame.h"
#include "../tests/manual_loop.h"
#include "qel/trellan/transaction.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Qel::Fuzz {

namespace {

using namespace Qel::Trellan;

// Answers what the router asks and drops what it sends.
class SinkPort : public PortBase {
public:
  explicit SinkPort(Router& router) : router_(router) {}
  ~SinkPort() override { *alive_ = false; }
  void on_message_ready(uint16 neighbour, uint32) override {
    qel::platform::main_loop().post([this, neighbour, alive = alive_] {
      if (!*alive) return;
      Qel::SharedPtr<Message> next;
      while (router_.get_next_message(this, neighbour, next)) ++sent;
    });
  }
  void transmit_message(const Qel::SharedPtr<Message>&) override { ++sent; }
  void on_message_withdrawn(uint16) override {}
  uint16 get_beacon_interval() override { return 10; }
  uint16 get_verify_interval() override { return 30; }
  uint32 get_worst_case_response() override { return 1000; }
  HopMetric get_hop_metric() override { return HopMetric(1); }
  bool session_is_open(uint16, uint16) override { return true; }
  bool is_ready() override { return true; }
  bool link_is_active() override { return true; }
  bool suppresses_hello() override { return false; }
  void on_neighbour_goodbye(uint16) override {}
  bool is_neighbour_allowed(uint16 address) override { return address != 0 && address != 4095; }
  bool is_dialed_link() override { return false; }
  void on_route_used(uint16, uint16) override {}
  StrAsc get_name() override { return "fuzz"; }
  uint32 sent = 0;

private:
  Router& router_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class XorCipher : public CipherBase {
public:
  uint32 get_max_payload() override { return 512; }
  void encode(StrBin& out, const void* bytes, uint32 count) override { apply(out, bytes, count); }
  void decode(StrBin& out, const void* bytes, uint32 count) override { apply(out, bytes, count); }
  uint8 get_cipher_code() override { return 5; }
  void set_envelope_header(const void*, uint32) override {}

private:
  static void apply(StrBin& out, const void* bytes, uint32 count) {
    for (uint32 i = 0; i < count; ++i) {
      const uint8 b = static_cast<const uint8*>(bytes)[i] ^ 0x5A;
      out.append(&b, 1);
    }
  }
};

void check(bool property, const char* what) {
  if (property) return;
  std::fprintf(stderr, "router fuzz property broken: %s\n", what);
  std::abort();
}

}  // namespace

int router_message_one_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TrellanTest::ManualLoop& env = TrellanTest::ManualLoop::instance();
  {
    Router router(env.timer);
    SinkPort port(router);
    router.add_port(&port);
    router.set_this_node_address(1);
    router.on_neighbour_hello(&port, 2, false, 1, 30);
    router.on_neighbour_hello(&port, 2, true, 1, 30);
    if (data[0] & 1) router.set_leaf_node(true);
    if (data[0] & 2) router.set_cipher(4095, Qel::SharedPtr<CipherBase>(new XorCipher));
    if (data[0] & 4) router.add_static_route(77, &port, 2);
    uint32 at = 1;
    uint32 frames = 0;
    try {
      while (at < size) {
        const auto whole = TrellanTest::frame_size(data + at, uint32(size - at));
        if (!whole) break;
        auto message = TrellanTest::decode_frame(data + at, *whole);
        at += *whole;
        ++frames;
        router.on_neighbour_heard(&port, message->physical_source, false);
        router.on_port_message(&port, message);
        env.loop.run_until_idle();
      }
    } catch (const std::invalid_argument&) {
      // A frame that cannot be read ends the input.
    }
    for (int i = 0; i < 3; ++i) {
      env.clock->advance(1000);
      env.pass();
    }
    // Every frame can add a few records and messages, never more.
    check(router.get_unrouted_messages().size() <= 8 * (frames + 1), "unrouted messages bounded");
    check(router.get_transactions().size() <= 4 * (frames + 1), "transactions bounded");
    check(router.get_neighbours().size() <= 2 * (frames + 1), "neighbours bounded");
    router.shut_down();
  }
  env.loop.run_until_idle();
  return 0;
}

}  // namespace Qel::Fuzz
