// The input controls and control utilities driven through their widgets
// with synthetic events: typing into the number edit, arrows, digits and
// the spin button on the interval picker, the baud-rate list, the moment
// picker's layout, the quiet setters, group disabling and safe focus.
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelInputControls.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using namespace quorvel;
using quorvel::test::KeyDown;
using quorvel::test::Pump;
using quorvel::test::TypeChar;

namespace {

struct ControlsFixture : ::testing::Test {
    TQelForm* form = nullptr;
    wxPanel* panel = nullptr;
    void SetUp() override {
        SetFormatSettings(TFormatSettings{});
        form = new TQelForm(nullptr, "ControlsForm", "Controls", wxSize(420, 260));
        panel = new wxPanel(form, wxID_ANY, {0, 0}, {420, 260});
        form->Show();
        Pump();
    }
    void TearDown() override {
        form->Destroy();
        Pump();
    }
    void type(wxWindow* w, const std::string& s) {
        for (char c : s) TypeChar(w, static_cast<wxChar>(c));
    }
};

}  // namespace

TEST_F(ControlsFixture, NumberEditRefusesWhatBreaksItsRules) {
    auto* edit = new TQelNumberEdit(panel, "edtAddress", {10, 10}, {120, -1});
    edit->SetMaxValue(4094);
    edit->SetAllowFloat(false);
    edit->SetText("");
    edit->SelectAll();
    std::vector<std::pair<unsigned, std::string>> errors;
    int changes = 0;
    edit->OnKeyError = [&](void*, std::uint32_t code, const std::string& msg) { errors.emplace_back(code, msg); };
    edit->OnChange = [&](void*) { ++changes; };
    edit->SetInsertionPointEnd();
    edit->Clear();
    changes = 0;
    type(edit, "4095");
    EXPECT_EQ(edit->Text(), "409");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (std::pair<unsigned, std::string>{3, "Value must be less than 4094."}));
    type(edit, ".");
    EXPECT_EQ(errors.back(), (std::pair<unsigned, std::string>{1, "Floating point value not allowed."}));
    type(edit, "-");
    EXPECT_EQ(edit->Text(), "409") << "a minus sign is dropped silently with minimum 0";
    EXPECT_EQ(errors.size(), 2u);
    type(edit, "x");
    EXPECT_EQ(errors.back().first, 4u);
    EXPECT_EQ(edit->Text(), "409");
    EXPECT_EQ(changes, 3) << "only the valid texts reach OnChange";
    EXPECT_EQ(edit->Value(), 409);

    edit->SetMinValue(-10);
    edit->Clear();
    type(edit, "-");
    EXPECT_EQ(edit->Text(), "-");
    EXPECT_EQ(edit->Value(), 0);
    bool entered = false;
    edit->OnEnterPressed = [&](void*) { entered = true; };
    TypeChar(edit, WXK_RETURN);
    EXPECT_TRUE(entered);
}

TEST_F(ControlsFixture, NumberEditRefusesAValueFromCodeAsItRefusesTyping) {
    auto* edit = new TQelNumberEdit(panel, "edtAddress", {10, 10}, {120, -1});
    edit->SetAllowFloat(false);
    edit->SetMaxValue(4094);
    edit->SetMinValue(1);
    edit->SetValue(12);
    std::vector<std::pair<unsigned, std::string>> errors;
    std::vector<double> values;
    int changes = 0;
    edit->OnKeyError = [&](void*, std::uint32_t code, const std::string& msg) { errors.emplace_back(code, msg); };
    edit->OnValueChange = [&](void*, double v) { values.push_back(v); };
    edit->OnChange = [&](void*) { ++changes; };
    edit->SetValue(0);
    edit->SetValue(4095);
    SetValueQuiet(edit, -3);
    SetTextQuiet(edit, "5000");
    EXPECT_EQ(errors, (std::vector<std::pair<unsigned, std::string>>{{5, "Value must be greater than 1."},
                                                                     {3, "Value must be less than 4094."},
                                                                     {5, "Value must be greater than 1."},
                                                                     {3, "Value must be less than 4094."}}));
    EXPECT_EQ(edit->Text(), "12") << "the last accepted text comes back";
    EXPECT_EQ(edit->Value(), 12);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(changes, 0);
    edit->SetValue(4094);
    EXPECT_EQ(edit->Text(), "4094");
    EXPECT_EQ(values, std::vector<double>{4094});
    EXPECT_EQ(errors.size(), 4u);
}

