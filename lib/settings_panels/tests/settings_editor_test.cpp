// The settings panel in a test window over a simulated device: page
// building, Apply, Cancel, Factory Defaults, Read File, F5, load failures,
// the periodic refresh, the search and the help pane.
#include "panel_fixture.h"

#include "qel/settings_panels/nesting_guard.h"
#include "qel/settings_panels/wx/repeating.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace paneltest;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

void PanelWindow::type_into(const std::string& name, const std::string& value) {
  auto* editor = dynamic_cast<StringEditor*>(editor_named(name));
  ASSERT_NE(editor, nullptr) << name;
  editor->get_control()->SetValue(to_wx(value));  // sends the text event
  pump(10);
}

namespace {

std::string value_of(const ManagerHandle& m, uint16_t id) {
  std::ostringstream out;
  m->get_setting(id)->format(out, false);
  return out.str();
}

int count_windows(wxWindow* w) {
  int n = 1;
  for (wxWindow* child : w->GetChildren()) n += count_windows(child);
  return n;
}

}  // namespace

TEST(SettingsEditorPanel, TabsSharedNamesHiddenSettingsAndOnePage) {
  PanelWindow w(true);
  w.start();
  SettingsEditor* p = w.panel;
  ASSERT_TRUE(p->is_tab_mode());
  std::vector<std::string> tabs;
  for (size_t i = 0; i < p->get_notebook()->GetPageCount(); ++i) tabs.push_back(to_utf8(p->get_notebook()->GetPageText(i)));
  // "Network" and "network" share the tab named as first written; the
  // non-displayable setting's "Secret" makes no tab (but tab mode holds).
  EXPECT_EQ(tabs, (std::vector<std::string>{"Network", "Main"}));
  std::vector<std::string> names;
  for (auto& e : p->get_editors()) names.push_back(e->label_text() + "@" + std::to_string(e->get_position()));
  // The hidden bit field gets no editor; the next one keeps its index.
  EXPECT_EQ(names, (std::vector<std::string>{"Frequency@0", "G@0", "A@0", "C@2", "Name@0", "Scan@0", "Table@0",
                                              "Network@0"}));
  EXPECT_EQ(p->get_pages()[0]->get_editors().size(), 2u);
  EXPECT_TRUE(dynamic_cast<RepeatingEditor*>(w.editor_named("Scan")));
  EXPECT_FALSE(w.enabled(SettingsEditor::id_apply));
  EXPECT_FALSE(w.enabled(SettingsEditor::id_cancel));
  EXPECT_TRUE(w.enabled(SettingsEditor::id_defaults));
  EXPECT_TRUE(w.enabled(SettingsEditor::id_summary));
  save_screenshot(w.frame, "settings_editor");

  PanelWindow one(false);
  one.start();
  EXPECT_FALSE(one.panel->is_tab_mode());
  ASSERT_EQ(one.panel->get_pages().size(), 1u);
  EXPECT_EQ(one.panel->get_pages()[0]->get_editors().size(), 8u);
  EXPECT_EQ(one.panel->get_splitter()->GetWindow1(), one.panel->get_pages()[0]);
  save_screenshot(one.frame, "settings_editor_one_page");
}

TEST(SettingsEditorPanel, RefreshReusesEditorsAndIsRefusedWithChanges) {
  PanelWindow w;
  w.start();
  const int windows = count_windows(w.panel);
  auto* first = w.panel->get_editors().front().get_rep();
  w.device->set(5, "fresh");
  w.command(SettingsEditor::id_refresh);  // F5
  EXPECT_FALSE(w.panel->IsEnabled());
  pump_until([&] { return w.panel->IsEnabled(); });
  EXPECT_EQ(count_windows(w.panel), windows);  // no window created or destroyed
  EXPECT_EQ(w.panel->get_editors().front().get_rep(), first);
  EXPECT_EQ(to_utf8(dynamic_cast<StringEditor*>(w.editor_named("Name"))->get_control()->GetValue()), "fresh");

  w.type_into("Name", "mine");
  const size_t sent = w.device->log.size();
  w.command(SettingsEditor::id_refresh);  // would throw the user's edit away
  pump(20);
  EXPECT_EQ(w.device->log.size(), sent);
  EXPECT_TRUE(w.panel->IsEnabled());
}

