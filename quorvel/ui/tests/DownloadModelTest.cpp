// The send window's logic without widgets: against the in-process stand-in
// (the destinations of a file, a program sent over the file-control route
// with its compile results, a lost connection), against a stand-in over TCP
// with security (the log-on decisions), and without a server on a clock
// moved by hand (the wait before the compile results).
#include "quorvel/ui/DownloadModel.h"

#include "NetmapRig.h"
#include "SendTestSupport.h"

#include "quorvel/client/ServerConnection.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

using quorveltest::kSendWorld;

// Records what the model shows and asks, one line per call.
class RecordingWindow : public iDownloadWindow {
public:
    void Message(const std::string& text, TDownloadBox box) override {
        messages.push_back((box == TDownloadBox::Error         ? "error: "
                            : box == TDownloadBox::Information ? "info: "
                                                               : "") +
                           text);
    }
    void ShowCompileResults(const std::string& station, const std::string& text) override {
        results.push_back(station + ": " + text);
    }
    void ActivityExecute(const std::string&, const std::string&) override { activity = true; }
    bool ActivityVisible() override { return activity; }
    void ActivityCloseSelf() override { activity = false; }
    // As the window's activity dialog: a close before the end cancels.
    void ActivityClose() override {
        activity = false;
        if (cancel) cancel();
    }
    void ActivityTitle(const std::string&) override {}
    void ActivityAction(const std::string&) override {}
    void ActivityProgress(std::uint32_t, std::uint32_t, const std::string&) override {}
    void ActivityProgressText(const std::string&) override {}
    void ActivityHideCancel() override {}
    void SendButtonsEnabled(bool on) override { buttons.push_back(on); }
    void CloseWindow() override { ++closed; }
    void SendFinished(const std::string& station, const std::string& file, TOvsDevType, bool sent) override {
        finished.push_back(station + " " + fs::path(file).filename().string() + (sent ? " sent" : ""));
    }
    bool WindowShown() const override { return shown; }
    void ShowDestinations(const TSendDestinations& d) override { destinations.push_back(d); }
    void ShowLogin(bool explicitShow) override { logins.push_back(explicitShow); }

    std::function<void()> cancel;
    bool shown = false, activity = false;
    int closed = 0;
    std::vector<std::string> messages, results, finished;
    std::vector<bool> buttons, logins;
    std::vector<TSendDestinations> destinations;
};

// The model of a window opened against the in-process stand-in.
class DownloadModelRig : public ::testing::Test {
protected:
    void SetUp() override {
        view.cancel = [this] { model.Logic.ActivityCancel(); };
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return model.HasStations(); }));
        view.buttons.clear();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(rig.work / name, std::ios::binary) << bytes;
        return (rig.work / name).string();
    }

    netmaptest::Rig rig{false, kSendWorld};
    RecordingWindow view;
    TDownloadModel model{view};
};

