// The modem database against the stand-in: loads whose replies say "not
// found", the acknowledgement texts, reloads after a change.
#include "NetmapRig.h"

#include "quorvel/netmap/ModemSettings.h"

#include "qel/platform/mirex_standin_options.h"

using namespace netmaptest;

namespace {

const char* kWorld = R"J({"serverComputer": {"modems": [
    {"name": "<default modem>", "reset": "ATZ", "init": "AT&F"},
    {"name": "Hayes", "reset": "ATZ0", "init": "ATE0"},
    {"name": "Mine", "reset": "AT&F1", "init": "ATS0=0", "custom": true},
    {"name": "Busy", "reset": "", "init": "", "custom": true, "inUse": true}]}})J";

struct Modems : ::testing::Test {
    Rig rig{false, kWorld};
    TModemSettings ms;
    int available = 0;
    std::vector<std::string> events, errors;
    void SetUp() override {
        ms.OnModemListAvailable = [this](void*) { ++available; };
        ms.OnError = [this](void*, std::int32_t code, const std::string& text) {
            errors.push_back(std::to_string(code) + " " + text);
        };
        ms.OnModemAdded = [this](void*, const std::string& n) { events.push_back("added " + n); };
        ms.OnModemChanged = [this](void*, const std::string& n) { events.push_back("changed " + n); };
        ms.OnModemDeleted = [this](void*, const std::string& n) { events.push_back("deleted " + n); };
        ms.SetServerConnection(&rig.conn);
    }
    std::string Info(const std::string& name) {
        const TModemInfo* i = ms.Modems(ms.GetIndexOf(name));
        return i ? i->Reset() + "|" + i->Init() + "|" + (i->Custom() ? "custom" : "built-in") : "none";
    }
};

}  // namespace

// The second information reply says "not found": that load never becomes
// available, though every other entry has its own strings; the next load
// (after a change) does.
TEST_F(Modems, ALoadWithAnEntryNotFoundIsNotAvailable) {
    rig.stand().fail_next(130, 1);
    rig.stand().fail_next(130, 2);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return ms.MessagesReceived() == 3; }));
    rig.Settle(100);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(ms.ModemString(), "<default modem>\r\nHayes\r\nMine\r\nBusy\r\n");
    EXPECT_EQ(Info("<default modem>"), "ATZ|AT&F|built-in");
    EXPECT_EQ(Info("hayes"), "none");
    EXPECT_EQ(Info("Mine"), "AT&F1|ATS0=0|custom");
    EXPECT_EQ(Info("Busy"), "||custom");
    EXPECT_EQ(ms.GetIndexOf("nothing"), -1);
    EXPECT_THROW(ms.Modems(4), std::out_of_range);
    EXPECT_EQ(ms.Accesslevel(), 5000u);

    ms.ChangeModem("Mine", "AT&F2", "ATS0=1");
    ASSERT_TRUE(rig.Until([&] { return available == 1; }));
    EXPECT_EQ(ms.MessagesReceived(), 4);
    EXPECT_EQ(Info("Hayes"), "ATZ0|ATE0|built-in");
    EXPECT_EQ(Info("Mine"), "AT&F2|ATS0=1|custom");
}

