// The form base without a window: size information through the three
// stores, the monitor rule, the stored window state, centring, the events,
// and starting programs.
#include "quorvel/client/QELXMLIniFile.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/frame/QelFormState.h"
#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/desktop.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace quorvel;
using qel::platform::Registry;
using qel::platform::RegistryRoot;

namespace {

struct FakeWindow : iQelFormWindow {
    TQelRect bounds{100, 50, 400, 300};
    TWindowState state = TWindowState::wsNormal;
    bool sizeable = true;
    std::vector<TQelRect> monitors{{0, 0, 1920, 1080}};
    TQelRect GetBounds() const override { return bounds; }
    void SetBounds(const TQelRect& b) override { bounds = b; }
    TWindowState GetWindowState() const override { return state; }
    void SetWindowState(TWindowState s) override { state = s; }
    bool IsSizeable() const override { return sizeable; }
    std::vector<TQelRect> Monitors() const override { return monitors; }
    TQelRect PrimaryScreen() const override { return monitors.front(); }
};

struct FormFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("qel_form_" + std::to_string(::getpid()));
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    FakeWindow win;
    TQelFormState form{win};
    void SetUp() override {
        fs::create_directories(dir);
        Registry::set_store_files((dir / "machine.reg").string(), (dir / "user.reg").string());
        form.CaptureBounds();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The window as a user left it: moved, resized, then maximized.
    void userMovesAndMaximizes() {
        form.WMMove(30, 40, TWindowState::wsNormal);
        form.WMSize(TWindowState::wsNormal, 640, 480);
        win.bounds = {30, 40, 640, 480};
        form.WMSize(TWindowState::wsMaximized, 1920, 1080);
        form.WMMove(0, 0, TWindowState::wsMaximized);
        win.state = TWindowState::wsMaximized;
        win.bounds = {0, 0, 1920, 1080};
    }
};

}  // namespace

TEST_F(FormFixture, SizeInfoRoundTripsThroughEveryStore) {
    userMovesAndMaximizes();
    TMemIniFile ini;
    TXMLInifile xml;
    xml.XMLDocument().append_child("Settings");
    xml.setRootNodeToDocumentNode();
    const auto rootBefore = xml.RootNode();
    form.SaveSizeInfo(&ini, "MainForm");
    form.SaveSizeInfo(TRegistryKey{"Software\\Tarvell\\Quorvel\\MainForm"});
    form.SaveSizeInfo(&xml, "Forms\\Main");
    EXPECT_EQ(ini.GetText(), "[MainForm]\r\nleft=30\r\ntop=40\r\nwidth=640\r\nheight=480\r\nWindowState=2\r\n\r\n");

    using Load = std::function<void(TQelFormState&)>;
    const Load loads[] = {
        [&](TQelFormState& f) { f.LoadSizeInfo(&ini, "MainForm"); },
        [&](TQelFormState& f) { f.loadSizeInfo(TRegistryKey{"Software\\Tarvell\\Quorvel\\MainForm"}); },
        [&](TQelFormState& f) { f.loadSizeInfo(&xml, "Forms\\Main"); },
    };
    for (const auto& load : loads) {
        FakeWindow other;
        TQelFormState f(other);
        f.CaptureBounds();
        load(f);
        EXPECT_EQ(other.bounds, (TQelRect{30, 40, 640, 480})) << "the normal bounds come back first";
        EXPECT_EQ(other.state, TWindowState::wsMaximized);
        EXPECT_EQ(f.unMaximizedWidth, 640);
    }
    EXPECT_EQ(xml.readInteger("Forms\\Main\\height", 0), 480);
    EXPECT_EQ(xml.RootNode(), rootBefore) << "the file's root node is put back";
}

TEST_F(FormFixture, FixedBorderWritesAndReadsNoSize) {
    win.sizeable = false;
    TMemIniFile ini;
    form.SaveSizeInfo(&ini, "Dlg");
    form.SaveSizeInfo(TRegistryKey{"Software\\Q\\Dlg"});
    EXPECT_FALSE(ini.ValueExists("Dlg", "width"));
    EXPECT_FALSE(ini.ValueExists("Dlg", "height"));
    EXPECT_FALSE(Registry::read_dword(RegistryRoot::CurrentUser, "Software\\Q\\Dlg", "width").has_value());
    ini.WriteInteger("Dlg", "width", 999);
    form.LoadSizeInfo(&ini, "Dlg");
    EXPECT_EQ(win.bounds.Width, 400);
}

TEST_F(FormFixture, StoredMinimizedComesBackNormal) {
    TMemIniFile ini;
    ini.SetText("[F]\nleft=10\ntop=20\nWindowState=1\n");
    win.state = TWindowState::wsMaximized;
    form.LoadSizeInfo(&ini, "F");
    EXPECT_EQ(win.state, TWindowState::wsNormal);
    EXPECT_EQ(win.bounds.Left, 10);
}

TEST_F(FormFixture, MissingRegistryKeyCentresOnThePrimaryScreen) {
    form.loadSizeInfo(TRegistryKey{"Software\\Nothing\\Here"});
    EXPECT_EQ(win.bounds, (TQelRect{(1920 - 400) / 2, (1080 - 300) / 2, 400, 300}));
}

