// The component editors in a test window, driven through their real
// widgets with synthetic events; each family saves a screenshot.
#include "editor_fixture.h"
#include "wx_support.h"

#include "qel/device_config/components/address.h"
#include "qel/device_config/components/array_stamp.h"
#include "qel/settings_panels/wx/comp_editors.h"
#include "qel/settings_panels/wx/repeating.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <gtest/gtest.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

using namespace editor_test;
using paneltest::pump;
using Qel::Panels::to_utf8;

namespace {

// A frame whose panel hosts the editors as its chain of event handlers,
// taken off again last to first before the window dies.
class EditorWindow {
public:
  EditorWindow() {
    frame = new wxFrame(nullptr, wxID_ANY, "Component editors", wxDefaultPosition, wxSize(520, 720));
    panel = new wxPanel(frame, wxID_ANY);
    sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);
    frame->Show();
  }
  ~EditorWindow() {
    for (size_t i = editors.size(); i-- > 0;) panel->PopEventHandler(false);
    editors.clear();
    frame->Destroy();
    pump(20);
  }
  template <class E>
  E* add(const SettingHandle& setting, int index) {
    return adopt(std::make_shared<E>(&host, setting, index < 0 ? CompHandle() : setting->get_component(uint32_t(index)),
                                     index < 0 ? 0 : index));
  }
  template <class E>
  E* adopt(std::shared_ptr<E> editor) {
    editor->create_controls(panel, sizer);
    editor->show_value();
    panel->PushEventHandler(editor.get());
    editors.push_back(editor);
    panel->Layout();
    return editor.get();
  }
  void shot(const std::string& name) {
    panel->Layout();
    paneltest::save_screenshot(frame, name);
  }

  FakeHost host;
  wxFrame* frame;
  wxPanel* panel;
  wxBoxSizer* sizer;
  std::vector<std::shared_ptr<CompEditorBase>> editors;
};

std::string status(CompEditorBase* editor) { return to_utf8(editor->get_status()->GetLabel()); }
bool red(CompEditorBase* editor) { return editor->get_status()->GetForegroundColour() == *wxRED; }

void choose(MyChoice* choice, const wxString& item) {
  ASSERT_TRUE(choice->SetStringSelection(item)) << item;
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(choice->GetSelection());
  choice->GetEventHandler()->ProcessEvent(event);
}

void type(wxTextCtrl* text, const std::string& value) { text->SetValue(Qel::Panels::to_wx(value)); }

std::vector<std::string> items(MyChoice* choice) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < choice->GetCount(); ++i) out.push_back(to_utf8(choice->GetString(i)));
  return out;
}

// Sets LC_ALL for the scope; false when the locale is not installed.
class ScopedLocale {
public:
  explicit ScopedLocale(const char* name) {
    const char* old = std::getenv("LC_ALL");
    had = old != nullptr;
    if (had) saved = old;
    try {
      std::locale probe(name);
      available = true;
    } catch (const std::exception&) {
      available = false;
    }
    if (available) setenv("LC_ALL", name, 1);
  }
  ~ScopedLocale() {
    if (had) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  bool available = false;

private:
  bool had = false;
  std::string saved;
};

}  // namespace

// A list, number or address editor's rows: a 10-pixel gap, the name row
// with 10 pixels above and below it, then the control with 10 pixels above
// and below it; neither row is indented.
TEST(CompEditors, NameRowAndControlSpacing) {
  EditorWindow w;
  SettingHandle flag = w.host.fake->add(4);
  auto* b = w.add<BoolEditor>(flag, 0);
  const wxRect label = b->get_label()->GetRect(), status = b->get_status()->GetRect();
  const wxRect control = b->get_control()->GetRect();
  EXPECT_EQ(label.x, 0);
  EXPECT_EQ(control.x, 0);
  EXPECT_EQ(label.y, 20);
  EXPECT_EQ(control.y, 20 + std::max(label.height, status.height) + 20);
}