TEST_F(ControlsFixture, BaudPickerFollowsTheDeviceMask) {
    auto* baud = new TQelBaudRatePicker(panel, "cbBaud", {10, 50});
    baud->SetBaudRate(9600);
    baud->SetDeviceBaudMask(TOvsDevType::ldiLX105);
    ASSERT_EQ(baud->GetCount(), 2u);
    EXPECT_EQ(baud->GetString(0), "9600");
    EXPECT_EQ(baud->BaudRate(), 9600u) << "the rate stays selected across the new mask";
    int changes = 0;
    baud->OnChange = [&](void*) { ++changes; };
    SetBaudRateQuiet(baud, 115200);
    EXPECT_EQ(baud->BaudRate(), 38400u);
    EXPECT_EQ(changes, 0);
    baud->SetSelection(0);
    wxCommandEvent ev(wxEVT_CHOICE, baud->GetId());
    ev.SetEventObject(baud);
    ev.SetInt(0);
    baud->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(changes, 1) << "the user's choice reaches OnChange";
}

TEST_F(ControlsFixture, IntervalPickerThroughKeysAndSpinButton) {
    auto* picker = new TQelIntervalPicker(panel, "ipInterval", {10, 90}, {200, 24});
    picker->Model().SetMinTimeUnit(tuSecond);
    picker->Model().SetMaxTimeUnit(tuHour);
    int changes = 0;
    picker->OnChange = [&](void*) { ++changes; };
    SetIntervalQuiet(picker, 3723000);  // 1 h 2 m 3 s
    EXPECT_EQ(changes, 0);
    picker->SetFocus();
    Pump();
    EXPECT_EQ(picker->Model().CurrTimeUnit(), tuSecond);
    KeyDown(picker, WXK_LEFT);  // minutes
    KeyDown(picker, WXK_UP);
    EXPECT_EQ(picker->Interval(), 3783000);
    TypeChar(picker, '4');
    TypeChar(picker, '5');
    EXPECT_EQ(picker->Interval(), 3600000 + 45 * 60000 + 3000);
    KeyDown(picker, WXK_RIGHT);  // seconds
    // A press on the lower half of the up-down.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.m_x = 5;
    press.m_y = picker->qelUpDown->GetClientSize().y - 3;
    press.SetEventObject(picker->qelUpDown);
    picker->qelUpDown->GetEventHandler()->ProcessEvent(press);
    Pump();
    EXPECT_EQ(picker->Interval(), 3600000 + 45 * 60000 + 2000);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(picker->QelTime(), picker->Interval() * 1000000);
    Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "interval_picker"));
}

