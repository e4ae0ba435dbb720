// The modem-database window's logic without widgets, against the
// in-process stand-in: the pick of a modem, the buttons by access level,
// saving edits when another row is chosen or OK is pressed, a new name and
// a delete, and the server's refusals.
#include "NetmapRig.h"

#include "quorvel/netmap/ModemDataBaseModel.h"

#include "qel/platform/mirex_standin_options.h"

#include <deque>

using namespace netmaptest;

namespace {

const char* kModemWorld = R"J({"serverComputer": {"modems": [
    {"name": "<default modem>", "reset": "ATZ", "init": "AT&F"},
    {"name": "Hayes", "reset": "ATZ0", "init": "ATE0"},
    {"name": "Mine", "reset": "AT&F1", "init": "ATS0=0", "custom": true},
    {"name": "New Modem", "custom": true},
    {"name": "New Modem1", "custom": true}]}})J";

// Holds what a window would show; its list selection and edits are set by
// the test as a user would.
class RecordingModemView : public iModemDataBaseView {
public:
    void ShowModems(const std::vector<TModemRow>& r, int s) override {
        rows = r;
        selected = s;
        ++lists;
    }
    int SelectedRow() const override { return selected; }
    void ShowEntry(const std::string& n, const std::string& r, const std::string& i) override {
        name = n, reset = r, init = i;
    }
    std::string EditedName() const override { return name; }
    std::string EditedReset() const override { return reset; }
    std::string EditedInit() const override { return init; }
    void ShowButtons(const TModemButtons& b) override { buttons = b; }
    bool Ask(const std::string& text, const std::string& caption) override {
        asked.push_back(caption + ": " + text);
        return yes;
    }
    bool AskNewName(const std::string& caption, const std::string& prompt, std::string& value) override {
        asked.push_back(caption + ": " + prompt + " [" + value + "]");
        if (names.empty()) return false;
        value = names.front();
        names.pop_front();
        return true;
    }
    void Say(const std::string& text) override { said.push_back(text); }
    void CloseOk() override { ++closed; }

    std::vector<TModemRow> rows;
    int selected = -1, lists = 0, closed = 0;
    std::string name, reset, init;
    TModemButtons buttons;
    bool yes = true;
    std::deque<std::string> names;
    std::vector<std::string> asked, said;
};

struct ModemModel : ::testing::Test {
    Rig rig{false, kModemWorld};
    RecordingModemView view;
    TModemDataBaseModel model{view};
    void SetUp() override {
        model.Start(&rig.conn, "Not there");
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return view.lists == 1; }));
    }
    // A user's click on a row.
    void Choose(int row) {
        view.selected = row;
        model.Select();
    }
    std::string ServerReset(const std::string& name) {
        for (const auto& m : qel::mirex::modems(rig.stand()))
            if (m.name == name) return m.reset;
        return "(none)";
    }
};

}  // namespace

TEST_F(ModemModel, PicksTheDefaultModemAndEnablesByAccessLevel) {
    ASSERT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.rows[2].name, "Mine");
    EXPECT_TRUE(view.rows[2].custom);
    EXPECT_FALSE(view.rows[1].custom);
    EXPECT_EQ(view.selected, 0);  // the asked modem is not listed
    EXPECT_EQ(model.currentModem, "<default modem>");
    EXPECT_EQ(view.reset, "ATZ");
    EXPECT_FALSE(model.editing);

    struct Case {
        std::uint32_t level;
        int row;
        bool edited;
        TModemButtons want;
    };
    const Case cases[] = {
        {3999, 2, false, {false, false, false, false}},  // custom, below the level
        {3999, 1, false, {false, false, false, false}},  // built in
        {4000, 2, false, {true, true, true, false}},     // custom
        {4000, 1, false, {true, false, false, false}},   // built in
        {4000, 2, true, {false, false, true, true}},     // with edits: only save and cancel
        {4000, -1, false, {true, true, true, false}},    // no row: the buttons keep their states
    };
    view.yes = false;
    for (const Case& c : cases) {
        model.ModemSettings.AnnounceAccessLevel(c.level);
        Choose(c.row);
        if (c.edited) model.Edited();
        EXPECT_EQ(view.buttons, c.want) << c.level << " row " << c.row;
        if (c.row >= 0) EXPECT_EQ(model.currentModem, view.rows[std::size_t(c.row)].name);
        model.CancelEdits();
    }
    EXPECT_EQ(model.currentModem, "");  // no row chosen: none picked
}

