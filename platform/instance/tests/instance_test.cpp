#include "qel/platform/instance.h"

#include "private_runtime_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using qel::platform::SingleInstanceGuard;
using qel::platform::testing::PrivateRuntimeDir;

// One probe process: its standard input held open (closing it ends a first
// instance) and its output read line by line.
class Probe {
public:
    explicit Probe(const std::string& name) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = QEL_INSTANCE_PROBE;
        char* argv[] = {program.data(), const_cast<char*>(name.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Probe() {
        end();
        if (stdout_ >= 0) ::close(stdout_);
    }
    // The next line, or "" after the time-out.
    std::string line(int timeout_ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) return {};
            char chunk[256];
            const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, std::size_t(n));
        }
    }
    void kill_hard() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        end();
    }
    void end() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    std::string buffer_;
};

TEST(SingleInstanceGuard, FirstAndLaterProcesses) {
    PrivateRuntimeDir runtime;
    Probe first("probe");
    ASSERT_EQ(first.line(), "first");
    {
        Probe second("probe");
        EXPECT_EQ(second.line(), "later");
    }
    EXPECT_EQ(first.line(), "signal");
    // A first instance ended by force leaves its lock to the next start.
    first.kill_hard();
    Probe next("probe");
    EXPECT_EQ(next.line(), "first");
}

TEST(SingleInstanceGuard, SimultaneousStartsYieldOneFirst) {
    PrivateRuntimeDir runtime;
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < 4; ++i) probes.push_back(std::make_unique<Probe>("race"));
        int firsts = 0;
        for (auto& p : probes) {
            const std::string l = p->line();
            ASSERT_TRUE(l == "first" || l == "later") << l;
            firsts += l == "first";
        }
        EXPECT_EQ(firsts, 1) << "round " << round;
    }
}

TEST(SingleInstanceGuard, DestroyingTheFirstEndsItsThreadPromptly) {
    PrivateRuntimeDir runtime;
    std::atomic<int> signals{0};
    auto guard = SingleInstanceGuard::start("prompt", [&] { ++signals; });
    ASSERT_TRUE(guard);
    ASSERT_TRUE(guard->is_first());
    auto later = SingleInstanceGuard::start("prompt", {});
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->is_first());
    EXPECT_TRUE(later->signalled());
    for (int i = 0; i < 500 && signals == 0; ++i) ::usleep(2000);
    EXPECT_EQ(signals, 1);
    const auto t0 = std::chrono::steady_clock::now();
    guard.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    // The name is free again.
    auto again = SingleInstanceGuard::start("prompt", {});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->is_first());
}

TEST(PrivateFile, AppendThenTakeLeavesNoFile) {
    PrivateRuntimeDir runtime;
    const std::string path = (runtime.path() / "handover").string();
    EXPECT_FALSE(qel::platform::take_private_file(path, 1024).has_value());
    ASSERT_TRUE(qel::platform::append_private_line(path, "one\r\n"));
    ASSERT_TRUE(qel::platform::append_private_line(path, "two\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto content = qel::platform::take_private_file(path, 1024);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(*content, "one\r\ntwo\r\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(runtime.path()), {}), 0);
}

TEST(PrivateFile, UntrustedOrOversizedFilesAreRefused) {
    PrivateRuntimeDir runtime;
    const std::string path = (runtime.path() / "handover").string();
    std::ofstream(path) << "x\n";
    ::chmod(path.c_str(), 0644);
    std::string error;
    EXPECT_FALSE(qel::platform::append_private_line(path, "y\n", &error));
    EXPECT_NE(error.find("not a private file"), std::string::npos);
    EXPECT_FALSE(qel::platform::take_private_file(path, 1024, &error).has_value());
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(qel::platform::append_private_line(path, std::string(100, 'a')));
    EXPECT_FALSE(qel::platform::take_private_file(path, 50, &error).has_value());
    EXPECT_NE(error.find("larger than"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(UserData, SealedUnderTheUsersKeyOnly) {
    std::string sealed;
    {
        PrivateRuntimeDir runtime;
        ASSERT_TRUE(qel::platform::protect_user_data("secret pw", sealed));
        EXPECT_EQ(sealed.size(), 12u + 9u + 16u);
        EXPECT_EQ(sealed.find("secret"), std::string::npos);
        std::string plain;
        ASSERT_TRUE(qel::platform::unprotect_user_data(sealed, plain));
        EXPECT_EQ(plain, "secret pw");
        struct stat st {};
        ASSERT_EQ(::stat((runtime.path() / "qel/user-data.key").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::string altered = sealed;
        altered[14] ^= 1;
        EXPECT_FALSE(qel::platform::unprotect_user_data(altered, plain));
        EXPECT_FALSE(qel::platform::unprotect_user_data(sealed.substr(0, 20), plain));
    }
    PrivateRuntimeDir other;   // another key
    std::string plain;
    EXPECT_FALSE(qel::platform::unprotect_user_data(sealed, plain));
}

}  // namespace
