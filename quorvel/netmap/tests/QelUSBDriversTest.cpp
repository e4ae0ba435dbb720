// The USB driver list: the library folder, the models and their driver
// files, installing, which this system cannot do, and the fuzz corpus of
// the files the network map reads.
#include "quorvel/netmap/QelUSBDrivers.h"

#include "netmap_files_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

    std::string error;
    d.OnError = [&](const std::string& e) { error = e; };
    d.InstallDriverFor("LX200");
    EXPECT_EQ(error, "Installing USB drivers is not supported on this system.");

    // No list file: no models and no message; no folder: the message.
    fs::remove(lib / "usb-drivers.xml");
    EXPECT_EQ(TUSBDrivers(L).getModelList(), "");
    EXPECT_EQ(TUSBDrivers(L).LoadError(), "");
    fs::remove_all(lib);
    EXPECT_EQ(TUSBDrivers(L).LoadError(), "Cannot find the Devorra library at " + L);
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
