// The custom controls driven through their real widgets with synthetic
// events.
#include "qel/settings_panels/wx/address.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/owx_string_stream.h"
#include "qel/settings_panels/wx/spin.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "wx_support.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/spinbutt.h>

#include <memory>
#include <vector>

using namespace paneltest;

namespace {

TEST(OwxStringStream, DecodesUtf8IntoTheToolkitString) {
  OwxStringStream out;
  out << "abc" << 12;
  EXPECT_EQ(out.str(), "abc12");
  // U+00E9 and U+1F600 each arrive as one character.
  OwxStringStream wide(wxString("x"));
  wide << "\xC3\xA9" << std::string("\xF0\x9F\x98\x80");
  ASSERT_EQ(wide.str().length(), 3u);
  EXPECT_EQ(wide.str()[1].GetValue(), 0xE9u);
  EXPECT_EQ(wide.str()[2].GetValue(), 0x1F600u);
  const wxString initial("keep");
  OwxStringStream appended(initial);
  appended.put('!');
  appended << std::setw(4) << std::setfill('0') << 7;
  EXPECT_EQ(appended.str(), "keep!0007");
  EXPECT_EQ(initial, "keep");
}

TEST(WxText, Utf16AndUnpairedSurrogates) {
  // UTF-16 into the toolkit's string: a pair is one character, an unpaired
  // surrogate stays the unit it was, so it comes back unchanged.
  const struct {
    std::u16string units;
    std::vector<wxUint32> chars;
  } to_toolkit[] = {
      {u"a\u00E9", {0x61, 0xE9}},
      {{char16_t(0xD83D), char16_t(0xDE00)}, {0x1F600}},
      {{char16_t(0xDBFF), char16_t(0xDFFF)}, {0x10FFFF}},
      {{char16_t(0xD83D), u'x'}, {0xD83D, 0x78}},
      {{char16_t(0xDE00), char16_t(0xD83D)}, {0xDE00, 0xD83D}},
      {{u'a', char16_t(0xD800)}, {0x61, 0xD800}},
  };
  for (const auto& c : to_toolkit) {
    const wxString text = Qel::Panels::to_wx(c.units);
    std::vector<wxUint32> chars;
    for (wxUniChar ch : text) chars.push_back(ch.GetValue());
    EXPECT_EQ(chars, c.chars) << int(c.units[0]);
    EXPECT_EQ(Qel::Panels::to_u16(text), c.units) << int(c.units[0]);
  }
  // Characters beyond the BMP become pairs; a lone surrogate character one unit.
  wxString odd;
  for (wxUint32 v : {0x10000u, 0xDC00u, 0xFFFFu}) odd += wxUniChar(v);
  EXPECT_EQ(Qel::Panels::to_u16(odd),
            (std::u16string{char16_t(0xD800), char16_t(0xDC00), char16_t(0xDC00), char16_t(0xFFFF)}));
}

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(500, 400));
    panel = new wxPanel(frame);
    frame->Show();
    pump(50);
  }
  void TearDown() override {
    frame->Destroy();
    pump(20);
  }
  // Records the command events that reach the panel.
  void record(wxEventType type) {
    panel->Bind(wxEventTypeTag<wxCommandEvent>(type), [this, type](wxCommandEvent& e) {
      events.push_back({type, e.GetId(), e.GetString()});
    });
  }
  struct Seen {
    wxEventType type;
    int id;
    wxString text;
  };
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  std::vector<Seen> events;
};

