// The about box and splash rules: splash geometry at 144 dpi, the splash
// close times on the injected clock, the about window's layout, the module
// scan over a small folder tree and the versions export text.
#include "quorvel/ui/AboutBoxLogic.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(AboutSplash, GeometryAt144Dpi) {
    const TSplashGeometry g = SplashGeometryFor(144);
    EXPECT_DOUBLE_EQ(g.zoom, 1.5);
    EXPECT_EQ(g.zoomPercent, 150);
    EXPECT_EQ(g.width, 794);   // 529 x 1.5 = 793.5
    EXPECT_EQ(g.height, 290);  // 193 x 1.5 = 289.5
    EXPECT_DOUBLE_EQ(g.product.size, 26.25);
    EXPECT_NEAR(g.product.x, 157.6575, 1e-9);
    EXPECT_NEAR(g.product.y, 90.09, 1e-9);
    EXPECT_NEAR(g.build.y, 165.165, 1e-9);
    EXPECT_NEAR(g.copyright.x, 60.06, 1e-9);
    const TSplashGeometry plain = SplashGeometryFor(96);
    EXPECT_EQ(plain.width, 529);
    EXPECT_EQ(plain.height, 193);
}

class AboutSplashClock : public ::testing::Test {
protected:
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(0);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scoped{loop};
};

struct AboutFakeSplash : iSplashWindow {
    explicit AboutFakeSplash(std::vector<std::string>& log) : events(log) {}
    void Execute() override { events.push_back("show"); }
    void CloseWindow() override { events.push_back("close"); }
    std::vector<std::string>& events;
};

TEST_F(AboutSplashClock, SplashClosesAtTheFirstTickAfterCanClose) {
    struct Case { std::uint64_t canCloseAt, closedAt; } cases[] = {{1000, 1750}, {2000, 3500}, {1750 + 1, 3500}};
    for (const auto& c : cases) {
        std::vector<std::string> events;
        std::uint64_t closedAt = 0;
        const std::uint64_t start = clock->now_ms();
        TQelSplashScreen splash([&](TSplashType type) {
            EXPECT_EQ(type, Quorvel);
            return std::make_unique<AboutFakeSplash>(events);
        });
        splash.ShowSplash(1750, false, Quorvel);
        EXPECT_TRUE(splash.SplashShowing());
        EXPECT_FALSE(splash.CanClose());
        loop.advance(c.canCloseAt);
        splash.SetCanClose(true);
        EXPECT_TRUE(splash.SplashShowing()) << c.canCloseAt;
        while (splash.SplashShowing() && clock->now_ms() - start < 10000) {
            loop.advance(1);
            if (!splash.SplashShowing()) closedAt = clock->now_ms() - start;
        }
        EXPECT_EQ(closedAt, c.closedAt) << c.canCloseAt;
        EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    }
}

TEST_F(AboutSplashClock, SplashWithoutMinimumTimeClosesWhenAllowed) {
    std::vector<std::string> events;
    TQelSplashScreen splash([&](TSplashType) { return std::make_unique<AboutFakeSplash>(events); });
    splash.ShowSplash(0, true, Tesklin);
    EXPECT_TRUE(splash.CanClose());
    splash.SetCanClose(true);
    EXPECT_FALSE(splash.SplashShowing());
    splash.CloseSplash();  // nothing left to close
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
}

TEST_F(AboutSplashClock, AboutSplashWaitsForTheProgramWhenAsked) {
    int closed = 0;
    TAboutSplashRule rule([&] { ++closed; });
    rule.ShowSplash(1750, true);
    loop.advance(4000);
    EXPECT_EQ(closed, 0);
    rule.CloseSplash();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(rule.SplashShowing());

    rule.ShowSplash(1750, false);
    loop.advance(1749);
    EXPECT_EQ(closed, 1);
    loop.advance(1);
    EXPECT_EQ(closed, 2);
}

