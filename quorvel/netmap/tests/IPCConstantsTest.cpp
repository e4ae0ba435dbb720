#include "quorvel/netmap/IPCConstants.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "ipc_fuzz.h"

#include "qel/platform/shm.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelStream.h"

using namespace quorvel;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Block names private to this test run, removed afterwards.
struct MapNames {
    std::string global = "Global\\ipctest-" + std::to_string(getpid());
    std::string local = "ipctest-" + std::to_string(getpid());
    MapNames() { clear(); }
    ~MapNames() { clear(); }
    void clear() const {
        qel::platform::SharedMemory::remove(global);
        qel::platform::SharedMemory::remove(local);
    }
};

TQelStream stream(const Bytes& b) { return TQelStream(b); }

}  // namespace

TEST(IPCMap, FieldsLandAtTheirOffsetsLittleEndian) {
    MapNames n;
    TQelIPCMap server(true, n.global, n.local);
    ASSERT_TRUE(server.HasView());
    server.setPort(6789);
    server.setTBPort(0x01020304);
    server.setHost("Localhost");
    server.setWorkingDirectory("C:\\W");
    server.setApplicationDirectory("A");
    server.setMapOwner("Quorvel");
    server.setOperationMode(true);

    auto raw = qel::platform::SharedMemory::open(n.global, ipcmap::kSize);
    ASSERT_TRUE(raw);
    const unsigned char* p = raw->data();
    EXPECT_EQ(Bytes(p + 0, p + 5), (Bytes{'C', ':', '\\', 'W', 0}));
    EXPECT_EQ(Bytes(p + 256, p + 266), (Bytes{'L', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0}));
    EXPECT_EQ(Bytes(p + 512, p + 520), (Bytes{0x85, 0x1A, 0, 0, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(Bytes(p + 520, p + 522), (Bytes{'A', 0}));
    EXPECT_EQ(Bytes(p + 776, p + 784), (Bytes{'Q', 'u', 'o', 'r', 'v', 'e', 'l', 0}));
    EXPECT_EQ(Bytes(p + 1032, p + 1040), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));

    // A client opens the same block and reads through it.
    TQelIPCMap client(false, n.global, n.local);
    EXPECT_TRUE(client.IPCActive());
    EXPECT_EQ(client.TBPort(), 0x01020304u);
    EXPECT_EQ(client.Host(), "Localhost");
    // The operation mode is read as its low byte.
    raw->data()[1036] = 0;
    raw->data()[1037] = 1;
    EXPECT_FALSE(client.OperationMode());
}

TEST(IPCMap, TextsAreCutAt255BytesAndNeverTouchTheLastByte) {
    MapNames n;
    TQelIPCMap map(true, n.global, n.local);
    map.setHost("H");
    map.setWorkingDirectory(std::string(255, 'w'));
    EXPECT_EQ(map.WorkingDirectory(), std::string(255, 'w'));
    auto raw = qel::platform::SharedMemory::open(n.global, ipcmap::kSize);
    raw->data()[255] = 'x';  // the last byte is never written nor read
    map.setWorkingDirectory(std::string(300, 'v'));
    EXPECT_EQ(map.WorkingDirectory(), std::string(255, 'v'));
    EXPECT_EQ(raw->data()[255], 'x');
    EXPECT_EQ(map.Host(), "H");
    map.setWorkingDirectory("short");
    EXPECT_EQ(map.WorkingDirectory(), "short");
}

TEST(IPCMap, ClientWithoutBlockHasDefaultsAndWritesNothing) {
    MapNames n;
    TQelIPCMap client(false, n.global, n.local);
    EXPECT_FALSE(client.HasView());
    client.setTBPort(5);
    client.setHost("x");
    EXPECT_FALSE(client.IPCActive());
    EXPECT_EQ(client.TBPort(), 0u);
    EXPECT_EQ(client.Port(), 0u);
    EXPECT_EQ(client.Host(), "");
    EXPECT_TRUE(client.OperationMode());
    EXPECT_FALSE(qel::platform::SharedMemory::open(n.global, ipcmap::kSize));
}

TEST(IPCMap, NextServerTakesOverAnAbandonedBlock) {
    MapNames n;
    {
        TQelIPCMap first(true, n.global, n.local);
        first.setMapOwner("Quorvel");
        first.setTBPort(9000);
        first.setIPCActive(false);
        first.setMapOwner("");
    }
    auto keep = qel::platform::SharedMemory::open(n.global, ipcmap::kSize);
    ASSERT_TRUE(keep);
    TQelIPCMap second(true, n.global, n.local);
    EXPECT_TRUE(second.IPCActive());
    EXPECT_EQ(second.MapOwner(), "");
    EXPECT_EQ(second.TBPort(), 9000u);
}

// The steps of making and dropping the block are traced: a server that
// creates it, and a client that finds none.
TEST(IPCMap, StepsAreTraced) {
    MapNames n;
    std::vector<std::string> lines;
    SetDebugTraceSink([&](std::string_view channel, std::string_view line) {
        lines.push_back(std::string(channel) + ": " + std::string(line));
    });
    { TQelIPCMap server(true, n.global, n.local); }
    const std::vector<std::string> made = {
        "trace: IPCMap.Create 1", "trace: IPCMap.Create 2", "trace: IPCMap.Create 3",
        "OrvaneService: Initializing IPCMap", "trace: CreateFileMapping", "trace: CreateFileMapping hMap = 1",
        "trace: IPCMap.Create 4", "trace: MapViewOfFile", "trace: MapViewOfFile Done",
        "trace: IPCMap Destroy", "trace: IPCMap UnMapViewOfFile", "trace: IPCMap CloseHandle",
        "trace: IPCMap Destroyed"};
    EXPECT_EQ(lines, made);
    n.clear();
    lines.clear();
    { TQelIPCMap client(false, n.global, n.local); }
    SetDebugTraceSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"trace: IPCMap.Create 1", "trace: IPCMap.Create 2",
                                               "trace: IPCMap.Create 3", "trace: IPCMap.Create 4",
                                               "trace: IPCMap Destroy", "trace: IPCMap UnMapViewOfFile",
                                               "trace: IPCMap CloseHandle", "trace: IPCMap Destroyed"}));
}

