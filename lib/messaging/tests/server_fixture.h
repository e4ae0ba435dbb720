// A stand-in server on a free TCP port with one account, and the headless
// loop with a manual clock, for the client tests.
#pragma once

#include "qel/messaging/router.h"
#include "qel/messaging/socket_connection.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace msgtest {

class ServerFixture : public ::testing::Test {
protected:
  void SetUp() override { start_server("1.3.14.2"); }

  void start_server(const std::string& version) {
    server.stop();
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.security = true;
    options.version = version;
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
    server.add_account("ann", "pw", 3000);
  }

  Qel::SharedPtr<Qel::Messaging::Router> new_router() {
    return Qel::SharedPtr<Qel::Messaging::Router>(
        new Qel::Messaging::Router(new Qel::Win32::SocketConnection("127.0.0.1", server.port())));
  }

  template <class C>
  void log_on(C& client, const std::u16string& password = u"pw") {
    client.set_logon_name(u"ann");
    client.set_logon_password(password);
    client.set_application_name(u"Test");
  }

  bool run_until(const std::function<bool()>& pred) { return loop.run_until(pred, 5000); }

  qel::mirex::StandInServer server;
  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scoped{loop};
};

}  // namespace msgtest
