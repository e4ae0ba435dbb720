#include "qel/core/exceptions.h"
#include "qel/core/file_system.h"
#include "qel/core/file_utils.h"

#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using Qel::Win32::FileSystemObject;

// A fresh folder per test, removed afterwards.
class TempTree : public ::testing::Test {
protected:
  TempTree() {
    root_ = QelTest::make_temp_folder("qel_files");
  }
  ~TempTree() override {
    chmod_all(root_);
    Qel::remove_directory(root_.c_str(), true);
  }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  void write(const std::string& relative, const std::string& content) const {
    std::ofstream(path(relative), std::ios::binary) << content;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void chmod_all(const std::string& folder) {
    std::list<FileSystemObject> entries;
    FileSystemObject(folder.c_str()).get_children(entries, "*");
    for (const auto& entry : entries) {
      if (entry.name == "." || entry.name == ".." || entry.is_symlink()) continue;
      StrAsc name;
      entry.get_complete_name(name);
      ::chmod(name.c_str(), 0700);
      if (entry.is_directory()) chmod_all(name.to_string());
    }
  }
  std::string root_;
};

TEST(Paths, SplitFilePathForBothSeparatorForms) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:\\a", "b.txt"}, {"C:\\b.txt", "C:\\", "b.txt"},
      {"C:\\", "", "C:\\"},               {"a\\b", "a\\", "b"},
      {"/x", "/", "x"},                   {"~/x", "~/", "x"},
      {"C:\\a\\b\\", "C:\\a", "b\\"},     {"file", "", "file"},
      {"/usr/lib/x.so", "/usr/lib", "x.so"}, {"a/b/c", "a/b/", "c"},
      {"\\\\server\\share\\f", "\\\\server\\share", "f"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    StrAsc folder, name;
    Qel::split_file_path(&folder, &name, StrAsc(c.path));
    EXPECT_STREQ(folder.c_str(), c.folder) << c.path;
    EXPECT_STREQ(name.c_str(), c.name) << c.path;
  }
}

TEST(Paths, ShortAndReservedNames) {
  const std::pair<const char*, const char*> short_names[] = {
      {"abcdefghij.text", "abcdefgh.tex"}, {"a.b.c.txt", "a_b_c.txt"},
      {"abcdefghijk", "abcdefgh"},         {"short.c", "short.c"}};
  for (const auto& [name, expected] : short_names) {
    StrAsc out;
    EXPECT_STREQ(Qel::make_short_file_name(out, name), expected) << name;
  }
  EXPECT_TRUE(Qel::is_reserved_file_name("C:\\data\\com1.txt"));
  EXPECT_TRUE(Qel::is_reserved_file_name("/tmp/Nul"));
  EXPECT_FALSE(Qel::is_reserved_file_name("com10"));
  EXPECT_FALSE(Qel::is_reserved_file_name("console"));
}

TEST_F(TempTree, NestedCreateAndItsFailures) {
  const std::string deep = path("a/b\\c/d");
  Qel::create_nested_dir(deep.c_str());
  EXPECT_TRUE(FileSystemObject(path("a/b/c/d").c_str()).is_directory());
  EXPECT_NO_THROW(Qel::create_nested_dir(deep.c_str()));
  Qel::create_nested_dir("");

  write("plain", "x");
  try {
    Qel::create_nested_dir(path("plain/y").c_str());
    FAIL() << "no exception";
  } catch (const Qel::MsgExcept& error) {
    EXPECT_EQ(std::string(error.what()), path("plain") + " is not a directory");
  }
  // A link to a folder is a folder in the chain; a link to a file is not.
  Qel::create_nested_dir(path("real").c_str());
  ASSERT_EQ(::symlink(path("real").c_str(), path("linked").c_str()), 0);
  ASSERT_EQ(::symlink(path("plain").c_str(), path("filelink").c_str()), 0);
  Qel::create_nested_dir(path("linked/g/h").c_str());
  EXPECT_TRUE(FileSystemObject(path("real/g/h").c_str()).is_directory());
  EXPECT_THROW(Qel::create_nested_dir(path("filelink/y").c_str()), Qel::MsgExcept);

  Qel::create_file_path_dir(path("e/f/file.txt").c_str());
  EXPECT_TRUE(Qel::file_exists(path("e/f").c_str()));
  EXPECT_FALSE(Qel::file_exists(path("e/f/file.txt").c_str()));
  EXPECT_FALSE(Qel::file_exists(""));
}