TEST(SettingsEditorPanel, TabControlsAreMadeWhenTheTabIsFirstShown) {
  PanelWindow w;
  w.start();
  SettingsPanel* network = w.panel->get_pages()[0];
  SettingsPanel* main_page = w.panel->get_pages()[1];
  EXPECT_FALSE(network->has_waiting());  // the tab shown first
  ASSERT_TRUE(main_page->has_waiting());
  auto* name = dynamic_cast<StringEditor*>(w.editor_named("Name"));
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->is_awaiting_page());
  // A value read again while the tab waits is the one its control shows.
  w.device->set(5, "fresh");
  w.command(SettingsEditor::id_refresh);
  pump_until([&] { return w.panel->IsEnabled(); });
  EXPECT_TRUE(main_page->has_waiting());
  w.panel->get_notebook()->SetSelection(1);
  pump(10);
  EXPECT_FALSE(main_page->has_waiting());
  EXPECT_FALSE(name->is_awaiting_page());
  EXPECT_EQ(to_utf8(name->get_control()->GetValue()), "fresh");
  EXPECT_EQ(main_page->get_editors().size(), 6u);

  // Asking a waiting editor for its control makes its tab's controls.
  PanelWindow other;
  other.start();
  auto* name2 = dynamic_cast<StringEditor*>(other.editor_named("Name"));
  ASSERT_NE(name2, nullptr);
  ASSERT_NE(name2->get_control(), nullptr);
  EXPECT_FALSE(other.panel->get_pages()[1]->has_waiting());
  EXPECT_EQ(to_utf8(name2->get_control()->GetValue()), "dev");
}

TEST(SettingsEditorPanel, ApplyCommitsOnlyValidChanges) {
  PanelWindow w;
  w.start();
  EXPECT_FALSE(w.panel->commit_settings());  // nothing to apply
  // An invalid value: neither the button nor Alt+A commits it.
  w.manager->get_setting(2)->input("95", false);
  w.panel->on_component_changed(nullptr);
  EXPECT_FALSE(w.enabled(SettingsEditor::id_apply));
  EXPECT_NE(w.panel->get_help_page().find("<font color=\"red\"><hr>The gate is too high.<br>"), std::string::npos);
  w.command(SettingsEditor::id_apply_key);
  pump(20);
  EXPECT_TRUE(w.device->controls.empty());
  EXPECT_EQ(std::count(w.device->log.begin(), w.device->log.end(), 16), 0);

  w.manager->get_setting(2)->input("40", false);
  w.type_into("Name", "new");
  EXPECT_TRUE(w.enabled(SettingsEditor::id_apply));
  EXPECT_TRUE(w.panel->has_pending_changes());
  w.command(SettingsEditor::id_apply, wxEVT_BUTTON);
  // Busy committing: nothing waits to be applied (a host's close question
  // would otherwise offer a second commit).
  EXPECT_FALSE(w.panel->has_pending_changes());
  pump_until([&] { return !w.host.ended.empty(); });
  ASSERT_EQ(w.host.ended.size(), 1u);
  EXPECT_EQ(w.host.ended[0].message, "The setting changes have been saved");
  EXPECT_FALSE(w.host.ended[0].end_requested);
  EXPECT_EQ(w.device->controls, std::vector<int>{1});
  std::ostringstream stored;
  w.device->values[5]->format(stored, false);
  EXPECT_EQ(stored.str(), "new\n");
  EXPECT_TRUE(w.panel->get_editors().empty());
  EXPECT_GE(w.host.changed, 1);
}

