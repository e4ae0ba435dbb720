// The description library: loading a folder, lookups, the header pass, the
// catalogues on first use and the choice of the language folder.
#include "qel/core/exceptions.h"
#include "qel/core/file_utils.h"
#include "qel/device_config/library.h"
#include "qel/platform/registry.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace DevorraTest;
using namespace Qel::Devorra;
namespace fs = std::filesystem;

namespace {

std::string english() { return data_dir() + "/library/en/v2"; }

DeviceDescHandle by_model(LibraryManager& library, const char* model) {
  auto it = library.find_by_model(model);
  return it == library.end() ? DeviceDescHandle() : *it;
}

}  // namespace

TEST(DevorraLibrary, LoadsAFolderWithItsErrorLines) {
  LibraryManager empty(data_dir() + "/no-such-folder");
  EXPECT_TRUE(empty.descriptions.empty());
  EXPECT_TRUE(empty.load_errors.empty());

  LibraryManager library(english());
  std::vector<std::string> models;
  for (auto& d : library.descriptions) models.push_back(d->model_no);
  EXPECT_EQ(models, (std::vector<std::string>{"Alpha", "Beta", "SX3100", "LateOs"}));
  ASSERT_EQ(library.load_errors.size(), 2u);
  EXPECT_EQ(library.load_errors[0], "\"error reading dd\",\"e-wrongroot.dd\",\"invalid device description tag name\"");
  EXPECT_EQ(library.load_errors[1], "\"error reading dd\",\"f-badbool.dd\",\"value conversion error\"");

  EXPECT_EQ((*library.find_by_device_type(77))->model_no, "Alpha");
  EXPECT_EQ(library.find_by_device_type(310), library.end());
  for (const char* name : {"alphax", "ALPHA", "AlphaX"}) EXPECT_EQ(by_model(library, name)->model_no, "Alpha") << name;
  EXPECT_FALSE(by_model(library, "sx310"));
  EXPECT_TRUE(is_model_excluded("lx105F"));
  EXPECT_FALSE(is_model_excluded("LX105"));
}

TEST(DevorraLibrary, HeaderFields) {
  LibraryManager library(english());
  DeviceDescHandle a = by_model(library, "Alpha");
  const std::string dir = a->library_dir;
  EXPECT_EQ(a->load_state, 1);
  EXPECT_EQ(a->device_type, 77);
  EXPECT_EQ(a->config_protocol, DeviceDesc::config_devorra);
  EXPECT_TRUE(a->supports_defaults);
  EXPECT_TRUE(a->network_config);
  EXPECT_FALSE(a->supports_terminal);
  EXPECT_EQ(a->connect_instructions, dir + "\\help/alpha.html");
  EXPECT_EQ(a->connect_instructions_noip, a->connect_instructions);
  EXPECT_EQ(a->category, "Alpha");
  ASSERT_EQ(a->summaries.size(), 1u);  // the missing default and the absent alternative are left out
  EXPECT_EQ(a->summaries[0].description, "Present");
  EXPECT_EQ(a->os_protocol, DeviceDesc::os_srecord);
  EXPECT_EQ(a->os_baud_rate, 38400u);
  EXPECT_TRUE(a->has_srecord);
  EXPECT_FALSE(a->should_confirm);
  EXPECT_EQ(a->model_address, 4096u);
  EXPECT_EQ(a->srecord_model_no, "ALPHA-OS");
  EXPECT_EQ(a->usb_drivers.size(), 2u);
  EXPECT_EQ(a->usb_driver_folders().size(), 1u);
  EXPECT_EQ(a->apply_message.size(), std::char_traits<char>::length(default_apply_message()));
  EXPECT_STREQ(default_apply_message(),
               "<html>\n<head>\n<title>Confirm Settings Apply</title>\n</head>\n<body>\n<p>We are about to apply "
               "setting changes to the device.  This will force the device to reset\nand can result in changes in "
               "the way that the device behaves.</p>\n<p>Are you sure that you want to apply these changes?</p>\n"
               "</body>\n</html>\n");

  DeviceDescHandle b = by_model(library, "Beta");
  EXPECT_EQ(b->config_protocol, DeviceDesc::config_trellan);
  EXPECT_EQ(b->category, "Loggers");

  DeviceDescHandle late = by_model(library, "LateOs");
  EXPECT_EQ(late->os_protocol, DeviceDesc::os_none);
  late->load_catalogs();
  EXPECT_EQ(late->apply_message, u"Late apply message");
  a->load_catalogs();
  EXPECT_EQ(a->apply_message.size(), std::char_traits<char>::length(default_apply_message()));
}

