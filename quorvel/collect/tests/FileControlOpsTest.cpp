// The file control operations driven by scripted acknowledgements.
#include "quorvel/collect/FileControlOps.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include "GermanStrings.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quorvel;

// Records every command; the files are set by the test.
class ScriptedPort : public iFileControlPort {
public:
    bool UpdateFilesList() override { return log("refresh"); }
    bool SendFile(const std::string& d, const std::string& p) override { return log("send " + d + " " + p); }
    bool CancelSend() override { return log("cancel send"); }
    bool RetrieveFile(const std::string& d, const std::string& n, const std::string& dest) override {
        return log("retrieve " + d + ":" + n + " -> " + dest);
    }
    bool CancelFileRetrieve() override { return log("cancel retrieve"); }
    bool ChangeFileAttribute(const std::string& d, std::uint32_t a, const std::string& n) override {
        return log("control " + std::to_string(a) + " [" + (n.empty() ? "" : d + ":" + n) + "]");
    }
    bool DeleteFile(const std::string& d, const std::string& n) override { return log("delete " + d + ":" + n); }
    bool RenameFile(const std::string& d1, const std::string& n1, const std::string& d2, const std::string& n2) override {
        return log("rename " + d2 + ":" + n2 + " -> " + d1 + ":" + n1);
    }
    bool FormatDevice(const std::string& d) override { return log("format " + d); }
    bool StopProgram(std::uint32_t a) override { return log("stop " + std::to_string(a)); }
    bool PauseProgram(bool p) override { return log(p ? "pause" : "resume"); }
    std::vector<TFcFileInfo> Files(const std::string& device) const override {
        auto it = files.find(device);
        return it == files.end() ? std::vector<TFcFileInfo>{} : it->second;
    }
    bool HasCard() const override { return files.count("CRD") > 0; }
    std::string RunningProgram() const override { return running; }

    bool log(std::string s) {
        commands.push_back(std::move(s));
        return true;
    }
    std::vector<std::string> Take() { return std::exchange(commands, {}); }

    std::map<std::string, std::vector<TFcFileInfo>> files;
    std::string running;
    std::vector<std::string> commands;
};

TFcFileInfo File(const std::string& name, bool runNow = false, bool runOnStart = false) {
    TFcFileInfo f;
    f.name = name;
    f.runNow = runNow;
    f.runOnStart = runOnStart;
    f.size = 100;
    return f;
}

class Ops : public ::testing::Test {
protected:
    TFileControlUi Ui() {
        TFileControlUi ui;
        ui.Ask = [this](const std::string& text, const std::string& caption, TFcButtons) {
            asked.push_back(caption + ": " + text);
            if (answers.empty()) return TFcAnswer::No;
            TFcAnswer a = answers.front();
            answers.pop_front();
            return a;
        };
        ui.ShowError = [this](const std::string& t) { shown.push_back("error: " + t); };
        ui.ShowMessage = [this](const std::string& t) { shown.push_back("message: " + t); };
        ui.FileExists = [this](const std::string& p) { return existing.count(p) > 0; };
        ui.ChooseFolder = [] { return std::optional<std::string>("/save/"); };
        ui.RunOptions = [this](const std::string&, const std::string&, bool, bool, bool, bool) { return runChoice; };
        ui.ViewDocument = [this](const std::string& p, bool image) { viewed.push_back(p + (image ? " image" : " text")); };
        ui.ProgramChanging = [this] { ++changing; };
        return ui;
    }
    std::unique_ptr<TFileControlOps> Make(std::int32_t type = 44, bool full = true) {
        return std::make_unique<TFileControlOps>(port, Ui(), type, full);
    }

    ScriptedPort port;
    std::deque<TFcAnswer> answers;
    std::vector<std::string> asked, shown, viewed;
    std::set<std::string> existing;
    std::optional<TFcRunChoice> runChoice;
    int changing = 0;
};

TEST_F(Ops, ThreeSendsStopAtAFailingSecond) {
    auto ops = Make();
    existing = {"/l/a.bin", "/l/b.bin", "/l/c.bin"};
    ops->SendFiles({"/l/a.bin", "/l/gone.bin", "/l/b.bin", "/l/c.bin"});  // a missing one is dropped  // several files: nothing is asked
    EXPECT_EQ(port.Take(), std::vector<std::string>{"send CPU /l/a.bin"});
    ops->OnFileSent(1);
    ops->OnSendingFile(2, 10);
    ops->OnSendingFile(1, 20);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"send CPU /l/b.bin"});
    ops->OnFileSent(2);
    EXPECT_TRUE(ops->filesToSend.empty());
    EXPECT_TRUE(port.Take().empty());
    EXPECT_EQ(shown, std::vector<std::string>{"error: Attempt to send the file to the station has failed. The "
                                              "communication link with the station failed"});
    EXPECT_TRUE(asked.empty());
}

