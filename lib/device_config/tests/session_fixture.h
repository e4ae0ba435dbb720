// A scripted device session for the tests of the settings manager, the
// poller and the control transaction: it records each command and lets the
// test answer it with hand-written reply bytes.
#pragma once

#include "qel/device_config/library.h"
#include "qel/device_config/session.h"
#include "qel/device_config/settings_manager.h"
#include "test_support.h"

#include <deque>
#include <string>

namespace DevorraTest {

struct Sent {
  Qel::Devorra::TransactionClient* client;
  MessageHandle command;
  uint32_t retries;
  uint32_t timeout;
};

class ScriptedSession : public Qel::Devorra::SessionBase {
public:
  void send(Qel::Devorra::TransactionClient* client, MessageHandle command, uint32_t retries, uint32_t timeout,
            bool caller_sets) override {
    if (caller_sets) throw std::invalid_argument("Cannot specify the server transaction number");
    sent.push_back(Sent{client, command, retries, timeout});
  }
  bool supports_defaults() override { return defaults; }

  // The whole bytes of the oldest unanswered command.
  Bytes next_bytes() const {
    const MessageHandle& m = sent.front().command;
    return Bytes(m->get_data(), m->get_data() + m->bytes_stored());
  }
  // Answers the oldest command with a reply of this type and body.
  void reply(uint8_t type, const Bytes& body) {
    Sent s = sent.front();
    sent.pop_front();
    MessageHandle r = message_of(body);
    r->set_message_type(type);
    if (Qel::InstanceValidator::is_valid<Qel::Devorra::TransactionClient>(s.client)) s.client->on_message(s.command, r);
  }
  void fail() {
    Sent s = sent.front();
    sent.pop_front();
    s.client->on_failure(s.command, 1);
  }

  std::deque<Sent> sent;
  bool defaults = true;
};

// Records what a settings manager told its client.
struct RecordingClient : Qel::Devorra::SettingsManagerClient {
  void on_start_failure(Qel::Devorra::SettingsManager*, uint32_t code) override { log += "start_failure " + std::to_string(code) + ";"; }
  void on_started(Qel::Devorra::SettingsManager*) override { log += "started;"; }
  void on_defaults_loaded(Qel::Devorra::SettingsManager*) override { log += "defaults;"; }
  void on_commit_failure(Qel::Devorra::SettingsManager*, uint32_t code) override { log += "commit_failure " + std::to_string(code) + ";"; }
  void on_complete(Qel::Devorra::SettingsManager*, bool cancelled) override { log += cancelled ? "cancelled;" : "committed;"; }
  std::string log;
};

// A small description: device type 77, catalogue major 1; settings 1 to 4
// are texts (value bytes: the text and its terminator), 7 a uint2.
inline const char* small_dd() {
  return R"(<?xml version="1.0"?>
<device-description model-no="SIM-SMALL" device-type="77" supports-defaults="true">
  <setting-catalog major-version="1">
    <setting id="1" name="Long" sort-order="5"><string name="S" length="5000"/></setting>
    <setting id="2" name="Two" sort-order="4"><string name="S" length="600"/></setting>
    <setting id="3" name="Three" sort-order="3"><string name="S" length="600"/></setting>
    <setting id="4" name="Four" sort-order="2"><string name="S" length="600"/></setting>
    <setting id="7" name="Seven" sort-order="1" default="9"><uint2 name="U"/></setting>
  </setting-catalog>
</device-description>)";
}

inline Qel::Devorra::LibraryHandle small_library() {
  const std::string text = small_dd();
  return Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(text.data(), uint32_t(text.size()), ""));
}

}  // namespace DevorraTest
