// Two processes of bin/quorvel under Xvfb: the second start brings the
// first to the front and ends without a window; once the first has gone a
// new start runs normally.
#include "private_runtime_dir.h"

#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include "MainTestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using maintest::BinDir;
using maintest::FreePort;

struct Program {
    pid_t pid = -1;
    fs::path log;
    Program(const fs::path& work, const fs::path& logFile) : log(logFile) {
        const std::string exe = BinDir() + "/quorvel";
        const std::string a1 = "/workdir=" + work.string();
        const std::string a2 = "/ipPort=" + std::to_string(FreePort());
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(fd, 2);
            ::execl(exe.c_str(), exe.c_str(), a1.c_str(), a2.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Waits for the end; -1 when it still runs after ms.
    int Wait(int ms) {
        for (int waited = 0; waited <= ms; waited += 50) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    void Kill() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    std::string Log() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~Program() { Kill(); }
};

// How long a start may take until it listens for raise requests (the
// second start: until it ends): seconds alone, far longer for a sanitizer
// build among other test programs on a busy machine (over 20 s seen with
// five copies beside the window tests). The waits end as soon as it is done.
constexpr int kStartWait = 60000;

bool WaitFor(const std::function<bool()>& pred, int ms) {
    for (int waited = 0; waited <= ms; waited += 50) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

}  // namespace

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    qel::platform::testing::PrivateRuntimeDir runtime;
    const fs::path work = runtime.path() / "work";
    const fs::path raise = runtime.path() / "qel" / "Quorvel.raise";

    Program first(work, runtime.path() / "first.log");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(raise); }, kStartWait)) << first.Log();

    Program second(work, runtime.path() / "second.log");
    EXPECT_NE(second.Wait(kStartWait), -1) << "the second start did not end";
    EXPECT_TRUE(WaitFor([&] { return first.Log().find("brought to the front") != std::string::npos; }, 10000))
        << first.Log();
    EXPECT_EQ(first.Wait(0), -1) << "the first instance ended";

    // After the first has gone, a new start runs and listens again.
    first.Kill();
    fs::remove(raise);
    Program third(work, runtime.path() / "third.log");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(raise); }, kStartWait)) << third.Log();
    EXPECT_EQ(third.Wait(500), -1) << third.Log();
    third.Kill();
}