TEST(IntervalPickerFrame, BothSunkenLinesOnEverySide) {
    // Drawn on a white picture: each side's outer and inner line in its colour.
    wxBitmap bmp(40, 20, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(wxColour(0, 0, 255)));
        dc.Clear();
        DrawSunkenDoubleFrame(dc, wxSize(40, 20));
    }
    const wxImage img = bmp.ConvertToImage();
    auto at = [&](int x, int y) { return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); };
    auto sys = [](wxSystemColour c) {
        const wxColour v = wxSystemSettings::GetColour(c);
        return wxColour(v.Red(), v.Green(), v.Blue());
    };
    const struct {
        int x, y;
        wxSystemColour colour;
    } lines[] = {{20, 0, wxSYS_COLOUR_BTNSHADOW}, {0, 10, wxSYS_COLOUR_BTNSHADOW},
                 {20, 19, wxSYS_COLOUR_WINDOW},   {39, 10, wxSYS_COLOUR_WINDOW},
                 {20, 1, wxSYS_COLOUR_3DDKSHADOW}, {1, 10, wxSYS_COLOUR_3DDKSHADOW},
                 {20, 18, wxSYS_COLOUR_3DLIGHT},  {38, 10, wxSYS_COLOUR_3DLIGHT}};
    for (const auto& l : lines) EXPECT_EQ(at(l.x, l.y), sys(l.colour)) << l.x << "," << l.y;
    EXPECT_EQ(at(20, 10), wxColour(0, 0, 255));  // the inside is left alone
}

TEST_F(ControlsFixture, UpDownWrapsAndShowsItsPositionInTheBuddy) {
    auto* buddy = new wxTextCtrl(panel, wxID_ANY, "", {10, 200}, {60, -1}, 0, wxDefaultValidator, "edtMinutes");
    auto* ud = new TQelUpDown(panel, "udMinutes", {72, 200}, {17, 24}, true, true);
    ud->SetMax(59);
    ud->SetAssociate(buddy);
    ud->SetPosition(59);
    std::vector<TUDBtnType> clicks;
    ud->OnClick = [&](void*, TUDBtnType b) { clicks.push_back(b); };
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.m_x = 5;
    press.m_y = 2;  // the upper arrow
    press.SetEventObject(ud);
    ud->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(ud->Position(), 0);
    EXPECT_EQ(buddy->GetValue(), "0");
    EXPECT_EQ(clicks, std::vector<TUDBtnType>{TUDBtnType::btNext});
    ud->OnChanging = [](void*, bool& allow) { allow = false; };
    ud->Click(TUDBtnType::btPrev);
    EXPECT_EQ(ud->Position(), 0) << "a refused change does not happen";
    auto* other = new TQelUpDown(panel, "udOther", {100, 200});
    try {
        other->SetAssociate(buddy);
        ADD_FAILURE() << "a buddy of another up-down was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "edtMinutes is already associated with udMinutes");
    }

    // A buddy that goes away is detached and forgotten: the arrows go on
    // without it and another up-down may take the buddy's successor.
    delete buddy;
    EXPECT_EQ(ud->Associate(), nullptr);
    ud->OnChanging = nullptr;
    ud->Click(TUDBtnType::btNext);
    EXPECT_EQ(ud->Position(), 1);
    // Changing buddies detaches the previous one: its end leaves the
    // up-down with the new one.
    auto* first = new wxTextCtrl(panel, wxID_ANY, "", {10, 230}, {60, -1});
    auto* second = new wxTextCtrl(panel, wxID_ANY, "", {10, 230}, {60, -1});
    ud->SetAssociate(first);
    ud->SetAssociate(second);
    EXPECT_EQ(second->GetValue(), "1");
    delete first;
    EXPECT_EQ(ud->Associate(), second);
    // The Up and Down keys in the buddy step as the arrows do; the buddy
    // shows thousands separated unless that is switched off.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings());  // "," between thousands
    ud->SetMax(5000);
    ud->SetPosition(1499);
    auto key = [&](int code) {
        wxKeyEvent k(wxEVT_KEY_DOWN);
        k.m_keyCode = code;
        k.SetEventObject(second);
        second->GetEventHandler()->ProcessEvent(k);
    };
    key(WXK_UP);
    EXPECT_EQ(ud->Position(), 1500);
    EXPECT_EQ(second->GetValue(), "1,500");
    key(WXK_DOWN);
    key(WXK_DOWN);
    EXPECT_EQ(ud->Position(), 1498);
    ud->SetThousands(false);
    EXPECT_EQ(second->GetValue(), "1498");
    ud->ArrowKeys = false;
    key(WXK_UP);
    EXPECT_EQ(ud->Position(), 1498);
    SetFormatSettings(saved);
    // An up-down that goes first leaves its buddy with nothing to call.
    delete ud;
    delete second;
}

