// Malformed frames, the server's life cycle inside one process, the C entry
// points, the program, and what is kept between runs.
#include "peer.h"

#include "qel/platform/mirexlib3.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ifaddrs.h>
#include <regex>
#include <sys/wait.h>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

StandInOptions open_world()
{
    return test_world(false);
}

const char* kQuery = "00000008 00000001 00000005";
const char* kQueryAck = "0000002A 00000001 00000006 00000005 0053 0074 0061 006E 0064"
                        "00000008 0031002E0033002E00310034002E0032";

TEST(Malformed, EachFrameHurtsOnlyItsOwnLink)
{
    struct Case {
        const char* what;
        const char* sent;
        const char* answer;   // nullptr: the link is closed
    } cases[] = {
        {"shorter than 8", "00000004 00000001", nullptr},
        {"longer than 16 MiB", "01000001 00000001 00000005", nullptr},
        {"unknown session", "00000008 00000009 00000068",
         "00000018 00000009 00000004 00000003 00000008 00000009 00000068"},
        {"truncated body", "00000008 00000001 00000005 0000000A 00000001 0000007F 0001",
         "0000001A 00000001 00000004 00000002 0000000A 00000001 0000007F 0001"},
        {"string count beyond body", "00000008 00000001 00000005 00000010 00000001 0000007C 00000000 7FFFFFFF",
         "00000020 00000001 00000004 00000002 00000010 00000001 0000007C 00000000 7FFFFFFF"},
        {"unsupported type", "00000008 00000001 00000005 00000008 00000001 000003E7",
         "00000018 00000001 00000004 00000001 00000008 00000001 000003E7"},
    };
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    Tcp bystander(server.port());
    for (auto& c : cases) {
        Tcp t(server.port());
        ASSERT_TRUE(t.ok());
        t.send(c.sent);
        if (!c.answer) {
            EXPECT_TRUE(t.closed()) << c.what;
        } else {
            auto f = t.frame();
            if (f && (*f)[11] == 6)
                f = t.frame();   // the query that opened the session
            ASSERT_TRUE(f) << c.what;
            EXPECT_EQ(show(*f), show(hex(c.answer))) << c.what;
        }
        bystander.send(kQuery);
        EXPECT_EQ(show(bystander.frame().value_or(Bytes{})), show(hex(kQueryAck))) << c.what;
    }
    {
        // Sessions per link are bounded; the one too many is closed at once.
        Tcp many(server.port());
        Bytes frames;
        for (std::uint32_t n = 1; n <= 1025; ++n) {
            Bytes f = hex("00000008 00000000 00000005");
            f[4] = std::uint8_t(n >> 24), f[5] = std::uint8_t(n >> 16), f[6] = std::uint8_t(n >> 8), f[7] = std::uint8_t(n);
            frames.insert(frames.end(), f.begin(), f.end());
        }
        many.send(frames);
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE(many.frame());
        EXPECT_EQ(show(many.frame().value_or(Bytes{})), show(hex("0000000C 00000401 00000003 00000002")));
    }
    {
        Tcp half(server.port());
        half.send("00000010 00000001");   // a frame cut short by a closing peer
    }
    InProc in(server);
    in.send("000000");
    EXPECT_TRUE(in.closed());
    bystander.send(kQuery);
    EXPECT_EQ(show(bystander.frame().value_or(Bytes{})), show(hex(kQueryAck)));
    bystander.send("00000008 00000000 00000001");   // heartbeats are answered
    EXPECT_EQ(show(bystander.frame().value_or(Bytes{})), show(hex("00000008 00000000 00000001")));
}

TEST(Lifecycle, StartServeStopRestartInOneProcess)
{
    StandInServer server;
    for (int round = 0; round < 3; ++round) {
        std::string err;
        ASSERT_TRUE(server.start(open_world(), &err)) << err;
        EXPECT_FALSE(server.start(open_world(), &err));
        Tcp tcp(server.port());
        InProc in(server);
        tcp.send(kQuery);
        EXPECT_EQ(show(tcp.frame().value_or(Bytes{})), show(hex(kQueryAck)));
        in.send("00000001 00000005");
        ASSERT_TRUE(in.frame());
        server.stop();
        EXPECT_FALSE(server.running());
        // Each open session hears that the server object went away.
        EXPECT_EQ(show(tcp.frame().value_or(Bytes{})), show(hex("0000000C 00000001 00000003 00000003")));
        EXPECT_TRUE(tcp.closed());
        EXPECT_EQ(show(in.frame().value_or(Bytes{})), show(hex("00000001 00000003 00000003")));
        EXPECT_TRUE(in.closed());
        EXPECT_EQ(server.connect([](std::uint32_t, const std::uint8_t*, std::size_t) {}), 0u);
    }
}

