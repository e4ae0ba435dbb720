// The main window's start-up, close and logger commands against the hosted
// stand-in server (in-process, its built-in world) and a private local IPC
// block, with a recording view in place of the window.
#include "quorvel/ui/MainWindowLogic.h"
#include "quorvel/ui/MainWindowPages.h"
#include "quorvel/ui/ToolsOptions.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelMsg.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include "MainTestSupport.h"
#include "quorvel/client/QelDebug.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

using maintest::BinDir;
using maintest::FreePort;

struct RecordingView : iMainView {
    std::string caption;
    std::vector<std::string> messages, failures, confirms;
    // Warnings, each after the buttons it offers.
    std::vector<std::string> warnings;
    std::vector<std::optional<std::string>> inputs;  // answers of the input box, in order
    std::vector<std::string> inputValues;             // what the box showed
    bool confirmAnswer = true;
    int closeRequests = 0, listChanges = 0;
    // Status-bar texts as they were drawn (each change once).
    std::function<std::string()> statusText;
    std::vector<std::string> statusTexts;
    TSummaryDocumentTarget summary;
    void SetCaption(const std::string& c) override { caption = c; }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool Confirm(const std::string& t) override {
        confirms.push_back(t);
        return confirmAnswer;
    }
    bool ConfirmWarning(const std::string& t, bool yesCancel) override {
        warnings.push_back((yesCancel ? "[Yes/Cancel] " : "[Yes/No] ") + t);
        return confirmAnswer;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string& value) override {
        inputValues.push_back(value);
        if (inputs.empty()) return std::nullopt;
        auto a = inputs.front();
        inputs.erase(inputs.begin());
        return a;
    }
    void ListChanged() override { ++listChanges; }
    void CommandsChanged() override {}
    iSummaryTarget& Summary() override { return summary; }
    void EnableWindow(bool) override {}
    void StatusBarChanged() override {
        if (!statusText) return;
        auto t = statusText();
        if (statusTexts.empty() || statusTexts.back() != t) statusTexts.push_back(std::move(t));
    }
    void ShowPage(int) override {}
    void ShowCommFailed(const std::string& t, const std::string&) override { failures.push_back(t); }
    void CloseCommFailed() override {}
    void RequestClose() override { ++closeRequests; }
    void RestoreAndRaise() override {}
};

struct MainTest : ::testing::Test {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    fs::path work = fs::temp_directory_path() / ("qmain-" + std::to_string(::getpid()));
    std::string mapGlobal = "Global\\qmain-" + std::to_string(::getpid());
    std::string mapLocal = "qmain-" + std::to_string(::getpid());
    std::uint16_t serverPort = FreePort();
    RecordingView view;
    std::unique_ptr<TMainWindowLogic> main;

    void SetUp() override {
        fs::remove_all(work);
        qel::platform::SharedMemory::remove(mapGlobal);
        qel::platform::SharedMemory::remove(mapLocal);
        ::unsetenv("ToolbarPort");
    }
    void TearDown() override {
        if (main) Stop();
        qel::platform::SharedMemory::remove(mapGlobal);
        qel::platform::SharedMemory::remove(mapLocal);
        TQelAppInfo::SetCommandLine({});
        fs::remove_all(work);
    }
    void Start(std::vector<std::string> args = {}) {
        args.push_back("/workdir=" + work.string());
        bool hasPort = false;
        for (auto& a : args) hasPort |= a.rfind("/ipPort=", 0) == 0;
        if (!hasPort) args.push_back("/ipPort=" + std::to_string(serverPort));
        TQelAppInfo::SetCommandLine(args);
        main = std::make_unique<TMainWindowLogic>(view, BinDir(), mapGlobal, mapLocal);
    }
    bool Until(const std::function<bool()>& p, std::uint32_t ms = 30000) { return loop.run_until(p, ms); }
    // Runs both close passes; returns whether the window closed.
    bool Close() {
        if (main->FormCloseQuery()) return true;
        const int before = view.closeRequests;
        if (!Until([&] { return view.closeRequests > before; })) return false;
        return main->FormCloseQuery();
    }
    void Stop() {
        main->SocketClient.setActive(false);
        main->ServerConnection.Disconnect();
        loop.run_until([] { return false; }, 50);
        if (main->MirexServer.ServerRunning()) {
            bool stopped = false;
            main->MirexServer.OnStopServer = [&](bool) { stopped = true; };
            main->MirexServer.StopServer();
            Until([&] { return stopped || !main->MirexServer.ServerRunning(); });
        }
        main.reset();
        loop.run_until([] { return false; }, 50);
    }
    std::vector<std::uint8_t> Setting(std::uint32_t id) { return qel::mirex::library_server().setting(id); }
    // Starts with the built-in world (or the given one) until the loggers are listed.
    void StartListed(const std::string& world = {}) {
        if (!world.empty()) {
            fs::create_directories(work / "sys" / "bin");
            std::ofstream(work / "sys" / "bin" / "mirex-world.json") << world;
        }
        Start();
        view.statusText = [this] { return main->States().StatusLook().text; };
        ASSERT_TRUE(main->FormCreate());
        ASSERT_TRUE(Until([&] { return main->Loggers.Count() > 0 && main->ServerConnection.Connected(); }))
            << (view.messages.empty() ? std::string() : view.messages.back());
    }
    TConnectionState State() { return main->States().ConnState(); }
    bool UntilState(TConnectionState s) { return Until([&] { return State() == s; }); }
};

// The link states as the main window announces them (observer code 3).
struct StateRecorder : iObserver {
    std::vector<TConnectionState> seen;
    void ObserverNotify(void*, std::uint32_t code, std::intptr_t tag) override {
        if (code == 3) seen.push_back(TConnectionState(tag));
    }
    TObsMessages GetSubscribedMessages() override {
        TObsMessages m;
        m.set(3);
        return m;
    }
};

// A StateRecorder subscribed to the main window for the life of the object.
struct SubscribedStates : StateRecorder {
    explicit SubscribedStates(TMainWindowLogic& main) : m(main) { m.Subscribe(this); }
    ~SubscribedStates() { m.UnSubscribe(this); }
    TMainWindowLogic& m;
};

TEST(MainSwitches, PortSwitchTakesOnlyPortNumbers) {
    struct Case {
        const char* text;
        std::uint32_t port;
    } cases[] = {{"8005", 8005}, {"1", 1},      {"65535", 65535}, {"0", 6789}, {"65536", 6789},
                 {"abc", 6789},  {"", 6789},    {"-5", 6789},     {"80x", 6789}, {"99999999999", 6789}};
    for (const auto& c : cases) EXPECT_EQ(PortSwitch(c.text, 6789), c.port) << c.text;
}