TEST_F(ControlsFixture, MomentPickerLayoutAndQelTime) {
    auto* moment = new TQelMomentPicker(panel, "mpBase", {10, 130}, {300, 60});
    moment->SetSize(300, 60);
    Pump();
    EXPECT_EQ(moment->TimeP->GetPosition().x, 158);
    EXPECT_EQ(moment->TimeP->GetSize().x, 138);
    int changes = 0;
    moment->OnChange = [&](void*) { ++changes; };
    const std::int64_t stamp = 1'070'000'000'123'456'789LL;  // 2023-11-28 06:13:20.123456789
    SetMomentQuiet(moment, stamp);
    EXPECT_EQ(moment->QelTime(), stamp / 1000000 * 1000000) << "kept to the millisecond";
    EXPECT_EQ(changes, 0);

    // The time shows whole in the picker's width, and the arrows beside it
    // step the field under the caret (the hours at first).
    wxTextCtrl* timeText = nullptr;
    for (wxWindow* child : moment->TimeP->Control()->GetChildren())
        if (auto* t = dynamic_cast<wxTextCtrl*>(child)) timeText = t;
    auto* arrows = dynamic_cast<TQelUpDown*>(wxWindow::FindWindowByName("udTime", moment->TimeP));
    if (timeText && arrows) {
        Pump();
        EXPECT_GE(timeText->GetSize().x, timeText->GetSizeFromTextSize(timeText->GetTextExtent(timeText->GetValue())).x)
            << timeText->GetValue();
        EXPECT_EQ(arrows->GetPosition().x + arrows->GetSize().x, 138);
        arrows->Click(TUDBtnType::btNext);
        EXPECT_EQ(moment->SystemTime().wHour, 7);
        EXPECT_EQ(changes, 1);
        arrows->Click(TUDBtnType::btPrev);
        EXPECT_EQ(moment->SystemTime().wHour, 6);
    } else {
        ADD_FAILURE() << "the toolkit's time picker has no text and spin button here";
    }
    auto* edit = new TQelNumberEdit(panel, "edtSecurity", {10, 10}, {100, -1});
    edit->SetValue(4094);
    auto* baud = new TQelBaudRatePicker(panel, "cbBaud", {120, 10});
    baud->SetBaudRate(9600);
    EXPECT_TRUE(quorvel::test::Screenshot(form, "input_controls"));
}

TEST_F(ControlsFixture, DatePickerRefusesDateZeroWithoutCheckbox) {
    auto* date = new TQelDateTimePicker(panel, "dpDate", TQelDateTimePicker::TKind::dtkDate);
    date->SetDate(45000);
    EXPECT_THROW(date->SetDate(0), std::runtime_error);
    EXPECT_EQ(date->Date(), 45000) << "the previous value stays";
    auto* optional = new TQelDateTimePicker(panel, "dpOptional", TQelDateTimePicker::TKind::dtkDate, true);
    optional->SetDate(0);
    EXPECT_FALSE(optional->Checked());
    optional->SetDate(45001);
    EXPECT_TRUE(optional->Checked());
    date->MaxDate = 45100;
    EXPECT_THROW(date->SetDate(45200), std::runtime_error);
}