TEST(CompEditors, ListChoices) {
  EditorWindow w;
  SettingHandle flag = w.host.fake->add(4), mode = w.host.fake->add(6), level = w.host.fake->add(7);
  SettingHandle link = w.host.fake->add(12), free = w.host.fake->add(13);
  flag->set_read_only(false);
  flag->get_component(0)->set_int4(1);
  flag->clear_changed();
  mode->get_component(0)->minor_version = 4;
  link->get_component(0)->set_str("zz", false);
  free->get_component(0)->set_str("zz", false);

  auto* b = w.add<BoolEditor>(flag, 0);
  auto* m4 = w.add<EnumEditor>(mode, 0);
  SettingHandle mode_new = w.host.fake->add(6);
  auto* m255 = w.add<EnumEditor>(mode_new, 0);
  auto* l = w.add<EnumEditor>(level, 0);
  auto* c = w.add<ChoiceEditor>(link, 0);
  auto* fc = w.add<ChoiceEditor>(free, 0);

  // The label row: the component's name, an empty status.
  EXPECT_EQ(to_utf8(b->get_label()->GetLabel()), "B");
  EXPECT_EQ(status(b), "");
  EXPECT_EQ(to_utf8(b->get_control()->GetStringSelection()), "True");
  choose(b->get_control(), "False");
  EXPECT_EQ(flag->get_component(0)->get_int4(), 0);
  EXPECT_EQ(status(b), "*");
  EXPECT_FALSE(red(b));

  EXPECT_EQ(items(m4->get_control()), (std::vector<std::string>{"Slow", "Fast"}));
  EXPECT_EQ(items(m255->get_control()), (std::vector<std::string>{"Slow", "Fast", "Turbo"}));
  choose(m255->get_control(), "Turbo");
  EXPECT_EQ(mode_new->get_component(0)->get_uint1(), 3);

  choose(l->get_control(), "High");
  EXPECT_EQ(level->get_component(0)->get_int2(), 300);

  // Without accept-current-value an unknown value selects nothing; with it
  // the value is appended and selected.
  EXPECT_EQ(c->get_control()->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(items(fc->get_control()), (std::vector<std::string>{"X", "zz"}));
  EXPECT_EQ(to_utf8(fc->get_control()->GetStringSelection()), "zz");
  choose(c->get_control(), "On");
  EXPECT_EQ(link->get_component(0)->get_str(), "1");
  EXPECT_EQ(status(c), "*");

  // A kept value whose text differs from an item's name only in letter case
  // is not that item: "on" is no "On" (which stands for 1).
  SettingHandle lower = inline_setting(R"(<setting id="91" name="Ch"><choice name="C" length="8")"
                                       R"( accept-current-value="true"><item name="On" value="1"/></choice></setting>)");
  lower->get_component(0)->set_str("on", false);
  auto* lc = w.add<ChoiceEditor>(lower, 0);
  EXPECT_EQ(items(lc->get_control()), (std::vector<std::string>{"On", "on"}));
  EXPECT_EQ(lc->get_control()->GetSelection(), 1);

  // An event of another window passes every editor untouched.
  const int before = w.host.changes;
  wxCommandEvent stray(wxEVT_CHOICE, wxID_HIGHEST + 77);
  stray.SetEventObject(w.panel);
  EXPECT_FALSE(w.panel->GetEventHandler()->ProcessEvent(stray));
  EXPECT_EQ(w.host.changes, before);
  w.shot("comp_editors_list");
}

TEST(CompEditors, Numbers) {
  EditorWindow w;
  SettingHandle longs = w.host.fake->add(3), bytes = w.host.fake->add(1), real = w.host.fake->add(5);
  SettingHandle pi = inline_setting(R"(<setting id="90" name="Pi"><float name="P" digits="4"/></setting>)");
  longs->get_component(0)->set_uint4(3000000000u);
  pi->get_component(0)->set_double(3.14159);
  pi->clear_changed();

  auto* u4 = w.add<IntegerEditor>(longs, 0);
  auto* i1 = w.add<IntegerEditor>(bytes, 1);
  auto* f = w.add<FloatEditor>(real, 0);
  SettingHandle helped = w.host.fake->add(32);
  auto* h = w.add<IntegerEditor>(helped, 0);

  // Focus on a control shows its component's help; another id passes on.
  wxCommandEvent focus(wxEVT_COMMAND_SET_FOCUS, h->get_control()->GetId());
  focus.SetEventObject(w.panel);
  EXPECT_TRUE(w.panel->GetEventHandler()->ProcessEvent(focus));
  ASSERT_EQ(w.host.help.size(), 1u);
  EXPECT_NE(w.host.help[0].find("helped.html (link)"), std::string::npos);
  EXPECT_EQ(w.host.focused, 1);
  wxCommandEvent other(wxEVT_COMMAND_SET_FOCUS, wxID_HIGHEST + 78);
  other.SetEventObject(w.panel);
  EXPECT_FALSE(w.panel->GetEventHandler()->ProcessEvent(other));
  EXPECT_EQ(w.host.focused, 1);

  // The whole unsigned range: shown and stored past 2^31.
  EXPECT_EQ(to_utf8(u4->get_control()->get_text()->GetValue()), "3000000000");
  type(u4->get_control()->get_text(), "4000000000");
  EXPECT_EQ(longs->get_component(0)->get_uint4(), 4000000000u);
  EXPECT_EQ(status(u4), "*");

  EXPECT_EQ(to_utf8(i1->get_control()->get_text()->GetValue()), "-10");
  type(i1->get_control()->get_text(), "5");
  EXPECT_EQ(bytes->get_component(1)->get_int4(), 5);
  type(i1->get_control()->get_text(), "11");  // beyond the range: the spin control passes nothing
  EXPECT_EQ(bytes->get_component(1)->get_int4(), 5);

  real->get_component(0)->set_double(7);
  type(f->get_control(), "abc");
  EXPECT_EQ(status(f), "F is out of range");
  EXPECT_TRUE(red(f));
  EXPECT_EQ(real->get_component(0)->get_double(), 7.0);
  type(f->get_control(), "42");
  EXPECT_EQ(real->get_component(0)->get_double(), 42.0);
  EXPECT_EQ(status(f), "*");
  EXPECT_FALSE(red(f));

  struct {
    const char* locale;
    const char* shown;
    const char* typed;
  } cases[] = {{"C.UTF-8", "3.142", "2.5"}, {"de_DE.UTF-8", "3,142", "2,5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    ScopedLocale locale(c.locale);
    if (!locale.available) {
      std::printf("skipped: the %s locale is not installed (scripts/deps generates de_DE.UTF-8)\n", c.locale);
      continue;
    }
    pi->get_component(0)->set_double(3.14159);
    EditorWindow inner;
    auto* p = inner.add<FloatEditor>(pi, 0);
    EXPECT_EQ(to_utf8(p->get_control()->GetValue()), c.shown);
    EXPECT_EQ(status(p), "");  // showing stores nothing
    type(p->get_control(), c.typed);
    EXPECT_EQ(pi->get_component(0)->get_double(), 2.5);
    if (std::string(c.locale) == "de_DE.UTF-8") inner.shot("comp_editors_float_de");
  }
  w.shot("comp_editors_numbers");
}

TEST(CompEditors, IpAddresses) {
  EditorWindow w;
  SettingHandle ip = w.host.fake->add(18), ip6 = w.host.fake->add(21);
  auto* v4 = w.add<IpAddrEditor>(ip, 0);
  auto* v6 = w.add<IpAddr6Editor>(ip6, 0);

  type(v4->get_control(), "10.1.2.3");
  EXPECT_EQ(ip->get_component(0)->get_uint4(), 0x0A010203u);
  type(v4->get_control(), "300");
  EXPECT_EQ(status(v4), "Invalid value: IP");
  EXPECT_TRUE(red(v4));
  EXPECT_EQ(ip->get_component(0)->get_uint4(), 0x0A010203u);
  type(v4->get_control(), "10.1.2.4");
  EXPECT_EQ(status(v4), "*");
  EXPECT_FALSE(red(v4));

  type(v6->get_control(), "fe80::1/64");
  EXPECT_EQ(status(v6), "*");
  std::ostringstream text;
  ip6->get_component(0)->format(text, true);
  EXPECT_EQ(text.str(), "fe80::1");
  type(v6->get_control(), "");
  EXPECT_EQ(status(v6), "Invalid value: IP6");
  type(v6->get_control(), "fe80:");
  EXPECT_EQ(status(v6), "Invalid value: IP6");
  w.shot("comp_editors_ip");
}

TEST(CompEditors, Strings) {
  EditorWindow w;
  SettingHandle code = inline_setting(R"(<setting id="91" name="Code"><string name="Code" length="8" validate="[0-9]+"/></setting>)");
  SettingHandle pin = inline_setting(
      R"(<setting id="92" name="Pin"><string name="Pin" length="8" password="true" password-needs-confirm="true"/></setting>)");
  SettingHandle tag = inline_setting(R"(<setting id="94" name="Tag"><string name="Tag" length="8"/></setting>)");
  SettingHandle notes = w.host.fake->add(11), words = w.host.fake->add(2);
  words->set_read_only(true);

  auto* c = w.add<StringEditor>(code, 0);
  auto* tg = w.add<StringEditor>(tag, 0);
  auto* p = w.add<StringEditor>(pin, 0);
  auto* n = w.add<StringEditor>(notes, 0);
  auto* u2 = w.add<StringEditor>(words, 0);
  auto* i2 = w.add<StringEditor>(words, 1);

  struct {
    const char* typed;
    const char* status;
    const char* stored;
  } cases[] = {
      {"12345678", "*", "12345678"},
      {"\xEF\xBC\x91\xEF\xBC\x92", "Invalid value: Code", "12345678"},  // fullwidth digits, 6 bytes: no match
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "Invalid value: Code", "12345678"},  // 10 bytes
      {"12a", "Invalid value: Code", "12345678"},
      {"123", "*", "123"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    type(c->get_control(), k.typed);
    EXPECT_EQ(status(c), k.status);
    EXPECT_EQ(code->get_component(0)->get_str(), k.stored);
  }

  // Eight characters, but more than eight bytes.
  type(tg->get_control(), "abcdefgh");
  EXPECT_EQ(status(tg), "*");
  type(tg->get_control(), "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4");
  EXPECT_EQ(status(tg), "Invalid value: Tag");
  EXPECT_EQ(tag->get_component(0)->get_str(), "abcdefgh");

  ASSERT_NE(p->get_confirm(), nullptr);
  // The confirmation field is a row of its own, 10 pixels below the field,
  // and neither field has a border below it: the next editor's name row is
  // as far below it as the first one is below the top of the page.
  const wxRect field = p->get_control()->GetRect(), confirmation = p->get_confirm()->GetRect();
  const int top = c->get_label()->GetRect().y;
  EXPECT_EQ(confirmation.x, field.x);
  EXPECT_EQ(confirmation.y, field.GetBottom() + 1 + 10);
  EXPECT_EQ(n->get_label()->GetRect().y - confirmation.GetBottom() - 1, top);
  EXPECT_EQ(p->get_label()->GetRect().y - tg->get_control()->GetRect().GetBottom() - 1, top);
  type(p->get_control(), "1234");
  EXPECT_EQ(status(p), "Password value does not match its confirmation value");
  EXPECT_TRUE(red(p));
  EXPECT_EQ(pin->get_component(0)->get_str(), "1234");
  type(p->get_confirm(), "1234");
  EXPECT_EQ(status(p), "*");

  type(n->get_control(), "line one\nline two  \n\n");
  EXPECT_EQ(notes->get_component(0)->get_str(), "line one\nline two");

  // A read-only setting shows the prefix and the postfix.
  EXPECT_EQ(to_utf8(u2->get_control()->GetValue()), "u=0");
  EXPECT_EQ(to_utf8(i2->get_control()->GetValue()), "-32768;");
  EXPECT_FALSE(u2->get_control()->IsEditable());
  w.shot("comp_editors_string");
}

// A description may ask for a scrolling box only a few pixels high (Notes
// asks for 4). The box keeps room for its vertical scroll bar: shorter, the
// toolkit cannot lay the bar out and logs a critical at every frame once the
// content scrolls (which fails the test).
TEST(CompEditors, AShortScrollingBoxKeepsRoomForItsScrollBar) {
  EditorWindow w;
  auto* probe = new wxScrollBar(w.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  const int bar = probe->GetBestSize().y;
  probe->Destroy();
  SettingHandle notes = w.host.fake->add(11);
  ASSERT_EQ(notes->get_desc()->multi_line_height, 4);
  auto* n = w.add<StringEditor>(notes, 0);
  auto* levels = w.adopt(std::make_shared<RepeatingEditor>(
      &w.host, inline_setting(R"(<setting id="95" name="Levels" repeat-count="3" multi-line-height="4">)"
                              R"(<string name="A" length="8"/></setting>)")));
  auto* grid = w.adopt(std::make_shared<RepeatingEditor>(
      &w.host, inline_setting(R"(<setting id="96" name="Grid" repeat-count="3" multi-line-height="4" )"
                              R"(repeat-presentation="grid"><string name="A" length="8"/></setting>)")));
  ASSERT_NE(levels->get_text(), nullptr);
  ASSERT_NE(grid->get_table(), nullptr);
  type(n->get_control(), "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight");
  levels->get_text()->ChangeValue("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight");
  grid->get_table()->SetPage("<p>one</p><p>two</p><p>three</p><p>four</p><p>five</p><p>six</p>");
  for (wxWindow* box : {static_cast<wxWindow*>(n->get_control()), static_cast<wxWindow*>(levels->get_text()),
                        static_cast<wxWindow*>(grid->get_table())}) {
    SCOPED_TRACE(to_utf8(box->GetName()));
    EXPECT_GE(box->GetMinSize().y, bar);
  }
  w.panel->Layout();
  pump(200);
  EXPECT_GE(n->get_control()->GetSize().y, bar);
  w.shot("comp_editors_short_box");
}

// A browsed file is stored as it is and shown, then read as if typed: a
// content the description refuses stays, and the status says why.
TEST(CompEditors, BrowseStoresTheFileAndThenValidatesIt) {
  EditorWindow w;
  SettingHandle s = inline_setting(
      R"(<setting id="93" name="Id"><string name="Id" length="8" validate="[0-9]+" browse="true"/></setting>)");
  auto* e = w.add<StringEditor>(s, 0);
  ASSERT_NE(e->get_browse(), nullptr);
  const std::string path = ::testing::TempDir() + "/browse.txt";
  auto saved = file_picker();
  file_picker() = [&](wxWindow*, const std::string&) { return std::optional<std::string>(path); };
  struct {
    std::string content;
    std::string status;
    std::string stored;
  } cases[] = {{std::string(1 << 20, '7'), "Invalid value: Id", std::string(9, '7')},  // one byte past
               {"12ab", "Invalid value: Id", "12ab"},
               {"4711", "*", "4711"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    std::ofstream(path, std::ios::binary) << k.content;
    wxCommandEvent click(wxEVT_BUTTON, e->get_browse()->GetId());
    click.SetEventObject(e->get_browse());
    e->get_browse()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(status(e), k.status);
    EXPECT_EQ(s->get_component(0)->get_str(), k.stored);
    EXPECT_EQ(e->get_has_error(), k.status != "*");
  }
  EXPECT_EQ(to_utf8(e->get_control()->GetValue()), "4711");
  EXPECT_TRUE(w.host.auto_refresh == false);
  file_picker() = saved;
  std::remove(path.c_str());
}

TEST(CompEditors, SsidTimeAndTls) {
  EditorWindow w;
  SettingHandle wifi = w.host.fake->add(15), clock = w.host.fake->add(26), key = w.host.fake->add(22);
  auto* ssid = w.add<SsidEditor>(wifi, 0);
  auto* t = w.add<TimeStampEditor>(clock, 0);
  auto* tls = w.add<TlsKeyEditor>(key, 0);

  // A picked network is stored once (no second store through the text).
  auto saved_picker = ssid_picker();
  ssid_picker() = [](wxWindow*, SettingsManagerHandle, CompHandle, const std::string&) {
    return std::optional<std::string>("Field Net");
  };
  wxCommandEvent click(wxEVT_BUTTON, ssid->get_browse()->GetId());
  click.SetEventObject(ssid->get_browse());
  ssid->get_browse()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(wifi->get_component(0)->get_str(), "Field Net");
  EXPECT_EQ(to_utf8(ssid->get_control()->GetValue()), "Field Net");
  EXPECT_EQ(w.host.changes, 1);
  ssid_picker() = saved_picker;
  // 32 characters, but 64 bytes: refused.
  std::string wide;
  for (int i = 0; i < 32; ++i) wide += "\xC3\xA4";
  type(ssid->get_control(), wide);
  EXPECT_TRUE(red(ssid));
  EXPECT_EQ(wifi->get_component(0)->get_str(), "Field Net");

  // The time of day and the date change independently.
  auto& stamp = dynamic_cast<Qel::Devorra::SettingComp::TimeStamp&>(*clock->get_component(0).operator->());
  stamp.set_value(Qel::LgrDate(2024, 3, 10, 23, 59, 59));
  t->show_value();
  type(t->get_time()->seconds_field(), "58");
  EXPECT_EQ(stamp.get_value().get_nanoseconds(), Qel::LgrDate(2024, 3, 10, 23, 59, 58).get_nanoseconds());
  wxDateEvent changed(t->get_date(), wxDateTime(15, wxDateTime::Mar, 2024), wxEVT_DATE_CHANGED);
  t->get_date()->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(stamp.get_value().get_nanoseconds(), Qel::LgrDate(2024, 3, 15, 23, 59, 58).get_nanoseconds());
  EXPECT_EQ(status(t), "*");

  // TLS: loading shows the file, showing the value again its size; Clear.
  EXPECT_EQ(status(tls), "not set");
  const std::string pem = std::string(QEL_DEVORRA_TEST_DATA) + "/pem/key-pkcs8.pem";
  auto saved_files = file_picker();
  file_picker() = [&](wxWindow*, const std::string&) { return std::optional<std::string>(pem); };
  wxCommandEvent load(wxEVT_BUTTON, tls->get_load()->GetId());
  load.SetEventObject(tls->get_load());
  tls->get_load()->GetEventHandler()->ProcessEvent(load);
  file_picker() = saved_files;
  EXPECT_EQ(status(tls), "will send " + pem);
  tls->show_value();
  EXPECT_EQ(status(tls), "specified with " + std::to_string(key->get_component(0)->get_str().size()) + " bytes");
  w.shot("comp_editors_ssid_time_tls");
  // A file the component refuses shows its message in red and keeps the key.
  const std::string kept = key->get_component(0)->get_str();
  const std::string bad = std::string(QEL_DEVORRA_TEST_DATA) + "/pem/key-mismatch.pem";
  file_picker() = [&](wxWindow*, const std::string&) { return std::optional<std::string>(bad); };
  tls->get_load()->GetEventHandler()->ProcessEvent(load);
  file_picker() = saved_files;
  EXPECT_TRUE(red(tls));
  EXPECT_NE(status(tls), "");
  EXPECT_EQ(key->get_component(0)->get_str(), kept);
  wxCommandEvent clear(wxEVT_BUTTON, tls->get_clear()->GetId());
  clear.SetEventObject(tls->get_clear());
  tls->get_clear()->GetEventHandler()->ProcessEvent(clear);
  EXPECT_EQ(status(tls), "not set");
  EXPECT_TRUE(key->get_component(0)->get_str().empty());
}
