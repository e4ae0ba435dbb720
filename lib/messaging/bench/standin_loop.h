// The stand-in server on the loopback and the headless loop with the event
// dispatcher: what the messaging benchmarks run their clients against.
#pragma once

#include "qel/core/events.h"
#include "qel/messaging/router.h"
#include "qel/messaging/socket_connection.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace benchsupport {

// Ends the benchmark program with a reason on standard error.
[[noreturn]] inline void give_up(const char* program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  std::exit(1);
}

struct StandInLoop {
  qel::mirex::StandInServer server;
  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scoped{loop};

  explicit StandInLoop(const char* program) {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.security = false;
    std::string error;
    if (!server.start(options, &error)) give_up(program, "stand-in: " + error);
  }
  // A router on a new TCP connection to the server.
  Qel::SharedPtr<Qel::Messaging::Router> router() {
    return Qel::SharedPtr<Qel::Messaging::Router>(
        new Qel::Messaging::Router(new Qel::Win32::SocketConnection("127.0.0.1", server.port())));
  }
};

}  // namespace benchsupport