TEST(SettingsEditorPanel, ApplyMessageAnsweredNoKeepsEverything) {
  PanelWindow w(true, true, "Really apply?");
  w.start();
  w.type_into("Name", "new");
  ModalAnswers& answers = w.modal;
  std::vector<wxString> seen;
  answers.handler = [&](wxDialog* d) {
    seen.push_back(d->GetTitle());
    return wxID_NO;
  };
  EXPECT_FALSE(w.panel->commit_settings());
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(w.panel->IsEnabled());
  EXPECT_TRUE(w.device->controls.empty());
  answers.handler = [](wxDialog*) { return wxID_YES; };
  EXPECT_TRUE(w.panel->commit_settings());
  pump_until([&] { return !w.host.ended.empty(); });
  EXPECT_EQ(w.device->controls, std::vector<int>{1});
}

TEST(SettingsEditorPanel, CancelPaths) {
  {  // no changes: discard without asking
    PanelWindow w;
    w.start();
    ModalAnswers& answers = w.modal;
    EXPECT_FALSE(w.panel->cancel_settings());
    pump_until([&] { return !w.host.ended.empty(); });
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_EQ(w.device->controls, std::vector<int>{5});
    ASSERT_EQ(w.host.ended.size(), 1u);
    EXPECT_TRUE(w.host.ended[0].end_requested);
    EXPECT_EQ(w.host.ended[0].message, "");
  }
  struct Case {
    bool valid;
    int answer;
    bool goes_on;
    std::vector<int> controls;
  };
  const Case cases[] = {
      {true, wxID_CANCEL, true, {}},  // stay
      {true, wxID_NO, false, {5}},    // discard
      {true, wxID_YES, false, {1}},   // apply, then end
      {false, wxID_NO, true, {}},     // invalid: No stays
      {false, wxID_YES, false, {5}},  // invalid: Yes discards
  };
  for (const Case& c : cases) {
    PanelWindow w;
    w.start();
    w.manager->get_setting(2)->input(c.valid ? "40" : "95", false);
    w.type_into("Name", "edited");
    ModalAnswers& answers = w.modal;
    answers.answers = {c.answer};
    w.panel->set_auto_refresh(true);
    EXPECT_EQ(w.panel->cancel_settings(), c.goes_on);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(to_utf8(answers.texts[0]).find(c.valid ? "apply those changes" : "cancel those changes"),
              std::string::npos);
    if (c.goes_on) {
      EXPECT_TRUE(w.panel->get_auto_refresh());  // restored
      pump(30);
    } else {
      pump_until([&] { return !w.host.ended.empty(); });
      ASSERT_EQ(w.host.ended.size(), 1u);
      EXPECT_TRUE(w.host.ended[0].end_requested);
    }
    EXPECT_EQ(w.device->controls, c.controls);
  }
}

TEST(SettingsEditorPanel, WithoutManagerOrButtons) {
  PanelWindow w(true, false);
  EXPECT_EQ(w.panel->get_button(SettingsEditor::id_apply), nullptr);
  SettingsEditor lone(w.frame, ManagerHandle(), &w.host, false, "", nullptr);
  EXPECT_TRUE(lone.cancel_settings());
  pump_until([&] { return !w.host.ended.empty(); });
  ASSERT_EQ(w.host.ended.size(), 1u);
  EXPECT_EQ(w.host.ended[0].message, "Cancelled");
  EXPECT_THROW(lone.commit_settings(), std::exception);
  EXPECT_THROW(lone.revert_settings(), std::exception);
  // Accelerators work without buttons.
  w.start();
  w.command(SettingsEditor::id_cancel_key);
  pump_until([&] { return w.host.ended.size() == 2; });
  EXPECT_EQ(w.device->controls, std::vector<int>{5});
}

