// The network backup window's logic without widgets, against the
// in-process stand-in: a backup into the default folder, the overwrite
// question, a restore that brings a deleted logger back, and the failures
// that keep the window open or close it.
#include "quorvel/ui/NetworkBackupModel.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

class RecordingBackupView : public iNetworkBackupView {
public:
    void ShowFileName(const std::string& name) override { names.push_back(name); }
    bool Ask(const std::string& text) override {
        asked.push_back(text);
        return answer;
    }
    void Say(const std::string& text, bool error) override { said.push_back((error ? "error: " : "") + text); }
    void Waiting(bool on) override { waits.push_back(on); }
    void CloseWindow(bool ok) override { closes.push_back(ok); }

    bool answer = true;
    std::vector<std::string> names, asked, said;
    std::vector<bool> waits, closes;
};

class NetworkBackupModelRig : public ::testing::Test {
protected:
    void SetUp() override {
        rig.Connect();
        folder = (rig.work / "backups").string();
        model.defaultDirectory = folder;
        model.OnBeforeBackup = [this] { events.push_back("backup"); };
        model.OnBeforeRestore = [this] { events.push_back("restore"); };
        ASSERT_TRUE(rig.Until([&] { return model.ServerSettings.Server() != nullptr; }));
    }
    // Runs one request and waits for its outcome.
    void Outcome(const std::function<void()>& request) {
        view.said.clear();
        view.closes.clear();
        view.waits.clear();
        request();
        ASSERT_TRUE(rig.Until([&] { return !view.said.empty(); }));
        rig.Settle(50);
    }

    netmaptest::Rig rig;
    RecordingBackupView view;
    TNetworkBackupModel model{view};
    std::string folder;
    std::vector<std::string> events;
};

TEST_F(NetworkBackupModelRig, BackupAskBeforeOverwritingAndRestore) {
    const auto devices = rig.stand().devices();
    ASSERT_FALSE(devices.empty());
    const std::string logger = devices.back().name;
    const std::string name = folder + "/net.bkp";

    ASSERT_NO_FATAL_FAILURE(Outcome([&] { model.Backup("net"); }));
    EXPECT_EQ(view.names, std::vector<std::string>{name});  // into the default folder, with ".bkp"
    EXPECT_TRUE(view.asked.empty());
    EXPECT_EQ(events, std::vector<std::string>{"backup"});
    EXPECT_EQ(model.networkOperation, backingUp);
    EXPECT_EQ(view.waits, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.said, std::vector<std::string>{"Network backed up to " + name});
    EXPECT_EQ(view.closes, std::vector<bool>{true});
    EXPECT_TRUE(netmaptest::fs::exists(name));

    // The file exists now: No sends nothing, Yes writes it again.
    view.names.clear();
    view.answer = false;
    view.waits.clear();
    model.Backup(name);
    EXPECT_EQ(view.asked, std::vector<std::string>{name + " already exists. Overwrite?"});
    EXPECT_TRUE(view.names.empty());  // the name was whole already
    EXPECT_TRUE(view.waits.empty());
    EXPECT_EQ(events.size(), 1u);
    view.answer = true;
    ASSERT_NO_FATAL_FAILURE(Outcome([&] { model.Backup(name); }));
    EXPECT_EQ(view.asked.size(), 2u);
    EXPECT_EQ(view.said, std::vector<std::string>{"Network backed up to " + name});

    // A restore brings the deleted logger back.
    ASSERT_TRUE(rig.stand().delete_device(logger));
    ASSERT_NO_FATAL_FAILURE(Outcome([&] { model.Restore(name); }));
    EXPECT_EQ(events, (std::vector<std::string>{"backup", "backup", "restore"}));
    EXPECT_EQ(model.networkOperation, restoring);
    EXPECT_EQ(view.said, std::vector<std::string>{"Network loaded"});
    EXPECT_EQ(view.closes, std::vector<bool>{true});
    bool back = false;
    for (const auto& d : rig.stand().devices()) back = back || d.name == logger;
    EXPECT_TRUE(back);
}

// A failed backup and the restore failures: the window stays open, except
// for a locked network, which closes it with Cancel.
TEST_F(NetworkBackupModelRig, FailuresKeepTheWindowOpenOrCloseItWithCancel) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/corrupt.bkp") << "not a backup";
    std::ofstream(folder + "/old.bkp") << "mirex-snapshot 0\n{}";
    struct Case {
        const char* what;
        std::function<void()> request;
        std::uint32_t forced;  // the restore's outcome, 0: the server's own
        std::string said;
        std::vector<bool> closes;
    };
    const Case cases[] = {
        {"backup elsewhere",
         [&] { model.Backup("/elsewhere/net.bkp"); },
         0,
         "error: Error backing up Network.\r\nAn invalid filename was specified",
         {}},
        {"corrupt",
         [&] { model.Restore(folder + "/corrupt.bkp"); },
         0,
         "error: Error restoring Network.\r\nThe snapshot file appears to be corrupt.",
         {}},
        {"modified",
         [&] { model.Restore(folder + "/old.bkp"); },
         7,
         "error: Error restoring Network.\r\nThe network is currently being modified.",
         {}},
        {"locked",
         [&] { model.Restore(folder + "/old.bkp"); },
         8,
         "error: Error restoring Network.\r\nThe network is locked by another client.",
         {false}},
    };
    for (const Case& c : cases) {
        if (c.forced) rig.stand().fail_next(917, c.forced);
        ASSERT_NO_FATAL_FAILURE(Outcome(c.request)) << c.what;
        EXPECT_EQ(view.said, std::vector<std::string>{c.said}) << c.what;
        EXPECT_EQ(view.closes, c.closes) << c.what;
        EXPECT_EQ(view.waits, (std::vector<bool>{true, false})) << c.what;
    }
}

}  // namespace