TEST(MainSwitches, SavedClientsRelaunchInTheirOrder) {
    TMemIniFile ini;
    SaveRegisteredClients(ini, {"Kestane", "Quorvel", "Split", "Unknown"});
    EXPECT_EQ(ini.ReadSection("RegisteredClients"),
              (std::vector<std::string>{"Kestane", "Quorvel", "Split", "Unknown"}));
    EXPECT_TRUE(ini.ReadBool("RegisteredClients", "Split", false));
    EXPECT_EQ(SavedClientsToLaunch(ini), (std::vector<std::string>{"Split", "Kestane"}));
}

TEST_F(MainTest, FirstRunListsTheWorldsLoggersAndSetsTheServerUp) {
    const std::uint16_t toolbar = FreePort();
    Start({"/toolbarport=" + std::to_string(toolbar)});
    ASSERT_TRUE(main->FormCreate());
    EXPECT_EQ(main->MirexServer.ipPort(), serverPort);
    // The server's folder (state file, backups) is its owner's alone.
    EXPECT_EQ(fs::status(work / "sys" / "bin").permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(Until([&] { return main->Loggers.Count() > 0; }));
    // The world's loggers, sorted; without an ini file the first is current.
    std::vector<std::string> names;
    for (auto& e : main->Loggers.Entries()) names.push_back(e->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Hilltop", "Riverside", "Weir"}));
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Hilltop");
    EXPECT_EQ(view.caption, main->TitleBarText + " - Hilltop ( LX106 )");
    // The program's version facts (the about box, the update check) name the
    // version of the title bar (they said 1.0 beside a title of 4.5).
    EXPECT_EQ(TQelAppInfo().GetByIndex(TQelAppInfo::ProductVersion), TMainWindowLogic::kProductVersion);

    // The IPC server listens on the switch's port, published for children.
    ASSERT_TRUE(Until([&] { return main->SocketServer.Port() == toolbar && main->SocketClient.Registered(); }));
    FILE* child = ::popen("printenv ToolbarPort", "r");
    char buf[32] = {};
    ASSERT_TRUE(child && std::fgets(buf, sizeof buf, child));
    ::pclose(child);
    EXPECT_EQ(std::string(buf), std::to_string(toolbar) + "\n");

    // First run: clock setting 2, computer address 4092, the four logs to disc.
    std::vector<bool> lowLogToDisc;
    main->OnServerLoggingChanged = [&](bool on) { lowLogToDisc.push_back(on); };
    const std::vector<std::uint8_t> toDisc = {0xFF, 0, 0, 0, 5, 0x00, 0x15, 0xF9, 0x00};
    ASSERT_TRUE(Until([&] { return Setting(5) == toDisc; }));
    ASSERT_TRUE(Until([&] { return !lowLogToDisc.empty() && lowLogToDisc.back(); }));
    EXPECT_EQ(Setting(9), (std::vector<std::uint8_t>{0, 0, 0, 2}));
    EXPECT_EQ(Setting(11), (std::vector<std::uint8_t>{0x0F, 0xFC}));
    for (std::uint32_t id : {2u, 3u, 4u}) EXPECT_EQ(Setting(id), toDisc) << id;
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(MainTest, TheSavedLoggerIsSelectedAndTheSummaryShown) {
    fs::create_directories(work / "sys" / "inifiles");
    std::ofstream(work / "sys" / "inifiles" / "Quorvel.ini") << "[Main]\nFirstLoad=0\ncurrLgr=Weir\n";
    Start();
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return main->Loggers.CurrLgrName() == "Weir" && view.summary.Writes > 0; }));
    EXPECT_NE(view.summary.PlainText().find("Weir"), std::string::npos) << view.summary.PlainText();
    // Not a first run: the server's clock setting is left alone.
    loop.run_until([] { return false; }, 300);
    EXPECT_NE(Setting(9), (std::vector<std::uint8_t>{0, 0, 0, 2}));
}

TEST_F(MainTest, ANonNumericIpPortFallsBackTo6789) {
    Start({"/ipPort=abc"});
    ASSERT_TRUE(main->FormCreate());
    EXPECT_EQ(main->MirexServer.ipPort(), 6789u);
    // Whether or not 6789 is free on this machine, the start outcome arrives.
    Until([&] { return main->ServerConnection.Connected() || view.closeRequests > 0; });
}

TEST_F(MainTest, AnIpcBlockOfAnotherProductStopsTheStart) {
    TQelSocketIPCServer other(mapGlobal, mapLocal);
    other.ProductName = "OtherProduct";
    other.setMapOwner("OtherProduct");
    other.setPort(0);
    other.setActive(true);
    ASSERT_TRUE(Until([&] { return other.ListeningSocketReady(); }));
    Start();
    EXPECT_FALSE(main->FormCreate());
    EXPECT_TRUE(main->failedToStart);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Unable to start Quorvel.\r\nThe communications server is already running.");
    EXPECT_FALSE(main->MirexServer.ServerRunning());
    EXPECT_EQ(std::getenv("ToolbarPort"), nullptr);
    EXPECT_TRUE(main->FormCloseQuery());
    other.setActive(false);
}

TEST_F(MainTest, CloseAsksTheRegisteredClientsFirstAndThenStopsTheServer) {
    Start();
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return main->SocketClient.Registered() && main->ServerConnection.Connected(); }));
    // Two sibling programs; they answer the close request only when told.
    std::vector<std::unique_ptr<TQelSocketIPCClient>> clients;
    int restored = 0;
    for (const char* name : {"TrellanGraph", "Kestane"}) {
        auto c = std::make_unique<TQelSocketIPCClient>(mapGlobal, mapLocal);
        c->ClientName = name;
        c->AutoCloseResponse = false;
        c->OnRestore = [&](bool& ok) { ++restored, ok = true; };
        c->setActive(true);
        clients.push_back(std::move(c));
    }
    ASSERT_TRUE(Until([&] { return clients[0]->Registered() && clients[1]->Registered(); }));

    EXPECT_FALSE(main->FormCloseQuery());  // first pass: the window stays
    ASSERT_TRUE(Until([&] { return restored == 2; }));
    loop.run_until([] { return false; }, 100);
    EXPECT_FALSE(main->SocketServer.CloseApproved());
    EXPECT_EQ(view.closeRequests, 0);
    TMemIniFile saved((work / "sys" / "inifiles" / "Quorvel.ini").string());
    EXPECT_TRUE(saved.ReadBool("RegisteredClients", "TrellanGraph", false));
    EXPECT_TRUE(saved.ReadBool("RegisteredClients", "Kestane", false));

    clients[0]->SendCloseResponse(TIPCCloseResponse::crOk);
    loop.run_until([] { return false; }, 100);
    EXPECT_EQ(view.closeRequests, 0);
    clients[1]->SendCloseResponse(TIPCCloseResponse::crOk);
    ASSERT_TRUE(Until([&] { return view.closeRequests == 1; }));
    EXPECT_TRUE(main->FormCloseQuery());  // second pass
    EXPECT_EQ(view.caption, main->TitleBarText + " (Closing Connections...)");
    ASSERT_TRUE(Until([&] { return !main->MirexServer.ServerRunning(); }));
    TMemIniFile after((work / "sys" / "inifiles" / "Quorvel.ini").string());
    EXPECT_FALSE(after.ReadBool("Main", "FirstLoad", true));
    EXPECT_TRUE(after.ReadBool("RegisteredClients", "Kestane", false));
}

