// Undoable setting edits of the device-settings component against the
// stand-in: the command sequence, segment edits on a dial-string list,
// waiting edits replayed with the defaults, and the edit sent at once.
#include "NetmapRig.h"

#include "quorvel/netmap/QelDeviceSettingsEdits.h"

using namespace netmaptest;

namespace {

void ConnectAll(Rig& rig, Codes& codes) {
    rig.settings.Subscribe(&codes);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsAllSettingsRead) > 0; }, 10000));
}

std::uint32_t Field(const SettingRef& s, const char* name) {
    TQelValue v;
    EXPECT_TRUE(s->GetField(name, v)) << name;
    return v.AsCardinal;
}

std::string Names(const SettingRef& s) {
    std::string out;
    std::string n;
    TQelValue v;
    for (std::uint32_t i = 1; s->GetFieldByIndex(i, n, v); ++i) out += (out.empty() ? "" : ",") + n;
    return out;
}

}  // namespace

// Edit, undo, redo, a new edit cutting off the undone one, cancel; codes 108
// and 109 carry the setting id; Edited stays after undo.
TEST(DeviceSettingsEdits, CommandSequence) {
    Rig rig;
    Codes codes({dsAllSettingsRead, dsCommandDone, dsEditDone, dsEditUndone});
    ConnectAll(rig, codes);
    TDevSettings* d = rig.settings.GetSettingsForDevice("Riverside");
    ASSERT_NE(d, nullptr);
    SettingRef s = d->GetSettingById(2);
    ASSERT_TRUE(s && !s->GetEdited());
    const std::uint32_t original = Field(s, "maxTimeOnline");
    auto edit = [&](std::uint32_t v) { rig.settings.EditSetting(d->Id(), 2, "maxTimeOnline", TQelValue::Card(v)); };

    struct Step { const char* op; std::uint32_t value; bool canUndo, canRedo; } steps[] = {
        {"edit", 100, true, false}, {"edit", 200, true, false}, {"undo", 100, true, true},
        {"undo", original, false, true}, {"redo", 100, true, true}, {"edit", 300, true, false},
        {"undo", 100, true, true}, {"redo", 300, true, false},   // the second edit (200) was cut off
        {"cancel", original, false, false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.op) + " " + std::to_string(st.value));
        const std::string op = st.op;
        if (op == "edit") edit(st.value);
        else if (op == "undo") rig.settings.Undo();
        else if (op == "redo") rig.settings.Redo();
        else rig.settings.Cancel();
        EXPECT_EQ(Field(s, "maxTimeOnline"), st.value);
        EXPECT_EQ(rig.settings.CanUndo(), st.canUndo);
        EXPECT_EQ(rig.settings.CanRedo(), st.canRedo);
        EXPECT_TRUE(s->GetEdited());
    }
    EXPECT_EQ(codes.count(dsEditDone), 5);      // three edits and two redos
    EXPECT_EQ(codes.count(dsEditUndone), 5);    // three undos and two by cancel
    for (auto& [c, tag] : codes.seen)
        if (c == dsEditDone || c == dsEditUndone) {
            EXPECT_EQ(tag, 2);
        }
    EXPECT_EQ(codes.count(dsCommandDone), 8);   // each edit, undo and redo; not cancel
    EXPECT_EQ(rig.settings.tag(), 0u);

    // Apply discards the commands and reports it.
    int discarded = 0;
    rig.settings.OnChangesDiscarded = [&](void*) { ++discarded; };
    edit(400);
    rig.settings.Apply();
    EXPECT_EQ(discarded, 1);
    EXPECT_FALSE(rig.settings.CanUndo());
    ASSERT_TRUE(rig.Until([&] { return rig.stand().device_setting("Riverside", 2) == Hex("00000190"); }));
}

