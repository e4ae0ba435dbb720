// The server-settings component: setting blocks, the settings notification,
// outcome texts, the network lock between two clients, backup and restore
// against the stand-in.
#include "NetmapRig.h"

#include "quorvel/netmap/ServerSettings.h"
#include "server_settings_fuzz.h"

#include <iterator>

using namespace netmaptest;

namespace {

struct Recorder {
    std::vector<std::string> errors;
    std::vector<std::string> lock;
    TServerSettingSet lastSet;
    int notifications = 0;
    void Watch(TServerSettings& s) {
        s.OnError = [this](void*, std::uint32_t id, std::uint32_t code, const std::string& msg) {
            errors.push_back(std::to_string(id) + "|" + std::to_string(code) + "|" + msg);
        };
        s.OnSettingsChanged = [this](void*, const TServerSettingSet& set) { lastSet = set, ++notifications; };
        s.OnNetworkLocked = [this](void*) { lock.push_back("locked"); };
        s.OnNetworkLockFailed = [this](void*, int code, const std::string& logon, const std::string& app) {
            lock.push_back("failed " + std::to_string(code) + " " + logon + "/" + app);
        };
        s.OnNetworkUnLocked = [this](void*, std::uint32_t reason) { lock.push_back("unlocked " + std::to_string(reason)); };
    }
};

std::string Bytes(const TQelStream& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < s.Size(); ++i) out += d[s.Memory()[i] >> 4], out += d[s.Memory()[i] & 15];
    return out;
}

}  // namespace

// The setting blocks as the layouts give them, and the server storing the
// values they carry.
TEST(ServerSettings, SettingChangesReachTheServer) {
    Rig rig;
    TServerSettings ss;
    Recorder rec;
    rec.Watch(ss);
    ss.SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return rec.notifications == 1; }));
    EXPECT_EQ(ss.DirSeparator(), '\\');

    TQelStream logCtrl;
    logCtrl.appendBool(true), logCtrl.appendUInt31(10), logCtrl.appendUInt31(100000);
    EXPECT_EQ(Bytes(TServerSettings::SettingBlock(2, logCtrl)), "00000001" "00000002" "00000009" "FF0000000A000186A0");
    TQelStream id;
    id.appendUint2(4092);
    EXPECT_EQ(Bytes(TServerSettings::SettingBlock(11, id)), "00000001" "0000000B" "00000002" "0FFC");

    ss.SetTranSettings({true, 10, 100000});
    ss.SetTrellanComputerID(4092);
    ASSERT_TRUE(rig.Until([&] { return ss.TrellanComputerID() == 4092; }));
    EXPECT_EQ(ss.TranSettings(), (TLogCtrl{true, 10, 100000}));
    EXPECT_EQ(rig.stand().setting(2), Hex("FF 0000000A 000186A0"));
    EXPECT_EQ(rig.stand().setting(11), Hex("0FFC"));
    EXPECT_TRUE(rec.errors.empty());

    // Refusals reach OnError with their texts; outcome 0 fires nothing.
    struct Case { std::uint32_t outcome; const char* text; } cases[] = {
        {1, "Unknown setting identifier."}, {2, "Invalid format or setting value out of range."},
        {3, "The setting is read-only or locked."}, {4, "The network is locked by another client."},
        {7, "Unknown response code."}};
    for (auto& c : cases) {
        rig.stand().fail_next(103, c.outcome);
        ss.SetSystemClk(5);
        ASSERT_TRUE(rig.Until([&] { return !rec.errors.empty(); })) << c.outcome;
        EXPECT_EQ(rec.errors.back(), "9|" + std::to_string(c.outcome) + "|" + c.text);
        rec.errors.clear();
    }
}

// The notification decoder: unknown ids skipped by length, the path list
// emptied by a count of 0, entries read only within their length.
TEST(ServerSettings, NotificationDecodeTable) {
    TServerSettings ss;
    Recorder rec;
    rec.Watch(ss);
    Msg first(102, "00000003"
                   "00000014 0000000E 00000002 00000001 61 00000001 62"  // 20: ["a", "b"]
                   "00000009 00000004 00000007"                          // 9: 7
                   "00000028 00000003 AABBCC");                          // 40: skipped
    ss.SettingsNotification(first);
    EXPECT_EQ(ss.SystemClk(), 7u);
    EXPECT_EQ(ss.AutoBackupExtraPaths(), "a\r\nb\r\n");
    EXPECT_TRUE(rec.lastSet.test(9) && rec.lastSet.test(20));
    EXPECT_EQ(rec.lastSet.count(), 2u);

    Msg second(102, "00000002 00000009 00000004 00000009 00000028 00000000");
    ss.SettingsNotification(second);
    EXPECT_EQ(ss.SystemClk(), 9u);
    TServerSettingSet only9;
    only9.set(9);
    EXPECT_EQ(rec.lastSet, only9);

    Msg empty(102, "00000001 00000014 00000004 00000000");
    ss.SettingsNotification(empty);
    EXPECT_EQ(ss.AutoBackupExtraPaths(), "");

    // A truncated notification and one with a huge count stop at the end.
    Msg cut(102, "FFFFFFFF 00000001 00000001");
    ss.SettingsNotification(cut);
    EXPECT_EQ(rec.notifications, 4);

    // Lock stopped with reason 3 reads nothing further.
    Msg stopped(904, "");
    ss.LockNetworkStoppedNotification(5, 3, stopped);
    EXPECT_EQ(rec.lock, std::vector<std::string>{"failed 3 /"});

    // A restore answer with outcome 2 and one pair.
    std::string files = "-", errs = "-";
    ss.OnSnapShotRestored = [&](void*, std::uint32_t, const std::string& f, const std::string& e) { files = f, errs = e; };
    Msg restored(918, "00000001 00000001 78 00000003 626164");
    ss.RestoreSnapshotAck(1, 2, restored);
    EXPECT_EQ(files, "x\r\n");
    EXPECT_EQ(errs, "bad\r\n");
}