TEST_F(MainTest, ForwardedRequestsCountOnlyFromRegisteredPrograms) {
    Start();
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return main->SocketClient.Registered(); }));
    std::vector<std::string> sendDialogs;
    main->OnSendProgramFile = [&](const std::string& f) { sendDialogs.push_back(f); };
    main->SocketClientForwardedMsg("Stranger", 5, "");
    main->SocketClientForwardedMsg("Stranger", 1, "evil.dld");
    EXPECT_FALSE(main->sendingProgram);
    EXPECT_TRUE(sendDialogs.empty());

    TQelSocketIPCClient sibling(mapGlobal, mapLocal);
    sibling.ClientName = "Kestane";
    sibling.setActive(true);
    ASSERT_TRUE(Until([&] { return sibling.Registered(); }));
    TQelMsg* m = TQelMsg::createMsg(900);
    m->appendUInt31(1);
    m->appendAsciiString("prog.dld");
    sibling.SendClientMessage("Quorvel", m);
    m->release();
    ASSERT_TRUE(Until([&] { return !sendDialogs.empty(); }));
    EXPECT_EQ(sendDialogs[0], "prog.dld");
    main->SocketClientForwardedMsg("Kestane", 5, "");
    EXPECT_TRUE(main->sendingProgram);
    main->SocketClientForwardedMsg("Kestane", 6, "");
    EXPECT_FALSE(main->sendingProgram);
    sibling.setActive(false);
}

TEST_F(MainTest, RenameAndDeleteThroughTheServer) {
    Start();
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return main->Loggers.Count() == 3; }));
    // Same name: the box closes, nothing changes.
    view.inputs = {std::string("Hilltop")};
    main->BtnRenameClick();
    EXPECT_EQ(view.inputValues.size(), 1u);
    EXPECT_TRUE(view.messages.empty());
    // The map's own name, asked for under another letter case: the check
    // passes (5) with nothing to do, and the collected-data mark stays.
    ASSERT_NE(main->Loggers.IniFileLgr(), nullptr);
    main->Loggers.IniFileLgr()->WriteBool("DataCollection", "DataCollected", true);
    EXPECT_TRUE(main->doRename("HILLTOP", "Hilltop"));
    EXPECT_TRUE(view.messages.empty());
    ASSERT_NE(main->Loggers.IniFileLgr(), nullptr);
    EXPECT_TRUE(main->Loggers.IniFileLgr()->ReadBool("DataCollection", "DataCollected", false));
    main->Loggers.IniFileLgr()->WriteBool("DataCollection", "DataCollected", false);
    // A leading space: the message and the box again with the current name.
    view.inputs = {std::string(" Summit"), std::string("Summit")};
    view.inputValues.clear();
    main->BtnRenameClick();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "The datalogger name cannot begin or end with a space.");
    EXPECT_EQ(view.inputValues, (std::vector<std::string>{"Hilltop", "Hilltop"}));
    ASSERT_TRUE(Until([&] { return main->Loggers.IndexOf("Summit") >= 0; }));
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Summit");
    TMemIniFile lgr((work / "sys" / "inifiles" / "Summit.ini").string());
    EXPECT_TRUE(lgr.ValueExists("DataCollection", "DataCollected"));
    // The data files named after the logger follow its new name.
    ASSERT_TRUE(Until([&] { return view.summary.PlainText().find("Summit_final_storage_1.dat") != std::string::npos; }))
        << view.summary.PlainText();
    EXPECT_EQ(view.summary.PlainText().find("Hilltop_final_storage"), std::string::npos) << view.summary.PlainText();
    // Once data were collected a rename warns first, with Yes and Cancel;
    // Cancel keeps the name without asking for a new one.
    ASSERT_NE(main->Loggers.IniFileLgr(), nullptr);
    main->Loggers.IniFileLgr()->WriteBool("DataCollection", "DataCollected", true);
    view.confirmAnswer = false;
    view.inputValues.clear();
    main->BtnRenameClick();
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].rfind("[Yes/Cancel] You have collected data from this datalogger.\r\n", 0), 0u)
        << view.warnings[0];
    EXPECT_TRUE(view.inputValues.empty());
    view.confirmAnswer = true;
    main->Loggers.IniFileLgr()->WriteBool("DataCollection", "DataCollected", false);

    // While connected a click on another logger asks before switching; No
    // keeps the link and selects the current logger's line again.
    struct Link : iLoggerLink {
        TMainWindowLogic* m;
        bool NetworkMapReceived() const override { return true; }
        bool ConnectToStation(const std::string& s, bool) override {
            qel::platform::main_loop().post([this, s] { m->States().StnToolConnected(s, 1); });
            return true;
        }
        bool DisconnectFromStation(const std::string&) override { return true; }
        bool UpdateTableDefs(const std::string&, std::uint32_t) override { return true; }
        std::optional<std::int64_t> Statistic(const std::string&, const std::string&) const override { return 2; }
        void MonitorStatistics(const std::string&) override {}
        void StopMonitoring(const std::string&) override {}
    } link;
    link.m = main.get();
    main->Link = &link;
    main->DoubleClickTime = 50;
    main->States().ConnectCurrentLogger(false);
    ASSERT_TRUE(Until([&] { return main->States().ConnState() == TConnectionState::csConnected; }));
    view.confirmAnswer = false;
    view.confirms.clear();
    std::vector<std::string> order;
    for (auto& e : main->Loggers.Entries()) order.push_back(e->Name);
    EXPECT_EQ(order, (std::vector<std::string>{"Riverside", "Summit", "Weir"}));
    main->ListClick(0);
    ASSERT_TRUE(Until([&] { return !view.confirms.empty(); }));
    EXPECT_EQ(view.confirms[0], "You are currently connected to Summit.\r\nDisconnect and connect to Riverside?");
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Summit");
    EXPECT_EQ(main->States().ConnState(), TConnectionState::csConnected);
    // A right click on another logger while connected selects nothing; its
    // Connect item asks before switching.
    main->ListRightClick(0);
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Summit");
    auto items = main->PopupItems();
    EXPECT_TRUE(items.connect);
    EXPECT_EQ(items.connectCaption, "&Connect");
    EXPECT_FALSE(items.edit || items.del || items.rename || items.add);
    view.confirms.clear();
    main->PopupConnectClick();
    ASSERT_EQ(view.confirms.size(), 1u);
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Summit");
    main->ListRightClick(1);
    EXPECT_EQ(main->PopupItems().connectCaption, "Dis&connect");
    view.confirmAnswer = true;
    main->ListClick(0);
    ASSERT_TRUE(Until([&] { return main->Loggers.CurrLgrName() == "Riverside"; }));
    ASSERT_TRUE(Until([&] { return main->States().ConnState() == TConnectionState::csConnected; }));
    main->States().userDisconnect();
    main->Link = nullptr;
    main->Loggers.LgrToSelect = "Summit";
    main->Loggers.SelectLoggerByName("Summit");

    // Deleting the current (first) logger selects the new first line.
    view.confirmAnswer = true;
    main->BtnDeleteClick();
    EXPECT_EQ(main->Loggers.Count(), 2);
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Riverside");
    ASSERT_TRUE(Until([&] {
        auto d = qel::mirex::library_server().devices();
        return std::none_of(d.begin(), d.end(), [](auto& x) { return x.name == "Summit"; });
    }));
}