// A phone remote added locally: an edit before its defaults waits and is
// replayed as a command without code 6; then segments of its dial-string
// list are added and removed.
TEST(DeviceSettingsEdits, WaitingEditAndSegments) {
    Rig rig;
    Codes codes({dsAllSettingsRead, dsCommandDone, dsEditDone, dsDefaultsApplied});
    ConnectAll(rig, codes);
    ASSERT_TRUE(rig.map.AddDevice("Modem", acAsChild, "ComPort_1", TOvsDevType(12)));
    ASSERT_TRUE(rig.map.AddDevice("Remote", acAsChild, "Modem", TOvsDevType(25)));
    TDevSettings* d = rig.settings.GetSettingsForDevice("Remote");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->GetSettingById(2), nullptr);
    rig.settings.EditSetting(d->Id(), 2, "maxTimeOnline", TQelValue::Card(777));
    EXPECT_EQ(rig.settings.CachedEditCount(), 1u);
    const int done = codes.count(dsCommandDone);
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsDefaultsApplied) == 2; }));
    EXPECT_EQ(rig.settings.CachedEditCount(), 0u);
    EXPECT_EQ(Field(d->GetSettingById(2), "maxTimeOnline"), 777u);
    EXPECT_EQ(codes.count(dsEditDone), 1);
    EXPECT_EQ(codes.count(dsCommandDone), done);   // replayed while updating: no code 6

    SettingRef dial = d->GetSettingById(24);
    ASSERT_NE(dial, nullptr);
    TOVDdialStrList three{{"111", 0}, {"222", 5}, {"333", 9}};
    ASSERT_TRUE(d->SetDialStrList(three));
    ASSERT_EQ(Field(dial, "count"), 3u);
    const std::string before = dial->GetSettingData();

    rig.settings.RemoveSegmentDeviceSettings(d->Id(), 24, 2);
    EXPECT_EQ(Field(dial, "count"), 2u);
    EXPECT_EQ(Names(dial), "count,delay1,dialStr1,delay2,dialStr2");
    TOVDdialStrList now;
    d->GetDialStrList(now);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[1].text, "333");
    EXPECT_EQ(now[1].delay, 9u);
    rig.settings.Undo();
    EXPECT_EQ(Field(dial, "count"), 3u);
    EXPECT_EQ(dial->GetSettingData(), before);

    rig.settings.AddSegmentDeviceSettings(
        d->Id(), 24, {{"delay4", TQelValue::Card(1)}, {"dialStr4", TQelValue::Str(u"444")}});
    EXPECT_EQ(Field(dial, "count"), 4u);
    d->GetDialStrList(now);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[3].text, "444");
    rig.settings.Undo();
    EXPECT_EQ(dial->GetSettingData(), before);

    // A setting without an index group takes no segment edit.
    rig.settings.AddSegmentDeviceSettings(d->Id(), 2, {{"x1", TQelValue::Card(1)}});
    EXPECT_TRUE(rig.settings.CanRedo());   // nothing was added to cut the undone edit off
    EXPECT_EQ(Field(d->GetSettingById(2), "maxTimeOnline"), 777u);

    // Sent at once: a device without a session keeps the change and says so.
    std::vector<std::string> errors;
    rig.settings.OnError = [&](void*, std::int32_t, const std::string& text, const std::string& station) {
        errors.push_back(station + "|" + text);
    };
    rig.settings.EditSettingNow(d->Id(), 2, "maxTimeOnline", TQelValue::Card(888));
    EXPECT_EQ(Field(d->GetSettingById(2), "maxTimeOnline"), 888u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Remote|The setting could not be sent: the device has no session.");
}

// Sent at once on a device with a session: the server stores it; the
// record's Edited flag is left as it was.
TEST(DeviceSettingsEdits, EditSettingNowReachesServer) {
    Rig rig;
    Codes codes({dsAllSettingsRead});
    ConnectAll(rig, codes);
    TDevSettings* d = rig.settings.GetSettingsForDevice("Weir");
    rig.settings.EditSettingNow(d->Id(), 2, "maxTimeOnline", TQelValue::Card(4321));
    EXPECT_FALSE(d->GetSettingById(2)->GetEdited());
    EXPECT_FALSE(rig.settings.CanUndo());
    ASSERT_TRUE(rig.Until([&] { return rig.stand().device_setting("Weir", 2) == Hex("000010E1"); }));
}
