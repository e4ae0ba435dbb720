// The program file summary's logic without widgets: against the in-process
// stand-in (the rows and free space of a logger's files, the poll of its
// table information, a repeated open), and without a server on a clock
// moved by hand (the wait before a repeated listing).
#include "quorvel/ui/SendSummaryModel.h"

#include "NetmapRig.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

class RecordingSummaryView : public iSendSummaryView {
public:
    void Hourglass(bool on) override { busy = on; }
    void ShowSummary(const TSendSummaryList& list) override {
        shown = list;
        ++shows;
    }
    bool busy = true;
    int shows = 0;
    TSendSummaryList shown;
};

std::vector<std::string> Captions(const TSendSummaryList& list) {
    std::vector<std::string> out;
    for (const TSummaryRow& r : list.rows) out.push_back(r.caption);
    return out;
}

class SendSummaryModelRig : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});  // "," and "."
        rig.Connect();
        rig.stand().add_device(44, "Canyon", "IPPort_1");
        model.caManager.OnAreaPolled = [this](void*, const std::string& logger, const std::string& area, int code) {
            polled.push_back(logger + " " + area + " " + std::to_string(code));
        };
    }
    void TearDown() override { SetFormatSettings(saved); }

    TFormatSettings saved;
    netmaptest::Rig rig;
    RecordingSummaryView view;
    TSendSummaryModel model{view};
    std::vector<std::string> polled;
};

// The first open lists the logger's files once the clients have logged on;
// after each listing the station's table information is polled, from the
// area "DataTableInfo" when the station has one, else from "Status". A
// repeated open lists again after the wait.
TEST_F(SendSummaryModelRig, ListsTheFilesAndPollsTheTableInformationAfterEachListing) {
    model.Open(&rig.conn, "Canyon");
    ASSERT_TRUE(rig.Until([&] { return view.shows > 0; }));
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(Captions(view.shown), (std::vector<std::string>{"CPU:Pump.qpa", "CPU:Calib.qpa", "CRD:Pump.Hourly.dat",
                                                              "CRD:Pump.Public.dat"}));
    EXPECT_EQ(view.shown.rows[0].runOptions, "Run Always");
    EXPECT_TRUE(view.shown.rows[0].selected);
    EXPECT_EQ(view.shown.freeBytes.rfind("CPU Bytes Free: ", 0), 0u) << view.shown.freeBytes;
    EXPECT_NE(view.shown.freeBytes.find(" KB  CRD Bytes Free: "), std::string::npos) << view.shown.freeBytes;

    // A column click sorts the rows and shows them again.
    const int shows = view.shows;
    model.SortBy(0);
    EXPECT_EQ(view.shows, shows + 1);
    EXPECT_EQ(Captions(view.shown), (std::vector<std::string>{"CPU:Calib.qpa", "CPU:Pump.qpa", "CRD:Pump.Hourly.dat",
                                                              "CRD:Pump.Public.dat"}));

    // The first listing may come before the station's areas are known; the
    // next ones poll.
    ASSERT_TRUE(rig.Until([&] { return !model.caManager.GetCollectAreas("Canyon").empty(); }));
    struct Case {
        const char* clone;  // an area made before the open ("" none)
        const char* polled;
    };
    const Case cases[] = {{"", "Canyon Status 1"}, {"DataTableInfo", "Canyon DataTableInfo 1"}};
    for (const Case& c : cases) {
        if (c.clone[0]) {
            ASSERT_TRUE(model.caManager.CloneCollectArea("Canyon", "Status", c.clone, false));
            ASSERT_TRUE(rig.Until([&] { return model.caManager.ViewPersistence("Canyon", c.clone) != -1; }));
        }
        polled.clear();
        view.busy = true;
        const int before = view.shows;
        model.Open(&rig.conn, "Canyon");
        EXPECT_TRUE(model.FileTimer.Enabled());
        ASSERT_TRUE(rig.Until([&] { return !polled.empty(); })) << c.polled;
        EXPECT_FALSE(model.FileTimer.Enabled());
        EXPECT_GT(view.shows, before);
        EXPECT_FALSE(view.busy);
        EXPECT_EQ(polled, std::vector<std::string>{c.polled});
    }
}

// The server closing the file manager's session detaches both clients.
TEST_F(SendSummaryModelRig, AClosedSessionDetachesTheClients) {
    model.Open(&rig.conn, "Canyon");
    ASSERT_TRUE(rig.Until([&] { return view.shows > 0; }));
    ASSERT_GT(rig.stand().close_device_sessions("Canyon"), 0u);
    ASSERT_TRUE(rig.Until([&] { return model.FileManager.ServerConnection() == nullptr; }));
    EXPECT_EQ(model.caManager.ServerConnection(), nullptr);
}

// Without a server: a repeated open asks for the listing 350 ms later on
// the loop's clock.
TEST(SendSummaryModelOffline, ARepeatedOpenWaitsOnTheLoopsClock) {
    auto clock = std::make_shared<qel::platform::ManualClock>(5000);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    TServerConnection conn;  // never connected
    RecordingSummaryView view;
    TSendSummaryModel model{view};
    model.Open(&conn, "Canyon");
    EXPECT_EQ(model.FileManager.ServerConnection(), &conn);
    EXPECT_EQ(model.caManager.ServerConnection(), &conn);
    EXPECT_FALSE(model.FileTimer.Enabled());
    model.Open(&conn, "Mesa");
    EXPECT_EQ(model.currStation, "Mesa");
    EXPECT_TRUE(model.FileTimer.Enabled());
    loop.advance(349);
    EXPECT_TRUE(model.FileTimer.Enabled());
    loop.advance(1);
    EXPECT_FALSE(model.FileTimer.Enabled());  // fired once, and stopped itself
    // A listing of any station, with any outcome, fills the list and ends the
    // busy cursor.
    model.FileManager.OnFilesUpdated(nullptr, "Elsewhere", 3);
    EXPECT_EQ(view.shows, 1);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(Captions(view.shown), std::vector<std::string>{});
}

}  // namespace
