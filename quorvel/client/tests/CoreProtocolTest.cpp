// Server-session commands and replies against bytes written from the
// protocol's layouts; sessions and routing over a recording transport.
#include "quorvel/client/OrvaneProxies.h"
#include "quorvel/client/QelMsg.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

// A transport that records what is sent.
struct RecordingConnection : TQelConnection {
    struct Sent {
        std::uint32_t type, session;
        std::vector<std::uint8_t> body;
    };
    std::vector<Sent> sent;
    bool opened = true;
    int opens = 0;
    bool GetPaused() override { return false; }
    void SetPaused(bool) override {}
    bool openConnection() override { return ++opens, true; }
    bool getIsOpened() override { return opened; }
    void sendMsg(TQelMsg* m) override { sent.push_back({m->msgType, m->sesNbr, m->Bytes()}); }
    bool finalizeConnectionCommunication() override { return true; }
    void AbandonConnection() override {}
};

struct ProxyFixture : ::testing::Test {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    RecordingConnection* conn = new RecordingConnection();
    TQelMsgRouter router{conn};

    TQelMsg* incoming(std::uint32_t type, std::uint32_t session, const std::string& body) {
        TQelMsg* m = TQelMsg::createMsg(type);
        m->sesNbr = session;
        const auto bytes = hex(body);
        if (!bytes.empty()) m->Write(bytes.data(), bytes.size());
        return m;
    }
    void deliver(std::uint32_t type, std::uint32_t session, const std::string& body) {
        TQelMsg* m = incoming(type, session, body);
        router.onMsgReceived(m);
        m->release();
    }
};

struct CommandRow {
    const char* name;
    std::function<void(TQelOrvaneProxy&)> send;
    std::uint32_t type;
    const char* body;
};

const std::u16string A = u"A", B = u"B", C = u"C";

}  // namespace

