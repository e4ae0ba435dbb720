// Path shortening, file-dialog filters, progress texts, the repeating
// timer on the injected clock, and the run, stop and restart choices.
#include "quorvel/client/QelLocale.h"
#include "quorvel/frame/FrameLogic.h"
#include "quorvel/frame/QelTimer.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(ShortenPath, StepsUntilOnlyTheFileNameIsLeft) {
    std::vector<std::string> tried;
    auto width = [&](const std::string& s) {
        tried.push_back(s);
        return static_cast<int>(s.size());
    };
    EXPECT_EQ(ShortenPathToWidth("C:\\Data\\Loggers\\Site1\\file.dat", width, 1), "file.dat");
    EXPECT_EQ(tried, (std::vector<std::string>{"C:\\Data\\Loggers\\Site1\\file.dat", "C:\\...\\Loggers\\Site1\\file.dat",
                                               "C:\\...\\Site1\\file.dat", "C:\\...\\file.dat", "...\\file.dat"}));
    EXPECT_EQ(ShortenPathToWidth("C:\\Data\\Loggers\\Site1\\file.dat", width, 24), "C:\\...\\Site1\\file.dat");
    EXPECT_EQ(ShortenPathToWidth("/home/user/qel/data.dat", width, 14), "/.../data.dat");
    EXPECT_EQ(ShortenPathToWidth("/home/user/qel/data.dat", width, 12), ".../data.dat");
    std::string p = "\\";
    DropFirstFolder(p);
    EXPECT_EQ(p, "");
    p = "\\a\\b\\";
    DropFirstFolder(p);
    EXPECT_EQ(p, "\\...\\b\\");
}

TEST(FileDialogs, FilterListsPerStationType) {
    const auto t = [](int v) { return static_cast<TOvsDevType>(v); };
    EXPECT_EQ(OpenDialogFilter(t(43), true, false), "Program Files (*.qpb)|*.qpb|LX105 Files (*.bin)|*.bin|");
    EXPECT_EQ(SaveDialogFilter(t(43), false, false),
              "Program Files (*.qpb)|*.qpb|LX105 Files (*.bin)|*.bin|Program Files (*.dld)|*.dld|All Files (*.*)|*.*|");
    EXPECT_EQ(OpenDialogFilter(t(63), true, false),
              "Program Files (*.qpe)|*.qpe|Program Files (*.dld)|*.dld|Datalogger Operating System Files "
              "(*.obj)|*.obj|Daughter Card OBJ Files (*.iobj)|*.iobj|All Files (*.*)|*.*|");
    EXPECT_EQ(OpenDialogFilter(t(7), false, true),
              "Program Files (*.qpg)|*.qpg|Program Files (*.qph)|*.qph|Program Files (*.dld)|*.dld|Wiring Files "
              "(*.qzg)|*.qzg|All Files (*.*)|*.*|");
    EXPECT_EQ(SaveDialogFilter(t(5), true, true),
              "Program Files (*.dld)|*.dld|All Files (*.*)|*.*|Datalogger Operating System Files (*.obj)|*.obj|"
              "Wiring Files (*.qzd)|*.qzd|");
    EXPECT_EQ(OpenDialogFilter(t(60), true, true), "Configuration Files (*.xml)|*.xml|");
    EXPECT_EQ(SaveDialogFilter(t(64), true, false), "Operating System Files (*.obj)|*.obj|");
    EXPECT_TRUE(OpenDialogSingleFile(t(64)));
    EXPECT_FALSE(OpenDialogSingleFile(t(44)));

    const std::string save44 = SaveDialogFilter(t(44), false, false);
    EXPECT_EQ(AddFilterExtension("test", save44, 1), "test.qpa");
    EXPECT_EQ(AddFilterExtension("test.txt", save44, 1), "test.txt");
    EXPECT_EQ(AddFilterExtension("/a.b/test", save44, 2), "/a.b/test.dld");
    EXPECT_EQ(AddFilterExtension("test", save44, 3), "test") << "*.* adds nothing";
    EXPECT_EQ(AddFilterExtension("test", save44, 9), "test");
}

TEST(FileDialogs, NewFolderNames) {
    std::vector<std::string> existing{"/d/NewFolder", "/d/NewFolder_2"};
    auto exists = [&](const std::string& p) { return std::find(existing.begin(), existing.end(), p) != existing.end(); };
    EXPECT_EQ(NewFolderName("/d", exists), "/d/NewFolder_3");
    EXPECT_EQ(NewFolderName("/e/", exists), "/e/NewFolder");
}

