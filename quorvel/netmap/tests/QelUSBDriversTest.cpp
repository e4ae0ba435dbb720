// The USB driver list: the library folder, the models and their driver
// files, the installer started once per driver folder, and the fuzz corpus
// of the files the network map reads.
#include "quorvel/netmap/QelUSBDrivers.h"

#include "netmap_files_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <iterator>
#include <unistd.h>

using namespace quorvel;
namespace fs = std::filesystem;

TEST(USBDrivers, LibraryFolder) {
    struct Case {
        const char* work;
        const char* registry;
        const char* lib;
    } cases[] = {
        {"/W/Devorra/2.11/", "", "/W/Devorra/Lib/DevorraLib"},
        {"/W/Devorra/2.11", "", "/W/Devorra/Lib/DevorraLib"},
        {"C:\\W\\Devorra\\2.11\\", "", "C:\\W\\Devorra/Lib/DevorraLib"},
        {"2.11", "", "/Lib/DevorraLib"},
        {"/W/Devorra/2.11/", "D:\\Lib\\en\\DevorraLib", "D:\\Lib\\DevorraLib"},
        {"/W/Devorra/2.11/", "/opt/lib/en/DevorraLib/en", "/opt/lib/DevorraLib/en"},
        {"/W/Devorra/2.11/", "/opt/lib/DevorraLib", "/opt/lib/DevorraLib"},
    };
    for (const auto& c : cases) EXPECT_EQ(TUSBDrivers::DevorraLibDirFor(c.work, c.registry), c.lib) << c.work << c.registry;
}

TEST(USBDrivers, ModelsAndDriverFiles) {
    const fs::path lib = fs::temp_directory_path() / ("qusb-" + std::to_string(::getpid()));
    fs::create_directories(lib);
    std::ofstream(lib / "usb-drivers.xml") << R"(<?xml version="1.0"?>
<usb-drivers>
  <driver type="1" model="LX200" inf="usb/lx200.inf"/>
  <driver type="2" model="RF40" inf="rf/rf40.inf"/>
  <other type="3" model="lx200" inf="usb2/lx200b.inf"/>
  <driver type="4" model="Evil" inf="../../etc/evil.inf"/>
  <driver type="5" model="Evil" inf="/etc/evil.inf"/>
  <driver model="NoType" inf="x.inf"/>
</usb-drivers>)";
    TUSBDrivers d(lib.string());
    EXPECT_EQ(d.LoadError(), "");
    ASSERT_EQ(d.Entries().size(), 6u);
    EXPECT_EQ(d.Entries()[5].driver_type, 0);
    EXPECT_EQ(d.Entries()[5].model, "");
    EXPECT_EQ(d.getModelList(), "LX200\nRF40\nEvil\n\n");
    const std::string L = lib.string();
    EXPECT_EQ(d.getInfFiles("lx200"), (std::vector<std::string>{L + "/usb/lx200.inf", L + "/usb2/lx200b.inf"}));
    EXPECT_EQ(d.getInfFile("LX200"), L + "/usb2/lx200b.inf");
    EXPECT_EQ(d.getInfFile("none"), L + "/");
    EXPECT_TRUE(d.getInfFiles("Evil").empty());  // paths outside the library are not taken

    EXPECT_EQ(d.DriverFolders("LX200"), (std::vector<std::string>{L + "/usb/", L + "/usb2/"}));
    std::string error;
    d.OnError = [&](const std::string& e) { error = e; };
    d.InstallDriverFor("LX200");
    EXPECT_EQ(error, TUSBDrivers::InstallerName() + " not found.");  // no common folder given

    // No list file: no models and no message; no folder: the message.
    fs::remove(lib / "usb-drivers.xml");
    EXPECT_EQ(TUSBDrivers(L).getModelList(), "");
    EXPECT_EQ(TUSBDrivers(L).LoadError(), "");
    fs::remove_all(lib);
    EXPECT_EQ(TUSBDrivers(L).LoadError(), "Cannot find the Devorra library at " + L);
}

// The installer of the common folder runs once per driver folder, with
// "/Path" and that folder as its arguments; a model whose two files share a
// folder runs it once.
TEST(USBDrivers, InstallerRunsOncePerDriverFolder) {
    const fs::path dir = fs::temp_directory_path() / ("qusbi-" + std::to_string(::getpid()));
    const fs::path lib = dir / "lib", common = dir / "common", log = dir / "runs.txt";
    fs::create_directories(lib);
    fs::create_directories(common);
    std::ofstream(lib / "usb-drivers.xml") << R"(<usb-drivers>
  <driver type="1" model="LX104" inf="usb/a.inf"/>
  <driver type="1" model="lx104" inf="usb/b.inf"/>
  <driver type="2" model="LX116" inf="usb 2/c.inf"/>
  <driver type="2" model="LX116" inf="usb/c.inf"/>
</usb-drivers>)";
    const fs::path installer = common / TUSBDrivers::InstallerName();
    std::ofstream(installer) << "#!/bin/sh\necho \"$#|$1|$2\" >> '" << log.string() << "'\n";
    fs::permissions(installer, fs::perms::owner_all);

    TUSBDrivers d(lib.string(), common.string());
    std::string error;
    d.OnError = [&](const std::string& e) { error = e; };
    auto runs = [&](std::size_t want) {
        std::vector<std::string> lines;
        for (int i = 0; i < 500 && lines.size() < want; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lines.clear();
            std::ifstream in(log);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::string L = lib.string();
    d.InstallDriverFor("LX104");
    EXPECT_EQ(runs(1), std::vector<std::string>{"2|/Path|" + L + "/usb/"});
    fs::remove(log);
    d.InstallDriverFor("lx116");
    EXPECT_EQ(runs(2), (std::vector<std::string>{"2|/Path|" + L + "/usb 2/", "2|/Path|" + L + "/usb/"}));
    EXPECT_EQ(error, "");

    fs::remove(installer);
    d.InstallDriverFor("LX104");
    EXPECT_EQ(error, installer.string() + " not found.");
    fs::remove_all(dir);
}

// The fuzz corpus of usb-drivers.xml and Settings.txt.
TEST(NetmapFilesFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator("tests/netmap_files_fuzz_corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::netmap_files_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