// The list offers the stations of the file's type; one is chosen at once,
// of several the target when it is among them; none gives the message.
TEST_F(DownloadModelRig, TheDestinationsAreTheStationsOfTheFilesType) {
    const std::string noLogger =
        "There are no loggers in your network map for the type of file you are trying to send. Please add the "
        "appropriate type of logger to your network and try again.";
    struct Case {
        const char* file;
        const char* target;
        std::vector<std::string> stations;
        int selected;
        bool wiring;
    };
    const Case cases[] = {
        {"p.qpa", "", {"Cr1000", "Cr1000b"}, -1, false},
        {"p.qpa", "Cr1000b", {"Cr1000", "Cr1000b"}, 1, false},
        {"p.qpa", "cr1000b", {"Cr1000", "Cr1000b"}, -1, false},  // the target's letters must match
        {"p.qpa", "Elsewhere", {"Cr1000", "Cr1000b"}, -1, false},
        {"p.qpb", "Cr1000b", {"Cr10x"}, 0, false},  // one station: chosen whatever the target
        {"p.dld", "", {"Cr10x", "Cr1000", "Cr1000b"}, -1, false},
        {"notes.xyz", "", {}, -1, false},
    };
    for (const Case& c : cases) {
        view.destinations.clear();
        view.messages.clear();
        model.TargetStation = c.target;
        model.Open(c.file, false);
        model.RefreshDestinations();
        ASSERT_EQ(view.destinations.size(), 1u) << c.file;
        const TSendDestinations& d = view.destinations[0];
        EXPECT_EQ(d.stations, c.stations) << c.file << " " << c.target;
        EXPECT_EQ(d.selected, c.selected) << c.file << " " << c.target;
        EXPECT_EQ(d.wiringFile, c.wiring) << c.file;
        EXPECT_TRUE(d.anyStation);
        EXPECT_EQ(d.lastStationType, TOvsDevType::ldiLX104);  // the map's last station, Cr1000b
        EXPECT_EQ(d.noLogger, c.stations.empty() ? noLogger : "") << c.file;
        EXPECT_EQ(d.actionLabel, c.stations.empty() ? "" : "Select the destination") << c.file;
        EXPECT_TRUE(view.messages.empty());  // the window shows the message with its list
    }
    // A change of the map refreshes the list only while the window shows.
    view.destinations.clear();
    model.Open("p.qpa", false);
    rig.stand().add_device(44, "Cr1000c", "Com1");
    rig.Settle(300);
    EXPECT_TRUE(view.destinations.empty());
    view.shown = true;
    rig.stand().add_device(44, "Cr1000d", "Com1");
    ASSERT_TRUE(rig.Until([&] { return !view.destinations.empty() && view.destinations.back().stations.size() == 4; }));
    // Choosing a station keeps its type; Send without one says so.
    EXPECT_EQ(model.SelectStation("Cr10x"), TOvsDevType::ldiLX105);
    EXPECT_EQ(model.StationType(), TOvsDevType::ldiLX105);
    EXPECT_FALSE(model.CheckStation(""));
    EXPECT_EQ(view.messages, std::vector<std::string>{"Please select a station"});
    EXPECT_TRUE(model.CheckStation("Cr10x"));
}

// Run Now on an LX104: the file goes to "CPU", its run options follow, and
// the compile results come 300 ms later, with the operating-system version.
TEST_F(DownloadModelRig, AProgramGoesToCPUAndItsCompileResultsAreShown) {
    const std::string file = Write("prog.qpa", std::string(1536, 'x'));
    model.Open(file, false);
    TDownloadRequest r;
    r.station = "Cr1000b";
    r.runNowEnabled = r.runNow = true;
    r.stationType = model.SelectStation(r.station);
    EXPECT_EQ(r.stationType, TOvsDevType::ldiLX104);
    model.Send(r);
    EXPECT_TRUE(model.Logic.FileControlRoute());
    EXPECT_EQ(model.Logic.RunOptions(), 10);
    EXPECT_EQ(view.buttons, std::vector<bool>{false});
    ASSERT_TRUE(rig.Until([&] { return view.closed == 1; })) << ::testing::PrintToString(view.messages);
    EXPECT_EQ(view.buttons, (std::vector<bool>{false, true}));  // enabled again when the file was on "CPU"
    ASSERT_EQ(view.results.size(), 1u) << ::testing::PrintToString(view.messages);
    EXPECT_EQ(view.results[0].rfind("Cr1000b: ", 0), 0u) << view.results[0];
    EXPECT_NE(view.results[0].find("\r\nOS Version: "), std::string::npos) << view.results[0];
    EXPECT_EQ(view.finished, std::vector<std::string>{"Cr1000b prog.qpa sent"});
    EXPECT_TRUE(view.messages.empty()) << view.messages.front();
    const auto sent = qel::mirex::logger_file(rig.stand(), "Cr1000b", "CPU:prog.qpa");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->size(), 1536u);
}

// Compressing writes the "_str" copy, which is then the file sent; a file
// that cannot be read is refused with the reason.
TEST_F(DownloadModelRig, ACompressedFileIsTheOneSent) {
    const std::string file = Write("prog.qpa", "x = 1 ' one\r\n' only a comment\r\n");
    model.Open(file, false);
    ASSERT_TRUE(model.CompressFile());
    EXPECT_EQ(model.FileName(), (rig.work / "prog_str.qpa").string());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].rfind("info: Compressed File:  " + model.FileName(), 0), 0u) << view.messages[0];
    view.messages.clear();
    model.Open((rig.work / "missing.qpa").string(), false);
    EXPECT_FALSE(model.CompressFile());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].rfind("error: ", 0), 0u) << view.messages[0];
    EXPECT_EQ(model.FileName(), (rig.work / "missing.qpa").string());
}

