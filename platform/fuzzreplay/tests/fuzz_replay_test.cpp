// The replay programs' command line: which entry points take which files,
// what each file's line says, and the exit codes.
#include "qel/platform/fuzz_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace replay = qel::platform::fuzz_replay;

namespace {

std::vector<std::string> g_calls;

int quiet(const std::uint8_t* data, std::size_t size) {
    g_calls.push_back("quiet " + std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome run(const std::vector<replay::Entry>& entries, std::vector<std::string> args) {
    args.insert(args.begin(), "replay");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int code = replay::replay(int(argv.size()), argv.data(), entries, out, err);
    return {code, out.str(), err.str()};
}

class FuzzReplay : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        dir_ = std::filesystem::temp_directory_path() / ("qel-fuzz-replay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path dir_;
    std::vector<replay::Entry> two_{replay::entry("quiet", quiet), {"size", [](const std::uint8_t*, std::size_t size) {
                                                                        return std::to_string(size) + " bytes";
                                                                    }}};
};

TEST_F(FuzzReplay, EntriesTakeTheFilesTheCommandLineGives) {
    const std::string a = file("a", "AB"), b = file("b", "");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> calls;
        std::string out;
    } cases[] = {
        {"every entry", {a, b}, {"quiet AB", "quiet "}, a + ": 2 bytes\n" + b + ": 0 bytes\n2 inputs replayed\n"},
        {"a named entry", {"quiet", a}, {"quiet AB"}, a + ": ok\n1 inputs replayed\n"},
        {"the other one", {"size", b}, {}, b + ": 0 bytes\n1 inputs replayed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        const Outcome o = run(two_, c.args);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(FuzzReplay, ASingleEntryTakesEveryArgumentAsAFile) {
    const std::string quiet_file = file("quiet", "Q");
    const Outcome o = run({replay::entry("quiet", quiet)}, {quiet_file});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"quiet Q"});
    EXPECT_EQ(o.out, quiet_file + ": ok\n1 inputs replayed\n");
}

TEST_F(FuzzReplay, NoFilesOrAnUnreadableOneFail) {
    const Outcome usage = run(two_, {});
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.err,
              "usage: replay [ENTRY] FILE...\nENTRY, one of: quiet size (without it, every one "
              "takes each file)\n");
    EXPECT_EQ(run(two_, {"quiet"}).code, 2);  // an entry without files

    const std::string a = file("a", "A");
    const std::string missing = (dir_ / "missing").string();
    const Outcome o = run(two_, {"quiet", a, missing, a});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "cannot read " + missing + "\n");
    EXPECT_EQ(g_calls, std::vector<std::string>{"quiet A"});  // stops at the unreadable file
}

}  // namespace
