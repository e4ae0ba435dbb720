// The file manager against the in-process stand-in, and its listing reader
// against hand-written acknowledgements.
#include "quorvel/collect/FileManager.h"

#include "NetmapRig.h"
#include "UnknownReply.h"

#include "qel/platform/mirex_standin_files.h"
#include "qel/platform/mirex_standin_stations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using netmaptest::Hex;
using netmaptest::Msg;
using netmaptest::Rig;
namespace fs = std::filesystem;

std::string ReadLocal(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteLocal(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class FileManagerRig : public ::testing::Test {
protected:
    void SetUp() override {
        fm.SetServerConnection(&rig.conn);
        fm.OnError = [this](void*, std::int32_t code, const std::string& text) { errors.emplace_back(code, text); };
        fm.OnFilesUpdated = [this](void*, const std::string& s, std::uint32_t code) {
            events.push_back("files " + s + ":" + std::to_string(code));
        };
        fm.OnFileSent = [this](void*, const std::string& s, std::uint32_t code) {
            events.push_back("sent " + s + ":" + std::to_string(code));
        };
        fm.OnSendingFile = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
            events.push_back("sending " + s + ":" + std::to_string(code) + "/" + std::to_string(n));
        };
        fm.OnFileReceived = [this](void*, const std::string&, std::uint32_t code, std::uint32_t n) {
            received.emplace_back(code, n);
        };
        auto fileEvent = [this](const char* what) {
            return [this, what](void*, const std::string& s, const std::string& arg, std::uint32_t code) {
                events.push_back(std::string(what) + " " + s + " [" + arg + "]:" + std::to_string(code));
            };
        };
        fm.OnFileDeleted = fileEvent("deleted");
        fm.OnAttributesChanged = fileEvent("changed");
        fm.OnDiscFormated = [this](void*, const std::string& arg, std::uint32_t code) {
            events.push_back("formatted [" + arg + "]:" + std::to_string(code));
        };
        fm.OnProgramStopped = [this](void*, std::uint32_t code) { events.push_back("stopped:" + std::to_string(code)); };
        rig.Connect();
        rig.stand().add_device(44, "Canyon", "IPPort_1");
        ASSERT_TRUE(rig.Until([&] { return fm.Stations() == "Canyon\n"; }));
    }
    // Lists Canyon's files and waits for the answer.
    void List() {
        const std::size_t before = events.size();
        ASSERT_TRUE(fm.UpdateFilesList("canyon"));
        ASSERT_TRUE(rig.Until([&] { return events.size() > before && events.back().rfind("files", 0) == 0; }));
    }
    bool Event(const std::string& e) {
        return rig.Until([&] { return std::find(events.begin(), events.end(), e) != events.end(); });
    }
    bool LastReceived() {
        return rig.Until([&] { return !received.empty() && received.back().first != 2; });
    }
    fs::path Local(const std::string& name) { return rig.work / name; }

    Rig rig;
    TFileManager fm;
    std::vector<std::pair<std::int32_t, std::string>> errors;
    std::vector<std::string> events;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> received;
};

TEST_F(FileManagerRig, ListsTheLoggersDrivesFilesAndFreeSpace) {
    EXPECT_FALSE(fm.UpdateFilesList("Weir"));  // a logger without a file system of this kind
    List();
    EXPECT_EQ(events.back(), "files Canyon:1");
    EXPECT_EQ(fm.GetDeviceList("Canyon"), "CPU\nCRD\nUSR\n");
    EXPECT_EQ(fm.GetFileList("Canyon", "cpu"), "Pump.qpa\nCalib.qpa\n\n");  // the drive's own entry last
    EXPECT_EQ(fm.GetFileList("Canyon", "CRD"), "Pump.Hourly.dat\nPump.Public.dat\n\n");
    EXPECT_TRUE(fm.HasCard("Canyon"));
    EXPECT_EQ(fm.RunningProgram, "Pump.qpa");
    EXPECT_EQ(fm.PowerupProgram, "Pump.qpa");
    bool runNow = false, runOnStart = false, readOnly = true, paused = true;
    std::uint32_t size = 0;
    std::string modified;
    ASSERT_TRUE(fm.GetFileAttributes("Canyon", "CPU", "Calib.qpa", runNow, runOnStart, readOnly, paused, size,
                                     modified));
    EXPECT_FALSE(runNow || runOnStart || readOnly || paused);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(modified.size(), 19u);
    EXPECT_TRUE(fm.HasReadOnlyAttribute("Canyon", "CPU", "Calib.qpa"));
    // The card's 8 GB less its files: beyond 32 bits, so only the long size holds it.
    const std::int64_t crdFree = fm.GetLongFileSize("Canyon", "CRD");
    EXPECT_GT(crdFree, 7'999'000'000);
    EXPECT_EQ(fm.GetFileSize("Canyon", "CRD", ""), 0xFFFFFFFFu);

    // An attribute the reader does not know is read past by its length.
    ASSERT_TRUE(qel::mirex::add_unknown_file_attribute_next(rig.stand(), "Canyon"));
    List();
    EXPECT_EQ(events.back(), "files Canyon:1");
    EXPECT_EQ(fm.RunningProgram, "Pump.qpa");
    EXPECT_TRUE(errors.empty()) << errors.front().second;

    // A failed listing keeps the lists.
    rig.stand().fail_next(290, 3);
    List();
    EXPECT_EQ(events.back(), "files Canyon:3");
    EXPECT_EQ(fm.GetDeviceList("Canyon"), "CPU\nCRD\nUSR\n");
    EXPECT_EQ(fm.RunningProgram, "");
}

TEST_F(FileManagerRig, SendsAndRetrievesAFileByteForByte) {
    std::string bytes(100 * 1024, '\0');
    std::mt19937 gen(7);
    for (auto& ch : bytes) ch = static_cast<char>(gen());
    WriteLocal(Local("big.bin"), bytes);
    List();
    ASSERT_TRUE(fm.SendFile("Canyon", "USR", Local("big.bin").string()));
    ASSERT_TRUE(Event("sending Canyon:1/102400"));
    EXPECT_TRUE(Event("sent Canyon:1"));
    // The list refreshes by itself after the send.
    ASSERT_TRUE(rig.Until([&] {
        auto sent = std::find(events.begin(), events.end(), "sending Canyon:1/102400");
        return std::find(sent, events.end(), "files Canyon:1") != events.end();
    }));
    EXPECT_EQ(fm.GetFileSize("Canyon", "USR", "big.bin"), 102400u);
    auto stored = qel::mirex::logger_file(rig.stand(), "Canyon", "USR:big.bin");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), bytes);

    ASSERT_TRUE(fm.RetrieveFile("Canyon", "USR", "big.bin", Local("back.bin").string()));
    ASSERT_TRUE(LastReceived());
    EXPECT_EQ(received.back().first, 1u);
    EXPECT_EQ(received.size(), 50u);  // 2048-byte fragments
    EXPECT_EQ(ReadLocal(Local("back.bin")), bytes);
    EXPECT_FALSE(fs::exists(Local("back.bin.tmp")));

    // Into memory.
    ASSERT_TRUE(fm.RetrieveFileToMemory("Canyon", "CPU", "Calib.qpa"));
    received.clear();
    ASSERT_TRUE(LastReceived());
    ASSERT_TRUE(fm.GetMemoryFile("Canyon"));
    EXPECT_EQ(fm.GetMemoryFile("Canyon")->str(), "' Calibration\r\nBeginProg\r\nEndProg\r\n");

    // A file that is not there locally: error 1, nothing sent.
    EXPECT_TRUE(fm.SendFile("Canyon", "CPU", Local("missing.qpa").string()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 1);
    EXPECT_EQ(errors[0].second, "The specified file, \"" + Local("missing.qpa").string() + "\", does not exist");
}

// An abort keeps the fragments already written, closed at the final
// acknowledgement; a refusal before any fragment leaves the old file.
TEST_F(FileManagerRig, AnAbortedRetrieveKeepsItsFragmentsARefusedOneTheOldFile) {
    std::string big(10 * 2048, 'x');
    ASSERT_TRUE(qel::mirex::put_logger_file(rig.stand(), "Canyon", "USR:data.bin",
                                            std::vector<std::uint8_t>(big.begin(), big.end())));
    List();
    WriteLocal(Local("data.bin"), "old content");

    // Aborted by the caller after the first fragment.
    fm.OnFileReceived = [this](void*, const std::string&, std::uint32_t code, std::uint32_t n) {
        received.emplace_back(code, n);
        fm.RecieveFile = false;
    };
    ASSERT_TRUE(fm.RetrieveFile("Canyon", "USR", "data.bin", Local("data.bin").string()));
    ASSERT_TRUE(LastReceived());
    EXPECT_EQ(received.front(), std::make_pair(2u, 2048u));  // what arrived is still reported
    EXPECT_EQ(received.back().first, 7u);
    std::size_t fragments = 0;  // what arrived before the abort took effect
    for (auto& [code, n] : received)
        if (code == 2) fragments += n;
    EXPECT_LT(fragments, big.size());
    EXPECT_EQ(ReadLocal(Local("data.bin")), std::string(fragments, 'x'));
    EXPECT_FALSE(fs::exists(Local("data.bin.tmp")));
    WriteLocal(Local("data.bin"), "old content");

    // Refused by the logger (outcome 4).
    received.clear();
    rig.stand().fail_next(295, 4);
    ASSERT_TRUE(fm.RetrieveFile("Canyon", "USR", "data.bin", Local("data.bin").string()));
    EXPECT_TRUE(fm.RecieveFile);
    ASSERT_TRUE(LastReceived());
    EXPECT_EQ(received.back(), std::make_pair(4u, 0u));
    EXPECT_EQ(ReadLocal(Local("data.bin")), "old content");

    // A destination that cannot be written: error 0, the transfer is given up.
    ASSERT_TRUE(fm.RetrieveFile("Canyon", "USR", "data.bin", (rig.work / "no" / "such" / "x.bin").string()));
    ASSERT_TRUE(rig.Until([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0].first, 0);
    EXPECT_EQ(fm.FindStation("Canyon")->Receiving.size(), 0u);
}

TEST_F(FileManagerRig, FileControlCommandsReportThroughTheirEvents) {
    List();
    EXPECT_FALSE(fm.RenameFile("Canyon", "CPU", "", "CPU", "Calib.qpa"));
    ASSERT_TRUE(fm.RenameFile("Canyon", "USR", "Cal2.qpa", "CPU", "Calib.qpa"));
    ASSERT_TRUE(Event("changed Canyon [USR:Cal2.qpa]:1"));
    ASSERT_TRUE(fm.DeleteFile("Canyon", "USR", "Cal2.qpa"));
    ASSERT_TRUE(Event("deleted Canyon [USR:Cal2.qpa]:1"));
    ASSERT_TRUE(fm.DeleteFile("Canyon", "CPU", "Pump.qpa"));  // the running program
    ASSERT_TRUE(Event("deleted Canyon [CPU:Pump.qpa]:4"));
    ASSERT_TRUE(fm.StopProgram("Canyon", fcStop));
    ASSERT_TRUE(Event("stopped:1"));
    ASSERT_TRUE(fm.FormatDevice("Canyon", "CRD:"));
    ASSERT_TRUE(Event("formatted [CRD:]:1"));
    EXPECT_EQ(fm.PendingAttributes().size(), 0u);
    List();
    EXPECT_EQ(fm.GetFileList("Canyon", "CRD"), "\n");
    EXPECT_EQ(fm.RunningProgram, "");

    // Running a program makes it the logger's program.
    ASSERT_TRUE(fm.ChangeFileAttribute("Canyon", "CPU", fcRunAndPowerUp, "Pump.qpa"));
    ASSERT_TRUE(Event("changed Canyon [CPU:Pump.qpa]:1"));
    auto program = qel::mirex::station_program(rig.stand(), "Canyon");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->name, "Pump.qpa");

    // An acknowledgement nobody waits for.
    fm.FindStation("Canyon")->FileControlCmd(987654, fcPause, "", "");
    ASSERT_TRUE(Event("changed Canyon []:1"));
    EXPECT_TRUE(errors.empty()) << errors.front().second;
}

TEST_F(FileManagerRig, AReplyTheStationSessionCannotHandleIsReportedAndSkipped) {
    ASSERT_TRUE(errors.empty());
    EXPECT_TRUE(collecttest::DeliverUnknownReply(*fm.FindStation("Canyon")));
    EXPECT_EQ(errors, (std::vector<std::pair<std::int32_t, std::string>>{
                          {fmErrNotHandled, "The Qel message was not handled"}}));
}

TEST(FileManagerReader, ReadsAHandWrittenListing) {
    // Three entries: "Prog.qpa" (no drive) with an unknown attribute 9 before
    // run now; "CRD:" with a long size of 2^32; "USR:a.txt" with size 100 and
    // its time.
    TQelStream m(Hex("00000003"
                     "00000008" "50726F672E717061"
                     "00000002" "00000009" "00000003" "AABBCC" "00000001" "00000001" "FF"
                     "00000004" "4352443A"
                     "00000001" "00000007" "00000008" "0000000100000000"
                     "00000009" "5553523A612E747874"
                     "00000002" "00000004" "00000004" "00000064"
                     "00000005" "00000008" "00000004" "32303236"));
    std::vector<std::string> devices;
    std::vector<std::unique_ptr<filemanager::TFile>> files;
    std::string running, powerup;
    ASSERT_TRUE(filemanager::TStation::ReadFileList(m, devices, files, running, powerup));
    EXPECT_EQ(m.cmpEnd(), 0);
    EXPECT_EQ(devices, (std::vector<std::string>{"CPU", "CRD", "USR"}));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0]->Device, "CPU");
    EXPECT_EQ(files[0]->OrginalName, "Prog.qpa");
    EXPECT_TRUE(files[0]->RunNow);
    EXPECT_EQ(running, "Prog.qpa");
    EXPECT_EQ(files[1]->Name, "");
    EXPECT_EQ(files[1]->LongFileSize, 4294967296);
    EXPECT_EQ(files[2]->FileSize, 100u);
    EXPECT_EQ(files[2]->LastUpdate, "2026");

    // Counts and lengths beyond the message are refused before anything is made.
    for (const char* hex : {"00100000" "00000001",                       // entry count
                            "00000001" "7FFFFFFF",                       // name length
                            "00000001" "00000001" "41" "00010000",       // attribute count
                            "00000001" "00000001" "41" "00000001" "00000005" "00000040"}) {  // attribute length
        TQelStream bad(Hex(hex));
        devices.clear();
        files.clear();
        EXPECT_FALSE(filemanager::TStation::ReadFileList(bad, devices, files, running, powerup)) << hex;
    }
}

TEST(FileManagerMap, ALoggerWhoseSessionCannotBeOpenedIsReportedAndSkipped) {
    TFileManager fm;
    std::vector<std::pair<std::int32_t, std::string>> errors;
    fm.OnError = [&](void*, std::int32_t code, const std::string& text) { errors.emplace_back(code, text); };
    int maps = 0;
    fm.OnMapChanged = [&](void*) { ++maps; };
    // Version 1, agent 0, one device: type 44, id 9, "Cy", level 0. No server
    // session exists, so the device session cannot be opened.
    Msg map(105, "00000001 00000000 00000001 0000002C 00000009 00000002 00430079 00000000");
    fm.NetworkMapNotification(map);
    EXPECT_EQ(fm.Stations(), "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, fmErrSessionOpen);
    EXPECT_EQ(maps, 1);
}

}  // namespace
