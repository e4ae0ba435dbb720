// Message dialogs: button roles and order, layout metrics, the Ctrl+C
// text, and the timed message's minimum show time on the injected clock.
#include "quorvel/frame/QelNotification.h"
#include "quorvel/frame/TimedMessage.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

using namespace quorvel;
using B = TQelMsgDlgBtn;

TEST(MessageDialog, DefaultAndCancelButtons) {
    struct Case {
        TQelMsgDlgButtons set;
        B def;
        std::optional<B> cancel;
    } cases[] = {
        {{B::mb_Yes, B::mb_No}, B::mb_Yes, B::mb_No},
        {{B::mb_Abort, B::mb_Retry, B::mb_Ignore}, B::mb_Retry, std::nullopt},
        {TQelMsgDlgButtons(4), B::mb_OK, B::mb_OK},
        {{B::mb_OK, B::mb_Cancel}, B::mb_OK, B::mb_Cancel},
        {{B::mb_Yes, B::mb_No, B::mb_Cancel}, B::mb_Yes, B::mb_Cancel},
        {TQelMsgDlgButtons(2048), B::mb_Retry, B::mb_Cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultButton(c.set), c.def) << c.set.Bits();
        EXPECT_EQ(CancelButton(c.set), c.cancel) << c.set.Bits();
    }
}

TEST(MessageDialog, ButtonsInEnumerationOrderAndLaidOut) {
    const TQelMsgDlgButtons set{B::mb_Help, B::mb_Cancel, B::mb_Reset, B::mb_Merge};
    std::array<int, kQelMsgDlgBtnCount> widths{};
    widths[static_cast<int>(B::mb_Merge)] = 120;  // a long translated caption
    // Average character 7 x 13: margins 14/13, spacing 18/16, button 88 x 23, gap 7.
    const TMsgDlgLayout l = LayoutMessageDialog(7, 13, 200, 26, TQelMsgDlgType::mt_Error, set, widths);
    EXPECT_EQ(l.Metrics.HorzMargin, 14);
    EXPECT_EQ(l.Metrics.VertMargin, 13);
    EXPECT_EQ(l.Metrics.ButtonWidth, 88);
    EXPECT_EQ(l.Metrics.ButtonHeight, 23);
    ASSERT_EQ(l.Buttons.size(), 4u);
    EXPECT_EQ(l.Buttons[0].first, B::mb_Merge);
    EXPECT_EQ(l.Buttons[1].first, B::mb_Reset);
    EXPECT_EQ(l.Buttons[2].first, B::mb_Cancel);
    EXPECT_EQ(l.Buttons[3].first, B::mb_Help);
    const int group = 4 * 120 + 3 * 7;
    EXPECT_EQ(l.ClientWidth, group + 2 * 14);
    EXPECT_EQ(l.Buttons[0].second, (TQelRect{14, 32 + 13 + 16, 120, 23}));
    EXPECT_EQ(l.ClientHeight, 32 + 23 + 16 + 2 * 13);
    EXPECT_EQ(l.Message, (TQelRect{14 + 18 + 32, 13, 200, 26})) << "right of the icon";
    EXPECT_EQ(MsgDlgButtonInfo(B::mb_Help).ModalResult, mrNone);
    EXPECT_EQ(MsgDlgButtonCaption(B::mb_NoToAll), "N&o to All");
}

TEST(MessageDialog, CtrlCText) {
    const std::string d(27, '-');
    EXPECT_EQ(MessageDialogClipboardText("Error", "abc", {"OK"}),
              d + "\r\nError\r\n" + d + "\r\nabc\r\n" + d + "\r\nOK   \r\n" + d + "\r\n");
    EXPECT_EQ(MessageDialogClipboardText("Confirm", "x", {"&Yes", "&No"}),
              d + "\r\nConfirm\r\n" + d + "\r\nx\r\n" + d + "\r\nYes   No   \r\n" + d + "\r\n");
}

namespace {

struct FakeView : iTimedMessageView {
    std::string* text;
    int* alive;
    FakeView(std::string* t, int* a) : text(t), alive(a) { ++*alive; }
    ~FakeView() override { --*alive; }
    void SetText(const std::string& t) override { *text = t; }
    bool IsShown() const override { return true; }
};

struct TimedFixture : ::testing::Test {
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(0);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    std::string text;
    int views = 0;
    int closes = 0;
    std::vector<bool> parentEnabled;
    TTimedMessage msg;
    void SetUp() override {
        msg.CreateView = [this](TTimedMessage& self, const std::string& t) {
            text = t;
            auto v = std::make_unique<FakeView>(&text, &views);
            self.MessageFormShow();
            return v;
        };
        msg.OnMessageClose = [this](void*) { ++closes; };
        msg.AutoEnableDisableParent = true;
        msg.EnableCallingForm = [this](bool e) { parentEnabled.push_back(e); };
        msg.minShowTime = 1000;
    }
};

}  // namespace

TEST_F(TimedFixture, EarlyCloseWaitsForTheMinimumTime) {
    msg.ShowMsg("Attempting to communicate with the datalogger.");
    EXPECT_TRUE(msg.Showing());
    EXPECT_EQ(parentEnabled, std::vector<bool>{false});
    loop.advance(200);
    msg.Close();
    EXPECT_TRUE(msg.Showing());
    loop.advance(799);
    EXPECT_TRUE(msg.Showing());
    EXPECT_EQ(closes, 0);
    loop.advance(1);
    EXPECT_FALSE(msg.Showing());
    EXPECT_EQ(views, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(parentEnabled, (std::vector<bool>{false, true}));
}

TEST_F(TimedFixture, LateCloseActsAtOnceAndZeroMinimumNeverWaits) {
    msg.ShowMsg("a");
    loop.advance(1500);
    EXPECT_TRUE(msg.Showing()) << "the minimum time alone closes nothing";
    msg.Close();
    EXPECT_FALSE(msg.Showing());
    EXPECT_EQ(closes, 1);

    msg.minShowTime = 0;
    msg.ShowMsg("b");
    msg.Close();
    EXPECT_FALSE(msg.Showing());
    EXPECT_EQ(closes, 2);
}

TEST_F(TimedFixture, NewMessageRestartsTheTimeAndTextUpdates) {
    msg.ShowMsg("first");
    loop.advance(900);
    msg.ShowMsg("second");
    EXPECT_EQ(views, 1) << "the first dialog is replaced";
    msg.Close();
    loop.advance(200);
    EXPECT_TRUE(msg.Showing()) << "the minimum time restarted with the new message";
    msg.setMsgText("third");
    EXPECT_EQ(text, "third");
    loop.advance(800);
    EXPECT_FALSE(msg.Showing());
    int clicked = -1;
    msg.OnButtonClicked = [&](void*, int r) { clicked = r; };
    msg.MessageFormButtonClick(mrOk);
    EXPECT_EQ(clicked, mrOk);
}
