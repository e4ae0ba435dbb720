// Device, Trellan-router and data-broker proxies: every command against
// bytes written from the message layouts, every reply into its event, and
// creation through a server proxy over a recording transport.
#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/OrvaneRouterProxy.h"
#include "TestBytes.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel;
using quorvel::testing::Hex;

namespace {

struct RecordingConnection : TQelConnection {
    struct Sent {
        std::uint32_t type, session;
        std::vector<std::uint8_t> body;
    };
    std::vector<Sent> sent;
    bool GetPaused() override { return false; }
    void SetPaused(bool) override {}
    bool openConnection() override { return true; }
    bool getIsOpened() override { return true; }
    void sendMsg(TQelMsg* m) override { sent.push_back({m->msgType, m->sesNbr, m->Bytes()}); }
    bool finalizeConnectionCommunication() override { return true; }
    void AbandonConnection() override {}
};

struct Fixture : ::testing::Test {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    RecordingConnection* conn = new RecordingConnection();
    TQelMsgRouter router{conn};
    TQelOrvaneProxy server;
    Fixture() { server.openSession(&router); }

    TQelMsg* incoming(std::uint32_t type, std::uint32_t session, const char* body) {
        TQelMsg* m = TQelMsg::createMsg(type);
        m->sesNbr = session;
        const auto bytes = Hex(body);
        if (!bytes.empty()) m->Write(bytes.data(), bytes.size());
        m->rewind();
        return m;
    }
    // Delivers through the router; returns the read position the proxy
    // left behind.
    std::size_t deliver(std::uint32_t type, std::uint32_t session, const char* body) {
        TQelMsg* m = incoming(type, session, body);
        router.onMsgReceived(m);
        const std::size_t pos = m->Position();
        m->release();
        return pos;
    }
};

template <class P>
struct CommandRow {
    const char* name;
    std::function<void(P&)> send;
    std::uint32_t type;
    const char* body;
};

template <class P>
void expectCommands(Fixture& f, P& proxy, const std::vector<CommandRow<P>>& rows) {
    for (const auto& row : rows) {
        f.conn->sent.clear();
        row.send(proxy);
        ASSERT_EQ(f.conn->sent.size(), 1u) << row.name;
        EXPECT_EQ(f.conn->sent[0].type, row.type) << row.name;
        EXPECT_EQ(f.conn->sent[0].session, proxy.SessionNumber()) << row.name;
        EXPECT_EQ(f.conn->sent[0].body, Hex(row.body)) << row.name;
    }
}

struct DecodeRow {
    std::uint32_t type;
    const char* body;
    const char* expected;
};

std::string fmt1(std::uint32_t v) { return std::to_string(v); }
std::string fmt1(TQelMsg* m) { return "msg@" + std::to_string(m->Position()); }
std::string fmt1(const std::string& s) { return "'" + s + "'"; }
std::string fmt1(const std::u16string& s) { return "'" + std::string(s.begin(), s.end()) + "'"; }
template <class A, class... R>
std::string fmtArgs(const A& a, const R&... r) {
    std::string s = fmt1(a);
    ((s += "," + fmt1(r)), ...);
    return s;
}

template <class P>
void expectReplies(Fixture& f, P& proxy, std::string& fired, const std::vector<DecodeRow>& rows) {
    for (const auto& row : rows) {
        fired.clear();
        f.deliver(row.type, proxy.SessionNumber(), row.body);
        EXPECT_EQ(fired, row.expected) << "reply " << row.type;
    }
}

#define QEL_RECORD(Name, Kind, Type) \
    proxy.On##Name = [&](const auto&... a) { fired += std::string(#Name) + "(" + fmtArgs(a...) + ")"; };

const std::u16string A = u"A", B = u"B";

TQelStream twoBytes() {
    TQelStream s;
    s.appendByte(0xAA);
    s.appendByte(0xBB);
    return s;  // positioned at its end: commands copy from the start
}

}  // namespace