TEST_F(MainTest, WithoutLoggersTheSummaryOnlyAsksToAddOne) {
    fs::create_directories(work / "sys" / "bin");
    std::ofstream(work / "sys" / "bin" / "mirex-world.json")
        << R"({"security": false, "devices": [{"type": 11, "id": 1, "name": "Com1"}]})";
    Start();
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return main->QelNetworkMap.DeviceList() && main->ServerConnection.Connected(); }));
    loop.run_until([] { return false; }, 200);
    EXPECT_EQ(main->Loggers.Count(), 0);
    EXPECT_EQ(view.summary.PlainText(), "Click the \"Add Datalogger\" button.");
    EXPECT_EQ(view.caption, main->TitleBarText);
    EXPECT_FALSE(main->Commands.connect);
    EXPECT_TRUE(main->Commands.add);
    // The device-change events that reach the hosted server.
    for (std::uint32_t event : {7u, 24u, 0x8000u, 0x8004u}) EXPECT_TRUE(main->DeviceChange(event)) << event;
    for (std::uint32_t event : {0u, 0x8001u, 0x8006u}) EXPECT_FALSE(main->DeviceChange(event)) << event;
    // A serial port plugged in and out reaches the server as arrival and removal.
    // The hosted server's own thread traces its handling meanwhile; only the
    // window's side is looked at.
    std::vector<std::string> traced;
    std::mutex tracedLock;
    SetDebugTraceSink([&](std::string_view, std::string_view line) {
        if (line.rfind("TMirexServer.OnDeviceChange", 0) != 0 && line.rfind("DBT_", 0) != 0) return;
        std::lock_guard l(tracedLock);
        traced.emplace_back(line);
    });
    ASSERT_NE(main->SerialPorts(), nullptr);
    main->SerialPorts()->Inject(true, "/dev/ttyUSB7");
    main->SerialPorts()->Inject(false, "/dev/ttyUSB7");
    SetDebugTraceSink(nullptr);
    const std::string told = "TMirexServer.OnDeviceChange PostThreadMessage wm_MyDeviceChange";
    EXPECT_EQ(traced, (std::vector<std::string>{told, "DBT_DEVICEARRIVAL", told, "DBT_DEVICEREMOVECOMPLETE"}));
}

TEST_F(MainTest, AFirstRunOnAnEmptyNetworkOpensTheWizardWithTheWelcomeOnce) {
    fs::create_directories(work / "sys" / "bin");
    std::ofstream(work / "sys" / "bin" / "mirex-world.json")
        << R"({"security": false, "devices": []})";
    Start();
    std::vector<std::pair<bool, std::string>> wizards;
    bool showing = false;
    main->IsShowing = [&] { return showing; };
    main->OnRunWizard = [&](bool add, const std::string& welcome) { wizards.emplace_back(add, welcome); };
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return main->QelNetworkMap.DeviceList() && main->Commands.add; }));
    // Not before the window shows.
    main->WelcomeOnFirstRun();
    EXPECT_TRUE(wizards.empty());
    showing = true;
    main->WelcomeOnFirstRun();
    ASSERT_EQ(wizards.size(), 1u);
    EXPECT_TRUE(wizards[0].first);
    EXPECT_EQ(wizards[0].second, "Welcome to Quorvel.");
    main->WelcomeOnFirstRun();
    EXPECT_EQ(wizards.size(), 1u);
}

TEST_F(MainTest, AWizardThatFinishedConnectedAsksWhetherToStayConnected) {
    StartListed();
    // No: the logger it set up is selected, nothing connects.
    view.confirmAnswer = false;
    main->wizardShowing = true;
    main->KiroWizardDialogWizardClose("Weir", true, true, 42);
    EXPECT_FALSE(main->wizardShowing);
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Weir");
    ASSERT_FALSE(view.confirms.empty());
    EXPECT_EQ(view.confirms.back(), "You are currently connected to Weir.\r\nDo you wish to stay connected?");
    EXPECT_EQ(State(), TConnectionState::csDisconnected);
    // A finish without the link and a cancel ask nothing.
    const auto asked = view.confirms.size();
    main->KiroWizardDialogWizardClose("Riverside", true, false, 0);
    main->KiroWizardDialogWizardClose("Riverside", false, false, 0);
    EXPECT_EQ(view.confirms.size(), asked);
    // Yes: the link goes on silently and counts on from the wizard's time.
    view.confirmAnswer = true;
    main->KiroWizardDialogWizardClose("Riverside", true, true, 42);
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Riverside");
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    EXPECT_GE(main->States().ConnectTime, 42u);
    EXPECT_TRUE(view.messages.empty());
    main->States().BtnConnectClick();
}