TEST_F(ControlsTest, TextCtrlFiltersTypedAndPastedCharacters) {
  auto* text = new MyTextCtrl(panel, 7);
  text->set_char_list(U"0123456789", false);
  // A consumed character event is a dropped character.
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, 'a'));
  EXPECT_FALSE(send_key(text, wxEVT_CHAR, '5'));
  EXPECT_FALSE(send_key(text, wxEVT_CHAR, WXK_LEFT));
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, WXK_UP));
  text->set_char_list(U"+-", true);
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, '+'));
  EXPECT_FALSE(send_key(text, wxEVT_CHAR, 'a'));

  text->set_char_list(U"0123456789", false);
  text->ChangeValue("xy");
  text->SetInsertionPoint(1);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject("a1b2"));
  wxTheClipboard->Close();
  EXPECT_TRUE(send_key(text, wxEVT_KEY_DOWN, 'V', wxMOD_CONTROL));
  EXPECT_EQ(text->GetValue(), "x12y");
  EXPECT_EQ(text->GetInsertionPoint(), 3);

  // Copy and cut without a selection leave the clipboard as it was.
  text->SetSelection(2, 2);
  EXPECT_TRUE(send_key(text, wxEVT_KEY_DOWN, 'C', wxMOD_CONTROL));
  EXPECT_TRUE(send_key(text, wxEVT_KEY_DOWN, 'X', wxMOD_CONTROL));
  EXPECT_EQ(text->GetValue(), "x12y");
  wxTextDataObject data;
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  EXPECT_EQ(data.GetText(), "a1b2");
  // Cut with a selection takes it out and puts it on the clipboard; the
  // insertion point goes back where it was, within the shorter text.
  text->ChangeValue("x12yz");
  text->SetSelection(3, 1);  // selected from the right: the caret after the 2
  const long caret = text->GetInsertionPoint();
  ASSERT_EQ(caret, 3);
  EXPECT_TRUE(send_key(text, wxEVT_KEY_DOWN, 'X', wxMOD_CONTROL));
  EXPECT_EQ(text->GetValue(), "xyz");
  EXPECT_EQ(text->GetInsertionPoint(), std::min(caret, 3L));
  EXPECT_EQ(text->GetInsertionPoint(), 3);
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  EXPECT_EQ(data.GetText(), "12");
}

TEST_F(ControlsTest, SearchCtrlCyclesCommitsAndHides) {
  auto* search = new MySearchCtrl(panel, 30, wxPoint(10, 10), wxSize(200, -1));
  int searches = 0, texts = 0;
  wxString chosen;
  search->Bind(EVT_MY_SEARCH, [&](MySearchEvent& e) {
    ++searches;
    chosen = e.GetString();
  });
  search->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
    if (e.GetId() == 30) ++texts;
  });
  search->get_text()->SetValue("ga");
  EXPECT_EQ(texts, 1);
  EXPECT_TRUE(search->is_list_shown());
  for (const char* item : {"gain", "gate", "gauge"}) search->append_to_list(item);
  std::vector<int> selections;
  for (int i = 0; i < 4; ++i) {
    send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_DOWN);
    selections.push_back(search->get_list()->GetSelection());
  }
  EXPECT_EQ(selections, (std::vector<int>{0, 1, 2, 0}));
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_RETURN);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(chosen, "gain");
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(search->get_value(), "gain");
  EXPECT_FALSE(search->is_list_shown());
  // Enter with nothing selected does nothing; Escape hides the list.
  search->clear_list();
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_RETURN);
  EXPECT_EQ(searches, 1);
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_PAGEDOWN);
  EXPECT_TRUE(search->is_list_shown());
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_ESCAPE);
  EXPECT_FALSE(search->is_list_shown());
  EXPECT_EQ(search->get_value(), "gain");

  // Focus moving into the list keeps it open; elsewhere closes it.
  for (const char* item : {"gain", "gate"}) search->append_to_list(item);
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_PAGEDOWN);
  auto focus_lost = [&](wxWindow* from, wxWindow* to) {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, from->GetId());
    lost.SetEventObject(from);
    lost.SetWindow(to);
    from->GetEventHandler()->ProcessEvent(lost);
  };
  focus_lost(search->get_text(), search->get_list());
  EXPECT_TRUE(search->is_list_shown());
  focus_lost(search->get_list(), panel);
  EXPECT_FALSE(search->is_list_shown());
  // A click on an item commits it: one search event, no text event.
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_PAGEDOWN);
  pump(100);
  const wxRect second = search->get_list()->GetClientRect();
  const int item = search->get_list()->HitTest(wxPoint(5, 5));
  ASSERT_EQ(item, 0);
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetEventObject(search->get_list());
  click.SetPosition(wxPoint(5, 5));
  search->get_list()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(searches, 2);
  EXPECT_EQ(chosen, "gain");
  EXPECT_EQ(texts, 1);
  EXPECT_FALSE(search->is_list_shown());
  // A click below the items does nothing.
  send_key(search->get_text(), wxEVT_KEY_DOWN, WXK_PAGEDOWN);
  pump(50);
  click.SetPosition(wxPoint(5, second.height - 3));
  search->get_list()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(searches, 2);
  save_screenshot(frame, "search_ctrl");
}