TEST(Listening, LoopbackOnlyUnlessABindAddressIsSet)
{
    std::string outside;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i && outside.empty(); i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
            if (std::string(text).rfind("127.", 0) != 0)
                outside = text;
        }
        ::freeifaddrs(list);
    }
    if (outside.empty())
        GTEST_SKIP() << "no address besides loopback";
    StandInServer server;
    ASSERT_TRUE(server.start(open_world()));
    EXPECT_FALSE(Tcp(server.port(), outside.c_str()).ok()) << outside;
    EXPECT_TRUE(Tcp(server.port(), "127.0.0.1").ok());
    server.stop();
    StandInOptions everywhere = open_world();
    everywhere.bind_address = "0.0.0.0";
    ASSERT_TRUE(server.start(everywhere));
    EXPECT_TRUE(Tcp(server.port(), outside.c_str()).ok()) << outside;
}

TEST(Listening, WithoutSecurityOnlyThisUsersPeersAreServedWhenAsked)
{
    StandInServer server;
    StandInOptions o = open_world();
    o.same_user_without_security = true;
    std::vector<std::string> lines;
    o.log = [&](const std::string& l) { lines.push_back(l); };
    ASSERT_TRUE(server.start(o));
    Tcp mine(server.port());
    mine.send(kQuery);
    EXPECT_TRUE(mine.frame());
    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root";
    // A child running as another user connects and is closed unserved.
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 'x';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            Tcp other(server.port());
            other.send(kQuery);
            c = other.frame(500) ? 's' : 'c';
        }
        [[maybe_unused]] auto n = ::write(result[1], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(result[0], &c, 1), 1);
    ::waitpid(child, nullptr, 0);
    ::close(result[0]);
    ::close(result[1]);
    EXPECT_EQ(c, 'c');
    mine.send(kQuery);
    EXPECT_TRUE(mine.frame());
    server.stop();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("another user") != std::string::npos; }),
              lines.end());
}

TEST(Lifecycle, DroppedConnectionLeavesTheOthers)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    Tcp a(server.port());
    a.send(kQuery);
    ASSERT_TRUE(a.frame());
    Tcp b(server.port());
    b.send(kQuery);
    ASSERT_TRUE(b.frame());
    InProc in(server);
    auto ids = server.connections();   // in order of arrival
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[2], in.id());
    server.drop_connection(ids[1]);
    EXPECT_TRUE(b.closed());
    a.send(kQuery);
    EXPECT_TRUE(a.frame());
    server.drop_connection(in.id());
    EXPECT_TRUE(in.closed());
}

// An in-process client answering the notices of a stopping server (the
// transport does so from the server's own thread) hands it frames that are
// taken in but find no link. After a restart two frames on their way at
// once must still be two frames: each is served once, with its own bytes.
TEST(Lifecycle, FramesSentWhileTheServerStopsLeaveNoSharedStorageAfterARestart) {
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    {
        Inbox inbox;
        std::uint32_t id = 0;
        id = server.connect([&](std::uint32_t event, const std::uint8_t* f, std::size_t n) {
            // Session Closed is answered with a Session Close, as a client does.
            if (event == 1 && n >= 8 && f[7] == 3) {
                const Bytes close = hex("00000001 00000002");
                server.send(id, close.data(), close.size());
            }
            inbox.put(event, f, n);
        });
        const Bytes query = hex("00000001 00000005");
        server.send(id, query.data(), query.size());
        ASSERT_TRUE(inbox.frame());
        server.stop();
        EXPECT_EQ(show(inbox.frame().value_or(Bytes{})), show(hex("00000001 00000003 00000003")));
    }
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    // A link whose close makes another send two queries at once, from a
    // task of the server that serves no frame of its own.
    InProc receiver(server);
    receiver.send("00000001 00000005");
    ASSERT_TRUE(receiver.frame());
    const std::uint32_t to = receiver.id();
    const std::uint32_t trigger = server.connect([&](std::uint32_t event, const std::uint8_t*, std::size_t) {
        if (event != 2) return;
        for (const char* q : {"00000002 00000005", "00000003 00000005"}) {
            const Bytes b = hex(q);
            server.send(to, b.data(), b.size());
        }
    });
    server.drop_connection(trigger);
    receiver.send("00000004 00000005");  // and nothing before its answer but theirs
    std::vector<std::string> heads;
    for (int i = 0; i < 3; ++i) {
        const Bytes f = receiver.frame().value_or(Bytes{});
        heads.push_back(show(Bytes(f.begin(), f.begin() + std::min<std::size_t>(f.size(), 8))));
    }
    EXPECT_EQ(heads, (std::vector<std::string>{show(hex("00000002 00000006")), show(hex("00000003 00000006")),
                                               show(hex("00000004 00000006"))}));
}