TEST(IPCFrame, HeaderIsLengthPlusEightSessionTypeBigEndian) {
    EXPECT_EQ(EncodeIPCFrame(7, 1520, {}),
              (Bytes{0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0x05, 0xF0}));
    EXPECT_EQ(EncodeIPCFrame(0, 1, {0xAA}),
              (Bytes{0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0xAA}));

    const std::uint8_t ok[12] = {0, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0x05, 0xDD};
    auto h = DecodeIPCHeader(ok);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->bodyLength, 2u);
    EXPECT_EQ(h->session, 256u);
    EXPECT_EQ(h->type, 1501u);
    const std::uint8_t shortLen[12] = {0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(DecodeIPCHeader(shortLen));
    const std::uint8_t huge[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(DecodeIPCHeader(huge));
}

TEST(IPCBodies, RegisterClientCmdWithAndWithoutPath) {
    auto s = stream({0, 0, 0, 2, 'A', 'b'});
    auto m = DecodeRegisterClientCmd(s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Ab");
    EXPECT_FALSE(m->path);

    auto s2 = stream({0, 0, 0, 1, 'A', 0, 0, 0, 3, 'a', '.', 'x'});
    m = DecodeRegisterClientCmd(s2);
    ASSERT_TRUE(m && m->path);
    EXPECT_EQ(*m->path, "a.x");

    TQelStream out;
    EncodeRegisterClientCmd(out, {"Ab", std::nullopt});
    EXPECT_EQ(out.Bytes(), (Bytes{0, 0, 0, 2, 'A', 'b'}));
}

TEST(IPCBodies, RegisterClientAckFullAndShortForms) {
    const Bytes full{0xFF,                              // registered
                     0, 0, 0, 1, 'W',                   // working folder
                     0, 0, 0, 2, 'L', 'h',              // host
                     0, 0, 0x1A, 0x85,                  // port 6789
                     0, 0, 0, 1, 0, 'u',                // user
                     0, 0, 0, 2, 0, 'p', 0, 'w',        // password
                     0, 0, 0x01, 0x01};                 // mode: low byte 1
    TIPCRegisterClientAck ack;
    ack.workingDirectory = "W";
    ack.server = TIPCServerAddress{"Lh", 6789, u"u", u"pw", 1};
    TQelStream out;
    EncodeRegisterClientAck(out, ack);
    Bytes expected = full;
    expected[expected.size() - 2] = 0;  // we write the mode as 1
    EXPECT_EQ(out.Bytes(), expected);

    auto s = stream(full);
    auto m = DecodeRegisterClientAck(s);
    ASSERT_TRUE(m && m->server);
    EXPECT_TRUE(m->registered);
    EXPECT_EQ(m->server->host, "Lh");
    EXPECT_EQ(m->server->port, 6789u);
    EXPECT_EQ(m->server->password, u"pw");
    EXPECT_EQ(m->server->operationMode, 1);
    EXPECT_FALSE(m->applicationDirectory);

    Bytes withApp = full;
    withApp.insert(withApp.end(), {0, 0, 0, 1, 'D'});
    auto s3 = stream(withApp);
    m = DecodeRegisterClientAck(s3);
    ASSERT_TRUE(m && m->applicationDirectory);
    EXPECT_EQ(*m->applicationDirectory, "D");

    auto s2 = stream({0x01, 0, 0, 0, 1, 'W'});
    m = DecodeRegisterClientAck(s2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->workingDirectory, "W");
    EXPECT_FALSE(m->server);
}

TEST(IPCBodies, TruncatedOrOversizedBodiesAreRefused) {
    const std::vector<Bytes> badAcks = {
        {},
        {0xFF, 0, 0, 0, 5, 'W'},                      // folder runs past the end
        {0xFF, 0, 0, 0, 1, 'W', 0, 0, 0, 2, 'L'},     // host cut short
        {0xFF, 0, 0, 0, 1, 'W', 0, 0, 0, 0, 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF},  // user count huge
    };
    for (const auto& b : badAcks) {
        auto s = stream(b);
        EXPECT_FALSE(DecodeRegisterClientAck(s)) << b.size();
    }
    auto list = stream({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    EXPECT_FALSE(DecodeClientList(list));
    auto list2 = stream({0, 0, 0, 2, 0, 0, 0, 0});
    EXPECT_FALSE(DecodeClientList(list2));
    auto fwd = stream({0, 0, 0, 1, 'B', 0, 0});
    EXPECT_FALSE(DecodeForward(fwd));
}

TEST(IPCBodies, ClientListAndForward) {
    auto s = stream({0, 0, 0, 2, 0, 0, 0, 1, 'a', 0, 0, 0, 0});
    auto names = DecodeClientList(s);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"a", ""}));

    // 1515: target "Qu", transaction 1, payload 09 08
    const Bytes fwdBytes{0, 0, 0, 2, 'Q', 'u', 0, 0, 0, 1, 9, 8};
    TQelStream out;
    EncodeForward(out, {"Qu", 1, {9, 8}});
    EXPECT_EQ(out.Bytes(), fwdBytes);
    auto in = stream({0, 0, 0, 1, 'A', 0, 0, 0x04, 0xD3});
    auto f = DecodeForward(in);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->clientName, "A");
    EXPECT_EQ(f->tranNo, 1235u);
    EXPECT_TRUE(f->payload.empty());
}

TEST(IPCNames, TakenNamesGetUnderscoreAndDigits) {
    std::vector<unsigned> draws{3, 7};
    std::size_t i = 0;
    auto digit = [&] { return draws[i++ % draws.size()]; };
    EXPECT_EQ(UniqueClientName("Tool", {"Other"}, digit), "Tool");
    EXPECT_EQ(UniqueClientName("tool", {"TOOL"}, digit), "tool_3");
    i = 0;
    EXPECT_EQ(UniqueClientName("Tool", {"tool", "TOOL_3"}, digit), "Tool_37");
}

TEST(IPCFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    const std::pair<const char*, int (*)(const std::uint8_t*, std::size_t)> corpora[] = {
        {"tests/ipc_fuzz_corpus", quorvel::fuzz::ipc_messages_one_input},
        {"tests/ipc_server_fuzz_corpus", quorvel::fuzz::ipc_server_one_input},
    };
    for (const auto& [folder, entry] : corpora) {
        int files = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++files;
        }
        EXPECT_GT(files, 0) << folder;
    }
}
