// The Clock/Program page of the main window against the hosted stand-in
// (its built-in world): the time-zone offset picker shows the selected
// logger's own setting, Set Clock writes the picker to that logger alone,
// and the logger's clock follows the offset.
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/ui/MainForm.h"
#include "quorvel/ui/PageForms.h"
#include "quorvel/frame/QelInputControls.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_stations.h"

#include <gtest/gtest.h>

#include "MainTestSupport.h"
#include "MainWindowPlace.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

using maintest::PumpUntil;

std::vector<std::uint8_t> Int4(std::int32_t v) {
    const auto u = std::uint32_t(v);
    return {std::uint8_t(u >> 24), std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)};
}

std::int32_t Int4Of(const std::vector<std::uint8_t>& b) {
    if (b.size() != 4) return -1;
    return std::int32_t(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]);
}

constexpr std::int32_t kHourMs = 3600000;
constexpr std::int64_t kHourNs = std::int64_t(kHourMs) * 1000000;

}  // namespace

TEST(ClockOffsetWindow, PickerFollowsTheLoggerAndSetClockWritesOnlyItsOwn) {
    const maintest::MainWindowPlace place("qclockwx");
    std::vector<std::string> messages;
    auto* form = maintest::StartMainWindow(place, messages);
    ASSERT_TRUE(form);
    ASSERT_TRUE(PumpUntil([&] { return form->lbLgrs->GetItemCount() == 3; }));
    auto& stand = qel::mirex::library_server();
    // Hilltop keeps +1 h, Riverside none.
    ASSERT_TRUE(stand.set_device_setting("Hilltop", 20, Int4(kHourMs)));
    ASSERT_TRUE(stand.set_device_setting("Riverside", 20, Int4(0)));
    auto known = [&](const char* logger, std::int32_t ms) {
        const TDevSettings* s = form->Logic().QelDeviceSettings.GetSettingsForDevice(logger);
        return s && s->GetTimeZoneDiff() == ms;
    };
    ASSERT_TRUE(PumpUntil([&] { return known("Hilltop", kHourMs) && known("Riverside", 0); }));
    TClockProgramPanel* page = form->PnlMain;
    auto connect = [&](int line) {
        form->lbLgrs->SetSelection(line);
        wxCommandEvent dbl(wxEVT_LISTBOX_DCLICK, form->lbLgrs->GetId());
        dbl.SetInt(line);
        dbl.SetEventObject(form->lbLgrs);
        form->lbLgrs->GetEventHandler()->ProcessEvent(dbl);
        return PumpUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csConnected; });
    };
    auto disconnect = [&] {
        wxKeyEvent alt(wxEVT_CHAR_HOOK);
        alt.m_keyCode = 'C';
        alt.m_altDown = true;
        form->GetEventHandler()->ProcessEvent(alt);
        return form->Logic().States().ConnState() == TConnectionState::csDisconnected;
    };

    // Hilltop (line 0): the picker shows its +1 h.
    ASSERT_TRUE(connect(0));
    ASSERT_EQ(form->Logic().Loggers.CurrLgrName(), "Hilltop");
    EXPECT_EQ(page->IntPickClockOffset->Interval(), kHourMs);
    ASSERT_TRUE(disconnect());

    // Riverside (line 1): its own 0, not Hilltop's hour. Set Clock leaves
    // its offset 0 and sets its clock to the server's; Hilltop keeps +1 h.
    ASSERT_TRUE(connect(1));
    ASSERT_EQ(form->Logic().Loggers.CurrLgrName(), "Riverside");
    EXPECT_EQ(page->IntPickClockOffset->Interval(), 0);
    ASSERT_TRUE(qel::mirex::station_clock_offset(stand, "Riverside"));
    test::Click(page->BtnSetClock);
    ASSERT_TRUE(PumpUntil([&] { return !page->StaticLgrTime->GetLabel().empty(); }));
    EXPECT_EQ(Int4Of(stand.device_setting("Riverside", 20)), 0);
    EXPECT_EQ(Int4Of(stand.device_setting("Hilltop", 20)), kHourMs);
    EXPECT_EQ(qel::mirex::station_clock_offset(stand, "Riverside"), 0);

    // An offset of -5 h chosen for Riverside is its setting 20 and its
    // clock: the logger shows the server's time less 5 hours.
    page->IntPickClockOffset->SetInterval(-5LL * kHourMs);
    test::Click(page->BtnSetClock);
    ASSERT_TRUE(PumpUntil([&] { return Int4Of(stand.device_setting("Riverside", 20)) == -18000000; }));
    ASSERT_TRUE(PumpUntil([&] { return qel::mirex::station_clock_offset(stand, "Riverside") == -5 * kHourNs; }));
    EXPECT_EQ(Int4Of(stand.device_setting("Hilltop", 20)), kHourMs);
    // The clock display: the logger 5 hours behind the PC.
    page->StaticLgrTime->SetLabel("");
    ASSERT_TRUE(PumpUntil([&] { return !page->StaticLgrTime->GetLabel().empty(); }, 4000));
    const std::string lgr = page->StaticLgrTime->GetLabel().ToStdString();
    const TDateTime now = page->Logic().PCNow();
    bool fiveHoursBehind = false;
    for (int seconds = -3; seconds <= 1 && !fiveHoursBehind; ++seconds)
        fiveHoursBehind = lgr == FormatDateTime("ddddd tt", now - 5.0 / 24 + seconds / 86400.0);
    EXPECT_TRUE(fiveHoursBehind) << lgr << " at " << FormatDateTime("ddddd tt", now);
    EXPECT_TRUE(test::Screenshot(form, "main_window_clock_offset"));
    ASSERT_TRUE(disconnect());

    // Back on Hilltop the picker shows its hour again.
    ASSERT_TRUE(connect(0));
    EXPECT_EQ(page->IntPickClockOffset->Interval(), kHourMs);
    ASSERT_TRUE(disconnect());
    EXPECT_TRUE(messages.empty()) << messages.front();
    form->Destroy();
    test::Pump();
}

}  // namespace quorvel
