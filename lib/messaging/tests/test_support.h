// Shared helpers of the messaging tests: hex bytes and a connection that
// records what it is asked to send.
#pragma once

#include "qel/messaging/connection.h"
#include "qel/messaging/router.h"

#include <string>
#include <vector>

namespace msgtest {

using Bytes = std::vector<uint8>;

inline Bytes hex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    if (c == ' ') continue;
    const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(uint8(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

class FakeConnection : public Qel::Messaging::Connection {
public:
  void send(Qel::Messaging::Message& m) override {
    sent.push_back(m.to_bytes());
    reset_watchdog();
  }
  void on_first_session() override { ++first_sessions; }
  void on_last_session_closed() override { ++last_closed; }
  std::string get_peer_address() const override { return peer; }
  // The transport side.
  void receive(const Bytes& frame) {
    Qel::Messaging::Message m(frame.data(), uint32(frame.size()), true);
    deliver(m);
  }
  void fail(uint32 cause) { report_failure(cause); }

  std::vector<Bytes> sent;
  int first_sessions = 0;
  int last_closed = 0;
  std::string peer;
};

}  // namespace msgtest