TEST_F(Ops, AnOperatingSystemImageAsksFirstOnlyWithRunOptions) {
    auto ops = Make();
    existing = {"/l/os.OBJ"};
    answers = {TFcAnswer::Cancel};
    ops->SendFiles({"/l/os.OBJ"});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].substr(0, 9), "CAUTION: ");
    EXPECT_TRUE(port.Take().empty());

    ops->RunOnSend = false;
    ops->SendFiles({"/l/os.OBJ"});
    EXPECT_EQ(asked.size(), 1u);
    ops->OnSendingFile(1, 5);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"send CPU /l/os.OBJ"});  // no run command follows
}

TEST_F(Ops, RetrievingTwoWithNoAndYesToAll) {
    port.files["CPU"] = {File("x.dat"), File("y.dat")};
    existing = {"/save/x.dat", "/save/y.dat"};
    {
        auto ops = Make();
        ops->Selected = {"x.dat", "y.dat"};
        answers = {TFcAnswer::No, TFcAnswer::Yes};  // asked from the last name to the first
        ops->Retrieve();
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(port.Take(), std::vector<std::string>{"retrieve CPU:x.dat -> /save/x.dat"});
        ops->OnFileReceived(1, 100);
        EXPECT_TRUE(port.Take().empty());
    }
    asked.clear();
    auto ops = Make();
    ops->Selected = {"x.dat", "y.dat"};
    answers = {TFcAnswer::YesToAll};
    ops->Retrieve();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"retrieve CPU:x.dat -> /save/x.dat"});
    ops->OnFileReceived(2, 50);
    EXPECT_EQ(ops->bytesSent, 50u);
    ops->OnFileReceived(1, 50);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"retrieve CPU:y.dat -> /save/y.dat"});
    ops->OnFileReceived(5, 0);  // a failure with its reason
    EXPECT_EQ(shown.back(), "error: The attempt to retrieve the file y.dat has failed. Permission was denied by the "
                            "station.");
}

TEST_F(Ops, NamesThatWouldLeaveTheFolderAreRefusedAndViewOpensADocument) {
    auto ops = Make();
    ops->TempFolder = "/tmp/fc/";
    for (const char* bad : {"../evil.sh", "a/b", "a\\b", "..", "tab\tname"}) {
        ops->Selected = {bad};
        ops->View();
        ops->Retrieve();
        EXPECT_TRUE(port.Take().empty()) << bad;
    }
    EXPECT_EQ(shown.size(), 10u);
    ops->Selected = {"photo.png"};
    ops->View();
    EXPECT_EQ(port.Take(), std::vector<std::string>{"retrieve CPU:photo.png -> /tmp/fc/photo.png"});
    existing = {"/tmp/fc/photo.png"};
    ops->OnFileReceived(1, 10);
    ops->Selected = {"run.sh"};
    ops->View();
    existing.insert("/tmp/fc/run.sh");
    ops->OnFileReceived(1, 10);
    EXPECT_EQ(viewed, (std::vector<std::string>{"/tmp/fc/photo.png image", "/tmp/fc/run.sh text"}));
}

TEST_F(Ops, DeletingRunningAndPowerUpProgramsStopsClearsThenDeletesOneByOne) {
    port.files["CPU"] = {File("P.qpa", true, false), File("Q.qpa", false, true), File("D.dat")};
    auto ops = Make();
    ops->Selected = {"P.qpa", "Q.qpa", "D.dat"};
    answers = {TFcAnswer::Yes, TFcAnswer::Yes};
    ops->DeleteSelection();
    EXPECT_EQ(asked.size(), 2u);  // delete, then stop
    EXPECT_EQ(port.Take(), std::vector<std::string>{"stop 7"});
    ops->OnProgramStopped(1);
    EXPECT_EQ(port.Take(), (std::vector<std::string>{"refresh", "control 2 []"}));
    ops->OnAttributesChanged(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"delete CPU:P.qpa"});
    ops->OnFileDeleted(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"delete CPU:Q.qpa"});
    ops->OnFileDeleted(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"delete CPU:D.dat"});
    ops->OnFileDeleted(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"refresh"});
    EXPECT_TRUE(shown.empty());

    // A failed delete shows its reason and empties the queue.
    ops->Selected = {"D.dat", "E.dat"};
    answers = {TFcAnswer::Yes};
    ops->DeleteSelection();
    port.Take();
    ops->OnFileDeleted(5);
    EXPECT_EQ(shown.back(), "error: The attempt to delete the file D.dat has failed. The CPU device is out of space.  "
                            "Please delete some files and try again.");
    EXPECT_EQ(port.Take(), std::vector<std::string>{"refresh"});
}

