// The toolbar link against a small scripted IPC hub on a local TCP port.
#include "test_support.h"

#include "qel/messaging/socket_connection.h"
#include "qel/messaging/toolbar_communicator.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace msgtest;
using Qel::ToolbarCommunicator;
using namespace Qel::ForwardedToolbarMessage;

namespace {

class Window : public Qel::ToolbarCommunicatorClient {
public:
  void on_started(ToolbarCommunicator*) override { ++started; }
  bool on_hide(ToolbarCommunicator*) override { return note("hide"); }
  bool on_show(ToolbarCommunicator*) override { return note("show"); }
  bool on_restore(ToolbarCommunicator*) override { return note("restore"); }
  bool on_close(ToolbarCommunicator*) override { calls.push_back("close"); return agree_to_close; }
  bool on_close_refused(ToolbarCommunicator*) override { return answer_refusal_now; }
  void on_working_directory(ToolbarCommunicator*, const std::string& dir) override { directory = dir; }
  void on_forwarded_message(ToolbarCommunicator*, std::unique_ptr<ForwardedMessage> m) override {
    forwarded = std::move(m);
  }
  void on_failure(ToolbarCommunicator*, uint32 reason) override { failures.push_back(reason); }

  bool note(const char* call) {
    calls.push_back(call);
    return true;
  }
  int started = 0;
  bool agree_to_close = true;
  bool answer_refusal_now = true;
  std::string directory;
  std::vector<std::string> calls;
  std::unique_ptr<ForwardedMessage> forwarded;
  std::vector<uint32> failures;
};

class ToolbarTest : public ::testing::Test {
protected:
  void SetUp() override {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    router = Qel::SharedPtr<Qel::Messaging::Router>(
        new Qel::Messaging::Router(new Qel::Win32::SocketConnection("127.0.0.1", ntohs(a.sin_port))));
    link.set_application_name("TrellanGraph");
    link.start(&window, router);
    ASSERT_TRUE(loop.run_until([&] {
      pollfd p{listener, POLLIN, 0};
      return ::poll(&p, 1, 0) == 1;
    }, 2000));
    hub = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(hub, 0);
  }
  void TearDown() override {
    if (hub >= 0) ::close(hub);
    ::close(listener);
  }

  // The hub's side: frames with their length, as hex.
  void hub_send(const std::string& frame) {
    const Bytes body = hex(frame);
    Bytes b = hex("00000000");
    b[3] = uint8(body.size());
    b[2] = uint8(body.size() >> 8);
    b.insert(b.end(), body.begin(), body.end());
    ASSERT_EQ(::send(hub, b.data(), b.size(), 0), ssize_t(b.size()));
    loop.run_until([&] { return false; }, 30);
  }
  // The next frame from the tool without its length, or empty.
  Bytes hub_receive() {
    Bytes got;
    auto take = [&](size_t n) {
      Bytes b;
      for (int turns = 0; b.size() < n && turns < 200; ++turns) {
        uint8 c[256];
        const ssize_t r = ::recv(hub, c, std::min(sizeof c, n - b.size()), MSG_DONTWAIT);
        if (r > 0) b.insert(b.end(), c, c + r);
        else loop.run_until([] { return false; }, 5);
      }
      return b;
    };
    const Bytes length = take(4);
    if (length.size() < 4) return {};
    return take(size_t(length[2]) << 8 | length[3]);
  }

