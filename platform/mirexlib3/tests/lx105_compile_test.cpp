// LX105-family loggers compile what a program send (232) brings with
// lumacomp from bin/: raw frames written from the message layouts. World:
// Com1 (id 1, type 11), Lx (id 2, type 43, model LX105c) and Lx7 (id 3,
// type 43, model LX107).
#include "peer.h"

#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/mirexlib3.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace wire;

namespace {

const char* const kLx105World = R"({
  "devices": [
    {"type": 11, "id": 1, "name": "Com1"},
    {"type": 43, "id": 2, "name": "Lx", "parent": "Com1"},
    {"type": 43, "id": 3, "name": "Lx7", "parent": "Com1"}
  ],
  "stations": {"Lx": {"program": {"name": "old.qpb", "text": "old"}}, "Lx7": {"model": "LX107"}}
})";

// Accepted by the LX107 build only: the LX105c build refuses the satellite
// transmitter's instructions.
const char* const kLx105Satellite =
    "Public p, g(6), h(14)\r\nDim r(2)\r\nDataTable(G, 1, 10)\r\nSample(2, r)\r\nEndTable\r\nBeginProg\r\n"
    "Scan(1,Sec)\r\nCallTable G\r\nGOESData(r(), G, p, 0, 0)\r\nNextScan\r\nEndProg\r\n";
const char* const kLx105Plain = "Public x\r\nBeginProg\r\n  Scan(1,Sec)\r\n    x = 1\r\n  NextScan\r\nEndProg\r\n";

Bytes Lx105Be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

class Lx105CompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::filesystem::temp_directory_path() / ("lx105-world-" + std::to_string(::getpid()) + ".json");
        std::ofstream(world) << kLx105World;
        qel::mirex::StandInOptions o = test_world(false);
        o.world_file = world.string();
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
    }
    void TearDown() override { std::filesystem::remove(world); }
    // Opens the device's session (114: transaction-less name in UTF-16, session).
    void Open(const std::string& utf16Name, std::uint32_t session, const std::string& sessionHex) {
        peer->send("00000001 00000072 " + utf16Name + " " + sessionHex);
        EXPECT_EQ(peer->next(), show(hex(sessionHex + " 00000188 00001388"))) << session;
    }
    // 232 in one fragment: transaction, last, the program, no abort, the
    // name, options 0, not extended. The replies up to the final 234.
    std::uint32_t Send(const std::string& sessionHex, std::uint32_t transaction, const std::string& name,
                       const std::string& program) {
        Bytes b = hex(sessionHex + " 000000E8");
        for (Bytes part : {Lx105Be32(transaction), Bytes{0x01}, Lx105Be32(std::uint32_t(program.size()))})
            b.insert(b.end(), part.begin(), part.end());
        b.insert(b.end(), program.begin(), program.end());
        b.push_back(0x00);
        Bytes n = Lx105Be32(std::uint32_t(name.size()));
        b.insert(b.end(), n.begin(), n.end());
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0x00);
        b.push_back(0x00);
        peer->send(b);
        auto u32 = [](std::size_t v) {
            char text[9];
            std::snprintf(text, sizeof text, "%08X", unsigned(v));
            return std::string(text);
        };
        const std::string t = u32(transaction), total = u32(program.size()), half = u32(program.size() / 2);
        EXPECT_EQ(peer->next(), show(hex(sessionHex + " 000000E9" + t + "00000000")));
        EXPECT_EQ(peer->next(), show(hex(sessionHex + " 000000EA" + t + "00000001" + half + total)));
        EXPECT_EQ(peer->next(), show(hex(sessionHex + " 000000EA" + t + "00000001" + total + total)));
        const Bytes last = hex(peer->next());
        return last.size() >= 16 ? (std::uint32_t(last[12]) << 24 | std::uint32_t(last[13]) << 16 |
                                    std::uint32_t(last[14]) << 8 | last[15])
                                 : 0xFFFFFFFFu;
    }
    std::filesystem::path world;
    qel::mirex::StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_F(Lx105CompileTest, TheModelPicksTheCompilerAndARefusedProgramKeepsTheOldOne) {
    Open("00000002 004C0078", 9, "00000009");
    Open("00000003 004C00780037", 10, "0000000A");
    // LX105c refuses the satellite program: outcome 2, the old program stays.
    EXPECT_EQ(Send("00000009", 30, "sat.qpb", kLx105Satellite), 2u);
    auto lx = qel::mirex::station_program(server, "Lx");
    ASSERT_TRUE(lx);
    EXPECT_EQ(lx->name, "old.qpb");
    EXPECT_EQ(std::string(lx->bytes.begin(), lx->bytes.end()), "old");
    // The LX107 build takes it: the logger keeps the image, not the text.
    EXPECT_EQ(Send("0000000A", 31, "sat.qpb", kLx105Satellite), 0u);
    auto lx7 = qel::mirex::station_program(server, "Lx7");
    ASSERT_TRUE(lx7);
    EXPECT_EQ(lx7->name, "sat.qpb");
    EXPECT_FALSE(lx7->bytes.empty());
    EXPECT_NE(std::string(lx7->bytes.begin(), lx7->bytes.end()), kLx105Satellite);
}

TEST_F(Lx105CompileTest, ASentNameIsNoOptionAndNoPath) {
    Open("00000002 004C0078", 9, "00000009");
    // "-d" would ask lumacomp for its version only (no image, exit 0); the
    // name is compiled as "p-d" instead, without its drive and folders.
    EXPECT_EQ(Send("00000009", 40, "CPU:..\\../-d", kLx105Plain), 0u);
    auto lx = qel::mirex::station_program(server, "Lx");
    ASSERT_TRUE(lx);
    EXPECT_EQ(lx->name, "CPU:..\\../-d");
    EXPECT_FALSE(lx->bytes.empty());
    EXPECT_NE(std::string(lx->bytes.begin(), lx->bytes.end()), kLx105Plain);
}

// A compile runs off the server thread: while a slow compiler works, another
// client's round trip takes no longer than it would without it, and the
// send's final code follows when the compile ends.
TEST_F(Lx105CompileTest, OtherClientsAreServedWhileAProgramCompiles) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lx105-slow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path compiler = folder / "lumacomp-lx105c";
    std::ofstream(compiler) << "#!/bin/sh\nsleep 2\nexit 1\n";
    std::filesystem::permissions(compiler, std::filesystem::perms(0755));
    ASSERT_EQ(mirex_set_lx105_compiler_directory(folder.string().c_str()), 1);
    Open("00000002 004C0078", 9, "00000009");
    InProc bystander(server);
    bystander.send("00000001 00000005");
    ASSERT_TRUE(bystander.frame());
    std::atomic<std::int64_t> round_trip_ms{-1};
    std::thread asking([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the compile has started
        const auto start = std::chrono::steady_clock::now();
        bystander.send("00000001 00000005");
        if (bystander.frame())
            round_trip_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
    });
    EXPECT_EQ(Send("00000009", 50, "slow.qpb", kLx105Plain), 2u);
    asking.join();
    mirex_set_lx105_compiler_directory("");
    std::filesystem::remove_all(folder);
    EXPECT_GE(round_trip_ms.load(), 0);
    EXPECT_LT(round_trip_ms.load(), 500);
}

}  // namespace