TEST_F(Ops, FormattingACardWithRunningAndPowerUpPrograms) {
    port.files["CRD"] = {File("R.qpa", true, false), File("S.qpa", false, true)};
    auto ops = Make();
    ops->currDevice = "CRD";
    answers = {TFcAnswer::Yes, TFcAnswer::Yes};
    ops->Format();
    EXPECT_EQ(port.Take(), std::vector<std::string>{"control 2 []"});
    EXPECT_TRUE(ops->stopAndFormat);
    ops->OnAttributesChanged(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"stop 7"});
    ops->OnProgramStopped(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"format CRD:"});
    ops->OnDiscFormated(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"refresh"});
    EXPECT_EQ(shown, std::vector<std::string>{"message: The device has been formatted"});
    EXPECT_EQ(ops->formatDeviceName, "");
}

TEST_F(Ops, EraseAllCardDataFilesOnAnOldCardLogger) {
    port.files["CPU"] = {File("P.qpa", true, true)};
    port.files["CRD"] = {File("P.Hourly.dat"), File("P.Daily.DAT"), File("notes.txt"), File("P.Public.dat")};
    auto ops = Make(7, false);
    ops->Selected = {"P.qpa"};
    runChoice = TFcRunChoice{13, true, "All internal data and card data files ..."};
    answers = {TFcAnswer::Yes};
    ops->RunOptions();
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"stop 7"});
    ops->OnProgramStopped(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"refresh"});
    EXPECT_TRUE(ops->OnFilesUpdated(1));  // the refresh goes to the card-file step
    EXPECT_EQ(port.Take(), std::vector<std::string>{"delete CRD:P.Hourly.dat"});
    ops->OnFileDeleted(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"delete CRD:P.Public.dat"});
    ops->OnFileDeleted(1);
    EXPECT_EQ(port.Take(), std::vector<std::string>{"control 1 [CPU:P.qpa]"});
    EXPECT_FALSE(ops->OnFilesUpdated(1));  // back to the window's own handling
}

TEST_F(Ops, RenamingToTheSameNameInOtherCaseIsRefused) {
    port.files["CPU"] = {File("Pump.qpa"), File("Calib.qpa")};
    auto ops = Make();
    EXPECT_FALSE(ops->RenameInPlace("Pump.qpa", "PUMP.QPA"));
    EXPECT_FALSE(ops->RenameInPlace("Pump.qpa", "calib.qpa"));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "message: Unable to rename the file because the name is not unique. Please try again.");
    EXPECT_TRUE(ops->RenameInPlace("Pump.qpa", "Well.qpa"));
    EXPECT_EQ(port.Take(), std::vector<std::string>{"rename CPU:Pump.qpa -> CPU:Well.qpa"});
}

// The window's and the operations' texts come from group "FileControlForm"
// of the string file (the send failure of the card step from "DownloadForm").
TEST_F(Ops, TextsComeFromTheStringFileOfTheLanguage) {
    quorveltest::TGermanStrings strings(
        "fc_strings",
        R"(<group name="FileControlForm">)"
        R"(<string name="SELECTFILE"><english>Please select a file.</english><translated>Bitte eine Datei wählen.</translated></string>)"
        R"(<string name="CONFIRMACTION"><english>Confirm Action</english><translated>Bestätigen</translated></string>)"
        R"(<string name="CONFIRMDELETE"><english>x</english><translated>Löschen?</translated></string>)"
        R"(<string name="CPUISFULL"><english>x</english><translated>%s ist voll.</translated></string>)"
        R"(<string name="MEGABYTE"><english>MB</english><translated>MByte</translated></string>)"
        R"(<string name="SENDFAILED"><english>x</english><translated>Senden fehlgeschlagen. </translated></string>)"
        R"(</group><group name="DownloadForm">)"
        R"(<string name="SENDFAILED"><english>x</english><translated>Übertragung fehlgeschlagen. </translated></string>)"
        R"(</group>)");
    TStringLoader* loader = strings.loader;
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLanguage(1031u));

    port.files["CPU"] = {File("Pump.qpa")};
    auto ops = Make();
    ops->Retrieve();
    ops->Selected = {"Pump.qpa"};
    ops->DeleteSelection();
    EXPECT_EQ(shown, std::vector<std::string>{"message: Bitte eine Datei wählen."});
    EXPECT_EQ(asked, std::vector<std::string>{"Bestätigen: Löschen?"});
    EXPECT_EQ(FcReasonText(TFcReply::Delete, 5, "CRD"), "CRD ist voll.");
    EXPECT_EQ(FcReasonText(TFcReply::Delete, 2, "CRD"), "The communication link with the station failed");
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings{});
    EXPECT_EQ(FcSizeText(2000000), "2.00 MByte");
    SetFormatSettings(saved);
}

