// The UDP search: the found-device record read from the layouts, starts
// and stops against the stand-in, and the search grid's rows.
#include "NetmapRig.h"

#include "quorvel/netmap/QelUDP.h"

#include "qel/platform/mirex_standin_options.h"

using namespace netmaptest;

namespace {

struct Found : iObserver {
    std::vector<TUDPInfo> infos;
    void ObserverNotify(void*, std::uint32_t code, std::intptr_t tag) override {
        if (code == udpDeviceFound) infos.push_back(*reinterpret_cast<const TUDPInfo*>(tag));
    }
    TObsMessages GetSubscribedMessages() override { return TObsMessages().set(udpDeviceFound); }
};

// Logs, in arrival order, the transaction of every answer and stop.
struct LoggingUDP : TQelUDP {
    std::vector<std::string> log;
    void UDPDiscoverNotification(std::uint32_t transNum, TQelMsg* msg) override {
        log.push_back("966/" + std::to_string(transNum));
        TQelUDP::UDPDiscoverNotification(transNum, msg);
    }
    void UDPDiscoverStoppedNotification(std::uint32_t transNum, std::uint32_t outcome) override {
        log.push_back("968/" + std::to_string(transNum) + "/" + std::to_string(outcome));
        TQelUDP::UDPDiscoverStoppedNotification(transNum, outcome);
    }
};

std::string Ids(const TUDPInfo& info) {
    std::string out;
    for (auto& p : info.Parameters) out += std::to_string(p.id) + " ";
    return out;
}

}  // namespace

TEST(UDPInfo, DecodesTheLayout) {
    struct Case {
        const char* name;
        const char* body;   // after the transaction number
        const char* ids;
        const char* station;
    } cases[] = {
        {"full", "00000008 31302E302E302E35" "000C" "01" "02" "1A81" "00000005"
                 "00000002 0000000B 00000007 53746174696F6E"     // station "Station"
                 "00000009 00000005 0102030405"                  // unknown id: skipped by its length
                 "00000006 00000002 0FFC"                        // Trellan address 4092
                 "00000005 00000001 FF"                          // encrypted
                 "00000001 00000015 00000011 30303A44303A32433A30313A30323A3033",
         "2 9 6 5 1 ", "Station"},
        {"short", "00000008 31302E302E302E35" "000C" "01" "02" "1A81" "00000003"
                  "00000006 00000002 0001" "00000007 00000002 1A81",
         "6 7 ", ""},
        {"huge count", "00000000" "0000" "00" "00" "0000" "FFFFFFFF", "", ""},
    };
    for (auto& c : cases) {
        Msg m(966, c.body);
        TUDPInfo info;
        info.Read(m);
        EXPECT_EQ(Ids(info), c.ids) << c.name;
        EXPECT_EQ(info.StationName(), c.station) << c.name;
    }
    Msg m(966, cases[0].body);
    TUDPInfo info;
    info.Read(m);
    EXPECT_EQ(info.ipAddress, "10.0.0.5");
    EXPECT_EQ(info.deviceType, 12);
    EXPECT_EQ(info.majorVersion, 1);
    EXPECT_EQ(info.minorVersion, 2);
    EXPECT_EQ(info.configPort, 6785u);
    EXPECT_EQ(info.paramsCount, 5u);
    TParamValue v;
    ASSERT_TRUE(info.GetParameter(6, v));
    EXPECT_EQ(v.Number, 4092);
    ASSERT_TRUE(info.GetParameter(5, v));
    EXPECT_TRUE(v.encrypted);
    EXPECT_EQ(info.GetMacAddress(), u"00:D0:2C:01:02:03");
    v.Number = 77;
    EXPECT_FALSE(info.GetParameter(3, v));
    EXPECT_EQ(v.Number, 77);   // left as it was
    EXPECT_TRUE(info.HasParameter(9));
}

TEST(UDPInfo, SearchRowsShowOnlyIncludedTypes) {
    const TOrvaneDeviceTypeSet defaults = DefaultUDPSearchTypes();
    TUDPInfo info;
    info.ipAddress = "10.0.0.7";
    std::array<std::string, 3> cells;
    info.deviceType = 12;   // maps to LX104
    ASSERT_TRUE(UDPSearchRow(info, defaults, cells));
    EXPECT_EQ(cells[1], TOrvaneDevice::GetDeviceTypeName(TOvsDevType::ldiLX104));
    EXPECT_EQ(cells[2], "10.0.0.7");
    info.deviceType = 3;    // maps to no device type
    EXPECT_FALSE(UDPSearchRow(info, defaults, cells));
    TOrvaneDeviceTypeSet none;
    info.deviceType = 12;
    EXPECT_FALSE(UDPSearchRow(info, none, cells));
}

// Every responder of the world answers; a second start first stops the
// first search, by its transaction.
TEST(QelUDP, SearchesAgainstTheStandIn) {
    Rig rig(false, R"J({"serverComputer": {"udpResponders": [
        {"ip": "192.168.1.20", "deviceType": 12, "major": 3, "minor": 1,
         "parameters": [{"id": 2, "text": "Pump House"}, {"id": 6, "u16": 12}, {"id": 9, "hex": "0102030405"}]},
        {"ip": "192.168.1.21", "deviceType": 64, "parameters": [{"id": 5, "bool": false}]}]}})J");
    LoggingUDP udp;
    Found found;
    udp.Subscribe(&found);
    int stopped = 0;
    udp.OnStopped = [&](void*) { ++stopped; };
    udp.SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return udp.Server() != nullptr; }));
    udp.StartUDPDiscovery();
    const std::uint32_t first = udp.ActiveTransNum();
    ASSERT_TRUE(rig.Until([&] { return found.infos.size() == 2; }));
    EXPECT_EQ(found.infos[0].StationName(), "Pump House");
    EXPECT_EQ(Ids(found.infos[0]), "2 6 9 ");
    EXPECT_EQ(found.infos[1].ipAddress, "192.168.1.21");

    udp.StartUDPDiscovery();
    const std::uint32_t second = udp.ActiveTransNum();
    EXPECT_NE(second, first);
    ASSERT_TRUE(rig.Until([&] { return found.infos.size() == 4 && stopped == 1; }));
    // The server answers in the order it was asked: the first search's stop
    // (with its own transaction) came before the second start.
    const std::string a = "966/" + std::to_string(first), b = "966/" + std::to_string(second);
    EXPECT_EQ(udp.log, (std::vector<std::string>{a, a, "968/" + std::to_string(first) + "/1", b, b}));
    qel::mirex::udp_answer(rig.stand(), "10.1.1.1", 55, {{2, Hex("00000003 414243")}});
    ASSERT_TRUE(rig.Until([&] { return found.infos.size() == 5; }));
    EXPECT_EQ(found.infos[4].StationName(), "ABC");
    udp.StopUDPDiscovery();
    EXPECT_EQ(udp.ActiveTransNum(), 0u);
    ASSERT_TRUE(rig.Until([&] { return stopped == 2; }));
    qel::mirex::udp_answer(rig.stand(), "10.1.1.2", 55, {});
    rig.Settle();
    EXPECT_EQ(found.infos.size(), 5u);   // no search runs any more
    udp.UnSubscribe(&found);
}

// Replays the corpus of the discovery readers; a broken property aborts.
#include "discovery_fuzz.h"

#include <fstream>
#include <iterator>

TEST(DiscoveryFuzz, CorpusReplays) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator("tests/fuzz_corpus_discovery")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::discovery_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