TEST(SettingsEditorPanel, FactoryDefaultsEnableApply) {
  PanelWindow w;
  w.start();
  w.command(SettingsEditor::id_defaults, wxEVT_BUTTON);
  EXPECT_FALSE(w.panel->IsEnabled());
  pump_until([&] { return w.panel->IsEnabled(); });
  EXPECT_EQ(w.device->controls, std::vector<int>{3});
  EXPECT_NE(w.panel->get_help_page().find("Default setting values loaded."), std::string::npos);
  EXPECT_TRUE(w.enabled(SettingsEditor::id_apply));
  EXPECT_TRUE(w.enabled(SettingsEditor::id_cancel));
}

namespace {
// Read File over a summary service of the test: the "file" holds a value
// for setting 2.
class FakeSummaries : public SummaryService {
public:
  SummaryHandle build(Qel::Devorra::SettingsManager&, bool) override { return SummaryHandle(new PanelSummary); }
  SummaryHandle read_and_apply(const std::string& path, Qel::Devorra::SettingsManager& m) override {
    if (path == "bad") throw std::runtime_error("not a summary");
    m.get_setting(2)->input(gate, false);
    return SummaryHandle(new PanelSummary);
  }
  void complete(SummaryHandle&, Qel::Devorra::SettingsManager&) override {}
  void show(wxWindow*, const wxString&, SummaryHandle&, wxHtmlEasyPrinting*, const std::string&) override {}
  std::optional<std::string> pick(wxWindow*, const wxString&, const std::string&) override { return path; }
  std::string path = "good";
  std::string gate = "30";
};
}  // namespace

TEST(SettingsEditorPanel, ReadFileAppliesAndOnlyValidSettingsEnableApply) {
  auto service = std::make_shared<FakeSummaries>();
  const auto kept = summary_service();
  summary_service() = service;
  PanelWindow w;
  w.start();
  w.command(SettingsEditor::id_load, wxEVT_BUTTON);
  EXPECT_EQ(value_of(w.manager, 2), "30");
  EXPECT_TRUE(w.enabled(SettingsEditor::id_apply));
  EXPECT_TRUE(w.enabled(SettingsEditor::id_cancel));

  service->gate = "95";
  w.command(SettingsEditor::id_load_key);
  EXPECT_FALSE(w.enabled(SettingsEditor::id_apply));  // the rule fails

  ModalAnswers& answers = w.modal;
  service->path = "bad";
  w.command(SettingsEditor::id_load, wxEVT_BUTTON);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(to_utf8(answers.texts[0]), "not a summary");
  summary_service() = kept;
}

TEST(SettingsEditorPanel, LoadFailuresEndTheSession) {
  struct Case {
    uint32_t code;
    std::string reason;
  };
  const Case cases[] = {
      {1, "There is no device description file that describes device type code 77."},
      {2, "does not contain a\ncatalog for major version 1."},
      {3, "Communication with the device failed or timed out"},
      {4, "An invalid security code was supplied"},
      {5, "another client is changing the settings"},
      {6, "The device description file for this device could not be read."},
      {9, "Unrecognised error condition"},
  };
  PanelWindow w;
  w.manager->device_type = 77;
  w.manager->major_version = 1;
  for (const Case& c : cases) {
    w.host.ended.clear();
    w.panel->on_start_failure(w.manager.get_rep(), c.code);
    pump_until([&] { return !w.host.ended.empty(); });
    ASSERT_EQ(w.host.ended.size(), 1u);
    const auto& e = w.host.ended[0];
    EXPECT_EQ(e.message.rfind("Load Failed: \n", 0), 0u);
    EXPECT_NE(e.message.find(c.reason), std::string::npos) << c.code;
    EXPECT_EQ(e.rejected, c.code == 4);
    EXPECT_FALSE(e.end_requested);
    EXPECT_EQ(e.outcome, int(c.code));
    EXPECT_FALSE(e.has_summary);
  }
  // And from the device: a refused security code.
  PanelWindow refused;
  refused.device->load_outcome = 2;
  refused.start();
  pump_until([&] { return !refused.host.ended.empty(); });
  ASSERT_EQ(refused.host.ended.size(), 1u);
  EXPECT_TRUE(refused.host.ended[0].rejected);
}

