// The network backup window under Xvfb against the hosted stand-in: back
// up, delete a logger, restore and find it back; the overwrite question;
// the old-version, corrupt and forced restore outcomes.
#include "WxTestSupport.h"

#include "NetmapRig.h"

#include "quorvel/ui/NetworkBackupForm.h"

#include <wx/button.h>
#include <wx/textctrl.h>

namespace {

struct BackupRun {
    std::vector<std::pair<std::string, unsigned>> messages;
    int answer = 6;   // IDYES
    void Attach(quorvel::TFormBackup& f) {
        f.ShowMessage = [this](const std::string& t, unsigned flags) {
            messages.emplace_back(t, flags);
            return answer;
        };
    }
};

}  // namespace

TEST(BackupWindow, BackupDeleteRestoreBringsTheLoggerBack) {
    netmaptest::Rig rig;
    rig.Connect();
    const auto before = rig.stand().devices();
    ASSERT_FALSE(before.empty());
    const std::string logger = before.back().name;
    // Backups live in the server's own folder for them, beside its work files.
    const std::string work = (rig.work / "backups").string();

    quorvel::TSimpleBackupDialog dlg(nullptr);
    int beforeBackup = 0, beforeRestore = 0;
    dlg.OnBeforeBackup = [&](void*) { ++beforeBackup; };
    dlg.OnBeforeRestore = [&](void*) { ++beforeRestore; };
    BackupRun run;
    std::string name = "net";
    dlg.ShowWindow = [&](quorvel::TFormBackup& f) {
        run.Attach(f);
        f.Show();
        EXPECT_TRUE(rig.Until([&] { return f.Model.ServerSettings.ServerConnection() && rig.conn.Connected(); }));
        rig.Settle(100);
        quorvel::test::Pump();
        quorvel::test::Screenshot(&f, "network_backup");
        quorvel::test::Click(f.BtnBackup);
        EXPECT_EQ(f.EditFilename->GetValue().utf8_string(), work + "/net.bkp");
        EXPECT_TRUE(rig.Until([&] { return !f.IsShown(); }));
        return f.GetReturnCode();
    };
    ASSERT_TRUE(dlg.execute(work + "/*.*", name, work));
    EXPECT_EQ(name, work + "/net.bkp");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].first, "Network backed up to " + work + "/net.bkp");
    EXPECT_EQ(beforeBackup, 1);
    EXPECT_TRUE(netmaptest::fs::exists(name));

    // An existing file asks first; No sends nothing and the window stays.
    run.messages.clear();
    run.answer = 7;   // IDNO
    dlg.ShowWindow = [&](quorvel::TFormBackup& f) {
        run.Attach(f);
        f.Show();
        rig.Settle(100);
        quorvel::test::Click(f.BtnBackup);
        rig.Settle(200);
        EXPECT_TRUE(f.IsShown());
        quorvel::test::Click(f.BtnCancel);
        return f.GetReturnCode();
    };
    EXPECT_FALSE(dlg.execute("", name, work));
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].first, work + "/net.bkp already exists. Overwrite?");
    EXPECT_EQ(beforeBackup, 1);

    ASSERT_TRUE(rig.stand().delete_device(logger));
    run.messages.clear();
    dlg.ShowWindow = [&](quorvel::TFormBackup& f) {
        run.Attach(f);
        f.Show();
        rig.Settle(100);
        quorvel::test::Click(f.BtnRestore);
        EXPECT_TRUE(rig.Until([&] { return !f.IsShown(); }));
        return f.GetReturnCode();
    };
    ASSERT_TRUE(dlg.execute("", name, work));
    EXPECT_EQ(beforeRestore, 1);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].first, "Network loaded");
    bool back = false;
    for (const auto& d : rig.stand().devices()) back = back || d.name == logger;
    EXPECT_TRUE(back);
}

TEST(BackupWindow, RestoreFailuresStayOpenOrClose) {
    netmaptest::Rig rig;
    rig.Connect();
    const std::string work = (rig.work / "backups").string();
    netmaptest::fs::create_directories(work);
    std::ofstream(work + "/old.bkp") << "mirex-snapshot 0\n{}";
    std::ofstream(work + "/corrupt.bkp") << "not a backup";
    struct Case {
        std::string file;
        int forced;   // 0: none
        std::string reason;
        bool staysOpen;
    };
    const Case cases[] = {
        {work + "/old.bkp", 0, "The backup file\u2019s version is not supported by this server.", true},
        {work + "/corrupt.bkp", 0, "The snapshot file appears to be corrupt.", true},
        {"/elsewhere/net.bkp", 0, "An invalid filename was specified", true},
        {work + "/old.bkp", 7, "The network is currently being modified.", true},
        {work + "/old.bkp", 8, "The network is locked by another client.", false},
    };
    quorvel::TSimpleBackupDialog dlg(nullptr);
    for (const Case& c : cases) {
        BackupRun run;
        std::string name = c.file;
        bool open = false;
        dlg.ShowWindow = [&](quorvel::TFormBackup& f) {
            run.Attach(f);
            f.Show();
            rig.Settle(100);
            if (c.forced) rig.stand().fail_next(917, std::uint32_t(c.forced));
            quorvel::test::Click(f.BtnRestore);
            EXPECT_TRUE(rig.Until([&] { return !run.messages.empty(); }));
            rig.Settle(50);
            open = f.IsShown();
            if (open) quorvel::test::Click(f.BtnCancel);
            return f.GetReturnCode();
        };
        EXPECT_FALSE(dlg.execute("", name, work)) << c.file;
        ASSERT_EQ(run.messages.size(), 1u) << c.file;
        EXPECT_EQ(run.messages[0].first, "Error restoring Network.\r\n" + c.reason) << c.forced;
        EXPECT_EQ(run.messages[0].second, 0u) << "a plain message box";
        EXPECT_EQ(open, c.staysOpen) << c.forced;
        EXPECT_EQ(name, c.file);
    }
}