// Edits are saved when the user says so before another row shows, or
// before OK closes the window, which then waits for the reloaded list.
TEST_F(ModemModel, EditsAreSavedOnlyWhenTheUserSaysSo) {
    model.ModemSettings.AnnounceAccessLevel(4000);
    Choose(2);
    view.reset = "AT&F1X";
    model.Edited();
    view.yes = false;
    Choose(3);
    EXPECT_EQ(view.asked, std::vector<std::string>{"Modem Database: Save modem changes?"});
    EXPECT_FALSE(model.editing);
    EXPECT_EQ(model.currentModem, "New Modem");
    rig.Settle(200);
    EXPECT_EQ(ServerReset("Mine"), "AT&F1");

    Choose(2);
    view.reset = "AT&F1Y";
    model.Edited();
    view.yes = true;
    model.Ok();
    EXPECT_EQ(view.closed, 0);  // waits for the reloaded list
    EXPECT_TRUE(model.CloseOnUpdate);
    ASSERT_TRUE(rig.Until([&] { return view.closed == 1; }));
    EXPECT_EQ(ServerReset("Mine"), "AT&F1Y");
    EXPECT_EQ(model.currentModem, "Mine");
    EXPECT_EQ(view.reset, "AT&F1Y");

    // OK answered No closes at once and saves nothing.
    model.CloseOnUpdate = false;
    view.reset = "AT&F1Z";
    model.Edited();
    view.yes = false;
    model.Ok();
    EXPECT_EQ(view.closed, 2);
    rig.Settle(200);
    EXPECT_EQ(ServerReset("Mine"), "AT&F1Y");
    // Without edits OK closes without a question.
    view.asked.clear();
    model.CancelEdits();
    model.Ok();
    EXPECT_EQ(view.closed, 3);
    EXPECT_TRUE(view.asked.empty());
    EXPECT_TRUE(view.said.empty()) << view.said.front();
}

// New proposes the first free "New Modem" name and refuses a listed one;
// Delete asks first; the server's refusals are said.
TEST_F(ModemModel, NewDeleteAndTheServersRefusals) {
    model.ModemSettings.AnnounceAccessLevel(4000);
    view.reset = "ATZ9";
    view.names = {"HAYES", "Fresh"};
    model.New();
    EXPECT_EQ(view.asked, (std::vector<std::string>{"New Modem: Enter a name for the new modem. [New Modem2]",
                                                    "New Modem: Enter a name for the new modem. [HAYES]"}));
    EXPECT_EQ(view.said, std::vector<std::string>{"HAYES is already used.\nPlease choose a different name."});
    EXPECT_EQ(model.currentModem, "Fresh");
    ASSERT_TRUE(rig.Until([&] { return view.rows.size() == 6; }));
    EXPECT_EQ(view.selected, 5);
    EXPECT_EQ(ServerReset("Fresh"), "ATZ9");
    EXPECT_TRUE(view.rows[5].custom);

    // Delete: No keeps it, Yes deletes it.
    view.asked.clear();
    view.yes = false;
    model.Delete();
    EXPECT_EQ(view.asked, std::vector<std::string>{"Modem Database: Are you sure you wish to delete Fresh?"});
    view.yes = true;
    model.Delete();
    ASSERT_TRUE(rig.Until([&] { return view.rows.size() == 5; }));
    EXPECT_EQ(ServerReset("Fresh"), "(none)");
    EXPECT_EQ(view.selected, 0);  // the picked one is gone: the default modem
    EXPECT_EQ(model.currentModem, "<default modem>");

    // A built-in entry cannot be changed.
    view.said.clear();
    Choose(1);
    model.Save();
    ASSERT_TRUE(rig.Until([&] { return !view.said.empty(); }));
    EXPECT_EQ(view.said, std::vector<std::string>{"The modem is read only and cannot be changed."});
}