TEST_F(TempTree, RecursiveRemoveStopsAtReadOnlyEntriesAndNeverFollowsLinks) {
  Qel::create_nested_dir(path("outside").c_str());
  write("outside/keep.txt", "precious");
  Qel::create_nested_dir(path("tree/sub/deeper").c_str());
  write("tree/one.txt", "1");
  write("tree/sub/two.txt", "2");
  write("tree/sub/deeper/locked.txt", "3");
  ::chmod(path("tree/sub/deeper/locked.txt").c_str(), 0444);
  ASSERT_EQ(::symlink(path("outside").c_str(), path("tree/link").c_str()), 0);
  ASSERT_EQ(::symlink(path("outside/keep.txt").c_str(), path("tree/sub/filelink").c_str()), 0);

  EXPECT_FALSE(Qel::remove_directory(path("tree").c_str(), true));
  EXPECT_TRUE(Qel::file_exists(path("tree/sub/deeper/locked.txt").c_str()));
  EXPECT_TRUE(Qel::file_exists(path("tree").c_str()));
  EXPECT_FALSE(Qel::file_exists(path("tree/one.txt").c_str()));
  EXPECT_FALSE(Qel::file_exists(path("tree/link").c_str()));
  EXPECT_EQ(read(path("outside/keep.txt")), "precious");

  ::chmod(path("tree/sub/deeper/locked.txt").c_str(), 0644);
  EXPECT_TRUE(Qel::remove_directory(path("tree").c_str(), false));
  EXPECT_TRUE(FileSystemObject(path("tree").c_str()).is_directory());
  EXPECT_TRUE(Qel::remove_directory(path("tree").c_str(), true));
  EXPECT_FALSE(Qel::file_exists(path("tree").c_str()));
  EXPECT_EQ(read(path("outside/keep.txt")), "precious");
}