// Add, change and delete: the server's refusals reach OnError with their
// texts; a success reloads the list and names the change.
TEST_F(Modems, EditsReportTheirOutcomes) {
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return available == 1; }));
    struct Case {
        std::function<void()> edit;
        std::uint32_t forced;   // 0: the server's own answer
        const char* error;
    } cases[] = {
        {[&] { ms.AddModem("", "", ""); }, 0, "2 An invalid modem type was specified."},
        {[&] { ms.AddModem("HAYES", "A", "B"); }, 0, "3 The modem is already defined."},
        {[&] { ms.AddModem("X", "A", "B"); }, 7, "10 Internal Error - Response Code not yet Implemented."},
        {[&] { ms.ChangeModem("Nobody", "A", "B"); }, 0, "4 The modem was not found."},
        {[&] { ms.ChangeModem("Hayes", "A", "B"); }, 0, "5 The modem is read only and cannot be changed."},
        {[&] { ms.ChangeModem("Mine", "A\x01", "B"); }, 0, "6 Invalid characters found in the modem settings."},
        {[&] { ms.DeleteModem("Nobody"); }, 0, "7 The modem does not exist."},
        {[&] { ms.DeleteModem("Busy"); }, 0, "8 The modem is in use and cannot be deleted."},
        {[&] { ms.DeleteModem("Hayes"); }, 0, "9 The specified modem cannot be deleted."},
        {[&] { ms.DeleteModem("Mine"); }, 5, "10 Internal Error - Response Code not yet Implemented."},
    };
    for (auto& c : cases) {
        if (c.forced) rig.stand().fail_next(c.forced == 7 ? 135 : 137, c.forced);
        c.edit();
        ASSERT_TRUE(rig.Until([&] { return !errors.empty(); })) << c.error;
        EXPECT_EQ(errors.back(), c.error);
        errors.clear();
    }
    EXPECT_EQ(available, 1);   // nothing changed, nothing reloaded

    ms.AddModem("New Modem", "ATZ", "ATQ0");
    ASSERT_TRUE(rig.Until([&] { return available == 2; }));
    ms.ChangeModem("new modem", "ATZ9", "ATQ1");
    ASSERT_TRUE(rig.Until([&] { return available == 3; }));
    EXPECT_EQ(Info("New Modem"), "ATZ9|ATQ1|custom");
    ms.DeleteModem("Mine");
    ASSERT_TRUE(rig.Until([&] { return available == 4; }));
    EXPECT_EQ(ms.ModemString(), "<default modem>\r\nHayes\r\nBusy\r\nNew Modem\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"added New Modem", "changed New Modem", "deleted Mine"}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(qel::mirex::modems(rig.stand()).size(), 4u);
}

// A change made by another client reaches this one (133 to every server
// session), and a rejected command reports the server's reason as code 4.
TEST_F(Modems, OtherClientsChangesAndRejections) {
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return available == 1; }));
    TModemSettings other;
    other.SetServerConnection(&rig.conn);
    other.Connect();
    other.AddModem("Theirs", "ATZ", "");
    ASSERT_TRUE(rig.Until([&] { return available == 2 && ms.GetIndexOf("Theirs") >= 0; }));
    EXPECT_EQ(events, std::vector<std::string>{"added Theirs"});

    Msg rejected(4, "");
    ms.MessageRejectedNotification(rejected, 1, "unsupported");
    EXPECT_EQ(errors, std::vector<std::string>{"4 unsupported"});
}

// A huge count stops at the message's end; replies of no current request
// are dropped.
TEST(ModemSettings, CountsAndStaleReplies) {
    TModemSettings ms;
    int available = 0;
    ms.OnModemListAvailable = [&](void*) { ++available; };
    Msg names(129, "FFFFFFFF 00000001 0041 00000001 0042");
    ms.ModemEnumerateAck(1, names);
    EXPECT_EQ(ms.ModemString(), "A\r\nB\r\n");
    Msg info(131, "FF 00000001 41 00000001 42 FF");
    ms.ModemGetInformationAck(99, info);
    EXPECT_EQ(ms.MessagesReceived(), 0);
    EXPECT_EQ(ms.Modems(0), nullptr);
    Msg empty(129, "00000000");
    ms.ModemEnumerateAck(2, empty);
    EXPECT_EQ(available, 1);   // an empty database is complete at once
}

TEST(ModemSettings, ButtonRule) {
    struct Case { bool selected, custom, editing; std::uint32_t level; TModemButtons want; } cases[] = {
        {true, true, false, 3999, {false, false, false, false}},
        {true, false, false, 4000, {true, false, false, false}},
        {true, true, false, 4000, {true, true, true, false}},
        {true, true, true, 4000, {false, false, true, true}},
        {false, false, false, 5000, {true, false, false, false}},
    };
    for (auto& c : cases)
        EXPECT_EQ(ModemButtonRule(c.selected, c.custom, c.editing, c.level), c.want)
            << c.selected << c.custom << c.editing << " " << c.level;
}