// Settings of the port on the current logger's path that arrive (observer
// code 1 with the port's id) show in the logger's summary while no link is up.
TEST_F(MainTest, ThePortsNewSettingsShowInTheSummary) {
    StartListed();
    main->Loggers.SelectLoggerByName("Hilltop");
    ASSERT_EQ(main->Loggers.CurrLgrName(), "Hilltop");
    std::uint32_t portId = 0;
    const auto* list = main->QelNetworkMap.DeviceList();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->Count(); ++i) {
        const auto* d = list->GetItem(i);
        if (d->DeviceType == TOvsDevType::ldiComPort &&
            main->NetMapManipulator.isDeviceInLoggerChain(d->DevObjID, "Hilltop"))
            portId = d->DevObjID;
    }
    ASSERT_NE(portId, 0u);
    TDevSettings* port = nullptr;
    ASSERT_TRUE(Until([&] {
        return (port = main->QelDeviceSettings.GetSettingsForDevice(portId)) && port->ReceivedSettings();
    }));
    ASSERT_TRUE(Until([&] { return view.summary.PlainText().find("COM Port:") != std::string::npos; }));
    ASSERT_TRUE(port->setComPortID("/dev/ttyQ7"));
    EXPECT_EQ(view.summary.PlainText().find("/dev/ttyQ7"), std::string::npos);
    main->ObserverNotify(&main->QelDeviceSettings, 1, std::intptr_t(portId));
    EXPECT_NE(view.summary.PlainText().find("/dev/ttyQ7"), std::string::npos) << view.summary.PlainText();
}

// A hosted server that cannot start (its library is missing) is reported in
// one message with the server's reason, not as a server already running,
// and the window then closes through both passes.
TEST_F(MainTest, AServerThatCannotStartIsReportedAndTheWindowCloses) {
    TQelAppInfo::SetCommandLine({"/workdir=" + work.string(), "/ipPort=" + std::to_string(serverPort)});
    const fs::path noLibrary = work / "program";
    fs::create_directories(noLibrary);
    main = std::make_unique<TMainWindowLogic>(view, noLibrary.string(), mapGlobal, mapLocal);
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return view.closeRequests > 0; }));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].rfind("Unable to start Quorvel.\r\nServer Error: ", 0), 0u) << view.messages[0];
    EXPECT_EQ(view.messages[0].find("already running"), std::string::npos) << view.messages[0];
    EXPECT_FALSE(main->FormCloseQuery());  // the first pass: no sibling program to ask
    EXPECT_EQ(view.closeRequests, 2);
    EXPECT_TRUE(main->FormCloseQuery());
}

// A hosted server whose state file cannot be applied does not start: the
// message gives the server's reason (the file, the place in it, the value)
// and the file is left for the user.
TEST_F(MainTest, AStateFileThatCannotBeAppliedIsShownAsTheServerError) {
    const fs::path state = work / "sys" / "bin" / "mirex-state.json";
    fs::create_directories(state.parent_path());
    std::ofstream(state) << R"({"settings": {"1": "yes"}})";
    Start();
    ASSERT_TRUE(main->FormCreate());
    ASSERT_TRUE(Until([&] { return view.closeRequests > 0; }));
    ASSERT_EQ(view.messages.size(), 1u);
    const std::string& said = view.messages[0];
    EXPECT_NE(said.find("\r\nServer Error: "), std::string::npos) << said;
    EXPECT_NE(said.find("sys/bin/mirex-state.json: at /settings/1 (value \"yes\")"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(state));
}

TEST_F(MainTest, ACollectionHoldsLinkCommandsAndClosingAsksToAbortIt) {
    StartListed();
    main->ListDoubleClick(main->Loggers.IndexOf("Riverside"));
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    // A collection (or monitoring) holds back the terminal, the computer's
    // address and the table-definition update until it ends.
    EXPECT_TRUE(main->Commands.terminal && main->Commands.computerAddress);
    main->States().CollectEvent("Riverside", 1);
    EXPECT_FALSE(main->Commands.terminal || main->Commands.computerAddress || main->Commands.updateTableDefs);
    main->States().CollectEvent("Riverside", 2);
    EXPECT_TRUE(main->Commands.terminal && main->Commands.computerAddress);
    int collecting = 1, aborted = 0;
    main->Pages.Collecting = [&] { return collecting > 0; };
    main->Pages.AbortCollection = [&] {
        ++aborted;
        collecting = 0;
    };
    const std::string question =
        "You are currently collecting data from Riverside.\r\nAbort data collection and disconnect?";
    view.confirmAnswer = false;
    EXPECT_FALSE(main->FormCloseQuery());
    ASSERT_FALSE(view.warnings.empty());
    EXPECT_EQ(view.warnings.back(), "[Yes/No] " + question);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(State(), TConnectionState::csConnected);
    view.confirmAnswer = true;
    view.warnings.clear();
    EXPECT_FALSE(main->FormCloseQuery());  // the first pass asks the IPC clients
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings.back(), "[Yes/No] " + question);
    EXPECT_GE(aborted, 1);
    EXPECT_EQ(State(), TConnectionState::csDisconnected);
    main->Pages.Collecting = nullptr;
    main->Pages.AbortCollection = nullptr;
}

TEST_F(MainTest, TheProgramDisplaysHintFollowsWhetherTheLoggerReportsItsProgram) {
    StartListed(R"({"security": false,
        "devices": [{"type": 11, "id": 1, "name": "Com1"}, {"type": 20, "id": 2, "name": "Hilltop", "parent": "Com1"},
                    {"type": 44, "id": 3, "name": "Quarry", "parent": "Com1"}]})");
    main->Loggers.SelectLoggerByName("Hilltop");
    EXPECT_EQ(main->ProgramHint, "Program File Associated with Selected Datalogger");
    main->Loggers.SelectLoggerByName("Quarry");
    EXPECT_EQ(main->ProgramHint, "Program Running in Datalogger");
}

