#include "qel/core/languages.h"
#include "qel/core/process.h"
#include "qel/core/registry_manager.h"
#include "qel/core/report.h"
#include "qel/platform/os.h"
#include "qel/platform/registry.h"

#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using qel::platform::Registry;
using qel::platform::RegistryRoot;
using Qel::Win32::RegistryManager;

class RegistryStore : public ::testing::Test {
protected:
  RegistryStore() {
    folder_ = QelTest::make_temp_folder("qel_registry");
    Registry::set_store_files(folder_ + "/machine", folder_ + "/user");
  }
  ~RegistryStore() override {
    Registry::set_store_files("", "");
    std::remove((folder_ + "/machine").c_str());
    std::remove((folder_ + "/user").c_str());
    ::rmdir(folder_.c_str());
  }
  std::string folder_;
};

TEST_F(RegistryStore, VersionKeysAndWorkDirectories) {
  EXPECT_THROW(RegistryManager("A", "4"), RegistryManager::InvalidVersion);
  for (const char* version : {"4.5", "4.5.3 beta", "04.05"})
    EXPECT_EQ(RegistryManager("A", version).get_version_key(), "4.5") << version;

  // Without "WorkDir" the folder lies in the user's data folder, never
  // directly in the home folder.
  const std::string data = qel::platform::user_data_folder();
  ASSERT_FALSE(data.empty());
  StrAsc work;
  RegistryManager("A", "4.5").get_work_dir(work);
  EXPECT_EQ(work.to_string(), data + "Tarvell/A/4.5/");
  if (const char* home = getenv("HOME")) {
    EXPECT_NE(work.to_string().rfind(std::string(home) + "/Tarvell", 0), 0u);
  }

  Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell\\A\\4.5", "WorkDir",
                         "D:\\Data");
  EXPECT_EQ(Qel::Win32::read_work_dir(StrAsc("A"), StrAsc("4.5.1")), "D:\\Data\\");
  Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell\\A\\4.5", "WorkDir",
                         "/srv/data");
  EXPECT_EQ(Qel::Win32::read_work_dir(StrAsc("A"), StrAsc("4.5")), "/srv/data/");
}

TEST_F(RegistryStore, ReadsFallBackToTheApplicationKeyAndWritesGoToTheVersionKey) {
  Registry::write_string(RegistryRoot::CurrentUser, "SOFTWARE\\Tarvell\\B", "Name", "plain");
  Registry::write_string(RegistryRoot::CurrentUser, "SOFTWARE\\Tarvell\\B", "Long",
                         std::string(300, 'x'));
  const RegistryManager manager("B", "1.2");
  StrAsc value;
  EXPECT_EQ(std::string(manager.read_string(value, "Name", Qel::Win32::hkey_current_user)),
            "plain");
  StrAsc untouched;
  manager.read_string(untouched, "Long", Qel::Win32::hkey_current_user);
  EXPECT_TRUE(untouched.empty());

  manager.write_dword(7, "Count", Qel::Win32::hkey_current_user);
  EXPECT_EQ(Registry::read_dword(RegistryRoot::CurrentUser, "SOFTWARE\\Tarvell\\B\\1.2", "Count"),
            7u);
  bool flag = true;
  EXPECT_FALSE(manager.read_bool(flag, "Missing", Qel::Win32::hkey_local_machine) != true);
  manager.write_bool(false, "Flag", Qel::Win32::hkey_current_user);
  EXPECT_FALSE(manager.read_bool(flag, "Flag", Qel::Win32::hkey_current_user));
}

TEST_F(RegistryStore, UserLanguageAndLanguageFolder) {
  const char* old = getenv("LANG");
  const std::string saved = old ? old : "";
  ::setenv("LANG", "de_CH.UTF-8", 1);
  EXPECT_EQ(Qel::get_user_language_id(), 2055u);
  if (old) ::setenv("LANG", saved.c_str(), 1); else ::unsetenv("LANG");
  Qel::Win32::write_registry_dword(1036, "Language", Qel::Win32::hkey_current_user);
  EXPECT_EQ(Qel::get_user_language_id(), 1036u);
  EXPECT_EQ(Qel::get_installed_languages(), "");
  Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "Languages",
                         "/opt/tarvell/languages");
  EXPECT_EQ(Qel::get_installed_languages(), "/opt/tarvell/languages");
}

TEST(ProcessHelpers, TicksAndFolders) {
  EXPECT_EQ(Qel::elapsed_ticks(0xFFFFFFF0u, 0x10u), 0x1Fu);
  EXPECT_EQ(Qel::elapsed_ticks(100u, 250u), 150u);
  ::unsetenv("LOCALAPPDATA");
  StrAsc folder("not empty");
  EXPECT_TRUE(Qel::get_local_app_data_dir(folder, StrAsc("Tool")).empty());
  ::setenv("LOCALAPPDATA", "/home/u/.local", 1);
  EXPECT_EQ(Qel::get_local_app_data_dir(folder, StrAsc("Tool")), "/home/u/.local/Tarvell_Inc/Tool");
  StrAsc program;
  EXPECT_NE(Qel::get_program_file_name(program).view().find("qelcore_runtime_tests"),
            std::string_view::npos);
  EXPECT_NE(Qel::get_command_line().view().find("qelcore_runtime_tests"),
            std::string_view::npos);
  EXPECT_LT(Qel::get_local_ms_of_day(), 86400000u);
  EXPECT_FALSE(Qel::Win32::is_wow64_process());
}

TEST(ReportFile, NamedAfterTheProgramWithHeaders) {
  EXPECT_EQ(Qel::report_file_name().view().substr(Qel::report_file_name().length() - 26),
            "/qelcore_runtime_tests.rpt");
  const std::string name = ::testing::TempDir() + "qel_report_test.rpt";
  std::remove(name.c_str());
  Qel::set_report_file_name(name.c_str());
  for (const char* version : {"", "2.16"}) {
    Qel::set_version_info(version);
    std::FILE* report = Qel::open_report_file();
    ASSERT_NE(report, nullptr);
    std::fputs("fault\n", report);
    std::fclose(report);
  }
  std::ifstream in(name);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string slashes(60, '/');
  const size_t first = text.find("\n\n" + slashes + "\nCurrent time: ");
  const size_t second = text.find("\n\n" + slashes + "\nCurrent time: ", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.substr(first, second - first).find("Version info"), std::string::npos);
  EXPECT_NE(text.find("Version info: 2.16\nfault\n", second), std::string::npos);
  std::remove(name.c_str());
}

}  // namespace