TEST(SettingsEditorPanel, AutoRefreshTicksOnlyWhenAllowed) {
  PanelWindow w;
  w.start();
  const uint64_t id = w.panel->get_schedule_id();
  ASSERT_NE(id, 0u);  // the description refreshes and Gate is auto-refresh
  w.device->set(2, "77");
  w.panel->on_schedule(id + 1);  // not the panel's schedule
  {
    Qel::NestingGuard modal;
    w.panel->on_schedule(id);
  }
  EXPECT_EQ(w.device->polls, 0);
  w.panel->on_schedule(id);
  EXPECT_TRUE(w.panel->is_poll_pending());
  w.panel->on_schedule(id);  // one poll at a time
  pump_until([&] { return !w.panel->is_poll_pending(); });
  EXPECT_EQ(w.device->polls, 1);
  EXPECT_EQ(value_of(w.manager, 2), "77");

  // A user's store stops the refresh for the rest of the session.
  w.type_into("Name", "x");
  EXPECT_FALSE(w.panel->get_auto_refresh());
  w.panel->on_schedule(id);
  pump(20);
  EXPECT_EQ(w.device->polls, 1);
}

TEST(SettingsEditorPanel, FailedPollEndsTheRefresh) {
  PanelWindow w;
  w.start();
  w.device->fail_polls = true;
  w.panel->on_schedule(w.panel->get_schedule_id());
  pump_until([&] { return !w.host.ended.empty(); });
  ASSERT_EQ(w.host.ended.size(), 1u);
  EXPECT_NE(w.host.ended[0].message, "");
  EXPECT_FALSE(w.host.ended[0].end_requested);
  EXPECT_FALSE(w.panel->get_auto_refresh());
  w.device->fail_polls = false;
  w.panel->on_schedule(w.panel->get_schedule_id());
  pump(20);
  EXPECT_EQ(w.device->polls, 1);
}

TEST(SettingsEditorPanel, SearchFindsByApproximateName) {
  PanelWindow w;
  w.start();
  w.panel->get_search()->get_text()->SetValue("frq");
  pump(10);
  ASSERT_EQ(w.panel->get_matches().size(), 1u);
  EXPECT_EQ(w.panel->get_matches()[0]->label_text(), "Frequency");
  EXPECT_EQ(w.panel->get_search()->get_list()->GetCount(), 1u);
  w.panel->get_notebook()->SetSelection(1);
  MySearchEvent chosen(SettingsEditor::id_search, "Frequency");
  chosen.SetEventObject(w.panel->get_search());
  w.panel->get_search()->GetEventHandler()->ProcessEvent(chosen);
  EXPECT_EQ(w.panel->get_notebook()->GetSelection(), 0);
}

TEST(SettingsEditorPanel, HelpLinksOpenFromTheLibraryFolder) {
  PanelWindow w;
  w.start();
  w.manager->device_desc->library_dir = "/lib/dd";
  w.panel->show_help("<a href=\"page.html\">more</a>", false);
  struct Case {
    const char* url;
    int status;
    const char* redirect;
  };
  const Case cases[] = {
      {"page.html", wxHTML_REDIRECT, "/lib/dd/page.html"},
      {"http://example.com/a.html", 0, ""},  // absolute: as it is
      {"/lib/dd/x.html", 0, ""},             // already inside the folder
  };
  for (const Case& c : cases) {
    MyHtmlWindowOpeningUrlEvent e(SettingsEditor::id_help, 0, c.url);
    e.SetEventObject(w.panel->get_help_pane());
    w.panel->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(e.status, c.status) << c.url;
    EXPECT_EQ(to_utf8(e.redirect), c.redirect) << c.url;
  }
}
