// The send window's controller on scripted events: both routes, the erase
// sequence of the card loggers, the outcome texts, the access level and a
// lost connection.
#include "quorvel/ui/DownloadLogic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using quorvel::TDownloadBox;
using quorvel::TOvsDevType;

// Records every call as one line; answers file lists and results as set.
struct DlScript : quorvel::iDownloadServices, quorvel::iDownloadView {
    std::vector<std::string> calls;
    std::string results, crdFiles;
    std::function<void()> cancel;   // the logic's ActivityCancel
    bool activity = false;
    std::vector<std::function<void()>> later;

    void Log(const std::string& s) { calls.push_back(s); }
    bool SendProgramToStation(const std::string& s, const std::string& f) override { return Log("program " + s + " " + f), true; }
    bool StopProgramSend(const std::string& s) override { return Log("stop send " + s), true; }
    std::string GetCompileResults(const std::string&) override { return results; }
    bool SendFile(const std::string& s, const std::string& d, const std::string& f) override {
        return Log("file " + s + " " + d + " " + f), true;
    }
    bool CancelSend(const std::string& s) override { return Log("cancel " + s), true; }
    bool StopProgram(const std::string& s, std::uint32_t a) override { return Log("stop " + s + " " + std::to_string(a)), true; }
    bool UpdateFilesList(const std::string& s) override { return Log("list " + s), true; }
    std::string GetFileList(const std::string&, const std::string&) override { return crdFiles; }
    bool DeleteFile(const std::string& s, const std::string& d, const std::string& n) override {
        return Log("delete " + s + " " + d + " " + n), true;
    }
    bool ChangeFileAttribute(const std::string& s, const std::string& d, std::uint32_t a, const std::string& n) override {
        return Log("attr " + s + " " + d + " " + std::to_string(a) + " " + n), true;
    }
    bool RequestOSVersion(const std::string& s) override { return Log("osversion " + s), true; }
    void After(std::uint32_t ms, std::function<void()> fn) override {
        Log("wait " + std::to_string(ms));
        later.push_back(std::move(fn));
    }

    void Message(const std::string& t, TDownloadBox b) override {
        Log(std::string(b == TDownloadBox::Error ? "error: " : "message: ") + t);
    }
    void ShowCompileResults(const std::string& s, const std::string& t) override { Log("results " + s + ": " + t); }
    void ActivityExecute(const std::string& title, const std::string& action) override {
        activity = true;
        Log("activity " + title + " / " + action);
    }
    bool ActivityVisible() override { return activity; }
    void ActivityCloseSelf() override { activity = false; }
    void ActivityClose() override {
        activity = false;
        if (cancel) cancel();
    }
    void ActivityTitle(const std::string& t) override { Log("title " + t); }
    void ActivityAction(const std::string& a) override { Log("action " + a); }
    void ActivityProgress(std::uint32_t d, std::uint32_t t, const std::string&) override {
        Log("progress " + std::to_string(d) + "/" + std::to_string(t));
    }
    void ActivityProgressText(const std::string& t) override { Log("text " + t); }
    void ActivityHideCancel() override { Log("no cancel"); }
    void SendButtonsEnabled(bool on) override { Log(on ? "buttons on" : "buttons off"); }
    void CloseWindow() override { Log("close"); }
    // "finished <station> <file>", and " sent" when the logger took it.
    void SendFinished(const std::string& s, const std::string& f, TOvsDevType, bool sent) override {
        Log("finished " + s + " " + f + (sent ? " sent" : ""));
    }
};

struct DlRig {
    DlScript script;
    quorvel::TDownloadLogic logic{script, script};
    DlRig() { script.cancel = [this] { logic.ActivityCancel(); }; }
    std::vector<std::string> Take() { return std::exchange(script.calls, {}); }
};