TEST_F(TempTree, TemporaryFilesAreUniqueAndPrivate) {
  const char* before = std::getenv("TMP");
  StrAsc first, second;
  Qel::make_temp_file_name(path("tmp").c_str(), first);
  std::FILE* file = Qel::open_temp_file(path("tmp").c_str(), second, "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_NE(first, second);
  for (const StrAsc* name : {&first, &second}) {
    struct stat status {};
    ASSERT_EQ(::stat(name->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(name->view().find("/QEL"), std::string_view::npos);
  }
  EXPECT_EQ(std::getenv("TMP"), before);
}

TEST_F(TempTree, CopyMoveAndNumberedBackups) {
  write("data.txt", "content");
  write("data.txt.bak", "old");
  write("data.txt.1.bak", "older");
  EXPECT_TRUE(Qel::backup_file(path("data.txt").c_str(), "bak", true, false));
  EXPECT_EQ(read(path("data.txt.2.bak")), "content");
  EXPECT_TRUE(Qel::backup_file(path("data.txt").c_str(), "bak", false, true));
  EXPECT_EQ(read(path("data.txt.bak")), "content");
  EXPECT_FALSE(Qel::file_exists(path("data.txt").c_str()));
  EXPECT_FALSE(Qel::copy_file(path("x").c_str(), path("missing").c_str()));
  EXPECT_TRUE(Qel::copy_file(path("copy").c_str(), path("data.txt.bak").c_str()));
  EXPECT_TRUE(Qel::move_file(path("copy").c_str(), path("moved").c_str()));
  EXPECT_EQ(read(path("moved")), "content");
  // A copy onto the source itself fails and leaves the file whole.
  EXPECT_FALSE(Qel::copy_file(path("moved").c_str(), path("moved").c_str()));
  EXPECT_EQ(read(path("moved")), "content");
}

TEST_F(TempTree, BackwardSearchCrc32AndCheckedReads) {
  // Pattern occurrences at 10 and across the 1024-byte block border.
  std::string content(3000, '.');
  content.replace(10, 3, "END");
  content.replace(1975, 3, "END");
  write("big", content);
  std::FILE* file = Qel::open_file(path("big").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const uint8 pattern[] = {'E', 'N', 'D'};
  Qel::file_seek(file, 0, SEEK_END);
  EXPECT_EQ(Qel::search_file_backwards(file, pattern, 3), 1975);
  EXPECT_EQ(Qel::file_tell(file), 1975);
  Qel::file_seek(file, 1977, SEEK_SET);  // the later match does not end before here
  EXPECT_EQ(Qel::search_file_backwards(file, pattern, 3), 10);
  Qel::file_seek(file, 12, SEEK_SET);
  EXPECT_EQ(Qel::search_file_backwards(file, pattern, 3), 3000);
  EXPECT_EQ(Qel::search_file_backwards(file, pattern, 0), 0);

  char buffer[4];
  Qel::file_seek(file, 2998, SEEK_SET);
  try {
    Qel::fread_checked(buffer, 1, 4, file);
    FAIL() << "no exception";
  } catch (const Qel::MsgExcept& error) {
    EXPECT_EQ(std::string(error.what()).rfind("File read error", 0), 0u);
  }
  std::fclose(file);

  write("digits", "123456789");
  file = Qel::open_file(path("digits").c_str(), "rb");
  EXPECT_EQ(Qel::file_crc32(file), 0xCBF43926u);
  EXPECT_EQ(Qel::get_file_length(file), 9);
  std::fclose(file);
}

TEST_F(TempTree, FileSystemObjectsAndMappings) {
  write("f.txt", "hello world");
  FileSystemObject file(path("f.txt").c_str());
  EXPECT_TRUE(file.exists);
  EXPECT_EQ(file.name, "f.txt");
  EXPECT_EQ(file.size, 11u);
  StrAsc complete;
  EXPECT_EQ(file.get_complete_name(complete).to_string(), path("f.txt"));

  FileSystemObject folder((root_ + "\\").c_str());
  EXPECT_TRUE(folder.is_directory());
  std::list<FileSystemObject> children;
  folder.get_children(children, "*.txt");
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children.front().directory.to_string(), root_);

  // The pattern ignores letter case: files copied with their extension in
  // capitals are still found.
  write("UPPER.TXT", "x");
  write("Mixed.Txt", "x");
  folder.get_children(children, "*.txt");
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children.front().name, "f.txt");
  EXPECT_EQ(std::next(children.begin())->name, "Mixed.Txt");
  EXPECT_EQ(children.back().name, "UPPER.TXT");
  folder.get_children(children, "F.TXT");
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children.front().name, "f.txt");
  ::unlink(path("UPPER.TXT").c_str());
  ::unlink(path("Mixed.Txt").c_str());

  // A link to a folder is a folder and lists the folder it leads to.
  ASSERT_EQ(::symlink(root_.c_str(), path("linked").c_str()), 0);
  FileSystemObject linked(path("linked").c_str());
  EXPECT_TRUE(linked.is_directory());
  EXPECT_TRUE(linked.is_symlink());
  linked.get_children(children, "*.txt");
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children.front().name, "f.txt");

  FileSystemObject root("/");
  EXPECT_EQ(root.get_flags() & 3u, 3u);
  EXPECT_EQ(root.get_complete_name(complete), "/");
  FileSystemObject missing(path("nofile.txt").c_str());
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.name, "nofile.txt");

  Qel::Win32::ReadOnlyFileMapping mapping(path("f.txt").c_str());
  EXPECT_EQ(mapping.get_file_size(), 11u);
  const char* view = static_cast<const char*>(mapping.open_view(6, 0, 5));
  EXPECT_EQ(std::string(view, 5), "world");
  mapping.close_view(reinterpret_cast<const void*>(0x1234));
  mapping.close_view(view);
  EXPECT_THROW(Qel::Win32::ReadOnlyFileMapping(path("nofile.txt").c_str()), Qel::MsgExcept);
}

}  // namespace