TEST_F(MainTest, ADoubleClickConnectsThroughTheServerAndTheConnectButtonDisconnects) {
    StartListed();
    StateRecorder states;
    main->Subscribe(&states);
    int monitorLeft = 0;  // the Monitor tab leaves the logger when the link falls to disconnected
    main->OnFinalizeMonitor = [&] { ++monitorLeft; };
    auto& server = qel::mirex::library_server();
    const int riverside = main->Loggers.IndexOf("Riverside");
    ASSERT_GE(riverside, 0);
    // Station Status and File Control need the link; Add and Edit only without one.
    EXPECT_FALSE(main->Commands.stationStatus || main->Commands.fileControl);
    EXPECT_TRUE(main->Commands.add && main->Commands.edit);
    main->ListDoubleClick(riverside);
    EXPECT_EQ(main->Loggers.CurrLgrName(), "Riverside");
    EXPECT_FALSE(main->Commands.stationStatus || main->Commands.add || main->Commands.edit);
    EXPECT_EQ(State(), TConnectionState::csConnecting);
    EXPECT_EQ(main->States().StatusLook().colour, 0xFFFF00u);
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    EXPECT_EQ(main->States().LastOutcome(), 1u);
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "Riverside"), 1u);
    EXPECT_EQ(states.seen, (std::vector<TConnectionState>{TConnectionState::csDisconnected,
                                                           TConnectionState::csConnecting,
                                                           TConnectionState::csConnected}));
    EXPECT_EQ(main->Commands.connectCaption, "Dis&connect");
    EXPECT_FALSE(main->Commands.del || main->Commands.rename || main->Commands.add || main->Commands.edit);
    EXPECT_TRUE(main->Commands.stationStatus);
    EXPECT_FALSE(main->Commands.fileControl);  // an LX112 has no drives
    EXPECT_EQ(view.caption.substr(view.caption.find(" - ")), " - Riverside ( LX112 )");
    EXPECT_NE(view.summary.PlainText().find("Riverside"), std::string::npos);
    // The status bar counts the connection time.
    ASSERT_TRUE(Until([&] { return main->States().StatusLook().text == "Connection Time 0:00:01"; }, 3000));
    EXPECT_EQ(main->States().StatusLook().colour, 0x00FF00u);
    EXPECT_EQ(view.statusTexts.front(), "Disconnected");
    EXPECT_NE(std::find(view.statusTexts.begin(), view.statusTexts.end(), "Connecting"), view.statusTexts.end());

    EXPECT_EQ(monitorLeft, 0);
    main->States().BtnConnectClick();
    EXPECT_EQ(State(), TConnectionState::csDisconnected);
    EXPECT_EQ(monitorLeft, 1);
    EXPECT_EQ(main->States().StatusLook().text, "Disconnected");
    EXPECT_EQ(main->Commands.connectCaption, "&Connect");
    EXPECT_FALSE(main->Commands.stationStatus || main->Commands.fileControl);
    EXPECT_TRUE(main->Commands.add && main->Commands.edit);
    ASSERT_TRUE(Until([&] { return qel::mirex::comm_resource_holds(server, "Riverside") == 0; }));
    loop.run_until([] { return false; }, 100);
    EXPECT_EQ(State(), TConnectionState::csDisconnected);
    EXPECT_TRUE(view.failures.empty()) << view.failures[0];
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(monitorLeft, 1);
    main->OnFinalizeMonitor = nullptr;
    main->UnSubscribe(&states);
}

TEST_F(MainTest, TheServerEndingTheLinkShowsItsReason) {
    StartListed();
    auto& server = qel::mirex::library_server();
    ASSERT_EQ(main->Loggers.CurrLgrName(), "Hilltop");
    struct Case {
        std::uint32_t code;
        const char* failure;  // the failure window's text, or none
        const char* message;  // a message box instead
    } cases[] = {
        {2, "Invalid transaction number specified", nullptr},
        {3, "The device is being altered by another client.", nullptr},
        {4, "Communication is disabled for the datalogger.", nullptr},
        {5, "The device is not reachable.\r\nCheck to see if the trellan ID is correct.", nullptr},
        {6, nullptr, "The max time online has been reached for this station"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        view.failures.clear(), view.messages.clear();
        main->States().ConnectCurrentLogger(false);
        ASSERT_TRUE(UntilState(TConnectionState::csConnected));
        EXPECT_EQ(qel::mirex::end_comm_resource(server, "Hilltop", c.code), 1u);
        ASSERT_TRUE(UntilState(TConnectionState::csDisconnected));
        if (c.failure) {
            ASSERT_EQ(view.failures.size(), 1u);
            EXPECT_EQ(view.failures[0], c.failure);
            EXPECT_TRUE(view.messages.empty());
        } else {
            EXPECT_TRUE(view.failures.empty());
            ASSERT_EQ(view.messages.size(), 1u);
            EXPECT_EQ(view.messages[0], c.message);
        }
        EXPECT_EQ(main->Commands.connectCaption, "&Connect");
    }
}

TEST_F(MainTest, AFailedConnectShowsTheFailureAndALostLineIsRelinkedSilently) {
    StartListed();
    auto& server = qel::mirex::library_server();
    // The logger does not answer the first connect: the failure at once.
    server.fail_next(255, 3);
    main->States().BtnConnectClick();
    ASSERT_TRUE(UntilState(TConnectionState::csDisconnected));
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_EQ(view.failures[0], "Failed to connect to Hilltop.\r\nUnable to communicate with the datalogger.");
    ASSERT_TRUE(Until([&] { return qel::mirex::comm_resource_holds(server, "Hilltop") == 0; }));

    // Connected, the line fails ("Line State" 3) and the first relink does not
    // answer either: a second silent attempt links again, no failure shown.
    view.failures.clear();
    main->States().BtnConnectClick();
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    StateRecorder states;
    main->Subscribe(&states);
    view.statusTexts.clear();
    server.fail_next(255, 3);
    ASSERT_TRUE(server.set_statistic("Hilltop", "Line State", 3));
    ASSERT_TRUE(Until([&] { return states.seen.size() >= 3 && State() == TConnectionState::csConnected; }));
    EXPECT_EQ(states.seen, (std::vector<TConnectionState>{TConnectionState::csReconnecting,
                                                           TConnectionState::csReconnecting,
                                                           TConnectionState::csConnected}));
    EXPECT_NE(std::find(view.statusTexts.begin(), view.statusTexts.end(), "Reconnecting - attempt: 2"),
              view.statusTexts.end());
    EXPECT_TRUE(view.failures.empty());
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "Hilltop"), 1u);
    main->UnSubscribe(&states);
    main->States().userDisconnect();
}

// The Clock/Program page without a window: answers Yes and gives one file.
struct SilentClockView : iClockProgramView {
    std::string file;
    std::vector<std::string> messages;
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    void ShowErrorHelp(const std::string& t, std::uint32_t) override { messages.push_back(t); }
    bool Confirm(const std::string&) override { return true; }
    void ClocksChanged() override {}
    void ProgramChanged() override {}
    std::optional<std::string> OpenProgramFile(const std::string&, const std::string&,
                                               const std::string&) override {
        return file;
    }
    std::optional<std::string> SaveProgramFile(const std::string&, const std::string&,
                                               const std::string&) override {
        return std::nullopt;
    }
    void ShowActivity(const std::string&, const std::string&) override {}
    void ActivityProgress(std::uint32_t, std::uint32_t, const std::string&) override {}
    void ActivityTexts(const std::string&, const std::string&, const std::string&) override {}
    void CloseActivity() override {}
    void ShowRetrieveMessage(const std::string&) override {}
    void CloseRetrieveMessage(std::int32_t) override {}
    void EnableMainWindow(bool) override {}
};

// The Collect page without a window: counts its language changes.
struct SilentCollectView : iCollectView {
    int textsChanged = 0;
    void ShowMessage(const std::string&) override {}
    bool Confirm(const std::string&) override { return true; }
    void ControlsChanged() override {}
    void TableListChanged() override {}
    void ShowActivity(const std::string&, const std::string&) override {}
    void ActivityProgress(std::uint32_t, std::uint32_t, const std::string&) override {}
    void CloseActivity() override {}
    void ShowRetryNotice(const std::string&) override {}
    void CloseRetryNotice() override {}
    bool RetryNoticeShowing() const override { return false; }
    void EnableMainWindow(bool) override {}
    void ShowResults() override {}
    void CloseResults() override {}
    void TextsChanged() override { ++textsChanged; }
};