quorvel::TDownloadRequest DlRequest(const char* station, int type, const char* file, bool runNowEnabled,
                                    bool runNow = true, bool erase = false, bool powerUp = false) {
    quorvel::TDownloadRequest r;
    r.station = station;
    r.stationType = static_cast<TOvsDevType>(type);
    r.fileName = file;
    r.fileSize = 1536;
    r.runNowEnabled = runNowEnabled;
    r.runNow = runNow;
    r.erase = erase;
    r.runOnPowerUp = powerUp;
    return r;
}

}  // namespace

TEST(DownloadLogic, LX105FamilyAlwaysTakesTheProgramSendRoute) {
    DlRig rig;
    rig.logic.Send(DlRequest("Lg", 43, "/w/p.qpb", true));
    EXPECT_FALSE(rig.logic.FileControlRoute());
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"program Lg /w/p.qpb", "osversion Lg", "buttons off",
                                                    "activity Sending File / Sending the file to the station"}));
    rig.logic.SendingUpdate("Other", 10, 10);
    rig.logic.SendingUpdate("Lg", 100, 100);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"progress 100/100", "title Compiling Program",
                                                    "action Lg is compiling the program",
                                                    "text The file has been sent to Lg"}));
    rig.script.results = "Compiled in PipelineMode.";
    rig.logic.FileSent("Lg", 0);
    EXPECT_EQ(rig.Take(),
              (std::vector<std::string>{"finished Lg /w/p.qpb sent", "buttons on",
                                        "message: The program file has been sent to the datalogger.\r\n"
                                        "Compiled in PipelineMode.",
                                        "close"}));
}

TEST(DownloadLogic, ProgramSendOutcomesAndFailures) {
    struct Case {
        std::uint32_t outcome;
        const char* results;
        const char* shown;   // empty: no box
    };
    const Case cases[] = {
        {2, "line 3: Undeclared variable x.", "error: The attempt to send the program file to the station has failed."
                                               "\r\nline 3: Undeclared variable x."},
        {2, "", "error: The station could not compile the program file."},
        {11, "", "error: The datalogger CPU is out of space.  Please delete some files and try again."},
        {8, "", "error: The attempt to send the program to the station was stopped. The station may be unresponsive "
                "for a short period."},
        {12, "", ""},
    };
    for (const Case& c : cases) {
        DlRig rig;
        rig.logic.Send(DlRequest("Lg", 43, "/w/p.qpb", false));
        rig.Take();
        rig.script.results = c.results;
        rig.logic.FileSent("Lg", c.outcome);
        std::vector<std::string> want = {"finished Lg /w/p.qpb", "buttons on"};
        if (*c.shown) want.push_back(c.shown);
        want.push_back("close");
        EXPECT_EQ(rig.Take(), want) << c.outcome;
    }
    // Closing the activity stops the send: it ended without the logger
    // taking the program.
    {
        DlRig user;
        user.logic.Send(DlRequest("Lg", 43, "/w/p.qpb", false));
        user.Take();
        user.script.ActivityClose();
        EXPECT_EQ(user.Take(), (std::vector<std::string>{"stop send Lg", "finished Lg /w/p.qpb", "buttons on"}));
    }
    // A refused send names its reason for the current station only.
    DlRig rig;
    rig.logic.Send(DlRequest("Lg", 44, "/w/p.qpa", false));
    rig.Take();
    rig.logic.FileSendFailed("Other", 1);
    EXPECT_TRUE(rig.Take().empty());
    rig.logic.FileSendFailed("Lg", 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"finished Lg /w/p.qpa", "buttons on",
                                                    "error: The program file cannot be sent at this time. Another "
                                                    "transaction is in progress.",
                                                    "close"}));
    // The access level below 3000 is told; the window stays.
    rig.logic.AccessLevel(3000);
    EXPECT_TRUE(rig.Take().empty());
    rig.logic.AccessLevel(2999);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"message: The file cannot be sent to the logger. The user account "
                                                    "does not have the proper security level."}));
    rig.logic.ConnectionClosed(9);
    EXPECT_TRUE(rig.Take().empty());
    rig.logic.ConnectionClosed(3);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{
                              "message: The connection with the communications server has been lost.", "close"}));
}