TEST_F(ControlsFixture, QuietSettersGroupsAndFocus) {
    const wxString ports[] = {"COM1", "COM2", "COM3"};
    auto* choice = new wxChoice(panel, wxID_ANY, {10, 10}, wxDefaultSize, 3, ports);
    int chosen = 0;
    choice->Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { ++chosen; });
    SetItemIndexQuiet(choice, 2);
    EXPECT_EQ(chosen, 0);
    SetItemsQuiet(choice, "COM1\r\nCOM3", true);
    EXPECT_EQ(choice->GetStringSelection(), "COM3");
    SetItemsQuiet(choice, "COM7\r\nCOM8", true);
    EXPECT_EQ(choice->GetStringSelection(), "COM7");
    wxCommandEvent ev(wxEVT_CHOICE, choice->GetId());
    ev.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(chosen, 1);

    // An editable combo box (the wizard's COM port): a refill keeps the
    // text, selected when it is still an item, and reports no user edit.
    const wxString comPorts[] = {"COM1", "COM3"};
    auto* combo = new wxComboBox(panel, wxID_ANY, "", {10, 80}, wxDefaultSize, 2, comPorts);
    int typed = 0, picked = 0;
    combo->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++typed; });
    combo->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent&) { ++picked; });
    SetTextQuiet(combo, "COM3");
    struct Refill {
        const char* items;
        const char* text;
        int selection;
    };
    for (const Refill& r : {Refill{"COM1\r\nCOM3\r\nCOM4", "COM3", 1}, Refill{"COM4\r\ncom3", "COM3", wxNOT_FOUND},
                            Refill{"COM7", "COM3", wxNOT_FOUND}, Refill{"", "COM3", wxNOT_FOUND}}) {
        SetItemsQuiet(combo, r.items, true);
        Pump();
        EXPECT_EQ(combo->GetValue(), r.text) << r.items;
        EXPECT_EQ(combo->GetSelection(), r.selection) << r.items;
    }
    SetTextQuiet(combo, "");
    SetItemsQuiet(combo, "COM5\r\nCOM6", true);
    Pump();
    EXPECT_EQ(combo->GetValue(), "") << "an empty box stays empty";
    EXPECT_EQ(typed, 0);
    EXPECT_EQ(picked, 0);
    combo->SetValue("COM6");  // as the user's typing does
    EXPECT_EQ(typed, 1) << "the box's own events still arrive";

    auto* edit = new TQelNumberEdit(panel, "edtRetries", {10, 40});
    int edits = 0;
    double lastValue = -1;
    edit->OnChange = [&](void*) { ++edits; };
    edit->OnValueChange = [&](void*, double v) { lastValue = v; };
    SetValueQuiet(edit, 3);
    SetTextQuiet(edit, "7");
    EXPECT_EQ(edits, 0);
    // A rich edit takes the text as a plain edit does, without its event.
    auto* rich = new wxRichTextCtrl(panel, wxID_ANY, "", {10, 120}, {120, 40});
    int richEdits = 0;
    rich->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++richEdits; });
    SetTextQuiet(rich, "Summary");
    EXPECT_EQ(rich->GetValue(), "Summary");
    EXPECT_EQ(richEdits, 0);
    EXPECT_EQ(lastValue, 7) << "the value event still fires";
    edit->SetInsertionPointEnd();
    TypeChar(edit, '1');
    EXPECT_EQ(edits, 1);

    auto* box = new wxStaticBox(panel, wxID_ANY, "Group", {200, 10}, {200, 120});
    auto* label = new wxStaticText(box, wxID_ANY, "Address", {10, 20});
    auto* inner = new wxTextCtrl(box, wxID_ANY, "", {10, 50});
    DisableGroup(box);
    EXPECT_FALSE(inner->IsEnabled());
    EXPECT_TRUE(label->IsEnabled());
    EnableGroup(box);
    EXPECT_TRUE(inner->IsEnabled());
    EXPECT_TRUE(FocusFirstInGroup(box));
    Pump();

    auto* hidden = new wxPanel(panel, wxID_ANY, {10, 150}, {100, 50});
    auto* buried = new wxTextCtrl(hidden, wxID_ANY, "", {0, 0});
    hidden->Hide();
    wxWindow* before = wxWindow::FindFocus();
    EXPECT_FALSE(FocusControlSafely(buried));
    EXPECT_EQ(wxWindow::FindFocus(), before);
}
