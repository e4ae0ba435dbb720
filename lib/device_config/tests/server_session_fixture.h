// The stand-in server with the device-configuration world (device_world.json:
// the router under TrellanPort, named after that port, with Node_A 3 passing
// commands through, Node_B 4 emulated, Node_C 5 unreachable), a logged-on
// client whose session the device sessions share, and a recording
// transaction client.
#pragma once

#include "qel/device_config/mirex_trellan_session.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/testing/recording_clients.h"
#include "server_fixture.h"
#include "session_fixture.h"

#include <string>
#include <vector>

namespace DevorraTest {

// Records each reply (its whole bytes) or failure, in order.
struct TranRecorder : Qel::Devorra::TransactionClient {
  void on_message(MessageHandle&, MessageHandle& reply) override {
    replies.push_back(Bytes(reply->get_data(), reply->get_data() + reply->bytes_stored()));
  }
  void on_failure(MessageHandle&, uint32_t reason) override { failures.push_back(reason); }
  size_t count() const { return replies.size() + failures.size(); }
  std::vector<Bytes> replies;
  std::vector<uint32_t> failures;
};

class DeviceServerTest : public msgtest::ServerFixture {
protected:
  static constexpr uint16_t node_a = 3, node_b = 4, node_c = 5;
  static constexpr uint16_t node_b_code = 4660;

  void SetUp() override {
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.security = true;
    options.world_file = library_dir() + "/device_world.json";
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
    server.add_account("ann", "pw", 3000);
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    library = new Qel::Devorra::LibraryManager(library_dir());
    first = new msgtest::RecordingClient;
    log_on(*first);
    auto router = new_router();
    first->start(router);
    ASSERT_TRUE(run_until([&] { return first->ready > 0; }));
  }
  void TearDown() override {
    first.clear();
    Qel::Event::set_dispatcher(nullptr);
  }

  Qel::SharedPtr<Qel::Devorra::MirexTrellanSession> new_session(uint16_t node) {
    return new Qel::Devorra::MirexTrellanSession(library, Qel::SharedPtr<Mirex::ClientBase>(first), u"TrellanPort", node);
  }
  static MessageHandle command(uint8_t type, const Bytes& body) {
    MessageHandle m = message_of(body);
    m->set_message_type(type);
    return m;
  }

  Qel::Devorra::LibraryHandle library;
  Qel::SharedPtr<msgtest::RecordingClient> first;
};

}  // namespace DevorraTest