// The server dropping the link ends the window with the message.
TEST_F(DownloadModelRig, ALostConnectionClosesTheWindow) {
    const auto links = rig.stand().connections();
    ASSERT_FALSE(links.empty());
    for (const auto link : links) rig.stand().drop_connection(link);
    ASSERT_TRUE(rig.Until([&] { return view.closed == 1; }));
    EXPECT_EQ(view.messages, std::vector<std::string>{"The connection with the communications server has been lost."});
}

// Against a server over TCP: a refused log-on names the server and shows the
// login dialog; a server that cannot be reached says so.
TEST(DownloadModelLogOn, ARefusedLogOnShowsTheLoginDialogAndNoServerSaysSo) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    quorveltest::TcpStandIn stand("qsend-model", R"({"security": true,
      "accounts": [{"name": "operator", "password": "right"}],
      "devices": [{"type": 11, "id": 1, "name": "Com1"}]})");
    ASSERT_TRUE(stand.started) << stand.error;
    qel::mirex::StandInServer& server = stand.server;
    ASSERT_EQ(TServerController::Instance(), nullptr);  // this model's connection is the only one

    {
        RecordingWindow view;
        TDownloadModel model{view};
        model.UseServer("127.0.0.1", server.port(), "operator", "wrong");
        // Remote servers allowed and no link yet: the login dialog logs on.
        model.Open("p.qpa", true);
        EXPECT_EQ(view.logins, std::vector<bool>{false});
        EXPECT_FALSE(model.ServerConn.Connected());
        model.ServerConn.Connect();
        ASSERT_TRUE(loop.run_until([&] { return view.logins.size() == 2; }, 30000));
        EXPECT_EQ(view.logins, (std::vector<bool>{false, true}));
        EXPECT_EQ(view.messages, std::vector<std::string>{
                                     "Failed to connect to 127.0.0.1\r\nAn invalid username/password was specified."});
        EXPECT_EQ(view.buttons, std::vector<bool>{false});

        // The right password logs on and enables Send and Cancel.
        model.UseServer("127.0.0.1", server.port(), "operator", "right");
        model.ServerConn.Connect();
        ASSERT_TRUE(loop.run_until([&] { return model.ServerConn.Connected(); }, 30000));
        ASSERT_TRUE(loop.run_until([&] { return view.buttons.size() == 2; }, 30000));
        EXPECT_EQ(view.buttons, (std::vector<bool>{false, true}));
        model.Closing();  // the only connection component: it ends the link
        EXPECT_FALSE(model.ServerConn.Connected());
        loop.run_until([] { return false; }, 50);
    }
    const std::uint16_t port = server.port();
    server.stop();
    {
        RecordingWindow view;
        TDownloadModel model{view};
        model.UseServer("127.0.0.1", port, "operator", "right");
        model.Open("p.qpa", false);  // the local server: connects at once
        ASSERT_TRUE(loop.run_until([&] { return !view.messages.empty(); }, 30000));
        EXPECT_EQ(view.messages,
                  std::vector<std::string>{"The communication server could not be located. Please make sure that a "
                                           "server is running on this machine and try again."});
        EXPECT_TRUE(view.logins.empty());
        EXPECT_EQ(view.buttons, std::vector<bool>{false});
        model.ServerConn.Disconnect();
        loop.run_until([] { return false; }, 50);
    }
}

// Without a server, on the headless loop with a clock moved by hand: the
// compile results are fetched 300 ms after the run options were set, and
// never once the window's model is gone.
TEST(DownloadModelOffline, TheCompileResultsWaitOnTheLoopsClock) {
    auto clock = std::make_shared<qel::platform::ManualClock>(1000);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    RecordingWindow view;
    for (const bool keep : {true, false}) {
        view.results.clear();
        view.closed = 0;
        auto model = std::make_unique<TDownloadModel>(view);
        TDownloadRequest r;
        r.station = "Cr1000";
        r.stationType = TOvsDevType::ldiLX104;
        r.runNowEnabled = r.runNow = true;
        model->Send(r);  // no session: nothing is sent, but the send's state is set
        ASSERT_TRUE(model->Logic.ShowsCompileResults());
        model->FileManager.OnAttributesChanged(nullptr, "Cr1000", "", 1);
        loop.advance(299);
        EXPECT_TRUE(view.results.empty());
        if (!keep) model.reset();
        loop.advance(1);
        EXPECT_EQ(view.results, keep ? std::vector<std::string>{"Cr1000: "} : std::vector<std::string>{});
        EXPECT_EQ(view.closed, keep ? 1 : 0);
    }
}

}  // namespace