  qel::platform::HeadlessLoop loop;
  qel::platform::ScopedMainLoop scoped{loop};
  int listener = -1;
  int hub = -1;
  Qel::SharedPtr<Qel::Messaging::Router> router;
  Window window;
  ToolbarCommunicator link;
};

TEST_F(ToolbarTest, RegistrationAndServerAddress) {
  EXPECT_EQ(hub_receive(), hex("00000001 000005DD 0000000C 5472656C6C616E4772617068"));
  EXPECT_THROW(link.get_server_port(), Qel::exc_invalid_state);
  // Accepted, working folder "C:\W", host "10.0.0.2", port 7000, user "u",
  // password "pw", operation mode 1.
  hub_send("00000001 000005DE FF 00000004 433A5C57 00000008 31302E302E302E32 00001B58"
           "00000001 0075 00000002 00700077 00000001");
  EXPECT_EQ(window.started, 1);
  EXPECT_EQ(window.directory, "C:\\W");
  EXPECT_EQ(link.get_server_port(), 7000);
  EXPECT_EQ(link.get_server_host(), "10.0.0.2");
  EXPECT_FALSE(link.get_first_mode_flag());
  EXPECT_TRUE(link.get_second_mode_flag());
  // Mode 3; then an acknowledgement with only the folder keeps the defaults.
  hub_send("00000001 000005DE FF 00000000 00000000 00000000 00000000 00000000 00000003");
  EXPECT_TRUE(link.get_first_mode_flag());
  EXPECT_FALSE(link.get_second_mode_flag());
  hub_send("00000001 000005DE FF 00000000");
  EXPECT_EQ(link.get_server_port(), 6789);
  EXPECT_TRUE(link.get_first_mode_flag() && link.get_second_mode_flag());
  EXPECT_THROW(link.start(&window, router), Qel::exc_invalid_state);
}

TEST_F(ToolbarTest, WindowAndCloseRequests) {
  hub_receive();
  hub_send("00000001 000005DE FF 00000000");
  hub_send("00000001 000005DF 00000001");
  EXPECT_EQ(hub_receive(), hex("00000001 000005E0 FF"));
  hub_send("00000001 000005DF 00000007");
  EXPECT_EQ(hub_receive(), hex("00000001 000005E0 00"));
  EXPECT_EQ(window.calls, std::vector<std::string>{"restore"});

  hub_send("00000001 000005E1");
  EXPECT_EQ(hub_receive(), hex("00000001 000005F1"));
  EXPECT_EQ(hub_receive(), hex("00000001 000005E2 00000000"));

  // Refused and deferred: only the time-out cancel, the answer comes later.
  window.agree_to_close = false;
  window.answer_refusal_now = false;
  hub_send("00000001 000005E1");
  EXPECT_EQ(hub_receive(), hex("00000001 000005F1"));
  link.send_close_answer();
  EXPECT_EQ(hub_receive(), hex("00000001 000005E2 00000000"));
  link.send_close_answer();
  // Refused at once.
  window.answer_refusal_now = true;
  hub_send("00000001 000005E1");
  EXPECT_EQ(hub_receive(), hex("00000001 000005F1"));
  EXPECT_EQ(hub_receive(), hex("00000001 000005E2 00000001"));
}

TEST_F(ToolbarTest, ForwardedRequestsBothWays) {
  hub_receive();
  hub_send("00000001 000005DE FF 00000000");
  hub_send("00000001 000005EC 00000003 515151 00000005 00000004 00000005 662E646174");
  auto* open = dynamic_cast<MonvaraFileOpenMessage*>(window.forwarded.get());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->file_name, "f.dat");
  EXPECT_EQ(hub_receive(), hex("00000001 000005EE 00000005"));

  link.forward_message("Other", MonvaraFileOpenMessage("x"));
  EXPECT_EQ(hub_receive(), hex("00000001 000005EB 00000005 4F74686572 00000001 00000004 00000001 78"));
}

TEST_F(ToolbarTest, RefusalAndLostLink) {
  hub_receive();
  hub_send("00000001 000005DE 00");
  EXPECT_EQ(window.failures, std::vector<uint32>{2});
  EXPECT_EQ(link.get_state(), ToolbarCommunicator::registering);
  ::close(hub);
  hub = -1;
  loop.run_until([&] { return window.failures.size() == 2; }, 2000);
  EXPECT_EQ(window.failures, (std::vector<uint32>{2, 1}));
  EXPECT_EQ(link.get_state(), ToolbarCommunicator::standby);
}

}  // namespace