TEST(ProgressTexts, LinesGaugeAndStatusPanels) {
    SetFormatSettings(TFormatSettings{});
    EXPECT_EQ(ActivityProgressText(5, 5, "records"), "5 out of 5 records");
    EXPECT_EQ(ActivityGaugePercent(5, 5), 100);
    EXPECT_EQ(ActivityGaugePercent(3, 10), 30);
    EXPECT_EQ(ActivityGaugePercent(0, 0), 0);
    EXPECT_EQ(ActivityGaugePercent(4000000000u, 4000000000u), 100) << "no 32-bit overflow";
    EXPECT_EQ(BytesPerSecText(12345), "12,345  Bps");
    EXPECT_EQ(RecsPerSecText(7), "7  rps");
    EXPECT_EQ(TimeLeftText(1, 2, 3), "Time Left: 01:02:03");
    EXPECT_EQ(ElapsedTimeText(0, 0, 59), "Elapsed Time: 00:00:59");
    EXPECT_EQ(ProgressLabelText(3, 10, "bytes have been sent"), "3 of 10 bytes have been sent");
}

namespace {
struct TimerFixture : ::testing::Test {
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(10000);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
};
}  // namespace

TEST_F(TimerFixture, PeriodRunsFromTheEndOfTheHandler) {
    TQelTimer timer;
    std::vector<std::uint64_t> ticks;
    timer.OnTimer = [&](void*) {
        ticks.push_back(clock->now_ms());
        clock->advance(400);  // a handler that takes 400 ms
    };
    timer.SetInterval(1000);
    timer.SetEnabled(true);
    loop.advance(4300);
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{11000, 12400, 13800}));
}

TEST_F(TimerFixture, IntervalRestartsThePeriodAndDisablingStops) {
    TQelTimer timer;
    std::vector<std::uint64_t> ticks;
    timer.OnTimer = [&](void*) { ticks.push_back(clock->now_ms()); };
    timer.SetInterval(1000);
    timer.SetEnabled(true);
    loop.advance(700);
    timer.SetInterval(1000);
    loop.advance(999);
    EXPECT_TRUE(ticks.empty());
    loop.advance(1);
    EXPECT_EQ(ticks, std::vector<std::uint64_t>{11700});
    timer.OnTimer = [&](void*) {
        ticks.push_back(clock->now_ms());
        timer.SetEnabled(false);
    };
    loop.advance(5000);
    EXPECT_EQ(ticks.size(), 2u) << "a handler that disables the timer stops it";
    timer.SetEnabled(true);
    {
        TQelTimer gone;
        gone.OnTimer = [&](void*) { ticks.push_back(0); };
        gone.SetEnabled(true);
    }
    timer.SetEnabled(false);
    loop.advance(5000);
    EXPECT_EQ(ticks.size(), 2u) << "a destroyed timer never ticks";
}

TEST(RunOptions, ActionTable) {
    struct Case {
        bool checked, enabled, radios, erase, powerUp;
        int action;
        bool warns;
    } cases[] = {
        {true, true, true, true, true, 13, true},    {true, true, true, true, false, 14, true},
        {true, true, true, false, true, 1, true},    {true, true, true, false, false, 10, true},
        {true, true, false, true, true, 1, true},    {true, true, false, true, false, 10, true},
        {false, true, true, true, true, 2, false},   {false, true, false, false, false, -1, false},
        {true, false, true, true, true, 2, false},   {true, false, true, true, false, -1, false},
    };
    for (const auto& c : cases) {
        const TRunChoice r = RunOptionsAction(c.checked, c.enabled, c.radios, c.erase, c.powerUp);
        EXPECT_EQ(r.Action, c.action);
        EXPECT_EQ(!r.MsgStr.empty(), c.warns) << c.action;
    }
    EXPECT_EQ(RunOptionsAction(true, true, false, false, true).MsgStr,
              "All internal data for this datalogger will be erased\r      Are you sure that you wish to proceed?");
    EXPECT_EQ(RunOptionsAction(true, true, true, true, false).MsgStr,
              "All internal data and card data files for this datalogger will be erased.\r                    "
              "Are you sure that you wish to proceed?");
}

TEST(RunOptions, RestartTable) {
    struct Case {
        bool restart, erase, powerUp;
        int action;
        const char* name;
    } cases[] = {
        {false, false, false, 2, ""},       {false, true, true, 2, "prog.qpe"},
        {true, true, true, 13, "prog.qpe"}, {true, true, false, 14, "prog.qpe"},
        {true, false, true, 12, "prog.qpe"}, {true, false, false, 12, ""},
    };
    for (const auto& c : cases) {
        const TRestartChoice r = RestartOptionsAction(c.restart, c.erase, c.powerUp, "prog.qpe");
        EXPECT_EQ(r.Action, c.action);
        EXPECT_EQ(r.ProgramName, c.name) << c.action;
    }
}
