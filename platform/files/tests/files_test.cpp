// Whole-file writes: the old file survives every failure, the new one
// appears only complete; same-file checks and private folders.
#include "qel/platform/files.h"
#include "qel/platform/files_testing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace qel::platform;
using qel::platform::testing::FileSizeLimit;
using qel::platform::testing::mode_of;

namespace {

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("qel-files-" + std::to_string(::getpid()));
    TempDir() { fs::remove_all(path); fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

std::string slurp(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(AtomicFile, NewContentAppearsOnlyOnCommit)
{
    TempDir dir;
    std::string target = dir / "out.bin";
    ASSERT_TRUE(write_file_atomically(target, "old", 0600, nullptr));
    EXPECT_EQ(mode_of(target), 0600u);
    {
        AtomicFile f;
        ASSERT_TRUE(f.open(target));
        ASSERT_TRUE(f.write("new content"));
        EXPECT_EQ(slurp(target), "old");
    }   // destroyed without commit
    EXPECT_EQ(slurp(target), "old");
    EXPECT_FALSE(fs::exists(AtomicFile::temporary_name(target)));

    // A stale temporary file of a wider mode does not pass its mode on.
    { std::ofstream(AtomicFile::temporary_name(target)) << "stale"; }
    ::chmod(AtomicFile::temporary_name(target).c_str(), 0666);
    AtomicFile f;
    ASSERT_TRUE(f.open(target, 0600));
    ASSERT_TRUE(f.write("new ") && f.write("content"));
    ASSERT_TRUE(f.commit()) << f.error();
    EXPECT_EQ(slurp(target), "new content");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_FALSE(fs::exists(AtomicFile::temporary_name(target)));
}

TEST(AtomicFile, FailedWriteKeepsThePreviousFile)
{
    TempDir dir;
    std::string target = dir / "out.bin";
    ASSERT_TRUE(write_file_atomically(target, "previous", 0644, nullptr));
    std::string error;
    {
        FileSizeLimit limit(16);
        EXPECT_FALSE(write_file_atomically(target, std::string(4096, 'x'), 0644, &error));
    }
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(slurp(target), "previous");
    EXPECT_FALSE(fs::exists(AtomicFile::temporary_name(target)));
    EXPECT_FALSE(write_file_atomically(dir / "no-such-folder/out.bin", "x", 0644, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(Files, SameFileComparesTheFileNotTheName)
{
    TempDir dir;
    std::string a = dir / "prog.bas";
    { std::ofstream(a) << "x"; }
    fs::create_directories(dir.path / "sub");
    EXPECT_TRUE(same_file(a, (dir.path / "sub" / ".." / "prog.bas").string()));
    fs::create_hard_link(a, dir / "other.bin");
    EXPECT_TRUE(same_file(a, dir / "other.bin"));
    EXPECT_FALSE(same_file(a, dir / "missing.bin"));
    { std::ofstream(dir / "copy.bas") << "x"; }
    EXPECT_FALSE(same_file(a, dir / "copy.bas"));
}

TEST(Files, PrivateFoldersAreForTheOwnerOnly)
{
    TempDir dir;
    std::string deep = dir / "a/b";
    std::string error;
    ASSERT_TRUE(create_private_directories(deep, &error)) << error;
    EXPECT_EQ(mode_of(dir / "a"), 0700u);
    EXPECT_EQ(mode_of(deep), 0700u);
    EXPECT_TRUE(create_private_directories(deep, &error));
    { std::ofstream(dir / "file") << "x"; }
    EXPECT_FALSE(create_private_directories(dir / "file", &error));
    EXPECT_TRUE(restrict_to_owner(dir / "file"));
    EXPECT_EQ(mode_of(dir / "file"), 0600u);
    EXPECT_TRUE(remove_file(dir / "file"));
    EXPECT_TRUE(remove_file(dir / "file"));
}

TEST(Files, TemporaryFoldersAreNewAndPrivate)
{
    TempDir dir;
    std::string error;
    const std::string a = create_private_temporary_directory(dir.path.string(), "layout-", &error);
    const std::string b = create_private_temporary_directory(dir.path.string() + "/", "layout-", &error);
    ASSERT_FALSE(a.empty()) << error;
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(dir / "layout-", 0), 0u) << a;
    EXPECT_EQ(mode_of(a), 0700u);
    EXPECT_TRUE(create_private_temporary_directory(dir / "missing", "x-", &error).empty());
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

} // namespace