// The delete question is the window's own text, whatever and however many
// files are selected.
TEST_F(Ops, TheDeleteQuestionIsTheWindowsText) {
    const std::string question =
        "Confirm Action: This action will delete the selected file(s)\rfrom the station. Do you wish to proceed?";
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("F" + std::to_string(i) + ".dat");
    const std::vector<std::string> cases[] = {{"Calib.qpa"}, {"Calib.qpa", "D.dat", "Calib.qpa"}, twelve};
    for (const auto& selected : cases) {
        port.files["CPU"].clear();
        for (const auto& n : selected) port.files["CPU"].push_back(File(n));
        auto ops = Make();
        ops->Selected = selected;
        asked.clear();
        answers = {TFcAnswer::No};
        ops->DeleteSelection();
        EXPECT_EQ(asked, std::vector<std::string>{question});
        EXPECT_TRUE(port.Take().empty()) << "No deletes nothing";
    }
}

// A program about to be sent is offered with run now and run on power-up
// checked, whatever a file of that name on the logger has.
TEST_F(Ops, SendingAProgramPresetsRunNowAndRunOnPowerUp) {
    port.files["CPU"] = {File("Pump.qpa")};
    existing = {"/l/Pump.qpa", "/l/New.qpa"};
    std::vector<std::string> offered;
    TFileControlUi ui = Ui();
    ui.RunOptions = [&](const std::string& name, const std::string&, bool runNow, bool powerUp, bool,
                        bool sending) -> std::optional<TFcRunChoice> {
        offered.push_back(name + (runNow ? " now" : "") + (powerUp ? " powerup" : "") + (sending ? " sending" : ""));
        return std::nullopt;
    };
    TFileControlOps ops(port, ui, 44, true);
    ops.SendFiles({"/l/Pump.qpa"});
    ops.SendFiles({"/l/New.qpa"});
    EXPECT_EQ(offered, (std::vector<std::string>{"Pump.qpa now powerup sending", "New.qpa now powerup sending"}));
    EXPECT_TRUE(port.Take().empty()) << "Cancel sends nothing";
}

TEST(FileControlTexts, ReasonTextsPerAcknowledgement) {
    struct Case {
        TFcReply reply;
        std::uint32_t outcome;
        const char* text;
    } cases[] = {
        {TFcReply::SendAck, 3, "No file name was specified"},
        {TFcReply::SendAck, 5, "The station is locked by another client."},
        {TFcReply::SendStatus, 5, "The datalogger does not have the resources to receive the file."},
        {TFcReply::SendStatus, 7, "The memory used to manage the file names is full."},
        {TFcReply::Receive, 3, "Communications are disabled"},
        {TFcReply::Receive, 8, "The transaction number used was not valid."},
        {TFcReply::Receive, 7, ""},
        {TFcReply::Delete, 10, "The station is locked by another client."},
        {TFcReply::Delete, 5, "The USR device is out of space.  Please delete some files and try again."},
        {TFcReply::Control, 11, "The memory used to manage the file names is full."},
        {TFcReply::Control, 12, ""},
    };
    for (auto& c : cases) EXPECT_EQ(FcReasonText(c.reply, c.outcome, "USR"), c.text) << c.outcome;
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings{});  // "," and "."
    EXPECT_EQ(FcSizeText(1000000), "1,000.00 KB");
    EXPECT_EQ(FcSizeText(1000001), "1.00 MB");
    EXPECT_EQ(FcSizeText(8000000000ULL), "8.00 GB");
    EXPECT_EQ(FcFileSizeCell(0), "");
    EXPECT_EQ(FcFileSizeCell(2500), "2.50  KB");  // "%n " and the unit's own leading space
    SetFormatSettings(saved);
    EXPECT_TRUE(FcIsProgramFile("a.QPA"));
    EXPECT_FALSE(FcIsProgramFile("a.qpa.txt"));
    EXPECT_TRUE(FcIsImageFile("a.jpeg"));
    EXPECT_FALSE(FcIsImageFile("a.JPG"));  // compared exactly
}

}  // namespace