// TrellanGraph, one of the suite's own programs, needs no registry entry
// when it is installed beside this program; a file that cannot run is not
// taken.
TEST_F(MainTest, TrellanGraphIsFoundBesideTheProgram) {
    Start();
    const fs::path beside = work / "progdir";
    fs::create_directories(beside);
    main->ProgDir = beside.string();
    TMainWindowPages pages(*main);
    pages.ResolveToolPaths();
    EXPECT_EQ(pages.ToolPathOf("TrellanGraph"), "");
    std::ofstream(beside / "trellangraph") << "#!/bin/sh\n";
    pages.ResolveToolPaths();
    EXPECT_EQ(pages.ToolPathOf("TrellanGraph"), "");  // not executable
    fs::permissions(beside / "trellangraph", fs::perms::owner_all);
    pages.ResolveToolPaths();
    EXPECT_EQ(pages.ToolPathOf("TrellanGraph"), (beside / "trellangraph").string());
    EXPECT_EQ(pages.ToolPathOf("Pembrix"), "");
}

// The send window of a sibling's request: the line is busy while it sends;
// every send, taken by the logger or not, is followed by a status check 5 s later.
TEST_F(MainTest, EverySendOfTheSendWindowIsFollowedByAStatusCheck) {
    StartListed();
    TMainWindowPages pages(*main);
    int checks = 0;
    pages.CheckStatus = [&] { ++checks; };
    main->States().BtnConnectClick();
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    ASSERT_FALSE(pages.StatusChecks.StatusCheckTimer.Enabled());
    pages.DownloadDialogSendStart();
    EXPECT_TRUE(main->sendingProgram);
    pages.DownloadDialogSendFinished(false);
    EXPECT_FALSE(main->sendingProgram);
    EXPECT_TRUE(pages.StatusChecks.StatusCheckTimer.Enabled());
    EXPECT_EQ(pages.StatusChecks.StatusCheckTimer.Interval(), 5000u);
    pages.StatusChecks.StatusCheckTimer.SetEnabled(false);
    pages.DownloadDialogSendStart();
    pages.DownloadDialogSendFinished(true);
    EXPECT_FALSE(main->sendingProgram);
    EXPECT_TRUE(pages.StatusChecks.StatusCheckTimer.Enabled());
    EXPECT_EQ(pages.StatusChecks.StatusCheckTimer.Interval(), 5000u);
    EXPECT_EQ(checks, 0);
    main->States().userDisconnect();
}

// While the Clock/Program page sends a program, a failed line ("Line State"
// 3) leaves the link alone; once the send has ended the same report relinks.
TEST_F(MainTest, ALostLineDuringTheClockPagesProgramSendKeepsTheLink) {
    StartListed();
    auto& server = qel::mirex::library_server();
    SilentClockView clockView;
    TClockProgramTab clock(clockView, main->StnTool);
    TMainWindowPages pages(*main);  // unbinds the page when it goes, so it goes first
    pages.Attach(&clock, nullptr);
    main->States().BtnConnectClick();
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    SubscribedStates states(*main);
    auto line = [&] { return main->StatisticTools.GetStatusValue("Hilltop", "Line State", false); };

    // A send of the page is running (its flag, as Send Program sets it).
    clock.downloading = true;
    ASSERT_TRUE(server.set_statistic("Hilltop", "Line State", 3));
    ASSERT_TRUE(Until([&] { return line() == TQelVariant(std::uint32_t(3)); }));
    loop.run_until([] { return false; }, 300);
    EXPECT_TRUE(states.seen.empty());
    EXPECT_EQ(State(), TConnectionState::csConnected);
    EXPECT_TRUE(view.failures.empty());

    // The send has ended; the line reported lost again now relinks.
    clock.downloading = false;
    ASSERT_TRUE(server.set_statistic("Hilltop", "Line State", 2));
    ASSERT_TRUE(Until([&] { return line() == TQelVariant(std::uint32_t(2)); }));
    ASSERT_TRUE(server.set_statistic("Hilltop", "Line State", 3));
    ASSERT_TRUE(Until([&] { return !states.seen.empty(); }));
    EXPECT_EQ(states.seen[0], TConnectionState::csReconnecting);
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    main->States().userDisconnect();
}

// While the file control window changes the logger's run options the
// line may drop: the link is kept and no failure shown.
TEST_F(MainTest, ALostLineWhileFileControlChangesRunOptionsKeepsTheLink) {
    StartListed();
    auto& server = qel::mirex::library_server();
    bool changing = true;
    main->Pages.ChangingRunOptions = [&] { return changing; };
    main->States().BtnConnectClick();
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    SubscribedStates states(*main);
    auto line = [&] { return main->StatisticTools.GetStatusValue("Hilltop", "Line State", false); };
    ASSERT_TRUE(server.set_statistic("Hilltop", "Line State", 3));
    ASSERT_TRUE(Until([&] { return line() == TQelVariant(std::uint32_t(3)); }));
    loop.run_until([] { return false; }, 300);
    EXPECT_TRUE(states.seen.empty());  // no relink, no disconnect
    EXPECT_EQ(State(), TConnectionState::csConnected);
    EXPECT_TRUE(view.failures.empty());
    changing = false;
    main->Pages.ChangingRunOptions = nullptr;
    main->States().userDisconnect();
}

