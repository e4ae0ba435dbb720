// The backup window's rules: the backup file's name and the outcome texts.
#include "quorvel/ui/NetworkBackup.h"

#include <gtest/gtest.h>

TEST(NetworkBackupRules, NamesTheBackupFile) {
    EXPECT_EQ(quorvel::BackupTargetName("net", "/work"), "/work/net.bkp");
    EXPECT_EQ(quorvel::BackupTargetName("net", "/work/"), "/work/net.bkp");
    EXPECT_EQ(quorvel::BackupTargetName("net.cfg", "/work"), "/work/net.cfg");
    EXPECT_EQ(quorvel::BackupTargetName("/other/net", "/work"), "/other/net.bkp");
    EXPECT_EQ(quorvel::BackupOverwriteQuestion("/work/net.bkp"), "/work/net.bkp already exists. Overwrite?");
}

TEST(NetworkBackupRules, OutcomesGiveTheirTextAndTheWindowsNextStep) {
    using quorvel::TBackupClose;
    auto ok = quorvel::BackupOutcome(1, "net.bkp");
    EXPECT_EQ(ok.message, "Network backed up to net.bkp");
    EXPECT_EQ(ok.close, TBackupClose::CloseOk);
    EXPECT_EQ(quorvel::BackupOutcome(2, "x").message,
              "Error backing up Network.\r\nAn invalid filename was specified");
    EXPECT_EQ(quorvel::BackupOutcome(9, "x").message, "Error backing up Network.\r\n");
    EXPECT_EQ(quorvel::BackupOutcome(3, "x").close, TBackupClose::StayOpen);

    struct Case {
        std::uint32_t outcome;
        const char* message;
        TBackupClose close;
    };
    const Case cases[] = {
        {0, "", TBackupClose::Nothing},
        {1, "Network loaded", TBackupClose::CloseOk},
        {3, "Error restoring Network.\r\nAn invalid transaction number was specified.", TBackupClose::StayOpen},
        {5, "Error restoring Network.\r\nThe backup file\u2019s version is not supported by this server.",
         TBackupClose::StayOpen},
        {6, "Error restoring Network.\r\nThe snapshot file appears to be corrupt.", TBackupClose::StayOpen},
        {7, "Error restoring Network.\r\nThe network is currently being modified.", TBackupClose::StayOpen},
        {8, "Error restoring Network.\r\nThe network is locked by another client.", TBackupClose::CloseCancel},
        {12, "Error restoring Network.\r\n", TBackupClose::CloseCancel},
    };
    for (const Case& c : cases) {
        auto r = quorvel::RestoreOutcome(c.outcome, "", "");
        EXPECT_EQ(r.message, c.message) << c.outcome;
        EXPECT_EQ(r.close, c.close) << c.outcome;
    }
    // Outcome 2: one line for each pair that carries an error text.
    auto partial = quorvel::RestoreOutcome(2, "a.dat\r\nb.dat\r\nc.dat", "\r\nlocked\r\n");
    EXPECT_EQ(partial.message,
              "The network was loaded, but the following files could not be restored.\r\nb.dat: locked");
    EXPECT_EQ(partial.close, TBackupClose::CloseOk);
}
