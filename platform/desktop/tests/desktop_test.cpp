// Programs start from an argument vector (a quote in a value stays inside
// its argument), start failures come back as errno values, and the Trash
// takes files away.
#include "qel/platform/desktop.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using namespace qel::platform;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/qel_desktop_XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Desktop, ArgumentsReachTheChildAsTheyAreInItsFolder) {
    TempDir dir;
    const std::string tricky = "a\" b --evil 'c";
    const int pid = spawn_process("/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$(pwd)\" > out.txt", "sh", tricky},
                                  SpawnOptions{dir.path.string(), false, true});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_process(pid), 0);
    EXPECT_EQ(slurp(dir.path / "out.txt"), tricky + "|" + dir.path.string());
    EXPECT_FALSE(process_running(pid));
}

TEST(Desktop, StartFailuresGiveTheirErrno) {
    TempDir dir;
    const fs::path plain = dir.path / "plain.txt";
    std::ofstream(plain) << "text";
    const fs::path bad = dir.path / "bad.bin";
    std::ofstream(bad) << "\x7f" "ELF garbage";
    fs::permissions(bad, fs::perms::owner_all);

    EXPECT_EQ(spawn_process((dir.path / "missing").string(), {}), -ENOENT);
    EXPECT_EQ(spawn_process(dir.path.string(), {}), -EISDIR);
    EXPECT_EQ(spawn_process(plain.string(), {}), -EACCES);
    EXPECT_EQ(spawn_process(bad.string(), {}), -ENOEXEC);
    EXPECT_EQ(spawn_process("no-such-program-here", {}, SpawnOptions{{}, true, true}), -ENOENT);
    const int pid = spawn_process("true", {}, SpawnOptions{{}, true, true});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_process(pid), 0);
    EXPECT_TRUE(is_executable_file("/bin/sh"));
    EXPECT_FALSE(is_executable_file(plain.string()));
    EXPECT_EQ(open_with_desktop((dir.path / "missing.txt").string()), -ENOENT);
}

// The opener gets the document as one absolute path after "--", so a name
// that looks like an option stays a name; without gio, xdg-open; without
// either, -ENOENT.
TEST(Desktop, TheDesktopOpenerTakesTheDocumentAsOneAbsolutePath) {
    TempDir dir;
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    const fs::path tools = dir.path / "tools";
    fs::create_directories(tools);
    auto fake = [&](const char* name) {
        std::ofstream(tools / name) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << (dir.path / name).string()
                                    << ".args\"\n";
        fs::permissions(tools / name, fs::perms::owner_all);
    };
    const fs::path doc = dir.path / "-n odd; $(x).dat";
    std::ofstream(doc) << "x";
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    struct Cases {
        std::vector<const char*> tools;
        const char* ran;
        std::string args;
    };
    const std::string absolute = doc.string();
    for (const Cases& c : {Cases{{"gio", "xdg-open"}, "gio", "open|--|" + absolute + "|"},
                           Cases{{"xdg-open"}, "xdg-open", absolute + "|"}, Cases{{}, nullptr, ""}}) {
        fs::remove_all(tools);
        fs::create_directories(tools);
        for (const char* t : c.tools) fake(t);
        ::setenv("PATH", tools.c_str(), 1);
        const int pid = open_with_desktop(doc.filename().string());
        if (!c.ran) {
            EXPECT_EQ(pid, -ENOENT);
            continue;
        }
        ASSERT_GT(pid, 0) << c.ran;
        EXPECT_EQ(wait_process(pid), 0);
        EXPECT_EQ(slurp(dir.path / (std::string(c.ran) + ".args")), c.args);
    }
    // A web address goes to the opener as it is; only web addresses do.
    for (const Cases& c : {Cases{{"gio", "xdg-open"}, "gio", "open|--|https://example.org/a?b=1&c=2|"},
                           Cases{{"xdg-open"}, "xdg-open", "https://example.org/a?b=1&c=2|"}, Cases{{}, nullptr, ""}}) {
        fs::remove_all(tools);
        fs::create_directories(tools);
        for (const char* t : c.tools) fake(t);
        ::setenv("PATH", tools.c_str(), 1);
        EXPECT_EQ(open_web_address("-n file:///etc/passwd"), -EINVAL);
        const int pid = open_web_address("https://example.org/a?b=1&c=2");
        if (!c.ran) {
            EXPECT_EQ(pid, -ENOENT);
            continue;
        }
        ASSERT_GT(pid, 0) << c.ran;
        EXPECT_EQ(wait_process(pid), 0);
        EXPECT_EQ(slurp(dir.path / (std::string(c.ran) + ".args")), c.args);
    }
    ::setenv("PATH", saved.c_str(), 1);
    fs::current_path(here);
}