TEST(DownloadLogic, EraseOnACardLoggerStopsDeletesSendsAndRunsWithoutErase) {
    DlRig rig;
    rig.logic.Send(DlRequest("Cr", 8, "/w/p.qpd", true, true, true, true));
    EXPECT_EQ(rig.logic.RunOptions(), 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"stop Cr 7", "osversion Cr", "buttons off",
                                                    "activity Sending File / Attempting to stop the running program"}));
    rig.logic.OSVersionGotten(1, {"CR1000.Std.32", std::string(1, '\0'), "junk"});
    EXPECT_EQ(rig.logic.OSVersionText(), "OS Version: CR1000.Std.32");
    rig.logic.ProgramStopped(1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"list Cr"}));
    rig.script.crdFiles = "a.dat\r\nnotes.txt\r\nB.DAT\r\nold.dat.bak";
    rig.logic.FilesUpdated("Cr", 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"delete Cr CRD a.dat", "delete Cr CRD old.dat.bak",
                                                    "action Deleting the files on the card"}));
    rig.logic.FileDeleted("Cr", "a.dat", 1);
    EXPECT_TRUE(rig.Take().empty());
    rig.logic.FileDeleted("Cr", "old.dat.bak", 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"file Cr CPU /w/p.qpd", "action Sending the file to the station"}));
    rig.logic.SendingFile("Cr", 1, 512);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"no cancel", "progress 512/1536"}));
    // Sent: the activity closes as a user's close would, which finishes the send.
    rig.logic.FmFileSent("Cr", 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"cancel Cr", "finished Cr /w/p.qpd sent", "buttons on"}));
    rig.logic.FilesUpdated("Cr", 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"attr Cr CPU 1 p.qpd", "title Compiling Program",
                                                    "action Cr is compiling the program"}));
    rig.script.results = "Compiled OK";
    rig.logic.AttributesChanged("Cr", "p.qpd", 1);
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"wait 300"}));
    rig.script.later.front()();
    EXPECT_EQ(rig.Take(), (std::vector<std::string>{"results Cr: Compiled OK\r\nOS Version: CR1000.Std.32", "close"}));
}

TEST(DownloadLogic, FileControlRouteActionsAndFailures) {
    // Keep with Run Now and no power-up: action 10; no run options: none,
    // the window closes once the list arrives.
    DlRig keep;
    keep.logic.Send(DlRequest("Lg", 44, "/w/p.qpa", true, true, false, false));
    EXPECT_EQ(keep.logic.RunOptions(), 10);
    EXPECT_TRUE(keep.logic.ShowsCompileResults());
    DlRig none;
    none.logic.Send(DlRequest("Lg", 44, "/w/p.qpa", true, false, false, false));
    EXPECT_EQ(none.logic.RunOptions(), -1);
    EXPECT_FALSE(none.logic.ShowsCompileResults());
    none.Take();
    none.logic.FilesUpdated("Lg", 1);
    EXPECT_EQ(none.Take(), (std::vector<std::string>{"finished Lg /w/p.qpa sent", "buttons on", "close"}));

    DlRig failed;
    failed.logic.Send(DlRequest("Lg", 44, "/w/p.qpa", true));
    failed.Take();
    failed.logic.FmFileSent("Lg", 5);
    EXPECT_EQ(failed.Take(), (std::vector<std::string>{
                                 "finished Lg /w/p.qpa", "buttons on",
                                 "error: The attempt to send the file has failed. The station is locked by another client.",
                                 "close"}));
    DlRig attr;
    attr.logic.Send(DlRequest("Lg", 44, "/w/p.qpa", true));
    attr.Take();
    attr.logic.AttributesChanged("Lg", "p.qpa", 4);
    EXPECT_EQ(attr.Take(), (std::vector<std::string>{"finished Lg /w/p.qpa", "buttons on",
                                                     "error: The attempt to change the file attributes has failed. "
                                                     "Permission was denied by the station."}));
}