TEST_F(ProxyFixture, EveryServerCommandHasItsLayout) {
    std::array<std::uint8_t, 16> digest{};
    for (std::uint8_t i = 0; i < 16; ++i) digest[i] = i;
    TQelStream settings;
    settings.appendByte(0xAA);
    settings.appendByte(0xBB);
    const std::vector<CommandRow> rows = {
        {"CloneSessionCmd", [](auto& p) { p.CloneSessionCmd(5); }, 127, "00 00 00 05"},
        {"CloneSession", [](auto& p) { p.CloneSession(6); }, 127, "00 00 00 06"},
        {"LogOnCmd", [](auto& p) { p.LogOnCmd(0, A, B, C); }, 124,
         "00 00 00 00  00 00 00 01 00 41  00 00 00 01 00 42  00 00 00 01 00 43"},
        {"LogonExStartCmd", [](auto& p) { p.LogonExStartCmd(7, A, C); }, 927,
         "00 00 00 07  00 00 00 01 00 41  00 00 00 01 00 43"},
        {"LogonExResponse", [&](auto& p) { p.LogonExResponse(7, A, 0x01020304, digest); }, 929,
         "00 00 00 07  00 00 00 01 00 41  04 03 02 01  00 00 00 10"
         " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
        {"OpenDeviceSessionCmd", [](auto& p) { p.OpenDeviceSessionCmd(A, 9); }, 114,
         "00 00 00 01 00 41  00 00 00 09"},
        {"OpenDeviceSessionByIdCmd", [](auto& p) { p.OpenDeviceSessionByIdCmd(7, 16, 9); }, 905,
         "00 00 00 07  00 00 00 10  00 00 00 09"},
        {"OpenDataBrokerSessionCmd", [](auto& p) { p.OpenDataBrokerSessionCmd(7, 3, 9); }, 149,
         "00 00 00 07  00 00 00 03  00 00 00 09"},
        {"OpenActiveDataBrokerSessionCmd", [](auto& p) { p.OpenActiveDataBrokerSessionCmd(7, A, 9); }, 151,
         "00 00 00 07  00 00 00 01 00 41  00 00 00 09"},
        {"OpenTrellanRouterSessionCmd", [](auto& p) { p.OpenTrellanRouterSessionCmd(7, 0x0102, 9); }, 182,
         "00 00 00 07  01 02  00 00 00 09"},
        {"OpenNamedTrellanRouterSessionCommand",
         [](auto& p) { p.OpenNamedTrellanRouterSessionCommand(7, A, 9); }, 197,
         "00 00 00 07  00 00 00 01 00 41  00 00 00 09"},
        {"OpenSecuritySessionCmd", [](auto& p) { p.OpenSecuritySessionCmd(7, 9); }, 187, "00 00 00 07  00 00 00 09"},
        {"OpenTasksSessionCmd", [](auto& p) { p.OpenTasksSessionCmd(7, 9); }, 943, "00 00 00 07  00 00 00 09"},
        {"GetSettingsCmd", [](auto& p) { p.GetSettingsCmd(); }, 101, ""},
        {"SetSettingsCmd", [&](auto& p) { p.SetSettingsCmd(7, settings); }, 103, "00 00 00 07  AA BB"},
        {"GetDefaultSettingsCmd", [](auto& p) { p.GetDefaultSettingsCmd(7); }, 963, "00 00 00 07"},
        {"ListDeviceDefaultSettingsCmd", [](auto& p) { p.ListDeviceDefaultSettingsCmd(7, {1, 2}); }, 185,
         "00 00 00 07  00 00 00 02  00 00 00 01  00 00 00 02"},
        {"ListDeviceDefaultSettingsCmd (none)", [](auto& p) { p.ListDeviceDefaultSettingsCmd(7, {}); }, 185,
         "00 00 00 07  00 00 00 00"},
        {"GetServerClockCmd", [](auto& p) { p.GetServerClockCmd(7); }, 144, "00 00 00 07"},
        {"EnumerateNetworkMapCmd", [](auto& p) { p.EnumerateNetworkMapCmd(); }, 104, ""},
        {"AddDeviceCmd", [](auto& p) { p.AddDeviceCmd(7, 3, A, 2, TOvsDevType::ldiNX205, B); }, 106,
         "00 00 00 07  00 00 00 03  00 00 00 01 00 41  00 00 00 02  00 00 00 0E  00 00 00 01 00 42"},
        {"RenameDeviceCmd", [](auto& p) { p.RenameDeviceCmd(7, 3, A, B); }, 110,
         "00 00 00 07  00 00 00 03  00 00 00 01 00 41  00 00 00 01 00 42"},
        {"DeleteBranchCmd", [](auto& p) { p.DeleteBranchCmd(7, 3, A); }, 112,
         "00 00 00 07  00 00 00 03  00 00 00 01 00 41"},
        {"MoveBranchCmd", [](auto& p) { p.MoveBranchCmd(7, 3, A, B, 2); }, 119,
         "00 00 00 07  00 00 00 03  00 00 00 01 00 41  00 00 00 01 00 42  00 00 00 02"},
        {"LockNetworkStartCmd", [](auto& p) { p.LockNetworkStartCmd(7); }, 901, "00 00 00 07"},
        {"LockNetworkStopCmd", [](auto& p) { p.LockNetworkStopCmd(7); }, 903, "00 00 00 07"},
        {"BatchModeStartCmd", [](auto& p) { p.BatchModeStartCmd(7); }, 169, "00 00 00 07"},
        {"BatchModeStopCmd", [](auto& p) { p.BatchModeStopCmd(7); }, 171, "00 00 00 07"},
        {"DescribeDeviceRelationsCmd", [](auto& p) { p.DescribeDeviceRelationsCmd(7); }, 153, "00 00 00 07"},
        {"DescribeDeviceRelationsCmd (slots)", [](auto& p) { p.DescribeDeviceRelationsCmd(7, true); }, 153,
         "00 00 00 07  FF"},
        {"DescribeDeviceRelationsExCmd", [](auto& p) { p.DescribeDeviceRelationsExCmd(7); }, 913, "00 00 00 07"},
        {"LogAdviseStartCmd", [](auto& p) { p.LogAdviseStartCmd(7, 1, 100, 2, true); }, 115,
         "00 00 00 07  00 00 00 01  00 00 00 64  00 00 00 02  FF"},
        {"LogAdviseContinueCmd", [](auto& p) { p.LogAdviseContinueCmd(7); }, 117, "00 00 00 07"},
        {"LogAdviseStopCmd", [](auto& p) { p.LogAdviseStopCmd(7); }, 118, "00 00 00 07"},
        {"AddLogMessageCmd", [](auto& p) { p.AddLogMessageCmd(7, 1, 0x0102030405060708LL, "ab"); }, 140,
         "00 00 00 07  00 00 00 01  01 02 03 04 05 06 07 08  00 00 00 02 61 62"},
        {"ClearLogFilesCmd", [](auto& p) { p.ClearLogFilesCmd(7); }, 919, "00 00 00 07"},
        {"ZipLogFilesCmd", [](auto& p) { p.ZipLogFilesCmd(7, "ab"); }, 921, "00 00 00 07  00 00 00 02 61 62"},
        {"ModemEnumerateCmd", [](auto& p) { p.ModemEnumerateCmd(7); }, 128, "00 00 00 07"},
        {"ModemGetInformationCmd", [](auto& p) { p.ModemGetInformationCmd(7, A); }, 130,
         "00 00 00 07  00 00 00 01 00 41"},
        {"ModemChangeCmd", [](auto& p) { p.ModemChangeCmd(7, A, "ab", ""); }, 132,
         "00 00 00 07  00 00 00 01 00 41  00 00 00 02 61 62  00 00 00 00"},
        {"ModemAddCmd", [](auto& p) { p.ModemAddCmd(7, A, "ab", ""); }, 135,
         "00 00 00 07  00 00 00 01 00 41  00 00 00 02 61 62  00 00 00 00"},
        {"ModemDeleteCmd", [](auto& p) { p.ModemDeleteCmd(7, A); }, 137, "00 00 00 07  00 00 00 01 00 41"},
        {"EnumerateTAPILinesStartCmd", [](auto& p) { p.EnumerateTAPILinesStartCmd(7); }, 155, "00 00 00 07"},
        {"EnumerateTAPILinesStopCmd", [](auto& p) { p.EnumerateTAPILinesStopCmd(7); }, 159, "00 00 00 07"},
        {"EnumerateCountriesCmd", [](auto& p) { p.EnumerateCountriesCmd(7); }, 161, "00 00 00 07"},
        {"GetCurrentLocaleCmd", [](auto& p) { p.GetCurrentLocaleCmd(7); }, 173, "00 00 00 07"},
        {"TranslateDialingStringCmd", [](auto& p) { p.TranslateDialingStringCmd(7, "a", 1, "b", "c"); }, 175,
         "00 00 00 07  00 00 00 01 61  00 00 00 01  00 00 00 01 62  00 00 00 01 63"},
        {"ListComPortsCmd", [](auto& p) { p.ListComPortsCmd(7, false); }, 190, "00 00 00 07  00"},
        {"EnumerateTrellanRoutersStartCmd", [](auto& p) { p.EnumerateTrellanRoutersStartCmd(7); }, 177,
         "00 00 00 07"},
        {"EnumerateTrellanRoutersStopCmd", [](auto& p) { p.EnumerateTrellanRoutersStopCmd(7); }, 180, "00 00 00 07"},
        {"EnumerateTrellanRouterNamesStartCommand",
         [](auto& p) { p.EnumerateTrellanRouterNamesStartCommand(7); }, 192, "00 00 00 07"},
        {"EnumerateTrellanRouterNamesStopCommand",
         [](auto& p) { p.EnumerateTrellanRouterNamesStopCommand(7); }, 195, "00 00 00 07"},
        {"DataBrokersEnumerateCmd", [](auto& p) { p.DataBrokersEnumerateCmd(7); }, 146, "00 00 00 07"},
        {"DataBrokersEnumerateStopCmd", [](auto& p) { p.DataBrokersEnumerateStopCmd(7); }, 148, "00 00 00 07"},
        {"ListDiscsCmd", [](auto& p) { p.ListDiscsCmd(7); }, 907, "00 00 00 07"},
        {"ListDirectoryFilesCmd", [](auto& p) { p.ListDirectoryFilesCmd(7, "a", true); }, 909,
         "00 00 00 07  00 00 00 01 61  FF"},
        {"CreateDirectoryCmd", [](auto& p) { p.CreateDirectoryCmd(7, "a"); }, 911, "00 00 00 07  00 00 00 01 61"},
        {"CreateBackupFileCmd", [](auto& p) { p.CreateBackupFileCmd(7, "a", "x\r\ny\n", true); }, 915,
         "00 00 00 07  00 00 00 01 61  FF  00 00 00 02  00 00 00 01 78  00 00 00 01 79"},
        {"CreateBackupFileCmd (none)", [](auto& p) { p.CreateBackupFileCmd(7, "a", "", false); }, 915,
         "00 00 00 07  00 00 00 01 61  00  00 00 00 00"},
        {"RestoreSnapshotCmd", [](auto& p) { p.RestoreSnapshotCmd(7, "a", false); }, 917,
         "00 00 00 07  00 00 00 01 61  00"},
        {"RetrieveFileCmd", [](auto& p) { p.RetrieveFileCmd(7, "a"); }, 923, "00 00 00 07  00 00 00 01 61"},
        {"RetrieveFileContinueCmd", [](auto& p) { p.RetrieveFileContinueCmd(7, true); }, 925, "00 00 00 07  FF"},
        {"MonitorOperationsStartCmd", [](auto& p) { p.MonitorOperationsStartCmd(7); }, 931, "00 00 00 07"},
        {"MonitorOperationsStopCmd", [](auto& p) { p.MonitorOperationsStopCmd(7); }, 937, "00 00 00 07"},
        {"MonitorPooledResourcesStartCmd", [](auto& p) { p.MonitorPooledResourcesStartCmd(7); }, 938,
         "00 00 00 07"},
        {"MonitorPooledResourcesStopCmd", [](auto& p) { p.MonitorPooledResourcesStopCmd(7); }, 941, "00 00 00 07"},
        {"EnumerateViewsStartCmd", [](auto& p) { p.EnumerateViewsStartCmd(7); }, 945, "00 00 00 07"},
        {"EnumerateViewsStopCmd", [](auto& p) { p.EnumerateViewsStopCmd(7); }, 947, "00 00 00 07"},
        {"MonitorViewStartCmd", [](auto& p) { p.MonitorViewStartCmd(7, 4); }, 949, "00 00 00 07  00 00 00 04"},
        {"MonitorViewStopCmd", [](auto& p) { p.MonitorViewStopCmd(7); }, 951, "00 00 00 07"},
        {"AddViewCmd", [](auto& p) { p.AddViewCmd(7, "a"); }, 953, "00 00 00 07  00 00 00 01 61"},
        {"ChangeViewCmd", [](auto& p) { p.ChangeViewCmd(7, 4, "a"); }, 955,
         "00 00 00 07  00 00 00 04  00 00 00 01 61"},
        {"RemoveViewCmd", [](auto& p) { p.RemoveViewCmd(7, 4); }, 957, "00 00 00 07  00 00 00 04"},
        {"EnumerateViewMapStartCmd", [](auto& p) { p.EnumerateViewMapStartCmd(7, 4, 1); }, 959,
         "00 00 00 07  00 00 00 04  00 00 00 01"},
        {"EnumerateViewMapStopCmd", [](auto& p) { p.EnumerateViewMapStopCmd(7); }, 961, "00 00 00 07"},
        {"UDPDiscoverStartCmd", [](auto& p) { p.UDPDiscoverStartCmd(7, 6785, 0xFFFF); }, 965,
         "00 00 00 07  1A 81  FF FF"},
        {"UDPDiscoverStopCmd", [](auto& p) { p.UDPDiscoverStopCmd(7); }, 967, "00 00 00 07"},
    };
    TQelOrvaneProxy proxy;
    proxy.openSession(&router);
    for (const auto& row : rows) {
        conn->sent.clear();
        row.send(proxy);
        ASSERT_EQ(conn->sent.size(), 1u) << row.name;
        EXPECT_EQ(conn->sent[0].type, row.type) << row.name;
        EXPECT_EQ(conn->sent[0].session, proxy.SessionNumber()) << row.name;
        EXPECT_EQ(conn->sent[0].body, hex(row.body)) << row.name;
    }
}

namespace {

struct DecodeRow {
    std::uint32_t type;
    const char* body;
    const char* expected;
};

std::string fmt1(std::uint32_t v) { return std::to_string(v); }
std::string fmt1(bool v) { return v ? "1" : "0"; }
std::string fmt1(TQelMsg* m) { return "msg@" + std::to_string(m->Position()); }
std::string fmt1(const std::string& s) { return "'" + s + "'"; }
std::string fmt1(const std::u16string& s) { return "'" + std::string(s.begin(), s.end()) + "'"; }
std::string fmt1(const std::vector<std::uint8_t>& d) {
    return "digest" + std::to_string(d.size()) + ":" + std::to_string(d.back());
}
template <class A, class... R>
std::string fmtArgs(const A& a, const R&... r) {
    std::string s = fmt1(a);
    ((s += "," + fmt1(r)), ...);
    return s;
}

}  // namespace

TEST_F(ProxyFixture, EveryServerReplyReachesItsEvent) {
    const std::vector<DecodeRow> rows = {
        {125, "00 00 00 07 FF 00", "LogonAck(7,1,0)"},
        {125, "00 00 00 07 FF", "LogonAck(7,1,0)"},
        {930, "00 00 00 07 00 FF", "LogonAck(7,0,1)"},
        {928, "00 00 00 07 04 03 02 01 00 00 00 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
         "LogonExChallenge(7,16909060,digest16:15)"},
        {188, "00 00 00 07 00 00 00 02 00 00 00 05", "OpenSecuritySessionAck(7,2,5)"},
        {116, "00 00 00 07 FF AA", "LogAdviseNotification(7,1,msg@5)"},
        {189, "00 00 13 88", "AnnounceAccessLevel(5000)"},
        {964, "00 00 00 07 00 00 00 03 AA", "GetDefaultSettingsAck(7,3,msg@8)"},
        {4, "00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 65",
         "MessageRejectedNotification(msg@0,1,'unsupported message type.')"},
        {6, "00 00 00 01 00 53 00 00 00 03 00 31 00 2E 00 32", "QueryServerResponse('S','1.2')"},
        {3, "00 00 00 02", "SessionClosedNotification(2,'insufficient resources to open session')"},
        {102, "AA", "SettingsNotification(msg@0)"},
        {123, "00 00 00 07 AA", "SetSettingsAck(7,msg@4)"},
        {105, "AA", "NetworkMapNotification(msg@0)"},
        {902, "00 00 00 07", "LockNetworkStartAck(7)"},
        {904, "00 00 00 07 00 00 00 02 AA", "LockNetworkStoppedNotification(7,2,msg@8)"},
        {170, "00 00 00 07", "BatchModeStartAck(7,0)"},
        {172, "00 00 00 07", "BatchModeStopAck(7)"},
        {147, "00 00 00 07 00 00 00 02 AA", "DataBrokersEnumerateNotification(7,2,msg@8)"},
        {150, "00 00 00 07 00 00 00 02", "OpenDataBrokerSessionAck(7,2)"},
        {152, "00 00 00 07 00 00 00 02", "OpenActiveDataBrokerSessionAck(7,2)"},
        {107, "00 00 00 07 00 00 00 02", "AddDeviceAck(7,2)"},
        {111, "00 00 00 07 00 00 00 02", "RenameDeviceAck(7,2)"},
        {113, "00 00 00 07 00 00 00 02", "DeleteBranchAck(7,2)"},
        {120, "00 00 00 07 00 00 00 02", "MoveBranchAck(7,2)"},
        {141, "00 00 00 07 00 00 00 02", "AddLogMessageAck(7,2)"},
        {129, "00 00 00 07 AA", "ModemEnumerateAck(7,msg@4)"},
        {131, "00 00 00 07 AA", "ModemGetInformationAck(7,msg@4)"},
        {133, "AA", "ModemChangedNotification(msg@0)"},
        {134, "00 00 00 07 00 00 00 02", "ModemChangeAck(7,2)"},
        {136, "00 00 00 07 00 00 00 02", "ModemAddAck(7,2)"},
        {138, "00 00 00 07 00 00 00 02", "ModemDeleteAck(7,2)"},
        {145, "00 00 00 07 AA", "GetServerClockAck(7,msg@4)"},
        {154, "00 00 00 07 AA", "DescribeDeviceRelationsAck(7,msg@4)"},
        {914, "00 00 00 07 AA", "DescribeDeviceRelationsExAck(7,msg@4)"},
        {156, "00 00 00 07", "EnumerateTAPILinesStartedNotification(7)"},
        {157, "00 00 00 07 AA", "EnumerateTAPILinesLineAddedNotification(7,msg@4)"},
        {158, "00 00 00 07 AA", "EnumerateTAPILinesLineRemovedNotification(7,msg@4)"},
        {160, "00 00 00 07 00 00 00 02", "EnumerateTAPILinesStoppedNotification(7,2)"},
        {162, "00 00 00 07 00 00 00 02 AA", "EnumerateCountriesAck(7,2,msg@8)"},
        {174, "00 00 00 07 AA", "GetCurrentLocaleAck(7,msg@4)"},
        {176, "00 00 00 07 00 00 00 02 AA", "TranslateDialingStringAck(7,2,msg@8)"},
        {178, "00 00 00 07 00 00 00 02 AA", "EnumerateTrellanRoutersStartAck(7,2,msg@8)"},
        {179, "00 00 00 07 00 00 00 02 AA", "EnumerateTrellanRoutersNotification(7,2,msg@8)"},
        {181, "00 00 00 07", "EnumerateTrellanRoutersStoppedNotification(7,0)"},
        {183, "00 00 00 07 00 00 00 02", "OpenTrellanRouterSessionAck(7,2)"},
        {191, "00 00 00 07 00 00 00 02 AA", "ListComPortsAck(7,2,msg@8)"},
        {186, "00 00 00 07 00 00 00 02 AA", "ListDeviceDefaultSettingsAck(7,2,msg@8)"},
        {193, "00 00 00 07", "EnumerateTrellanRouterNamesStartAck(7)"},
        {194, "00 00 00 07 00 00 00 02 AA", "EnumerateTrellanRouterNamesNotification(7,2,msg@8)"},
        {196, "00 00 00 07", "EnumerateTrellanRouterNamesStoppedNotification(7)"},
        {198, "00 00 00 07 00 00 00 02", "OpenNamedTrellanRouterSessionAck(7,2)"},
        {908, "00 00 00 07 AA", "ListDiscsAck(7,msg@4)"},
        {910, "00 00 00 07 00 00 00 02 AA", "ListDirectoryFilesAck(7,2,msg@8)"},
        {912, "00 00 00 07 00 00 00 02 AA", "CreateDirectoryAck(7,2,msg@8)"},
        {916, "00 00 00 07 00 00 00 02 AA", "CreateBackupFileAck(7,2,msg@8)"},
        {918, "00 00 00 07 00 00 00 02 AA", "RestoreSnapshotAck(7,2,msg@8)"},
        {920, "00 00 00 07 00 00 00 02", "ClearLogFilesAck(7,2)"},
        {922, "00 00 00 07 00 00 00 02 AA", "ZipLogFilesAck(7,2,msg@8)"},
        {924, "00 00 00 07 00 00 00 02 AA", "RetrieveFileAck(7,2,msg@8)"},
        {926, "00 00 00 07 00 00 00 02 AA", "RetrieveFileFragmentAck(7,2,msg@8)"},
        {939, "00 00 00 07", "MonitorPooledResourcesStartAck(7)"},
        {940, "00 00 00 07 AA", "MonitorPooledResourcesNotification(7,msg@4)"},
        {942, "00 00 00 07 00 00 00 02", "MonitorPooledResourcesStoppedNotification(7,2)"},
        {932, "00 00 00 07 00 00 00 02", "MonitorOperationsStartAck(7,2)"},
        {933, "00 00 00 07 AA", "MonitorOperationsAddedNotification(7,msg@4)"},
        {934, "00 00 00 07 AA", "MonitorOperationsChangedNotification(7,msg@4)"},
        {935, "00 00 00 07 AA", "MonitorOperationsDeletedNotification(7,msg@4)"},
        {944, "00 00 00 07 00 00 00 02", "OpenTasksSessionAck(7,2)"},
        {946, "00 00 00 07 AA", "EnumerateViewsNotification(7,msg@4)"},
        {948, "00 00 00 07 00 00 00 02", "EnumerateViewsStoppedNotification(7,2)"},
        {954, "00 00 00 07 00 00 00 02 AA", "AddViewAck(7,2,msg@8)"},
        {956, "00 00 00 07 00 00 00 02", "ChangeViewAck(7,2)"},
        {958, "00 00 00 07 00 00 00 02", "RemoveViewAck(7,2)"},
        {950, "00 00 00 07 AA", "MonitorViewNotification(7,msg@4)"},
        {952, "00 00 00 07 00 00 00 02", "MonitorViewStoppedNotification(7,2)"},
        {960, "00 00 00 07 AA", "EnumerateViewMapNotification(7,msg@4)"},
        {962, "00 00 00 07 00 00 00 02", "EnumerateViewMapStoppedNotification(7,2)"},
        {966, "00 00 00 07 AA", "UDPDiscoverNotification(7,msg@4)"},
        {968, "00 00 00 07 00 00 00 02", "UDPDiscoverStoppedNotification(7,2)"},
    };
    TQelOrvaneProxy proxy;
    proxy.openSession(&router);
    std::string fired;
#define QEL_RECORD(Name, Kind, Type) \
    proxy.On##Name = [&](const auto&... a) { fired += std::string(#Name) + "(" + fmtArgs(a...) + ")"; };
    QEL_ORVANE_REPLIES(QEL_RECORD)
    QEL_RECORD(LogonExChallenge, CHAL, 928)
    QEL_RECORD(SessionClosedNotification, CLOSED, 3)
    QEL_RECORD(MessageRejectedNotification, REJ, 4)
    QEL_RECORD(QueryServerResponse, QSR, 6)
    QEL_RECORD(OpenDeviceSessionByIdAck, TRANS, 906)
#undef QEL_RECORD
    for (const auto& row : rows) {
        fired.clear();
        if (!proxy.isConnected()) proxy.openSession(&router);
        deliver(row.type, proxy.SessionNumber(), row.body);
        EXPECT_EQ(fired, row.expected) << "reply " << row.type;
    }
    // Not decoded here: nothing fires.
    fired.clear();
    deliver(906, proxy.SessionNumber(), "00 00 00 07");
    EXPECT_EQ(fired, "");
}

TEST_F(ProxyFixture, ChallengeWithoutHandlerIsConsumedSilently) {
    TQelOrvaneProxy proxy;
    proxy.openSession(&router);
    TQelMsg* m = incoming(928, proxy.SessionNumber(), "00 00 00 07 04 03 02 01");
    m->rewind();
    EXPECT_TRUE(proxy.onMessage(m));
    EXPECT_EQ(m->Position(), 4u);  // only the transaction number was read
    m->release();
}

TEST_F(ProxyFixture, SessionsAreNumberedRoutedAndClosed) {
    TQelOrvaneProxy p1, p2;
    std::vector<std::string> closed;
    p1.OnSessionClosedNotification = [&](std::uint32_t c, const std::string& t) {
        closed.push_back("1:" + std::to_string(c) + ":" + t);
    };
    p2.OnSessionClosedNotification = [&](std::uint32_t c, const std::string& t) {
        closed.push_back("2:" + std::to_string(c) + ":" + t);
    };
    p1.openSession(&router);
    p2.openSession(&router);
    EXPECT_EQ(p1.SessionNumber(), 1u);
    EXPECT_EQ(p2.SessionNumber(), 2u);

    std::uint32_t got = 0;
    p2.OnAddDeviceAck = [&](std::uint32_t t, std::uint32_t) { got = t; };
    deliver(107, 2, "00 00 00 09 00 00 00 00");
    deliver(1, 0, "");  // a heartbeat reaches nobody
    deliver(107, 7, "00 00 00 08 00 00 00 00");  // unknown session: dropped
    EXPECT_EQ(got, 9u);

    // Reason 2 closes and deregisters, sending Session Close.
    conn->sent.clear();
    deliver(3, 1, "00 00 00 02");
    EXPECT_EQ(closed, std::vector<std::string>{"1:2:insufficient resources to open session"});
    EXPECT_FALSE(p1.isConnected());
    ASSERT_EQ(conn->sent.size(), 1u);
    EXPECT_EQ(conn->sent[0].type, 2u);
    EXPECT_EQ(conn->sent[0].session, 1u);

    // A closed proxy sends nothing and reports code 4.
    conn->sent.clear();
    closed.clear();
    p1.GetSettingsCmd();
    EXPECT_TRUE(conn->sent.empty());
    EXPECT_EQ(closed, std::vector<std::string>{"1:4:Session is not open"});

    // A number that is not registered is deregistered without a word,
    // though the transport is open, and the open sessions stay.
    ASSERT_TRUE(conn->opened);
    conn->sent.clear();
    router.deregisterSession(42, nullptr);
    router.deregisterSession(1, &p2);  // closed above
    EXPECT_TRUE(conn->sent.empty());
    EXPECT_EQ(router.SessionCount(), 1u);
    EXPECT_TRUE(p2.isConnected());

    // A new session never reuses a number; deregistering while the
    // transport is not opened sends nothing.
    p1.openSession(&router);
    EXPECT_EQ(p1.SessionNumber(), 3u);
    conn->opened = false;
    conn->sent.clear();
    p1.closeSession();
    EXPECT_TRUE(conn->sent.empty());

    // Releasing the transport closes the rest, the highest number first.
    p1.openSession(&router);
    closed.clear();
    router.ReleaseConnection();
    EXPECT_EQ(closed, (std::vector<std::string>{"1:9:Manually disconnected", "2:9:Manually disconnected"}));
    EXPECT_EQ(router.SessionCount(), 0u);
}

TEST_F(ProxyFixture, ClonesShareTheRouterAndReceiveOnlyTheirOwnReplies) {
    TQelOrvaneProxy main;
    main.openSession(&router);
    conn->sent.clear();
    std::unique_ptr<TQelOrvaneProxy> a(TQelOrvaneProxy::Create_via_clone(&main));
    std::unique_ptr<TQelOrvaneProxy> b(TQelOrvaneProxy::Create_via_clone(&main));
    ASSERT_EQ(conn->sent.size(), 2u);
    EXPECT_EQ(conn->sent[0].type, 127u);
    EXPECT_EQ(conn->sent[0].session, main.SessionNumber());  // sent in the existing session
    EXPECT_EQ(conn->sent[0].body, hex("00 00 00 02"));
    EXPECT_EQ(conn->sent[1].body, hex("00 00 00 03"));
    int fa = 0, fb = 0;
    a->OnNetworkMapNotification = [&](TQelMsg*) { ++fa; };
    b->OnNetworkMapNotification = [&](TQelMsg*) { ++fb; };
    deliver(105, b->SessionNumber(), "");
    EXPECT_EQ(fa, 0);
    EXPECT_EQ(fb, 1);
}

// The reasons of Session Closed (3) and Message Rejected (4) as a proxy and
// as an IPC session report them.
TEST(ReasonTexts, ProxyAndSessionWordTheReasonsApart) {
    struct Row {
        std::uint32_t type, reason;
        const char* proxy;
        const char* session;
    };
    const Row rows[] = {
        {3, 1, "open failed, specified object does not exist", "open failed, specified object does not exist"},
        {3, 2, "insufficient resources to open session", "insufficient resources to open session"},
        {3, 3, "server object was deleted or shut down", "server object was deleted or shut down"},
        {3, 4, "", "Normal deregister session"},
        {3, 5, "", ""},
        {4, 1, "unsupported message type.", "unsupported message type"},
        {4, 2, "malformed message.", "malformed message"},
        {4, 3, "orphaned session.", "orphaned session"},
        {4, 4, "security violation.", "security violation"},
        {4, 0, "", ""},
        {4, 5, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ProxyReasonText(r.type, r.reason), r.proxy) << r.type << "/" << r.reason;
        EXPECT_EQ(SessionReasonText(r.type, r.reason), r.session) << r.type << "/" << r.reason;
    }
}

TEST(MessageTrace, LogonBodiesAreWithheld) {
    TQelMsg* logon = TQelMsg::createMsg(124);
    logon->appendUnicodeString(u"secret");
    const std::string line = MsgTraceLine(*logon, true);
    EXPECT_EQ(line.rfind("<--  124    0   16 ", 0), 0u) << line;
    EXPECT_EQ(line.find("73"), std::string::npos) << line;  // no byte of the password
    logon->release();
    TQelMsg* other = TQelMsg::createMsg(101);
    other->appendByte(0xAB);
    EXPECT_NE(MsgTraceLine(*other, false).find(": AB "), std::string::npos);
    other->release();
}