TEST_F(ControlsTest, SpinCtrlKeepsItsRange) {
  auto* spin = new MySpinCtrl(panel, 40, 1, 4094, 4094, wxPoint(10, 10));
  // Its button is never below the toolkit's least height (GTK warns at
  // every allocation below it).
  auto* plain = new wxSpinButton(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  EXPECT_GE(spin->get_spin()->GetSize().y, plain->GetBestSize().y);
  plain->Destroy();
  std::vector<bool> changes;
  int texts = 0;
  panel->Bind(EVT_MY_SPIN_CTRL_CHANGED, [&](MySpinCtrlChangedEvent& e) { changes.push_back(e.is_valid()); });
  panel->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
    if (e.GetId() == 40) ++texts;
  });
  wxTextCtrl* text = spin->get_text();
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, WXK_UP));  // at the maximum: beep, nothing
  EXPECT_EQ(spin->get_value(), 4094);
  wxSpinEvent up(wxEVT_SPIN_UP, 1);
  up.SetEventObject(spin->get_spin());
  spin->get_spin()->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(spin->get_value(), 4094);
  EXPECT_TRUE(changes.empty());
  send_key(text, wxEVT_CHAR, WXK_DOWN);
  EXPECT_EQ(spin->get_value(), 4093);
  EXPECT_EQ(text->GetValue(), "4093");
  changes.clear();
  texts = 0;

  for (const char* typed : {"5", "50", "500", "5000"}) text->SetValue(typed);
  EXPECT_EQ(changes, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(texts, 3);
  EXPECT_EQ(spin->get_value(), 500);
  EXPECT_FALSE(spin->is_valid());

  auto leave = [&] {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, text->GetId());
    lost.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(lost);
  };
  leave();
  EXPECT_EQ(text->GetValue(), "4094");
  EXPECT_EQ(spin->get_value(), 4094);
  text->SetValue("");
  leave();
  EXPECT_EQ(text->GetValue(), "1");
  EXPECT_EQ(spin->get_value(), 1);
  // Letters are refused; "." and "+" pass the validator but not the list.
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, 'a'));
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, '.'));
  EXPECT_TRUE(send_key(text, wxEVT_CHAR, '+'));
  spin->set_value(0);
  EXPECT_EQ(spin->get_value(), 1);
  spin->set_value_text("12a");
  EXPECT_EQ(spin->get_value(), 1);
  spin->set_value_text("12");
  EXPECT_EQ(text->GetValue(), "12");
}