TEST(AboutLayout, StacksVisibleElementsAndCentresTheButtonRow) {
    TAboutLayout l;
    l.icon = {true, 0, 0, 96, 96};
    l.product = {true, 0, 0, 200, 22};
    l.fileVersion = {true, 0, 0, 120, 14};
    l.additional = {false, 0, 0, 300, 14};
    l.serverVersion = {true, 0, 0, 150, 14};
    l.copyright = {true, 0, 0, 180, 14};
    l.website = {true, 0, 0, 140, 14};
    l.btnOK = {true, 0, 0, 75, 25};
    l.btnVersions = {true, 0, 0, 75, 25};
    l.btnCustom = {true, 0, 0, 75, 25};
    l.listVersions = {false, 0, 0, 0, 200};
    LayoutAboutHorizontal(l);
    // Widest label 300 (hidden ones count) + icon 96 + 8 = 404: (529 - 404) / 2 = 62.
    EXPECT_EQ(l.icon.left, 62);
    EXPECT_EQ(l.product.left, 166);
    EXPECT_EQ(l.listVersions.left, 8);
    EXPECT_EQ(l.listVersions.width, 513);

    ApplyAboutShowState(l, ssNormal, true, false);
    LayoutAboutButtons(l, true, false);
    LayoutAboutVertical(l);
    EXPECT_EQ(l.topMargin, 132);
    EXPECT_EQ(l.product.top, 144);
    EXPECT_EQ(l.icon.top, 144);
    EXPECT_EQ(l.fileVersion.top, 169);
    EXPECT_EQ(l.serverVersion.top, 186);  // the hidden additional line takes no space
    EXPECT_EQ(l.copyright.top, 203);
    EXPECT_EQ(l.website.top, 220);
    EXPECT_EQ(l.btnOK.top, 258);  // 220 + 14 + 12, then 12 more
    EXPECT_EQ(l.btnVersions.top, 258);
    EXPECT_EQ(l.clientHeight, 258 + 25 + 12 + 8);
    // Row 75 + 75 + 8 = 158: OK at (529 - 158) / 2 = 185, Versions after a gap.
    EXPECT_EQ(l.btnOK.left, 185);
    EXPECT_EQ(l.btnVersions.left, 268);
    EXPECT_FALSE(l.btnCustom.visible);

    ApplyAboutShowState(l, ssVersions, false, true);
    LayoutAboutButtons(l, false, true);
    LayoutAboutVertical(l);
    EXPECT_TRUE(l.btnVersions.visible);
    EXPECT_TRUE(l.listVersions.visible);
    EXPECT_EQ(l.listVersions.top, 258 + 25 + 12);
    EXPECT_EQ(l.clientHeight, 258 + 25 + 12 + 200 + 8);
    EXPECT_EQ(l.btnCustom.left, l.btnOK.right() + 8);
    EXPECT_EQ(AboutCustomButtonWidth(l, 40), 172);  // 40 + the top margin 132
    EXPECT_EQ(AboutCustomButtonWidth(l, -100), 75);

    ApplyAboutShowState(l, ssSplash, true, true);
    EXPECT_FALSE(l.btnOK.visible || l.btnVersions.visible || l.btnCustom.visible || l.listVersions.visible);
    EXPECT_EQ(AboutBackgroundHeight(1280, 529, 193), 467);

    // Only the product line: the buttons stay 12 pixels below the icon.
    l.fileVersion.visible = l.serverVersion.visible = l.copyright.visible = l.website.visible = false;
    ApplyAboutShowState(l, ssNormal, true, false);
    LayoutAboutVertical(l);
    EXPECT_EQ(l.btnOK.top, 144 + 96 + 12);
}

TEST(AboutModules, ScanFindsModulesInSubfoldersAndSkipsWhatItCannotRead) {
    const fs::path root = fs::temp_directory_path() / ("about_scan_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    fs::create_directories(root / "locked");
    const auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    touch(root / "LIB.DLL");
    touch(root / "readme.txt");
    touch(root / "libqel.so.3");
    touch(root / "sub" / "tool.exe");
    touch(root / "locked" / "hidden.dll");
    touch(root / "runme");
    fs::permissions(root / "runme", fs::perms::owner_exec, fs::perm_options::add);
    // The build tree's benchmarks, fuzz targets, replays and probes beside
    // the programs are not the suite's modules.
    for (const char* dev : {"trellangraph_layout_bench", "qelcore_xml_benchmark", "mirex-replay", "qel_fuzz_replay",
                            "quorvel_wizard_fuzz_defaults", "qel_instance_probe", "Quorvel_UI_Tests"}) {
        touch(root / dev);
        fs::permissions(root / dev, fs::perms::owner_exec, fs::perm_options::add);
        EXPECT_TRUE(IsDevelopmentProgram(dev)) << dev;
    }
    for (const char* program : {"trellangraph", "setwright", "mirex-server", "lumacomp-lx105c", "qel-trace"})
        EXPECT_FALSE(IsDevelopmentProgram(program)) << program;
    fs::create_directory_symlink(root / "sub", root / "link");
    fs::permissions(root / "locked", fs::perms::none);
    const bool canStillRead = ::access((root / "locked").c_str(), R_OK) == 0;  // a privileged user

    const auto files = ScanModules({root.string()}, {root.string() + "/extra.ocx", (root / "LIB.DLL").string()});
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(fs::path(f).filename().string());
    if (canStillRead)
        names.erase(std::remove(names.begin(), names.end(), "hidden.dll"), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"extra.ocx", "LIB.DLL", "libqel.so.3", "runme", "tool.exe"}));

    const TModuleRow row = ModuleRow((root / "LIB.DLL").string(), "Not available");
    EXPECT_EQ(row.caption, "  LIB.DLL");
    EXPECT_EQ(row.version, "Not available");
    EXPECT_FALSE(row.dateTime.empty());
    fs::permissions(root / "locked", fs::perms::owner_all);
    fs::remove_all(root);
}

TEST(AboutModules, ExportTextTrimsFieldsAndEndsLinesWithCrLf) {
    const std::vector<TModuleRow> rows = {{"  a.dll", "1.2.3.4 ", "2026-01-02 03:04:05", "/x/a.dll"},
                                          {"  b.exe", "Not available", "", "/y/b.exe"}};
    EXPECT_EQ(ModuleRowsText({"Module Name", "Version", "Date/Time", "File Path"}, rows),
              "Module Name\tVersion\tDate/Time\tFile Path\r\n"
              "a.dll\t1.2.3.4\t2026-01-02 03:04:05\t/x/a.dll\r\n"
              "b.exe\tNot available\t\t/y/b.exe\r\n");
    EXPECT_EQ(ProposedVersionsFileName(""), "FileVersions.txt");
    EXPECT_EQ(ProposedVersionsFileName("mine.txt"), "mine.txt");
    EXPECT_EQ(AboutColumnWidth(100), 135);
}

}  // namespace
}  // namespace quorvel
