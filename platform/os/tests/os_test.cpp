#include "qel/platform/os.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

TEST(ProgramPath, NamesThisTestProgram) {
    const std::string path = qel::platform::program_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).filename(), "qel_os_test");
    EXPECT_EQ(qel::platform::program_folder() + "qel_os_test", path);
}

TEST(ProcessId, IsThisProcessAndDiffersInAChild) {
    const int id = qel::platform::process_id();
    EXPECT_GT(id, 0);
    EXPECT_EQ(id, static_cast<int>(::getpid()));
    // A child process reports its own number.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(qel::platform::process_id() == static_cast<int>(::getpid()) &&
                                    qel::platform::process_id() != id
                                ? 0
                                : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(RandomBytes, FillsTheWholeBuffer) {
    std::array<std::uint8_t, 64> a{}, b{};
    ASSERT_TRUE(qel::platform::random_bytes(a.data(), a.size()));
    ASSERT_TRUE(qel::platform::random_bytes(b.data(), b.size()));
    EXPECT_NE(a, b);  // 2^-512 to fail by chance
}

TEST(SharedLibrary, LoadsFindsAndReportsFailure) {
    qel::platform::SharedLibrary lib;
    EXPECT_FALSE(lib.open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(lib.error().empty());
    EXPECT_EQ(lib.symbol("strlen"), nullptr);

    ASSERT_TRUE(lib.open("libc.so.6")) << lib.error();
    using Strlen = std::size_t (*)(const char*);
    const auto fn = lib.function<Strlen>("strlen");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn("four"), 4u);
    EXPECT_EQ(lib.symbol("no_such_symbol_here"), nullptr);

    qel::platform::SharedLibrary moved(std::move(lib));
    EXPECT_FALSE(lib.is_open());
    EXPECT_TRUE(moved.is_open());
}

TEST(ByteOrder, ReadsAndWritesNetworkOrder) {
    // 0x01020304 and 0x0A0B on the wire, most significant byte first.
    const std::uint8_t wire[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(qel::platform::read_be16(wire), 0x0102u);
    EXPECT_EQ(qel::platform::read_be32(wire), 0x01020304u);
    EXPECT_EQ(qel::platform::read_be64(wire), 0x0102030405060708ull);
    std::uint8_t out[8] = {};
    qel::platform::write_be32(out, 0xFFFE0100u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFE);
    EXPECT_EQ(out[2], 0x01);
    EXPECT_EQ(out[3], 0x00);
    qel::platform::write_be16(out, 0xABCD);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);
    qel::platform::write_be64(out, 0x1122334455667788ull);
    EXPECT_EQ(qel::platform::read_be64(out), 0x1122334455667788ull);
}

TEST(PlatformOs, WorkingFolderAndPageSize) {
    EXPECT_EQ(qel::platform::current_folder(), std::filesystem::current_path().string());
    const std::size_t page = qel::platform::page_size();
    EXPECT_GE(page, 4096u);
    EXPECT_EQ(page & (page - 1), 0u);
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PlatformOs, UserDataFolderFollowsTheFreedesktopRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/"},
        {"/data/me/", "/home/me", "/data/me/"},
        {nullptr, "/home/me", "/home/me/.local/share/"},
        {"", "/home/me/", "/home/me/.local/share/"},
        {"relative/data", "/home/me", "/home/me/.local/share/"},  // only absolute paths count
        {nullptr, nullptr, ""},
        {nullptr, "not-absolute", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(qel::platform::user_data_folder(), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