TEST(ForceWindowOnMonitor, Cases) {
    const std::vector<TQelRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        TQelRect in;
        std::vector<TQelRect> monitors;
        TQelRect out;
    } cases[] = {
        {"inside stays", {100, 100, 400, 300}, two, {100, 100, 400, 300}},
        {"right and below moves back to touch", {3000, 2000, 400, 300}, two, {2800, 780, 400, 300}},
        {"left and above moves in", {-500, -400, 400, 300}, two, {0, 0, 400, 300}},
        {"larger than the union aligns left and top", {-10, -10, 4000, 2000}, two, {0, 0, 4000, 2000}},
        {"monitor left of the primary", {-3000, 10, 400, 300}, {{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}},
         {-1280, 10, 400, 300}},
        {"in the gap below the smaller monitor stays", {2000, 1030, 300, 50}, two, {2000, 1030, 300, 50}},
    };
    for (const auto& c : cases) EXPECT_EQ(ForceRectOnMonitors(c.in, c.monitors), c.out) << c.what;
}

TEST_F(FormFixture, StateEventsAndAfterShowOnce) {
    std::vector<std::string> log;
    form.OnNormalize = [&](void*) { log.push_back("normal"); };
    form.OnMinimize = [&](void*) { log.push_back("min"); };
    form.OnMaximize = [&](void*) { log.push_back("max"); };
    form.OnRestore = [&](void*) { log.push_back("restore"); };
    form.OnAfterFormShow = [&](void*) { log.push_back("aftershow"); };
    form.WMSize(TWindowState::wsMinimized, 0, 0);
    form.WMSize(TWindowState::wsMinimized, 0, 0);
    form.WMSize(TWindowState::wsMaximized, 1920, 1080);
    form.WMSize(TWindowState::wsMinimized, 0, 0);
    form.WMSize(TWindowState::wsNormal, 500, 400);
    EXPECT_EQ(log, (std::vector<std::string>{"min", "max", "restore", "min", "normal", "restore"}));
    EXPECT_EQ(form.unMaximizedWidth, 500);
    log.clear();
    form.BecameVisible();
    EXPECT_TRUE(log.empty()) << "posted, not called";
    loop.run_until_idle();
    form.BecameVisible();  // hidden and shown again
    form.BecameVisible();
    loop.run_until_idle();
    EXPECT_EQ(log, std::vector<std::string>{"aftershow"});
    {
        FakeWindow w2;
        auto gone = std::make_unique<TQelFormState>(w2);
        gone->OnAfterFormShow = [&](void*) { log.push_back("dead"); };
        gone->BecameVisible();
    }
    loop.run_until_idle();
    EXPECT_EQ(log.size(), 1u) << "a form destroyed before the post runs fires nothing";
}

TEST(RunProgram, ErrorTable) {
    struct Case {
        int err;
        const char* text;
    } cases[] = {
        {ENOENT, "The system cannot find the file specified."},
        {EMFILE, "The system cannot open the file."},
        {EACCES, "Access is denied."},
        {ENOMEM, "Not enough storage is available to process this command."},
        {ENOEXEC, "An attempt was made to load a program with an incorrect format."},
        {ENODEV, "The system cannot find the drive specified."},
        {EBUSY, "The device is not ready."},
        {EIO, "The drive cannot locate a specific area or track on the disk."},
        {ENOMEDIUM, "The specified disk or diskette cannot be accessed."},
        {EMEDIUMTYPE, "Program stopped because alternate diskette was not inserted."},
        {ELIBEXEC, "Cannot run /x/p in Windows NT mode."},
        {ELIBBAD, "The operating system cannot run /x/p."},
        {EISDIR, "/x/p is not a valid Windows NT application."},
        {ETIMEDOUT, "110"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunProgramErrorText(c.err, "/x/p"), c.text);
}

TEST(RunProgram, StartsWithArgumentsAndRaisesTheTableText) {
    const fs::path dir = fs::temp_directory_path() / ("qel_run_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "tool.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // A quote in a value stays inside its argument.
    const int pid = RunProgram("/no/such/folder/tool.sh", {"/device=Site \"A\" --x", "two"}, dir.string());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(qel::platform::wait_process(pid), 0);
    std::ifstream in(dir / "args.txt");
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "/device=Site \"A\" --x|two|");

    try {
        RunProgram((dir / "missing.exe").string(), {}, "");
        FAIL() << "no error raised";
    } catch (const EOSError& e) {
        EXPECT_EQ(std::string(e.what()), "The system cannot find the file specified.");
    }
    std::ofstream(dir / "data.txt") << "x";
    EXPECT_EQ(OpenWithShell((dir / "absent.txt").string(), {}, ""), 0);
    const int shellPid = OpenWithShell("tool.sh", {"x"}, dir.string());
    EXPECT_GT(shellPid, 0) << "an executable starts directly";
    qel::platform::wait_process(shellPid);
    fs::remove_all(dir);
}