TEST_F(ControlsTest, GridTabMovesAmongSiblings) {
  auto* text = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(5, 5));
  auto* grid = new MyGrid(panel, 50, wxPoint(5, 40), wxSize(200, 100));
  grid->CreateGrid(2, 2);
  auto* button = new wxButton(panel, wxID_ANY, "b", wxPoint(5, 150));
  pump(50);
  grid->GetGridWindow()->SetFocus();
  pump(50);
  EXPECT_TRUE(send_key(grid->GetGridWindow(), wxEVT_KEY_DOWN, WXK_TAB));
  pump_until([&] { return wxWindow::FindFocus() == button; }, 1000);
  EXPECT_EQ(wxWindow::FindFocus(), button);
  grid->GetGridWindow()->SetFocus();
  pump(50);
  EXPECT_TRUE(send_key(grid->GetGridWindow(), wxEVT_KEY_DOWN, WXK_TAB, wxMOD_SHIFT));
  pump_until([&] { return wxWindow::FindFocus() == text; }, 1000);
  EXPECT_EQ(wxWindow::FindFocus(), text);
  // With Control held the grid handles the key itself.
  EXPECT_FALSE(send_key(grid->GetGridWindow(), wxEVT_KEY_DOWN, WXK_TAB, wxMOD_CONTROL) &&
               wxWindow::FindFocus() != text);
  // Alone among hidden siblings, Tab does nothing and stays consumed.
  text->Hide();
  button->Hide();
  grid->GetGridWindow()->SetFocus();
  pump(50);
  EXPECT_TRUE(send_key(grid->GetGridWindow(), wxEVT_KEY_DOWN, WXK_TAB));
}

TEST_F(ControlsTest, ChoiceCarriesValues) {
  auto* choice = new MyChoice(panel, 60);
  EXPECT_EQ(choice->get_selected_value(), -1);
  EXPECT_EQ(choice->GetBestSize().x, 50);
  choice->append_value("A", 5);
  choice->append_value("B", 9);
  choice->SetSelection(1);
  EXPECT_EQ(choice->get_selected_value(), 9);
  choice->select_value(7);
  EXPECT_EQ(choice->GetSelection(), 1);
  choice->delete_item(0);
  choice->delete_item(5);  // outside: nothing
  EXPECT_EQ(choice->find_value(9), 0);
  EXPECT_EQ(choice->find_value(5), -1);
  choice->Clear();
  EXPECT_EQ(choice->get_selected_value(), -1);
  append_enum_items(choice, std::vector<EnumEntryI16>{{"low", -2, 0}, {"mid", 3, 1}, {"high", 4, 2}}, 1);
  ASSERT_EQ(choice->GetCount(), 2u);
  choice->SetSelection(0);
  EXPECT_EQ(choice->get_selected_value(), -2);
  append_enum_items(choice, std::vector<EnumEntryU8>{{"byte", 200, 0}}, 0);
  choice->SetSelection(2);
  EXPECT_EQ(choice->get_selected_value(), 200);
}

TEST_F(ControlsTest, AddressFieldsCompleteOnFocusLoss) {
  auto* v4 = new MyIpAddressCtrl(panel, 70);
  auto* v6 = new MyIp6AddressCtrl(panel, 71);
  record(wxEVT_TEXT);
  record(wxEVT_COMMAND_KILL_FOCUS);
  auto leave = [](wxWindow* w) {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, w->GetId());
    lost.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(lost);
  };
  v4->ChangeValue("10");
  leave(v4);
  EXPECT_EQ(v4->GetValue(), "10.0.0.0");
  EXPECT_EQ(v4->get_address(), 0x0A000000u);
  ASSERT_EQ(events.size(), 3u);  // the completion, then two focus-lost events
  EXPECT_EQ(events[0].type, wxEVT_TEXT);
  EXPECT_EQ(events[0].id, 70);
  events.clear();
  leave(v4);  // already complete: no text event
  EXPECT_EQ(events.size(), 2u);
  v4->ChangeValue("300");
  leave(v4);
  EXPECT_EQ(v4->GetValue(), "300");
  EXPECT_FALSE(v4->is_valid());
  v4->set_address(0xC0A80101u);
  EXPECT_EQ(v4->get_address_text(), "192.168.1.1");
  EXPECT_TRUE(send_key(v4, wxEVT_CHAR, 'x'));
  EXPECT_GE(v4->GetBestSize().x, v4->GetTextExtent("255.255.255.255").x + 25);
  v6->ChangeValue("fe80::1/64");
  EXPECT_EQ(v6->get_address().get_address(), "fe80::1");
  v6->ChangeValue("fe80::g");
  EXPECT_TRUE(v6->get_address().empty());
  v6->ChangeValue("");
  leave(v6);
  EXPECT_EQ(v6->GetValue(), "::0");
  EXPECT_TRUE(v6->is_valid());
  EXPECT_FALSE(send_key(v6, wxEVT_CHAR, 'F'));
  EXPECT_TRUE(send_key(v6, wxEVT_CHAR, 'g'));
}

