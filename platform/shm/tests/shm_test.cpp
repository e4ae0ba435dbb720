#include "qel/platform/shm.h"
#include "private_runtime_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qel::platform;
namespace fs = std::filesystem;

namespace {

std::string unique_name(const char* base) {
    return std::string("Global\\") + base + " " + std::to_string(::getpid());
}

struct ShmTest : ::testing::Test {
    std::string name = unique_name("Orvane_3.2");
    void TearDown() override { SharedMemory::remove(name); }

    // Makes an object by hand, as someone else might have.
    void plant(mode_t mode, off_t size, uid_t owner) {
        const std::string sys = SharedMemory::system_name(name);
        const int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fchmod(fd, mode), 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        if (owner != ::geteuid()) {
            ASSERT_EQ(::fchown(fd, owner, static_cast<gid_t>(-1)), 0);
        }
        ::close(fd);
    }
};

TEST(ShmNames, CarryTheUserAndEscapeEverythingElse) {
    EXPECT_EQ(SharedMemory::system_name("Global\\Orvane_3.2"),
              "/qel-" + std::to_string(::geteuid()) + "-Global_5COrvane_5F3.2");
    EXPECT_EQ(escape_object_name("a/b c"), "a_2Fb_20c");
    EXPECT_EQ(escape_object_name("a_2F"), "a_5F2F");  // no two names meet
}

TEST_F(ShmTest, CreateIsExclusiveAndOthersSeeTheSameBytes) {
    std::string error;
    auto owner = SharedMemory::create(name, 1040, &error);
    ASSERT_TRUE(owner) << error;
    EXPECT_EQ(owner->data()[0], 0);
    EXPECT_EQ(owner->data()[1039], 0);
    EXPECT_FALSE(SharedMemory::create(name, 1040, &error));
    EXPECT_NE(error.find("exists"), std::string::npos) << error;

    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + SharedMemory::system_name(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    bool created = true;
    auto reader = SharedMemory::open_or_create(name, 1040, &created);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(created);
    std::memcpy(owner->data() + 512, "\x85\x1A\0\0", 4);
    EXPECT_EQ(std::memcmp(reader->data() + 512, "\x85\x1A\0\0", 4), 0);

    EXPECT_FALSE(SharedMemory::open(name, 1041, &error));  // larger than the object
    EXPECT_TRUE(SharedMemory::remove(name));
    EXPECT_FALSE(SharedMemory::open(name, 1040));
    EXPECT_EQ(reader->data()[512], 0x85);  // mappings outlive the name

    auto fresh = SharedMemory::open_or_create(name, 16, &created);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(created);
}

TEST_F(ShmTest, OneMappingHoldsTheObjectWhateverTheRuntimeFolder) {
    auto first = SharedMemory::open_or_create(name, 1040);
    ASSERT_TRUE(first);
    auto second = SharedMemory::open(name, 1040);
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->try_hold());
    EXPECT_TRUE(first->try_hold());    // held already
    EXPECT_FALSE(second->try_hold());  // another mapping, even of this process

    // The hold is in the object, not in a folder: a process with another
    // runtime folder sees the same holder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        auto theirs = SharedMemory::open(name, 1040);
        _exit(theirs && !theirs->try_hold() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.reset();
    EXPECT_TRUE(second->try_hold());  // the holder's end frees it
}

TEST_F(ShmTest, RefusesObjectsOthersCouldTouch) {
    plant(0644, 1040, ::geteuid());
    std::string error;
    EXPECT_FALSE(SharedMemory::open(name, 1040, &error));
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    bool created = true;
    EXPECT_FALSE(SharedMemory::open_or_create(name, 1040, &created, &error));
    EXPECT_FALSE(created);
    SharedMemory::remove(name);

    if (::geteuid() != 0) GTEST_SKIP() << "changing the owner needs root";
    plant(0600, 1040, 12345);
    EXPECT_FALSE(SharedMemory::open(name, 1040, &error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST_F(ShmTest, BadArgumentsAreRefused) {
    EXPECT_FALSE(SharedMemory::create("", 16));
    EXPECT_FALSE(SharedMemory::create(name, 0));
    EXPECT_FALSE(SharedMemory::create(name, SharedMemory::kMaxSize + 1));
    EXPECT_FALSE(SharedMemory::create(std::string(300, 'x'), 16));
}

struct LockTest : ::testing::Test {
    qel::platform::testing::PrivateRuntimeDir runtime;
    const fs::path& dir = runtime.path();
    std::string name = unique_name("Quorvel");
};

TEST_F(LockTest, OneHolderAtATime) {
    std::string error;
    auto first = InstanceLock::acquire(name, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(InstanceLock::acquire(name, &error));
    EXPECT_NE(error.find("held by another"), std::string::npos) << error;
    EXPECT_TRUE(InstanceLock::acquire(name + "x"));
    first.reset();
    EXPECT_TRUE(InstanceLock::acquire(name));

    struct stat st {};
    ASSERT_EQ(::stat((dir / "qel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LockTest, ADeadHoldersLockIsRecovered) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = InstanceLock::acquire(name);
        const char c = lock ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
        for (;;) ::pause();  // killed by the parent, never unlocking
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(InstanceLock::acquire(name));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(InstanceLock::acquire(name));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(LockTest, UntrustedFoldersAreRefused) {
    std::string error;
    ::chmod(dir.c_str(), 0777);
    EXPECT_FALSE(InstanceLock::acquire(name, &error));
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    ::chmod(dir.c_str(), 0700);
    fs::create_directory(dir / "qel");
    ::chmod((dir / "qel").c_str(), 0755);
    EXPECT_FALSE(InstanceLock::acquire(name));
    fs::remove(dir / "qel");
    fs::create_directory_symlink(dir, dir / "qel");  // a link is not our folder
    EXPECT_FALSE(InstanceLock::acquire(name));
}

TEST_F(LockTest, AMissingRuntimeFolderFallsBackAndAFileIsRefusedWithItsReason) {
    const std::string fallback = "/tmp/qel-" + std::to_string(::geteuid());
    ::setenv("XDG_RUNTIME_DIR", (dir / "gone").c_str(), 1);
    std::string error;
    EXPECT_EQ(InstanceLock::runtime_dir(&error), fallback) << error;

    { std::ofstream(dir / "file") << "x"; }
    ::setenv("XDG_RUNTIME_DIR", (dir / "file").c_str(), 1);
    error.clear();
    EXPECT_EQ(InstanceLock::runtime_dir(&error), "");
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    EXPECT_FALSE(InstanceLock::acquire(name, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(LockTest, RaiseRequestsReachTheListenerOnly) {
    std::string error;
    EXPECT_FALSE(send_raise_request(name, &error));  // nobody listens yet
    auto listener = RaiseListener::listen(name, &error);
    ASSERT_TRUE(listener) << error;
    struct stat st {};
    ASSERT_EQ(::lstat(listener->path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(listener->take_requests());  // nothing waiting, no block
    ASSERT_TRUE(send_raise_request(name, &error)) << error;
    ASSERT_TRUE(send_raise_request(name, &error)) << error;
    EXPECT_TRUE(listener->take_requests());
    EXPECT_FALSE(listener->take_requests());

    // A peer that connects and says something else raises nothing.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, listener->path().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::write(fd, "quit\n", 5), 5);
    ::close(fd);
    EXPECT_FALSE(listener->take_requests());

    const std::string path = listener->path();
    listener.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(send_raise_request(name));
}

TEST_F(LockTest, AStaleRaiseSocketIsReplaced) {
    auto first = RaiseListener::listen(name);
    ASSERT_TRUE(first);
    // A holder that died leaves its socket file; the next holder listens anew.
    const int dup = ::dup(first->fd());
    const std::string path = first->path();
    auto second = RaiseListener::listen(name);
    ASSERT_TRUE(second);
    ASSERT_TRUE(send_raise_request(name));
    EXPECT_TRUE(second->take_requests());
    ::close(dup);
    second.reset();
    first.reset();
}

}  // namespace