TEST(DevorraLibrary, CataloguesAreParsedOnceOnFirstUse) {
  const fs::path folder = fs::path(::testing::TempDir()) / "devorra_catalogues";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(english() + "/a-first.dd", folder / "a-first.dd");
  LibraryManager library(folder.string());
  ASSERT_EQ(library.descriptions.size(), 1u);
  DeviceDescHandle a = library.descriptions.front();
  EXPECT_EQ(a->load_state, 1);
  const auto missing = a->find_catalog(9);
  EXPECT_TRUE(missing == a->catalogs.end());
  EXPECT_EQ(a->catalogs.size(), 1u);
  EXPECT_EQ(a->load_state, 2);
  fs::remove(folder / "a-first.dd");
  a->load_catalogs();  // parsed already: the file is not needed again
  SettingCatalogHandle catalog = library.find_catalog(77, 1);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->settings.size(), 1u);
  EXPECT_FALSE(library.find_catalog(78, 1));
  fs::remove_all(folder);

  DeviceDesc gone(english() + "/b-second.dd", english());
  const std::string moved = ::testing::TempDir() + "devorra_gone.dd";
  gone.file_name = moved;
  EXPECT_THROW(gone.load_catalogs(), Qel::Win32::OsException);
  EXPECT_EQ(gone.load_state, 1);
  EXPECT_THROW(DeviceDesc(moved, english()), Qel::Win32::OsException);
}

TEST(DevorraLibrary, FromMemory) {
  const std::string text =
      "<device-description model-no='M' device-type='3'><setting-catalog major-version='2'>"
      "<setting id='1' name='S'><uint1 name='v'/></setting></setting-catalog></device-description>";
  LibraryManager library(text.data(), uint32_t(text.size()), "mem");
  ASSERT_EQ(library.descriptions.size(), 1u);
  EXPECT_EQ(library.descriptions[0]->load_state, 2);
  EXPECT_TRUE(library.descriptions[0]->file_name.empty());
  EXPECT_TRUE(library.find_catalog(3, 2));
  const std::string wrong = "<settings/>";
  EXPECT_THROW(LibraryManager(wrong.data(), uint32_t(wrong.size()), "mem"), std::invalid_argument);
}

TEST(DevorraLibrary, NamesOfTheFileInAnyCase) {
  const std::string text =
      "<Device-Description Model-No='M' Device-Type='3'><Setting-Catalog Major-Version='2'>"
      "<Include HREF='mixed-include.xml'/>"
      "<SETTING ID='1' Name='S' Sort-Order='4'><UInt1 NAME='v' Default='7'/><Enable-Expr>1</Enable-Expr></SETTING>"
      "</Setting-Catalog><Apply-Message>Sure?</Apply-Message></Device-Description>";
  const fs::path folder = fs::path(::testing::TempDir()) / "devorra_case";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "mixed.dd") << text;
  std::ofstream(folder / "mixed-include.xml")
      << "<Settings><Setting Id='2' Name='T'><String Name='s' Length='4'/></Setting></Settings>";
  LibraryManager from_file(folder.string());
  LibraryManager from_memory(text.data(), uint32_t(text.size()), folder.string());
  for (LibraryManager* library : {&from_file, &from_memory}) {
    ASSERT_EQ(library->descriptions.size(), 1u) << (library->load_errors.empty() ? "" : library->load_errors.front());
    DeviceDescHandle d = library->descriptions.front();
    EXPECT_EQ(d->model_no, "M");
    SettingCatalogHandle catalog = library->find_catalog(3, 2);
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->settings.size(), 2u);
    auto s = catalog->find_by_id(1);
    ASSERT_NE(s, catalog->end());
    EXPECT_EQ((*s)->name, "S");
    EXPECT_EQ((*s)->sort_order, 4u);
    EXPECT_NE(catalog->find_by_name("T"), catalog->end());
    EXPECT_TRUE(d->apply_message == u"Sure?");
  }
  fs::remove_all(folder);
}