TEST_F(Fixture, EveryDeviceCommandHasItsLayout) {
    TQelOrvaneDeviceProxy proxy(&server, u"Log", TOvsDevType(18));
    const TQelStream s = twoBytes();
    using P = TQelOrvaneDeviceProxy;
    const std::vector<CommandRow<P>> rows = {
        {"SettingsEnumerateStartCmd", [](P& p) { p.SettingsEnumerateStartCmd(7, true, false); }, 304, "00 00 00 07 FF"},
        {"SettingsEnumerateStartCmd status", [](P& p) { p.SettingsEnumerateStartCmd(7, false, true); }, 304, "00 00 00 07 00 FF"},
        {"SettingsEnumerateStopCmd", [](P& p) { p.SettingsEnumerateStopCmd(7); }, 308, "00 00 00 07"},
        {"SetSettingsCmd", [&](P& p) { p.SetSettingsCmd(7, s); }, 203, "00 00 00 07 AA BB"},
        {"OverrideSettingsStartCmd", [&](P& p) { p.OverrideSettingsStartCmd(7, s); }, 287, "00 00 00 07 AA BB"},
        {"OverrideSettingsStopCmd", [](P& p) { p.OverrideSettingsStopCmd(7); }, 289, "00 00 00 07"},
        {"ManageCommResourceStartCmd", [](P& p) { p.ManageCommResourceStartCmd(7, 3); }, 356, "00 00 00 07 00 00 00 03"},
        {"ManageCommResourceStopCmd", [](P& p) { p.ManageCommResourceStopCmd(7); }, 358, "00 00 00 07"},
        {"ConnectionManagementStartCmd", [](P& p) { p.ConnectionManagementStartCmd(7, 3, true, false); }, 273, "00 00 00 07 00 00 00 03 FF 00"},
        {"ConnectionManagementStopCmd", [](P& p) { p.ConnectionManagementStopCmd(7); }, 275, "00 00 00 07"},
        {"ClockCheckCmd", [](P& p) { p.ClockCheckCmd(7); }, 255, "00 00 00 07"},
        {"ClockCheckStopCmd", [](P& p) { p.ClockCheckStopCmd(7); }, 360, "00 00 00 07"},
        {"ClockSetCmd now", [](P& p) { p.ClockSetCmd(7, 0); }, 206, "00 00 00 07"},
        {"ClockSetCmd", [](P& p) { p.ClockSetCmd(7, 0x0102030405060708); }, 206, "00 00 00 07 01 02 03 04 05 06 07 08"},
        {"ClockSetStopCmd", [](P& p) { p.ClockSetStopCmd(7); }, 361, "00 00 00 07"},
        {"ProgramFileSendCmd", [&](P& p) { p.ProgramFileSendCmd(7, true, s, false, "p", 5, true); }, 232,
         "00 00 00 07 FF 00 00 00 02 AA BB 00 00 00 00 01 70 05 FF"},
        {"ProgramFileSendAbortCmd", [](P& p) { p.ProgramFileSendAbortCmd(7); }, 1029, "00 00 00 07"},
        {"ProgramFileAssociateStartCmd", [](P& p) { p.ProgramFileAssociateStartCmd(7, "p", true); }, 335, "00 00 00 07 00 00 00 01 70 FF"},
        {"ProgramFileAssociateSendCmd", [&](P& p) { p.ProgramFileAssociateSendCmd(7, false, s); }, 337, "00 00 00 07 00 00 00 00 02 AA BB"},
        {"ProgramFileReceiveCmd", [](P& p) { p.ProgramFileReceiveCmd(7, true, 512); }, 235, "00 00 00 07 FF 00 00 02 00"},
        {"ProgramFileReceiveContinueCmd", [](P& p) { p.ProgramFileReceiveContinueCmd(7, true); }, 237, "00 00 00 07 FF"},
        {"GetLoggerTableDefinitionsCmd", [](P& p) { p.GetLoggerTableDefinitionsCmd(7, 2); }, 252, "00 00 00 07 00 00 00 02"},
        {"CollectScheduleResetCmd", [](P& p) { p.CollectScheduleResetCmd(7, true); }, 352, "00 00 00 07 FF"},
        {"ManualPollCmd", [](P& p) { p.ManualPollCmd(7, false); }, 230, "00 00 00 07 00"},
        {"ManualPollStopCmd", [](P& p) { p.ManualPollStopCmd(7); }, 367, "00 00 00 07"},
        {"LoggerQueryStartCmd", [](P& p) { p.LoggerQueryStartCmd(7, A, 2, 1, 2, 3, 4, 5, true); }, 310,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 02"
         " 00 00 00 03 00 00 00 04 00 00 00 05 FF"},
        {"LoggerQueryStopCmd", [](P& p) { p.LoggerQueryStopCmd(7); }, 312, "00 00 00 07"},
        {"ManualQueryCmd", [&](P& p) { p.ManualQueryCmd(7, 2, A, s); }, 246, "00 00 00 07 00 00 00 02 00 00 00 01 00 41 AA BB"},
        {"SetvariableCmd", [&](P& p) { p.SetvariableCmd(7, A, B, 3, s); }, 276,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 01 00 42 00 00 00 03 AA BB"},
        {"GetVariableCmd", [](P& p) { p.GetVariableCmd(7, A, B, "2,a", 9); }, 1010,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 01 00 42 00 00 00 02 00 00 00 02 00 00 00 01 00 00 00 09"},
        {"TogglePortOrFlagCmd", [](P& p) { p.TogglePortOrFlagCmd(7, A, 4); }, 339, "00 00 00 07 00 00 00 01 00 41 00 00 00 04"},
        {"LowLevelLogAdviseStartCmd", [](P& p) { p.LowLevelLogAdviseStartCmd(7, 100, 2, true); }, 248,
         "00 00 00 07 00 00 00 64 00 00 00 02 FF"},
        {"LowLevelLogAdviseContinueCmd", [](P& p) { p.LowLevelLogAdviseContinueCmd(7); }, 250, "00 00 00 07"},
        {"LowLevelLogAdviseStopCmd", [](P& p) { p.LowLevelLogAdviseStopCmd(7); }, 251, "00 00 00 07"},
        {"HoleAdviseStartCmd", [](P& p) { p.HoleAdviseStartCmd(7, 100); }, 257, "00 00 00 07 00 00 00 64"},
        {"HoleAdviseContinueCmd", [](P& p) { p.HoleAdviseContinueCmd(7); }, 259, "00 00 00 07"},
        {"HoleAdviseStopCmd", [](P& p) { p.HoleAdviseStopCmd(7); }, 260, "00 00 00 07"},
        {"TerminalEmulationStartCmd default", [](P& p) { p.TerminalEmulationStartCmd(7, -1); }, 268, "00 00 00 07"},
        {"TerminalEmulationStartCmd", [](P& p) { p.TerminalEmulationStartCmd(7, 115200); }, 268, "00 00 00 07 00 01 C2 00"},
        {"TerminalEmulationSendCmd", [](P& p) { p.TerminalEmulationSendCmd(7, "p"); }, 270, "00 00 00 07 00 00 00 01 70"},
        {"TerminalEmulationStopCmd", [](P& p) { p.TerminalEmulationStopCmd(7); }, 272, "00 00 00 07"},
        {"FilesEnumerateCmd", [](P& p) { p.FilesEnumerateCmd(7); }, 290, "00 00 00 07"},
        {"FileSendCmd abort", [&](P& p) { p.FileSendCmd(7, true, s, true, "CPU", "x", true, true); }, 292, "00 00 00 07 FF"},
        {"FileSendCmd", [&](P& p) { p.FileSendCmd(7, false, s, true, "CPU", "x.dat", true, false); }, 292,
         "00 00 00 07 00 AA BB FF 00 00 00 09 43 50 55 3A 78 2E 64 61 74 FF 00"},
        {"FileReceiveCmd", [](P& p) { p.FileReceiveCmd(7, "p", 512); }, 295, "00 00 00 07 00 00 00 01 70 00 00 02 00"},
        {"FileReceiveContinueCmd", [](P& p) { p.FileReceiveContinueCmd(7, false); }, 297, "00 00 00 07 00"},
        {"FileDeleteCmd", [](P& p) { p.FileDeleteCmd(7, "CPU", "x.dat"); }, 298, "00 00 00 07 00 00 00 09 43 50 55 3A 78 2E 64 61 74"},
        {"FileControlCmd one argument", [](P& p) { p.FileControlCmd(7, 2, "p", ""); }, 386, "00 00 00 07 00 00 00 02 00 00 00 01 70"},
        {"FileControlCmd", [](P& p) { p.FileControlCmd(7, 2, "p", "q"); }, 386,
         "00 00 00 07 00 00 00 02 00 00 00 01 70 00 00 00 01 71"},
        {"FileAttributesChangeCmd", [&](P& p) { p.FileAttributesChangeCmd(7, "CPU", "x.dat", s); }, 300,
         "00 00 00 07 00 00 00 09 43 50 55 3A 78 2E 64 61 74 AA BB"},
        {"DiskFormatCmd", [](P& p) { p.DiskFormatCmd(7, "CPU"); }, 302, "00 00 00 07 00 00 00 03 43 50 55"},
        {"CollectAreasEnumerateStartCmd", [](P& p) { p.CollectAreasEnumerateStartCmd(7); }, 314, "00 00 00 07"},
        {"CollectAreasEnumerateStopCmd", [](P& p) { p.CollectAreasEnumerateStopCmd(7); }, 317, "00 00 00 07"},
        {"CollectAreaSettingsEnumerateStartCmd", [](P& p) { p.CollectAreaSettingsEnumerateStartCmd(7, A); }, 319, "00 00 00 07 00 00 00 01 00 41"},
        {"CollectAreaSettingsEnumerateStopCmd", [](P& p) { p.CollectAreaSettingsEnumerateStopCmd(7); }, 321, "00 00 00 07"},
        {"CollectAreaSettingsSetCmd", [&](P& p) { p.CollectAreaSettingsSetCmd(7, A, s); }, 324, "00 00 00 07 00 00 00 01 00 41 AA BB"},
        {"InputLocationsAreaCreateCmd", [&](P& p) { p.InputLocationsAreaCreateCmd(7, A, true, s, false); }, 326,
         "00 00 00 07 00 00 00 01 00 41 FF AA BB 00"},
        {"FinalStorageAreaCreateCmd", [](P& p) { p.FinalStorageAreaCreateCmd(7, A, 2, true, false); }, 328,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 02 FF 00"},
        {"CollectAreaDeleteCmd", [](P& p) { p.CollectAreaDeleteCmd(7, A); }, 330, "00 00 00 07 00 00 00 01 00 41"},
        {"CollectAreaResetCmd", [](P& p) { p.CollectAreaResetCmd(7, A); }, 388, "00 00 00 07 00 00 00 01 00 41"},
        {"SelectiveManualPollCmd", [](P& p) { p.SelectiveManualPollCmd(7, A, 3, true); }, 332,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 03 FF"},
        {"SelectiveManualPollStopCmd", [](P& p) { p.SelectiveManualPollStopCmd(7); }, 333, "00 00 00 07"},
        {"TablesEnumerateStartCmd", [](P& p) { p.TablesEnumerateStartCmd(7); }, 341, "00 00 00 07"},
        {"TablesEnumerateStopCmd", [](P& p) { p.TablesEnumerateStopCmd(7); }, 348, "00 00 00 07"},
        {"TableResetCmd", [](P& p) { p.TableResetCmd(7, A); }, 354, "00 00 00 07 00 00 00 01 00 41"},
        {"TableAreaCloneCmd", [](P& p) { p.TableAreaCloneCmd(7, A, B, true, false); }, 390,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 01 00 42 FF 00"},
        {"TableAreaCloneExCmd", [&](P& p) { p.TableAreaCloneExCmd(7, A, B, false, s, 2, 1, 3, 4, 5); }, 1021,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 01 00 42 00 00 00 00 02 AA BB 00 00 00 01 00 00 00 03"
         " 00 00 00 04 00 00 00 00 00 00 00 05"},
        {"HolesDeleteCmd", [](P& p) { p.HolesDeleteCmd(7, 2, A); }, 350, "00 00 00 07 00 00 00 02 00 00 00 01 00 41"},
        {"IdentifyCmd", [](P& p) { p.IdentifyCmd(7, "p"); }, 1001, "00 00 00 07 00 00 00 01 70"},
        {"IdentifyLoggerProtocolCmd", [](P& p) { p.IdentifyLoggerProtocolCmd(7); }, 1003, "00 00 00 07 00 00 25 80 FF"},
        {"IdentifyLoggerProtocolStopCmd", [](P& p) { p.IdentifyLoggerProtocolStopCmd(7); }, 1005, "00 00 00 07"},
        {"FindTrellanNeighboursStartCmd", [](P& p) { p.FindTrellanNeighboursStartCmd(7); }, 1012, "00 00 00 07"},
        {"FindTrellanNeighboursStopCmd", [](P& p) { p.FindTrellanNeighboursStopCmd(7); }, 1014, "00 00 00 07"},
        {"DataMonitorStartCmd", [](P& p) { p.DataMonitorStartCmd(7, A, true); }, 1016, "00 00 00 07 00 00 00 01 00 41 FF"},
        {"DataMonitorStopCmd", [](P& p) { p.DataMonitorStopCmd(7); }, 1019, "00 00 00 07"},
        {"RFQualityTestCmd empty", [](P& p) { p.RFQualityTestCmd(7, {}); }, 238, "00 00 00 07 00 00 00 00"},
        {"RFQualityTestCmd", [](P& p) { p.RFQualityTestCmd(7, {1, 2}); }, 238, "00 00 00 07 00 00 00 02 01 02"},
        {"GetLinkWFMsgsCmd", [](P& p) { p.GetLinkWFMsgsCmd(7); }, 1027, "00 00 00 07"},
        {"DumpClassicLoggerStatisticsCmd", [](P& p) { p.DumpClassicLoggerStatisticsCmd(7, '*'); }, 1042, "00 00 00 07 2A"},
        {"ChangeClassicLoggerStatCmd", [](P& p) { p.ChangeClassicLoggerStatCmd(7, '*', 3, "p"); }, 1044,
         "00 00 00 07 2A 00 00 00 03 00 00 00 01 70"},
        {"ResetLineTimeRemainingCmd", [](P& p) { p.ResetLineTimeRemainingCmd(7); }, 1049, "00 00 00 07"},
        {"ClassicSendACmd", [](P& p) { p.ClassicSendACmd(7, true); }, 1051, "00 00 00 07 FF"},
        {"MonitorPoolStartCmd", [](P& p) { p.MonitorPoolStartCmd(7, 60); }, 1053, "00 00 00 07 00 00 00 3C"},
        {"MonitorPoolStopCmd", [](P& p) { p.MonitorPoolStopCmd(7); }, 1057, "00 00 00 07"},
        {"GetProgramStatisticsCmd", [](P& p) { p.GetProgramStatisticsCmd(7, true); }, 1030, "00 00 00 07 FF"},
    };
    expectCommands(*this, proxy, rows);
}

TEST_F(Fixture, GetVariableSubscripts) {
    TQelOrvaneDeviceProxy proxy(&server, u"Log", TOvsDevType(18));
    const struct {
        const char* index;
        const char* subscripts;  // count, then each
    } rows[] = {
        {"", "00 00 00 00"},
        {"3", "00 00 00 01 00 00 00 03"},
        {"1,2", "00 00 00 02 00 00 00 01 00 00 00 02"},
        {"1,", "00 00 00 01 00 00 00 01"},
        {"1,,2", "00 00 00 03 00 00 00 01 00 00 00 01 00 00 00 02"},
        {",", "00 00 00 01 00 00 00 01"},
        {"-2,x1", "00 00 00 02 FF FF FF FE 00 00 00 01"},
    };
    for (const auto& row : rows) {
        conn->sent.clear();
        proxy.GetVariableCmd(7, u"", u"", row.index, 0);
        const auto expected = Hex(std::string("00 00 00 07 00 00 00 00 00 00 00 00 ") + row.subscripts + " 00 00 00 00");
        ASSERT_EQ(conn->sent.size(), 1u);
        EXPECT_EQ(conn->sent[0].body, expected) << row.index;
    }
}

TEST_F(Fixture, EveryDeviceReplyReachesItsEvent) {
    TQelOrvaneDeviceProxy proxy(&server, u"Log", TOvsDevType(18));
    std::string fired;
    QEL_DEVICE_REPLIES(QEL_RECORD)
    QEL_RECORD(SessionClosedNotification, CLOSED, 3)
    QEL_RECORD(QueryServerResponse, QSR, 6)
    const std::vector<DecodeRow> rows = {
        {305, "00 00 00 07 AA", "SettingsEnumerateNotification(7,msg@4)"},
        {1007, "00 00 00 07 AA", "SettingsEnumerateStatusNotification(7,msg@4)"},
        {306, "00 00 00 07 AA", "SettingsEnumerateOverrideNotification(7,msg@4)"},
        {307, "00 00 00 07", "SettingsEnumerateOverrideStopNotification(7)"},
        {309, "00 00 00 07 00 00 00 02", "SettingsEnumerateStoppedNotification(7,2)"},
        {231, "00 00 00 07 AA", "SetSettingsAck(7,msg@4)"},
        {288, "00 00 00 07 00 00 00 02 AA", "OverrideSettingsStartAck(7,2,msg@8)"},
        {357, "00 00 00 07", "ManageCommResourceStartAck(7)"},
        {359, "00 00 00 07 00 00 00 02", "ManageCommResourceStoppedNotification(7,2)"},
        {278, "00 00 00 07 00 00 00 02 AA", "ConnectionManagementStartAck(7,2,msg@8)"},
        {274, "00 00 00 07 AA", "ConnectionManagementStatusNotification(7,msg@4)"},
        {256, "00 00 00 07 00 00 00 02 AA", "ClockCheckAck(7,2,msg@8)"},
        {208, "00 00 00 07 00 00 00 02 AA", "ClockSetAck(7,2,msg@8)"},
        {362, "00 00 00 07 00 00 00 02", "ClockSetStopAck(7,2)"},
        {233, "00 00 00 07 00 00 00 02", "ProgFileSendAck(7,2)"},
        {234, "00 00 00 07 00 00 00 02 AA", "ProgFileSendStatusNotification(7,2,msg@8)"},
        {385, "00 00 00 07 00 00 00 02", "ProgFileSendExtendedStatusNotification(7,2)"},
        {336, "00 00 00 07 00 00 00 02", "ProgFileAssociateStartAck(7,2)"},
        {338, "00 00 00 07 00 00 00 02", "ProgFileAssociateSendAck(7,2)"},
        {236, "00 00 00 07 00 00 00 02 AA", "ProgFileReceiveAck(7,2,msg@8)"},
        {253, "00 00 00 07 00 00 00 02", "GetLoggerTableDefinitionsAck(7,2)"},
        {353, "00 00 00 07 00 00 00 02", "CollectScheduleResetAck(7,2)"},
        {254, "00 00 00 07 00 00 00 02 AA BB", "ManualPollAck(7,2)"},
        {1009, "FF FF FF FE AA", "ManualPollStatusNotification(4294967294,msg@4)"},
        {311, "00 00 00 07 00 00 00 02 AA", "LoggerQueryStatusNotification(7,2,msg@8)"},
        {313, "00 00 00 07 00 00 00 02", "LoggerQueryStoppedNotification(7,2)"},
        {247, "00 00 00 07 00 00 00 02 AA", "ManualQueryAck(7,2,msg@8)"},
        {277, "00 00 00 07 00 00 00 02", "SetVariableAck(7,2)"},
        {1011, "00 00 00 07 00 00 00 02 AA", "GetVariableAck(7,2,msg@8)"},
        {340, "00 00 00 07 00 00 00 02 AA", "TogglePortOrFlagAck(7,2,msg@8)"},
        {249, "00 00 00 07 AA", "LowLevelLogAdviseNotification(7,msg@4)"},
        {349, "00 00 00 07", "HoleAdviseStartAck(7)"},
        {258, "00 00 00 07 AA", "HoleAdviseNotification(7,msg@4)"},
        {279, "00 00 00 07 00 00 00 02", "HoleAdviseStoppedNotification(7,2)"},
        {269, "00 00 00 07 00 00 00 02", "TerminalEmulationStartAck(7,2)"},
        {284, "00 00 00 07 00 00 00 02", "TerminalEmulationSendAck(7,2)"},
        {271, "00 00 00 07 AA", "TerminalEmulationReceiveNotification(7,msg@4)"},
        {291, "00 00 00 07 00 00 00 02 AA", "FilesEnumerateAck(7,2,msg@8)"},
        {293, "00 00 00 07 00 00 00 02", "FileSendAck(7,2)"},
        {294, "00 00 00 07 00 00 00 02 AA", "FileSendStatusNotification(7,2,msg@8)"},
        {387, "00 00 00 07 00 00 00 02", "FileControlAck(7,2)"},
        {296, "00 00 00 07 00 00 00 02 AA", "FileReceiveAck(7,2,msg@8)"},
        {299, "00 00 00 07 00 00 00 02", "FileDeleteAck(7,2)"},
        {301, "00 00 00 07 00 00 00 02", "FileAttributesChangeAck(7,2)"},
        {303, "00 00 00 07 00 00 00 02", "DiskFormatAck(7,2)"},
        {315, "00 00 00 07 AA", "CollectAreasEnumerateAddedNotification(7,msg@4)"},
        {316, "00 00 00 07 AA", "CollectAreasEnumerateDeletedNotification(7,msg@4)"},
        {318, "00 00 00 07 00 00 00 02", "CollectAreasEnumerateStoppedNotification(7,2)"},
        {320, "00 00 00 07 AA", "CollectAreaSettingsEnumerateNotification(7,msg@4)"},
        {322, "00 00 00 07 00 00 00 02", "CollectAreaSettingsEnumerateStoppedNotification(7,2)"},
        {325, "00 00 00 07 00 00 00 02 AA", "CollectAreaSettingsSetAck(7,2,msg@8)"},
        {327, "00 00 00 07 00 00 00 02 AA", "InputLocationsAreaCreateAck(7,2,msg@8)"},
        {329, "00 00 00 07 00 00 00 02 AA", "FinalStorageAreaCreateAck(7,2,msg@8)"},
        {331, "00 00 00 07 00 00 00 02", "CollectAreaDeleteAck(7,2)"},
        {334, "00 00 00 07 00 00 00 02 AA BB", "SelectiveManualPollAck(7,2)"},
        {1008, "FF FF FF FE AA", "SelectiveManualPollStatusNotification(4294967294,msg@4)"},
        {342, "00 00 00 07", "TablesEnumerateStartAck(7)"},
        {343, "00 00 00 07 00 00 00 02", "TablesEnumerateStoppedNotification(7,2)"},
        {344, "00 00 00 07 AA", "TablesEnumerateTableAddedNotification(7,msg@4)"},
        {345, "00 00 00 07 AA", "TablesEnumerateTableDeletedNotification(7,msg@4)"},
        {346, "00 00 00 07 AA", "TablesEnumerateTableEnabledNotification(7,msg@4)"},
        {347, "00 00 00 07 AA", "TablesEnumerateAreasNotification(7,msg@4)"},
        {351, "00 00 00 07 00 00 00 02", "HolesDeleteAck(7,2)"},
        {355, "00 00 00 07 00 00 00 02", "TableResetAck(7,2)"},
        {389, "00 00 00 07 00 00 00 02", "CollectAreaResetAck(7,2)"},
        {391, "00 00 00 07 00 00 00 02 AA", "TableAreaCloneAck(7,2,msg@8)"},
        {1022, "00 00 00 07 00 00 00 02 AA", "TableAreaCloneAck(7,2,msg@8)"},
        {392, "00 00 13 88", "DeviceAnnounceAccessLevel(5000)"},
        {1002, "00 00 00 07 00 00 00 02 AA", "IdentifyAck(7,2,msg@8)"},
        {1004, "00 00 00 07 00 00 00 02", "IdentifyLoggerProtocolStatusNotification(7,2)"},
        {1006, "00 00 00 07 00 00 00 02 AA", "IdentifyLoggerProtocolStoppedNotification(7,2,msg@8)"},
        {1013, "00 00 00 07", "FindTrellanNeighboursStartAck(7)"},
        {1015, "00 00 00 07 00 00 00 02", "FindTrellanNeighboursStoppedNotification(7,2)"},
        {1017, "00 00 00 07 00 00 00 02 AA", "DataMonitorStartAck(7,2,msg@8)"},
        {1018, "00 00 00 07 AA", "DataMonitorNotification(7,msg@4)"},
        {1020, "00 00 00 07 00 00 00 02", "DataMonitorStopNotification(7,2)"},
        {239, "00 00 00 07 00 00 00 02 AA", "RFQualityTestAck(7,2,msg@8)"},
        {1028, "00 00 00 07 AA", "GetLinkWFMsgsAck(7,msg@4)"},
        {1043, "00 00 00 07 00 00 00 02 AA", "DumpClassicLoggerStatisticsAck(7,2,msg@8)"},
        {1045, "00 00 00 07 00 00 00 02", "ChangeClassicLoggerStatAck(7,2)"},
        {1050, "00 00 00 07 00 00 00 02", "ResetLinkTimeRemainingAck(7,2)"},
        {1052, "00 00 00 07 00 00 00 02", "ClassicSendAAck(7,2)"},
        {1054, "00 00 00 07", "MonitorPoolStartAck(7)"},
        {1055, "00 00 00 07 AA", "MonitorPoolStatusNotification(7,msg@4)"},
        {1056, "00 00 00 07 AA", "MonitorPoolDecisionNotification(7,msg@4)"},
        {1058, "00 00 00 07 00 00 00 02", "MonitorPoolStoppedNotification(7,2)"},
        {1031, "00 00 00 07 00 00 00 02 AA", "GetProgramStatisticsAck(7,2,msg@8)"},
        {6, "00 00 00 01 00 53 00 00 00 01 00 31", "QueryServerResponse('S','1')"},
    };
    expectReplies(*this, proxy, fired, rows);
    // A reply of another session kind is not decoded here.
    fired.clear();
    deliver(502, proxy.SessionNumber(), "00 00 00 07");
    EXPECT_EQ(fired, "");
}

TEST_F(Fixture, SkippedBodiesLeaveNothingUnread) {
    TQelOrvaneDeviceProxy device(&server, u"Log", TOvsDevType(18));
    TQelOrvaneTrellanRouterProxy rtr(&server, u"R");
    EXPECT_EQ(deliver(254, device.SessionNumber(), "00 00 00 07 00 00 00 01 AA BB CC"), 11u);
    EXPECT_EQ(deliver(334, device.SessionNumber(), "00 00 00 07 00 00 00 01 AA"), 9u);
    EXPECT_EQ(deliver(520, rtr.SessionNumber(), "00 00 00 01 AA"), 5u);
    EXPECT_EQ(deliver(521, rtr.SessionNumber(), "0F FE"), 2u);
}

TEST_F(Fixture, DerivedDeviceProxyOverridesHandlers) {
    struct Collector : TQelOrvaneDeviceProxy {
        using TQelOrvaneDeviceProxy::TQelOrvaneDeviceProxy;
        std::string seen;
        void doManualPollAck(std::uint32_t t, std::uint32_t r) override {
            seen += "poll" + std::to_string(t) + "/" + std::to_string(r);
        }
    } proxy(&server, u"Log", TOvsDevType(18));
    bool eventFired = false;
    proxy.OnManualPollAck = [&](std::uint32_t, std::uint32_t) { eventFired = true; };
    deliver(254, proxy.SessionNumber(), "00 00 00 07 00 00 00 01");
    EXPECT_EQ(proxy.seen, "poll7/1");
    EXPECT_FALSE(eventFired);
}

TEST_F(Fixture, ProxiesOpenThroughTheServerSession) {
    conn->sent.clear();
    TQelOrvaneDeviceProxy byName(&server, u"Log", TOvsDevType(18));
    TQelOrvaneDeviceProxy byId(&server, 5, 2, TOvsDevType(18));
    TQelOrvaneTrellanRouterProxy rtr(&server, u"R");
    TQelDataBrokerProxy* active = nullptr;
    TQelDataBrokerProxy* broker = nullptr;
    struct Broker : TQelDataBrokerProxy {
        using TQelDataBrokerProxy::TQelDataBrokerProxy;
        void doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) override {}
        void doSessionClosed(std::uint32_t, const std::string&) override {}
    };
    std::unique_ptr<Broker> a(TQelDataBrokerProxy::CreateActiveDataBroker<Broker>(&server, u"Log"));
    std::unique_ptr<Broker> b(TQelDataBrokerProxy::CreateDataBroker<Broker>(&server, 2));
    active = a.get();
    broker = b.get();
    EXPECT_EQ(byName.DevName, u"Log");
    EXPECT_EQ(byId.DevName, u"");
    EXPECT_EQ(byId.DevType, TOvsDevType(18));
    const struct {
        std::uint32_t type;
        std::string body;
    } expected[] = {
        {114, "00 00 00 03 00 4C 00 6F 00 67 00 00 00 02"},
        {905, "00 00 00 05 00 00 00 02 00 00 00 03"},
        {197, "00 00 00 01 00 00 00 01 00 52 00 00 00 04"},
        {151, "00 00 00 00 00 00 00 03 00 4C 00 6F 00 67 00 00 00 05"},
        {149, "00 00 00 01 00 00 00 02 00 00 00 06"},
    };
    ASSERT_EQ(conn->sent.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(conn->sent[i].type, expected[i].type);
        EXPECT_EQ(conn->sent[i].session, server.SessionNumber()) << "sent in the server session";
        EXPECT_EQ(conn->sent[i].body, Hex(expected[i].body)) << expected[i].type;
    }
    EXPECT_EQ(active->SessionNumber(), 5u);
    EXPECT_EQ(broker->SessionNumber(), 6u);
}

TEST_F(Fixture, CreationWithoutUsableServerRaises) {
    TQelOrvaneProxy closed;  // never opened
    struct Broker : TQelDataBrokerProxy {
        using TQelDataBrokerProxy::TQelDataBrokerProxy;
        void doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) override {}
        void doSessionClosed(std::uint32_t, const std::string&) override {}
    };
    const struct {
        std::function<void()> create;
        const char* text;
    } rows[] = {
        {[] { TQelOrvaneDeviceProxy p(nullptr, u"Log", TOvsDevType(18)); },
         "Failed to create the device proxy. Server proxy does not exist"},
        {[] { TQelOrvaneDeviceProxy p(nullptr, 1, 2, TOvsDevType(18)); },
         "Failed to create the device proxy. Server proxy does not exist"},
        {[&] { TQelOrvaneDeviceProxy p(&closed, u"Log", TOvsDevType(18)); },
         "Failed to create the device proxy. Server proxy is not connected"},
        {[&] { TQelOrvaneDeviceProxy p(&closed, 1, 2, TOvsDevType(18)); },
         "Failed to create the device proxy. Server proxy is not connected"},
        {[] { TQelOrvaneTrellanRouterProxy p(nullptr, u"R"); },
         "Failed to create the Trellan proxy. Server proxy does not exist"},
        {[&] { TQelOrvaneTrellanRouterProxy p(&closed, u"R"); },
         "Failed to create the Trellan proxy. Server proxy is not connected"},
        {[] { Broker p(nullptr, u"Log"); }, "Failed to create the data broker for Log. The server proxy is nil!"},
        {[&] { Broker p(&closed, u"Log"); },
         "Failed to create the data broker for Log. The server proxy is not connected."},
        {[] { Broker p(nullptr, 2u); }, "Failed to create the data broker.The primary server proxy is nil!"},
        {[&] { Broker p(&closed, 2u); },
         "Failed to create the data broker. The primary server proxy is not connected."},
    };
    const std::size_t sessions = router.SessionCount();
    conn->sent.clear();
    for (const auto& row : rows) {
        try {
            row.create();
            ADD_FAILURE() << "no exception: " << row.text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.text);
        }
    }
    EXPECT_TRUE(conn->sent.empty());
    EXPECT_EQ(router.SessionCount(), sessions);
}

TEST_F(Fixture, EveryRouterCommandHasItsLayout) {
    TQelOrvaneTrellanRouterProxy proxy(&server, u"R");
    using P = TQelOrvaneTrellanRouterProxy;
    const std::vector<CommandRow<P>> rows = {
        {"ListNodesCmd", [](P& p) { p.ListNodesCmd(7); }, 501, "00 00 00 07"},
        {"GetSettingsCmd none", [](P& p) { p.GetSettingsCmd(7, 4094, 0, {}); }, 503, "00 00 00 07 0F FE 00 00 00 00"},
        {"GetSettingsCmd", [](P& p) { p.GetSettingsCmd(7, 0x10005, 2, {A, B}); }, 503,
         "00 00 00 07 00 05 00 00 00 02 00 00 00 01 00 41 00 00 00 01 00 42"},
        {"SetSettingsCmd", [](P& p) { p.SetSettingsCmd(7, 3, 1, {A, B}, {B, A}); }, 505,
         "00 00 00 07 00 03 00 00 00 01 00 00 00 01 00 41 00 00 00 01 00 42"},
        {"SetSettingsCmd none", [](P& p) { p.SetSettingsCmd(7, 3, 0, {A}, {B}); }, 505, "00 00 00 07 00 03 00 00 00 00"},
        {"TrellanLinksEnumerateStartCmd", [](P& p) { p.TrellanLinksEnumerateStartCmd(7); }, 507, "00 00 00 07"},
        {"TrellanLinksEnumerateStopCmd", [](P& p) { p.TrellanLinksEnumerateStopCmd(7); }, 510, "00 00 00 07"},
        {"ResetRouterCmd", [](P& p) { p.ResetRouterCmd(7, 4094); }, 512, "00 00 00 07 0F FE"},
        {"PingCmd", [](P& p) { p.PingCmd(7, 4094, 100); }, 514, "00 00 00 07 0F FE 00 64"},
    };
    expectCommands(*this, proxy, rows);
}

TEST_F(Fixture, EveryRouterReplyReachesItsEvent) {
    TQelOrvaneTrellanRouterProxy proxy(&server, u"R");
    std::string fired;
    QEL_ROUTER_REPLIES(QEL_RECORD)
    QEL_RECORD(sessionClosedNotification, CLOSED, 3)
    const std::vector<DecodeRow> rows = {
        {502, "00 00 00 07 AA", "ListNodesAck(7,msg@4)"},
        {504, "00 00 00 07 00 00 00 02 AA", "GetSettingsAck(7,2,msg@8)"},
        {506, "00 00 00 07 00 00 00 02 AA", "SetSettingsAck(7,2,msg@8)"},
        {508, "00 00 00 07 AA", "TrellanLinksEnumerateStartAck(7,msg@4)"},
        {509, "00 00 00 07 FF FF AA", "TrellanLinksEnumerateLinksNotification(7,4294967295,msg@6)"},
        {511, "00 00 00 07 00 00 00 02", "TrellanLinksEnumerateStoppedNotification(7,2)"},
        {513, "00 00 00 07 00 00 00 02", "ResetRouterAck(7,2)"},
        {515, "00 00 00 07 00 00 00 02 AA", "PingAck(7,2,msg@8)"},
        {509, "00 00 00 07 00 02 AA", "TrellanLinksEnumerateLinksNotification(7,2,msg@6)"},
        {520, "00 00 00 01 AA", ""},
        {521, "0F FE", ""},
        {3, "00 00 00 01", "sessionClosedNotification(1,'open failed, specified object does not exist')"},
    };
    expectReplies(*this, proxy, fired, rows);
}

TEST_F(Fixture, EveryBrokerCommandHasItsLayout) {
    struct Broker : TQelDataBrokerProxy {
        using TQelDataBrokerProxy::TQelDataBrokerProxy;
        void doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) override {}
        void doSessionClosed(std::uint32_t, const std::string&) override {}
    } proxy(&server, u"Log");
    const TQelStream s = twoBytes();
    const TQelStream none;
    using P = Broker;
    const std::vector<CommandRow<P>> rows = {
        {"TableDefinitionsEnumerateCmd", [](P& p) { p.TableDefinitionsEnumerateCmd(7, true); }, 400, "00 00 00 07 FF"},
        {"TableDefinitionsStopCmd", [](P& p) { p.TableDefinitionsStopCmd(7); }, 402, "00 00 00 07"},
        {"TableDefinitionGetCmd", [](P& p) { p.TableDefinitionGetCmd(7, A); }, 403, "00 00 00 07 00 00 00 01 00 41"},
        {"ExtendedTableDefinitionGetCmd", [](P& p) { p.ExtendedTableDefinitionGetCmd(7, A); }, 430, "00 00 00 07 00 00 00 01 00 41"},
        {"DataAdviseStartCmd", [&](P& p) { p.DataAdviseStartCmd(7, A, s, 1, 2, true, 3, 4, 5, 6, false, true); }, 405,
         "00 00 00 07 00 00 00 01 00 41 AA BB 00 00 00 01 00 00 00 02 FF 00 00 00 03 00 00 00 04"
         " 00 00 00 05 00 00 00 00 00 00 00 06 00 FF"},
        {"DataAdviseStartCmd no columns", [&](P& p) { p.DataAdviseStartCmd(7, A, none, 1, 2, true, 3, 4, 5, 6, false, true); }, 405,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 01 00 00 00 02 FF 00 00 00 03 00 00 00 04"
         " 00 00 00 05 00 00 00 00 00 00 00 06 00 FF"},
        {"DataAdviseContinueStopCmd", [](P& p) { p.DataAdviseContinueStopCmd(7, true); }, 408, "00 00 00 07 FF"},
        {"FormattedDataAdviseStartCmd", [&](P& p) { p.FormattedDataAdviseStartCmd(7, A, s, 1, 2, 3, 4, 5, 6, 7, 8, A, B, 9); }, 433,
         "00 00 00 07 00 00 00 01 00 41 AA BB 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05"
         " 00 00 00 00 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 01 00 41 00 00 00 01 00 42 00 00 00 09"},
        {"FormattedDataAdviseContinueStopCmd", [](P& p) { p.FormattedDataAdviseContinueStopCmd(7, false); }, 436, "00 00 00 07 00"},
        {"DataQueryCmd", [&](P& p) { p.DataQueryCmd(7, A, 1, true, 2, 3, s, 4, 5, 6, 7, 8, 9); }, 409,
         "00 00 00 07 00 00 00 01 00 41 00 00 00 01 FF 00 00 00 02 00 00 00 03 AA BB 00 00 00 04 00 00 00 05"
         " 00 00 00 06 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00 00 00 00 00 09"},
        {"DataQueryContinueCmd", [](P& p) { p.DataQueryContinueCmd(7, true); }, 412, "00 00 00 07 FF"},
        {"getTableDataIndexCmd", [](P& p) { p.getTableDataIndexCmd(7, A); }, 413, "00 00 00 07 00 00 00 01 00 41"},
        {"TableResizeCmd", [](P& p) { p.TableResizeCmd(7, A, 100); }, 415, "00 00 00 07 00 00 00 01 00 41 00 00 00 64"},
        {"StatisticsResetCmd", [](P& p) { p.StatisticsResetCmd(7, A); }, 428, "00 00 00 07 00 00 00 01 00 41"},
        {"MetaDataEnumerateCmd", [](P& p) { p.MetaDataEnumerateCmd(7); }, 417, "00 00 00 07"},
        {"MetaDataEnumerateStopCmd", [](P& p) { p.MetaDataEnumerateStopCmd(7); }, 419, "00 00 00 07"},
        {"MetaDataSetStartCmd", [](P& p) { p.MetaDataSetStartCmd(7, 3); }, 423, "00 00 00 07 00 00 00 03"},
        {"MetaDataSetSendCmd", [&](P& p) { p.MetaDataSetSendCmd(7, true, s); }, 432, "00 00 00 07 FF AA BB"},
    };
    expectCommands(*this, proxy, rows);
}

TEST_F(Fixture, EveryBrokerReplyReachesItsEvent) {
    struct Broker : TQelDataBrokerProxy {
        using TQelDataBrokerProxy::TQelDataBrokerProxy;
        std::string* log = nullptr;
        void doMessageRejected(std::uint32_t c, const std::string&, TQelMsg*) override {
            *log += "rejected" + std::to_string(c);
        }
        void doSessionClosed(std::uint32_t c, const std::string&) override {
            *log += "closed" + std::to_string(c);
        }
    } proxy(&server, 2u);
    std::string fired;
    proxy.log = &fired;
    QEL_BROKER_REPLIES(QEL_RECORD)
    const std::vector<DecodeRow> rows = {
        {401, "00 00 00 07 00 00 00 02 AA", "TableDefinitionsEnumerateNotification(7,2,msg@8)"},
        {404, "00 00 00 07 00 00 00 02 AA", "TableDefinitionGetAck(7,2,msg@8)"},
        {431, "00 00 00 07 00 00 00 02 AA", "ExtendedTableDefinitionGetAck(7,2,msg@8)"},
        {406, "00 00 00 07 00 00 00 02 AA", "DataAdviseStartAck(7,2,msg@8)"},
        {439, "00 00 00 07 00 00 00 02 AA", "DataAdviseStartAckEx(7,2,msg@8)"},
        {407, "00 00 00 07 00 00 00 02 AA", "DataAdviseNotification(7,2,msg@8)"},
        {434, "00 00 00 07 00 00 00 02 AA", "FormattedDataAdviseStartAck(7,2,msg@8)"},
        {435, "00 00 00 07 AA", "FormattedDataAdviseNotification(7,msg@4)"},
        {437, "00 00 00 07 00 00 00 02", "FormattedDataAdviseStoppedNotification(7,2)"},
        {410, "00 00 00 07 00 00 00 02 AA", "DataQueryAck(7,2,msg@8)"},
        {411, "00 00 00 07 00 00 00 02 AA", "DataQueryReturnRecords(7,2,msg@8)"},
        {414, "00 00 00 07 00 00 00 02 AA", "GetTableDataIndexAck(7,2,msg@8)"},
        {416, "00 00 00 07 00 00 00 02", "TableResizeAck(7,2)"},
        {418, "00 00 00 07 00 00 00 02 AA", "MetaDataEnumerateNotification(7,2,msg@8)"},
        {424, "00 00 00 07 00 00 00 02", "MetaDataSetAck(7,2)"},
        {427, "00 00 00 07 AA", "DataBrokerException(7,msg@4)"},
        {429, "00 00 00 07 00 00 00 02", "StatisticsResetAck(7,2)"},
        {438, "00 00 00 01 AA", ""},
        {6, "00 00 00 01 00 53 00 00 00 01 00 31", ""},
        {3, "00 00 00 01", "closed1"},
    };
    expectReplies(*this, proxy, fired, rows);
}