TEST(Desktop, TrashTakesAFileAndRefusesAMissingOne) {
    TempDir dir;
    ::setenv("HOME", dir.path.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path / "share").c_str(), 1);
    const fs::path victim = dir.path / "victim.dat";
    std::ofstream(victim) << "bytes";
    if (!is_executable_file("/usr/bin/gio")) GTEST_SKIP() << "no gio";
    EXPECT_TRUE(move_to_trash(victim.string()));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(dir.path / "share/Trash/files/victim.dat"));
    EXPECT_FALSE(move_to_trash(victim.string()));
}

TEST(Desktop, ExitCodesOfEndedKilledAndRunningChildren) {
    SpawnOptions plain;
    plain.search_path = true;
    plain.new_process_group = false;
    const int seven = spawn_process("sh", {"-c", "exit 7"}, plain);
    ASSERT_GT(seven, 0);
    EXPECT_EQ(wait_process_exit(seven), 7);
    int code = -1;
    EXPECT_EQ(poll_process_exit(seven, code), -1);  // reaped already: no child of ours
    EXPECT_EQ(code, 0);

    const int sleeper = spawn_process("sleep", {"30"}, plain);
    ASSERT_GT(sleeper, 0);
    EXPECT_EQ(poll_process_exit(sleeper, code), 0);
    kill_process(sleeper);
    EXPECT_EQ(wait_process_exit(sleeper), 128 + 9);
}

TEST(Desktop, UncheckedStartReportsTheStartsOwnFailure) {
    TempDir dir;
    SpawnOptions unchecked;
    unchecked.check_program = false;
    EXPECT_EQ(spawn_process(dir.path.string(), {}), -EISDIR);
    EXPECT_EQ(spawn_process(dir.path.string(), {}, unchecked), -EACCES);
}

// A child we wait for must not outlive us when we are killed: the parent
// here is a forked copy of the test that starts `sleep 30` tied to itself
// and is then killed. The test adopts the orphan (child subreaper) and
// waits for it: tied, it was killed at once; untied, it would sleep its 30
// seconds and exit 0.
TEST(Desktop, ATiedChildEndsWhenItsParentIsKilled) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        SpawnOptions tied;
        tied.search_path = true;
        tied.end_with_parent = true;
        const int pid = spawn_process("sleep", {"30"}, tied);
        (void)!::write(channel[1], &pid, sizeof pid);
        ::raise(SIGKILL);
    }
    ::close(channel[1]);
    int child = 0;
    ASSERT_EQ(::read(channel[0], &child, sizeof child), ssize_t(sizeof child));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    ASSERT_GT(child, 0) << "start failed: " << -child;
    const pid_t group = ::getpgid(child);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Its own process group, so that a terminal's signals to ours miss it.
    EXPECT_TRUE(group == child || group < 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ran on after its parent";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(Desktop, ATiedChildStartsLikeAnyOther) {
    TempDir dir;
    SpawnOptions tied;
    tied.end_with_parent = true;
    tied.search_path = true;
    tied.folder = dir.path.string();
    const std::string tricky = "a \"quoted\" 'value' $HOME";
    const int pid =
        spawn_process("sh", {"-c", "printf '%s|%s' \"$1\" \"$(pwd)\" > out.txt; exit 3", "sh", tricky}, tied);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_process_exit(pid), 3);
    EXPECT_EQ(slurp(dir.path / "out.txt"), tricky + "|" + dir.path.string());
    // Start failures come back as errno values here too.
    EXPECT_EQ(spawn_process("no-such-program-here", {}, tied), -ENOENT);
    SpawnOptions unchecked = tied;
    unchecked.search_path = false;
    unchecked.check_program = false;
    EXPECT_EQ(spawn_process(dir.path.string(), {}, unchecked), -EACCES);
    unchecked.folder = (dir.path / "missing").string();
    EXPECT_EQ(spawn_process("/bin/true", {}, unchecked), -ENOENT);
}