TEST_F(ControlsTest, TimeControlSplitsTheHour) {
  Qel::LgrDate midnight;
  auto* twelve = new TimeInputControl(panel, 80, midnight, true, 2);
  ASSERT_EQ(twelve->get_clock_mode(), 1);  // en-US
  EXPECT_EQ(twelve->hours_field()->GetValue(), "12");
  EXPECT_EQ(twelve->ampm_choice()->get_selected_value(), 0);
  Qel::LgrDate noon;
  noon.set_time(12, 0, 0, 0);
  twelve->set_time(noon);
  EXPECT_EQ(twelve->hours_field()->GetValue(), "12");
  EXPECT_EQ(twelve->ampm_choice()->get_selected_value(), 12);
  Qel::LgrDate half_past_one;
  half_past_one.set_time(13, 30, 5, 0);
  twelve->set_time(half_past_one);
  EXPECT_EQ(twelve->hours_field()->GetValue(), "01");
  EXPECT_EQ(twelve->minutes_field()->GetValue(), "30");
  uint32 h = 0, m = 0, s = 0, ns = 0;
  twelve->get_time().split_time(h, m, s, ns);
  EXPECT_EQ(h, 13u);
  EXPECT_EQ(s, 5u);

  auto leave = [](wxWindow* w, wxWindow* next) {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, w->GetId());
    lost.SetEventObject(w);
    lost.SetWindow(next);
    w->GetEventHandler()->ProcessEvent(lost);
  };
  record(wxEVT_COMMAND_KILL_FOCUS);
  record(wxEVT_TEXT);
  twelve->hours_field()->ChangeValue("13");
  leave(twelve->hours_field(), twelve->minutes_field());
  EXPECT_EQ(twelve->hours_field()->GetValue(), "12");
  EXPECT_TRUE(events.empty());  // the focus stays inside the control
  leave(twelve->minutes_field(), nullptr);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 80);
  events.clear();
  twelve->minutes_field()->SetValue("45");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, wxEVT_TEXT);
  EXPECT_EQ(events[0].id, 80);

  // The 24-hour clock reaches 24: 24:30 is half past midnight of the next
  // day; a higher hour falls back to 24.
  auto* day = new TimeInputControl(panel, 81, midnight, false, 0, wxPoint(0, 60));
  EXPECT_EQ(day->ampm_choice(), nullptr);
  EXPECT_EQ(day->seconds_field(), nullptr);
  day->hours_field()->ChangeValue("24");
  day->minutes_field()->ChangeValue("30");
  leave(day->hours_field(), nullptr);
  EXPECT_EQ(day->hours_field()->GetValue(), "24");
  EXPECT_EQ(day->get_time().get_nanoseconds(), 24 * Qel::LgrDate::nsec_per_hour + 30 * Qel::LgrDate::nsec_per_min);
  // Read while typed, before the field is left: 25 counts as 24, 75 minutes as 59.
  day->hours_field()->ChangeValue("25");
  day->minutes_field()->ChangeValue("75");
  EXPECT_EQ(day->get_time().get_nanoseconds(), 24 * Qel::LgrDate::nsec_per_hour + 59 * Qel::LgrDate::nsec_per_min);
  day->minutes_field()->ChangeValue("30");
  leave(day->hours_field(), nullptr);
  EXPECT_EQ(day->hours_field()->GetValue(), "24");
  save_screenshot(frame, "time_input");
}

}  // namespace
