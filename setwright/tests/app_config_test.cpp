// Setwright.xml against hand-written files: load, save, damaged elements,
// names differing in case, and when the file is (not) rewritten.
#include "setwright/app_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string config_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class AppConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("setwright-config-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "sys/inifiles");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path file() const { return folder / "sys/inifiles/Setwright.xml"; }
  void put(const std::string& data_file) { std::filesystem::copy_file("tests/data/" + data_file, file()); }

  std::filesystem::path folder;
};

// The geometry both hand-written files give the session localhost_Weir 3.
void expect_weir_as_written(const AppConfigHelpers::SessionParams& weir) {
  EXPECT_EQ(weir.width, 640);
  EXPECT_EQ(weir.height, 480);
  EXPECT_EQ(weir.pos_x, 40);
  EXPECT_EQ(weir.pos_y, 30);
  EXPECT_FALSE(weir.maximised);
  EXPECT_EQ(weir.sash_pos, -1);
}

TEST_F(AppConfigTest, LoadsAndSavesTheHandWrittenFile) {
  put("two_sessions.xml");
  {
    AppConfig config(folder.string(), "/run/handover");
    EXPECT_EQ(config.work_dir.to_string(), folder.string() + "/");
    EXPECT_EQ(config.sessions_file_name.to_string(), "/run/handover/Setwright.sessions");
    EXPECT_EQ(config.config_file_name.to_string(), file().string());
    ASSERT_EQ(config.session_params.size(), 2u);
    const auto* weir = config.find_session_params("LOCALHOST_weir 3");
    ASSERT_NE(weir, nullptr);
    expect_weir_as_written(*weir);
    const auto* north = config.find_session_params("server2_North");
    ASSERT_NE(north, nullptr);
    EXPECT_TRUE(north->maximised);
    EXPECT_EQ(north->sash_pos, 120);
    EXPECT_EQ(config.find_session_params("nobody"), nullptr);
    EXPECT_FALSE(config.changed);
    // Saving what was read gives the same bytes.
    EXPECT_EQ(config.save_text(), config_read_file("tests/data/two_sessions.xml"));
  }
  // Nothing changed: the file is not rewritten.
  EXPECT_EQ(config_read_file(file()), config_read_file("tests/data/two_sessions.xml"));
}

TEST_F(AppConfigTest, LoadingStopsAtTheFirstDamagedElement) {
  put("damaged.xml");
  {
    AppConfig config(folder.string(), "");
    // The first element lacks "maximised": its size and position stay, the
    // rest of it keeps the defaults, and no later element is read.
    ASSERT_EQ(config.session_params.size(), 1u);
    const auto* weir = config.find_session_params("localhost_Weir 3");
    ASSERT_NE(weir, nullptr);
    expect_weir_as_written(*weir);
    EXPECT_EQ(config.find_session_params("server2_North"), nullptr);
    config.set_session_params(1, 2, 300, 200, false, "localhost_weir 3");
    EXPECT_TRUE(config.changed);
  }
  const std::string saved = config_read_file(file());
  EXPECT_EQ(saved,
            "<Setwright>\r\n"
            "  <session height=\"200\" maximised=\"false\" name=\"localhost_Weir 3\" pos-x=\"1\" pos-y=\"2\" "
            "sash-pos=\"-1\" width=\"300\" />\r\n"
            "</Setwright>");
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
}

// Element names without regard to case, other elements passed over, names
// that differ only in case one entry holding the later values.
TEST_F(AppConfigTest, ElementAndSessionNamesWithoutCase) {
  AppConfig config{std::string(), std::string()};
  config.load_text(
      "<Setwright>\n"
      "  <other name=\"x\" />\n"
      "  <SESSION height=\"300\" maximised=\"1\" name=\"server2_North\" pos-x=\"-5\" pos-y=\"0\" sash-pos=\"120\" "
      "width=\"400\" />\n"
      "  <Session height=\"9\" maximised=\"0\" name=\"SERVER2_north\" pos-x=\"9\" pos-y=\"9\" width=\"9\" />\n"
      "</Setwright>");
  ASSERT_EQ(config.session_params.size(), 1u);
  const auto* north = config.find_session_params("server2_North");
  ASSERT_NE(north, nullptr);
  EXPECT_EQ(north->width, 9);
  EXPECT_FALSE(north->maximised);
  EXPECT_EQ(north->sash_pos, -1);
}

TEST_F(AppConfigTest, ANameNoSaveCanCarryIsLeftOutSoEverySaveSucceeds) {
  // XML cannot carry U+0003, not even as a reference: the entry naming one
  // is refused at load, and what loads is saved and reads back alike.
  AppConfig config{std::string(), std::string()};
  config.load_text(
      "<Setwright>\n"
      "  <session height=\"2\" maximised=\"false\" name=\"tab&#9;ok\" pos-x=\"2\" pos-y=\"2\" width=\"2\" />\n"
      "  <session height=\"1\" maximised=\"false\" name=\"a&#3;b\" pos-x=\"1\" pos-y=\"1\" width=\"1\" />\n"
      "</Setwright>");
  ASSERT_EQ(config.session_params.size(), 1u);
  EXPECT_NE(config.find_session_params("tab\tok"), nullptr);
  std::string saved;
  ASSERT_NO_THROW(saved = config.save_text());
  AppConfig again{std::string(), std::string()};
  again.load_text(saved);
  EXPECT_EQ(again.save_text(), saved);
}

TEST_F(AppConfigTest, MissingOrForeignFilesGiveAnEmptyMap) {
  {
    AppConfig config(folder.string(), "");
    EXPECT_TRUE(config.session_params.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(file()));
  std::ofstream(file()) << "this is no XML <";
  AppConfig config(folder.string(), "");
  EXPECT_TRUE(config.session_params.empty());
  // A folder that cannot be made loses only the geometry.
  AppConfig nowhere("/proc/no-such-folder", "");
  EXPECT_TRUE(nowhere.session_params.empty());
  nowhere.set_session_params(0, 0, 1, 1, false, "x");
}

}  // namespace