TEST(DevorraLibrary, LanguageFolderChoice) {
  using qel::platform::Registry;
  using qel::platform::RegistryRoot;
  const fs::path store = fs::path(::testing::TempDir()) / "devorra_registry";
  fs::create_directories(store);
  Registry::set_store_files((store / "machine").string(), (store / "user").string());
  Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "DevorraLib", data_dir() + "/library/en");
  const std::string root = data_dir() + "/library";
  const struct {
    uint32_t language;
    std::string expected;
  } cases[] = {
      {1033, root + "/en\\v2"},
      {2057, root + "\\en-GB\\v2"},
      {1031, root + "\\de\\v2"},
      {1036, root + "/en\\v2"},
  };
  for (const auto& c : cases) {
    Registry::write_dword(RegistryRoot::CurrentUser, "SOFTWARE\\Tarvell", "Language", c.language);
    EXPECT_EQ(find_library_dir(), c.expected) << c.language;
  }
  Registry::set_store_files("", "");
  fs::remove_all(store);
}

TEST(DevorraLibrary, UsbDriversStartTheInstallerOncePerFolder) {
  using qel::platform::Registry;
  using qel::platform::RegistryRoot;
  const fs::path root = fs::path(::testing::TempDir()) / "devorra_usb";
  fs::remove_all(root);
  fs::create_directories(root / "common");
  fs::create_directories(root / "store");
  Registry::set_store_files((root / "store" / "machine").string(), (root / "store" / "user").string());

  // Without "CommonDir" the installer lies in "common" beside the program's folder.
  std::string program_dir = Qel::get_program_dir().to_string();
  while (!program_dir.empty() && program_dir.back() == '/') program_dir.pop_back();
  EXPECT_EQ(usb_installer_path(), fs::path(program_dir).parent_path().string() + "\\common\\dpinst_x86.exe");

  // A stand-in installer that writes its arguments, one run a line.
  const fs::path log = root / "runs.txt";
  const fs::path installer = root / "common" / "dpinst_x86.exe";
  {
    std::ofstream script(installer);
    script << "#!/bin/sh\necho \"$1|$2\" >> '" << log.string() << "'\n";
  }
  fs::permissions(installer, fs::perms::owner_all);
  Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "CommonDir", (root / "common").string());
  EXPECT_EQ(usb_installer_path(), (root / "common").string() + "\\dpinst_x86.exe");

  const std::string text =
      "<device-description model-no='U' device-type='9'>"
      "<usb-driver inf='Drivers/USB/a.inf'/><usb-driver inf='drivers\\usb\\b.inf'/>"
      "<usb-driver inf='other/c.inf'/></device-description>";
  const std::string lib = (root / "lib").string();
  LibraryManager library(text.data(), uint32_t(text.size()), lib);
  library.descriptions[0]->install_usb_drivers();

  std::vector<std::string> runs;
  for (int i = 0; i < 500 && runs.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    runs.clear();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) runs.push_back(line);
  }
  std::sort(runs.begin(), runs.end());  // the two installers run side by side
  EXPECT_EQ(runs, (std::vector<std::string>{"/PATH|" + lib + "/Drivers/USB", "/PATH|" + lib + "/other"}));
  Registry::set_store_files("", "");
  fs::remove_all(root);
}