// One holder of the lock; a second client is refused with the holder's
// names and cannot change settings until the lock is released.
TEST(ServerSettings, NetworkLockHasOneHolder) {
    Rig rig;
    rig.conn.SetApplicationName(u"LockTest");
    TServerSettings first, second;
    Recorder r1, r2;
    r1.Watch(first), r2.Watch(second);
    first.SetServerConnection(&rig.conn);
    second.SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return r1.notifications && r2.notifications; }));

    first.LockNetwork();
    ASSERT_TRUE(rig.Until([&] { return !r1.lock.empty(); }));
    EXPECT_EQ(r1.lock[0], "locked");
    second.LockNetwork();
    ASSERT_TRUE(rig.Until([&] { return !r2.lock.empty(); }));
    EXPECT_EQ(r2.lock[0], "failed 4 /LockTest");

    second.SetSystemClk(3);
    ASSERT_TRUE(rig.Until([&] { return !r2.errors.empty(); }));
    EXPECT_EQ(r2.errors[0], "9|4|The network is locked by another client.");
    first.SetSystemClk(4);   // the holder may
    ASSERT_TRUE(rig.Until([&] { return first.SystemClk() == 4; }));

    first.UnLockNetwork();
    ASSERT_TRUE(rig.Until([&] { return r1.lock.size() == 2; }));
    EXPECT_EQ(r1.lock[1], "unlocked 1");
    second.SetSystemClk(6);
    ASSERT_TRUE(rig.Until([&] { return second.SystemClk() == 6; }));
    EXPECT_EQ(r2.errors.size(), 1u);
}

// Backup, a change, restore: the map comes back and the device settings
// are rebuilt; bad names and injected outcomes are reported.
TEST(ServerSettings, BackupThenRestore) {
    Rig rig;
    TServerSettings ss;
    ss.SetServerConnection(&rig.conn);
    Codes codes({dsAllSettingsRead});
    rig.settings.Subscribe(&codes);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsAllSettingsRead) > 0; }, 10000));

    std::vector<std::string> backups;
    ss.OnBackupFileCreated = [&](void*, std::uint32_t o, const std::string& n) { backups.push_back(std::to_string(o) + n); };
    std::vector<std::uint32_t> restores;
    ss.OnSnapShotRestored = [&](void*, std::uint32_t o, const std::string&, const std::string&) { restores.push_back(o); };

    ss.createBackupFile("net.backup", false, "extra.txt\r\n");
    ss.createBackupFile("../outside.backup", false, "");
    ASSERT_TRUE(rig.Until([&] { return backups.size() == 2; }));
    EXPECT_EQ(backups[0], "1net.backup");
    EXPECT_EQ(backups[1], "2");
    EXPECT_TRUE(fs::exists(rig.work / "backups" / "net.backup"));  // the server keeps backups apart
    EXPECT_FALSE(fs::exists(rig.work.parent_path() / "outside.backup"));

    ASSERT_TRUE(rig.map.DeleteBranch("Weir"));
    rig.map.Apply();
    ASSERT_TRUE(rig.Until([&] { return rig.stand().devices().size() == static_cast<std::size_t>(rig.map.DeviceList()->Count()); }));
    ASSERT_EQ(rig.map.DeviceList()->GetDevice("Weir"), nullptr);
    const int before = codes.count(dsAllSettingsRead);

    ss.restoreSnapShot("net.backup", true);
    ASSERT_TRUE(rig.Until([&] { return restores.size() == 1 && codes.count(dsAllSettingsRead) > before; }, 10000));
    EXPECT_EQ(restores[0], 1u);
    ASSERT_NE(rig.map.DeviceList()->GetDevice("Weir"), nullptr);
    EXPECT_NE(rig.settings.GetSettingsForDevice("Weir"), nullptr);

    for (std::uint32_t o : {2u, 4u, 5u, 6u}) {
        rig.stand().fail_next(917, o);
        ss.restoreSnapShot("net.backup", true);
    }
    ss.restoreSnapShot("missing.backup", true);
    ASSERT_TRUE(rig.Until([&] { return restores.size() == 6; }));
    EXPECT_EQ(restores, (std::vector<std::uint32_t>{1, 2, 4, 5, 6, 5}));
}

// Replays the corpus of the server-settings readers; a broken property aborts.
TEST(ServerSettings, FuzzCorpusReplays) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator("tests/fuzz_corpus_server_settings")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::server_settings_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
