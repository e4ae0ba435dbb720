#include "qel/platform/trace.h"
#include "../../shm/tests/private_runtime_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qel::platform;
namespace fs = std::filesystem;

namespace {

struct TraceTest : ::testing::Test {
    qel::platform::testing::PrivateRuntimeDir runtime;
    const fs::path& dir = runtime.path();
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(TraceTest, SilentWithoutAReader) {
    EXPECT_FALSE(trace_write("trace", "nobody listens"));
    EXPECT_FALSE(fs::exists(dir / "qel"));  // writing creates nothing
    {
        auto reader = TraceReader::open("trace");
        ASSERT_TRUE(reader);
    }
    EXPECT_FALSE(fs::exists(dir / "qel" / "debug" / "trace"));
    EXPECT_FALSE(trace_write("trace", "reader gone"));
}

TEST_F(TraceTest, LinesReachTheListeningReader) {
    std::string error;
    auto reader = TraceReader::open("MsgTrace", &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->path(), (dir / "qel" / "debug" / "msgtrace").string());
    EXPECT_EQ(mode_of(reader->path()), 0600u);
    EXPECT_EQ(mode_of(dir / "qel"), 0700u);
    EXPECT_EQ(mode_of(dir / "qel" / "debug"), 0700u);

    EXPECT_TRUE(trace_write("msgtrace", "<--  100    1    4 Query Server: 00 AB "));
    EXPECT_TRUE(trace_write("MSGTRACE", ""));
    EXPECT_TRUE(trace_write("msgtrace", std::string(kMaxTraceLine + 10, 'x')));
    EXPECT_FALSE(trace_write("other", "not this channel"));
    std::string line;
    ASSERT_TRUE(reader->receive(line, 1000));
    EXPECT_EQ(line, "<--  100    1    4 Query Server: 00 AB ");
    ASSERT_TRUE(reader->receive(line, 1000));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(reader->receive(line, 1000));
    EXPECT_EQ(line.size(), kMaxTraceLine);
    EXPECT_FALSE(reader->receive(line, 0));

    EXPECT_FALSE(TraceReader::open("msgtrace", &error));  // one reader a channel
    EXPECT_NE(error.find("already has a reader"), std::string::npos) << error;
}

TEST_F(TraceTest, ADeadReadersSocketIsReplaced) {
    auto reader = TraceReader::open("trace");
    ASSERT_TRUE(reader);
    const std::string path = reader->path();
    // Leave a socket behind as a crashed reader would.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    reader.reset();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(trace_write("trace", "lost"));
    reader = TraceReader::open("trace");
    ASSERT_TRUE(reader);
    EXPECT_TRUE(trace_write("trace", "found"));
}

TEST_F(TraceTest, WriterIgnoresAFolderOthersCanReach) {
    auto reader = TraceReader::open("trace");
    ASSERT_TRUE(reader);
    ::chmod((dir / "qel" / "debug").c_str(), 0777);
    EXPECT_FALSE(trace_write("trace", "would leak"));
    ::chmod((dir / "qel" / "debug").c_str(), 0700);
    EXPECT_TRUE(trace_write("trace", "private again"));
}

TEST_F(TraceTest, ReaderPresenceIsCheckedAtMostEveryFewHundredMilliseconds) {
    using namespace std::chrono;
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(trace_reader_present("presence", t0));
    // A reader in this process is seen at once, also when it goes.
    {
        auto reader = TraceReader::open("Presence");
        ASSERT_TRUE(reader);
        EXPECT_TRUE(trace_reader_present("presence", t0));
    }
    EXPECT_FALSE(trace_reader_present("PRESENCE", t0));
    // A reader in another process: seen once the last answer is old enough.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto reader = TraceReader::open("presence");
        char c = reader ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
        [[maybe_unused]] auto r = ::read(done[0], &c, 1);
        reader.reset();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    const auto t1 = t0 + milliseconds(10);
    EXPECT_FALSE(trace_reader_present("presence", t1));  // the answer of t0 still stands
    const auto t2 = t0 + milliseconds(kReaderCheckMs);
    EXPECT_TRUE(trace_reader_present("presence", t2));
    [[maybe_unused]] auto w = ::write(done[1], &c, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(trace_reader_present("presence", t2 + milliseconds(kReaderCheckMs - 1)));
    EXPECT_FALSE(trace_reader_present("presence", t2 + milliseconds(kReaderCheckMs)));
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(RedactSecrets, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"Logon user=admin password=hunter2 ok", "Logon user=admin password=*** ok"},
        {"Password: \"two words\", next", "Password: ***, next"},
        {"UserPwd='x y';port=6789", "UserPwd=***;port=6789"},
        {"digest=0A1B2C&mode=1", "digest=***&mode=1"},
        {"CipherKey = K3MW8Z2R", "CipherKey = ***"},
        {"{secret:abc}", "{secret:***}"},
        {"connect tcp://alice:s3cret@host:6789/x", "connect tcp://alice:***@host:6789/x"},
        {"http://host:80/path", "http://host:80/path"},
        {"port=6789 host=LocalHost", "port=6789 host=LocalHost"},
        {"key", "key"},
        {"password=", "password="},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(redact_secrets(in), out) << in;
}

TEST_F(TraceTest, ReaderProgramPrintsLinesUntilInterrupted) {
    // The program sits in bin/ beside the tests/ folder of this binary.
    const char* env = std::getenv("QEL_BIN_DIR");
    const std::string bin =
        env ? std::string(env) : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        const std::string prog = bin + "/qel-trace";
        ::execl(prog.c_str(), prog.c_str(), "Trace", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Wait for the reader to bind its socket.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!trace_write("trace", "first") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(trace_write("trace", "tab\there\x1b[2J password=pw"));
    ::kill(child, SIGINT);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text, "first\ntab\there\\x1B[2J password=***\n");
    EXPECT_FALSE(fs::exists(dir / "qel" / "debug" / "trace"));
}

}  // namespace