// The library entry points, as the host and the in-process transport call them.
wire::Inbox* g_inbox = nullptr;
int g_start_hooks = 0;

int32_t MIREX_CALL on_frame(uint32_t, uint32_t event, uint32_t size, void* buffer)
{
    g_inbox->put(event, static_cast<const std::uint8_t*>(buffer), size);
    if (buffer)
        mirex_messaging_buffer_delete(buffer);
    return 1;
}

void MIREX_CALL on_start() { ++g_start_hooks; }

TEST(LibraryEntryPoints, HostStartsConnectsStopsAndRestarts)
{
    wire::Inbox inbox;
    g_inbox = &inbox;
    int hooks_before = g_start_hooks;
    auto dir = std::filesystem::temp_directory_path() / ("mirex-lib-" + std::to_string(::getpid()));
    EXPECT_EQ(mirex_set_working_directory(dir.c_str()), 1);
    EXPECT_EQ(mirex_set_should_support_ip(0), 1);
    EXPECT_EQ(mirex_set_ip_bind_address("not an address"), 0);
    EXPECT_EQ(mirex_set_ip_bind_address("127.0.0.1"), 1);
    EXPECT_EQ(mirex_use_default_creation_map(), 1);
    static const int32_t registered = mirex_register_start_hook(on_start);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(mirex_start_connection(on_frame), 0u) << "no server yet";
    ASSERT_EQ(mirex_start_server_without_automation(), 1);
    EXPECT_EQ(mirex_server_is_started(), 1);
    EXPECT_EQ(mirex_enable_automation(), 1);
    EXPECT_EQ(g_start_hooks, hooks_before + 1);
    EXPECT_EQ(mirex_start_server(), 0);
    char error[200];
    EXPECT_GT(mirex_get_start_server_error(error, sizeof error), 0);

    uint32_t id = mirex_start_connection(on_frame);
    ASSERT_NE(id, 0u);
    Bytes query = hex("00000001 00000005");
    mirex_messaging_call_forward(id, 1, uint32_t(query.size()), query.data());
    auto f = g_inbox->frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(show(Bytes(f->begin(), f->begin() + 8)), show(hex("00000001 00000006")));

    EXPECT_EQ(mirex_stop_server(), 1);
    EXPECT_EQ(mirex_server_is_started(), 0);
    EXPECT_EQ(show(g_inbox->frame().value_or(Bytes{})), show(hex("00000001 00000003 00000003")));
    EXPECT_TRUE(g_inbox->closed());
    ASSERT_EQ(mirex_start_server(), 1);
    EXPECT_EQ(mirex_stop_server(), 1);
    std::filesystem::remove_all(dir);
}

TEST(Persistence, ChangedMapAndSettingsSurviveARestart)
{
    auto dir = std::filesystem::temp_directory_path() / ("mirex-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    StandInOptions o = open_world();
    o.work_dir = dir.string();
    {
        StandInServer server;
        ASSERT_TRUE(server.start(o));
        InProc in(server);
        in.send("00000001 00000005");
        ASSERT_TRUE(in.frame());
        in.send("00000001 00000067 00000001 00000001 0000000B 00000002 0FFC");
        EXPECT_EQ(show(in.frame().value_or(Bytes{})), show(hex("00000001 0000007B 00000001 00000001 0000000B 00000000")));
        ASSERT_TRUE(server.rename_device("Log", "Logger"));
    }
    StandInServer again;
    ASSERT_TRUE(again.start(o));
    EXPECT_EQ(show(again.setting(11)), show(hex("0FFC")));
    EXPECT_EQ(again.devices().at(1).name, "Logger");
    EXPECT_EQ(again.netmap_version(), 2u);
    again.stop();
    std::filesystem::remove_all(dir);
}

TEST(Program, ReportsItsPortAndServesUntilTerminated)
{
    const char* bin = std::getenv("QEL_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::string cmd = std::string(bin) + "/mirex-server --port 0 --world world.json --security off";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (::poll(&p, 1, kWaitMs) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    ::close(out[0]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex("listening on port ([0-9]+)"))) << line;
    Tcp t(std::uint16_t(std::stoi(m[1])));
    t.send(kQuery);
    EXPECT_EQ(show(t.frame().value_or(Bytes{})), show(hex(kQueryAck)));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    struct BadRun {
        const char* args;
        int status;
    } bad[] = {{"--security maybe", 2}, {"--port 70000", 2}, {"--frobnicate", 2},
               {"--port 0 --bind 999.1.1.1", 1}, {"--port 0 --world no-such-world.json", 1}};
    for (auto& b : bad) {
        std::string run = std::string(bin) + "/mirex-server " + b.args + " 2>/dev/null";
        EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), b.status) << b.args;
    }
}

} // namespace