// A language change shows the title, the status and connect texts, the
// Clock/Program page's current program and the Collect page's column
// captions in the new language.
TEST_F(MainTest, ALanguageChangeReappliesTheStatusCaptionAndProgramTexts) {
    const fs::path langs = work.parent_path() / ("qmain-lang-" + std::to_string(::getpid()));
    maintest::WriteTestLanguages(langs);
    TStringLoader* loader = TStringLoader::Create();
    loader->setLanguageDir(langs.string() + "/");
    ASSERT_TRUE(SetupStringLoader(*loader, "Quorvel", "4.5", 0).viewMenuVisible);
    StartListed();
    {
        SilentClockView clockView;
        TClockProgramTab clock(clockView, main->StnTool);
        SilentCollectView collectView;
        TCollectAreaManager areas;
        TDataCollector collector;
        TCollectTab collect(collectView, areas, collector);
        TMainWindowPages pages(*main);  // unbinds the pages when it goes, so it goes first
        pages.Attach(&clock, &collect);
        const std::string englishProgram = clock.stProgram;
        EXPECT_EQ(collect.ColumnCaptions[0], "Table");
        ASSERT_TRUE(englishProgram == "No Program" || englishProgram == "Unknown") << englishProgram;
        EXPECT_EQ(main->States().StatusLook().text, "Disconnected");

        ASSERT_EQ(ChangeLanguage(*loader, "German (Germany)"), "");
        main->ApplyTexts();
        EXPECT_EQ(main->States().StatusLook().text, "Getrennt");
        EXPECT_EQ(main->States().ConnectTimeText, "Verbindungszeit 0:00:00");
        EXPECT_EQ(main->TitleBarText, "Quorvel 4.5 Datenlogger-Software");
        EXPECT_EQ(view.caption.rfind("Quorvel 4.5 Datenlogger-Software - Hilltop", 0), 0u) << view.caption;
        EXPECT_EQ(main->Commands.connectCaption, "&Verbinden");
        EXPECT_EQ(main->Commands.connectHint, "Mit dem Datenlogger verbinden");
        EXPECT_EQ(clock.stProgram, englishProgram == "No Program" ? "Kein Programm" : "Unbekannt");
        EXPECT_EQ(collect.ColumnCaptions[0], "Tabelle");
        EXPECT_EQ(collect.ColumnCaptions[1], "Dateiname");
        EXPECT_EQ(collectView.textsChanged, 1);

        ASSERT_EQ(ChangeLanguage(*loader, "English"), "");
        main->ApplyTexts();
        EXPECT_EQ(main->States().StatusLook().text, "Disconnected");
        EXPECT_EQ(main->Commands.connectHint, "Connect to Datalogger");
        EXPECT_EQ(clock.stProgram, englishProgram);
        EXPECT_EQ(collect.ColumnCaptions[0], "Table");
        EXPECT_EQ(collect.ColumnCaptions[1], "File Name");
        EXPECT_EQ(collectView.textsChanged, 2);
    }
    TStringLoader::Free();
    fs::remove_all(langs);
}

TEST_F(MainTest, StaleTableDefinitionsAreUpdatedBeforeTheLoggerCountsAsConnected) {
    StartListed();
    auto& server = qel::mirex::library_server();
    main->Loggers.SelectLoggerByName("Weir");
    ASSERT_EQ(main->Loggers.CurrLgrName(), "Weir");
    // The statistics watch starts with the connect and sees "Table Defs State" 3.
    ASSERT_TRUE(server.set_statistic("Weir", "TableDefsState", 3));
    server.set_reply_delay(253, 1000);
    ASSERT_TRUE(Until([&] { auto* d = main->StatisticTools.StatDevice();
        return d && d->FindTable("Weir_std"); }));
    main->States().ConnectCurrentLogger(false);
    ASSERT_TRUE(Until([&] { return main->TimedMessage.Msg().find("Updating table definitions.") == 0; }, 3000))
        << int(State()) << " " << main->States().LastOutcome() << " "
        << main->StatisticTools.GetStatusValueStr("Weir", "Table Defs State", false) << "|" << main->TimedMessage.Msg();
    EXPECT_EQ(State(), TConnectionState::csConnecting);
    server.advance_clock(1000);
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    EXPECT_TRUE(view.failures.empty());
    main->States().userDisconnect();
}

TEST_F(MainTest, TheSummaryListsTheDataFilePathsLastAreaFirst) {
    StartListed(R"({"security": false,
        "devices": [{"type": 11, "id": 1, "name": "Com1"}, {"type": 20, "id": 2, "name": "Hilltop", "parent": "Com1"}],
        "deviceSettings": {"Hilltop": {"areas": [
            {"name": "final_storage_1", "settings": {"21": ["C:\\Data\\Hilltop_fs1.dat"]}},
            {"name": "final_storage_2", "settings": {"16": [1], "21": [""]}},
            {"name": "Hidden", "persistence": 3, "settings": {"21": ["C:\\Data\\hidden.dat"]}},
            {"name": "Hourly", "settings": {"21": ["C:\\Data\\Hilltop_Hourly.dat"]}}]}}})");
    ASSERT_TRUE(Until([&] { return view.summary.PlainText().find("Data File Paths") != std::string::npos; }));
    const std::string text = view.summary.PlainText();
    const std::string tail = text.substr(text.find(" Data File Paths"));
    EXPECT_EQ(tail, " Data File Paths\n    Hourly: C:\\Data\\Hilltop_Hourly.dat\n"
                    "    final_storage_1: C:\\Data\\Hilltop_fs1.dat")
        << text;
}

}  // namespace

// The pages bound to the window: the link takes the line on-line, the
// station name is read from the status table, the maximum time on-line
// counts down on the stand-in's virtual clock (the window opens in the last
// minute, Reset Max Time restarts the count) and at zero the server ends
// the link with its message; the line goes off-line again.
TEST_F(MainTest, TheLinkTimeWarnsInTheLastMinuteAndEndsTheLinkAtZero) {
    StartListed();
    TMainWindowPages pages(*main);
    auto& server = qel::mirex::library_server();
    auto line = [&] { return main->StatisticTools.GetStatusValue("Weir", "Line State", false); };
    ASSERT_TRUE(qel::mirex::set_max_time_online(server, "Weir", 65000));
    main->ListDoubleClick(main->Loggers.IndexOf("Weir"));
    ASSERT_TRUE(UntilState(TConnectionState::csConnected));
    ASSERT_TRUE(Until([&] { return line() == TQelVariant(std::uint32_t(2)); })) << "Line State on-line";
    if (TOrvaneDevice::hasStatusStationName(main->Loggers.CurrLgr()->DeviceType)) {
        ASSERT_TRUE(Until([&] { return main->reportedStationNameValid; }));
        EXPECT_EQ(main->reportedStationName, "Weir");
    }
    // The count moves on a second of the virtual clock at a time.
    server.advance_clock(1000);
    ASSERT_TRUE(Until([&] { return pages.LinkWatch.lastLinkTimeRemaining == 64; }));
    EXPECT_FALSE(pages.MaxTime.Showing());

    server.advance_clock(4000);
    ASSERT_TRUE(Until([&] { return pages.MaxTime.Showing(); }));
    EXPECT_EQ(pages.MaxTime.TimeLeft(), 60);
    pages.MaxTime.BtnResetClick();  // 1049: the count starts again
    ASSERT_TRUE(Until([&] { return pages.LinkWatch.lastLinkTimeRemaining == 65; }));
    EXPECT_FALSE(pages.MaxTime.Showing());

    server.advance_clock(65000);
    ASSERT_TRUE(UntilState(TConnectionState::csDisconnected));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "The max time online has been reached for this station");
    EXPECT_TRUE(view.failures.empty());
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "Weir"), 0u);
    EXPECT_FALSE(main->reportedStationNameValid);
    ASSERT_TRUE(qel::mirex::set_max_time_online(server, "Weir", 0));
}

}  // namespace quorvel
