// The settings-editing panel: a device's settings as notebook tabs (or one
// page) of component editors over a settings manager, with the help pane,
// the search field, the five buttons and their accelerators, the periodic
// refresh of auto-refresh settings, and the events it posts to its host.
#pragma once

#include "qel/core/events.h"
#include "qel/device_config/setting_poller.h"
#include "qel/device_config/settings_manager.h"
#include "qel/platform/mainloop.h"
#include "qel/settings_panels/wx/comp_editors.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/html.h"

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>

class wxHtmlEasyPrinting;

namespace PanelSettingsEditor2 {

using ManagerHandle = Qel::SharedPtr<Qel::Devorra::SettingsManager>;
using EditorList = std::deque<Qel::SharedPtr<CompEditorBase>>;

// A settings manager that keeps the session it was started with, so that
// the panel and the Wi-Fi picker can run their own reads over it.
class SessionManager : public Qel::Devorra::SettingsManager {
public:
  using SettingsManager::SettingsManager;
  void start(const Qel::Devorra::SessionHandle& session, uint16_t security_code) override;
  Qel::Devorra::SessionHandle get_session() const;

private:
  Qel::Devorra::SessionHandle kept;
};
// The manager's session when it keeps one (empty otherwise).
Qel::Devorra::SessionHandle session_of(Qel::Devorra::SettingsManager* manager);

// The editors' view of a settings manager.
class ManagerSource : public SettingsSource {
public:
  explicit ManagerSource(ManagerHandle manager) : manager(std::move(manager)) {}
  SettingHandle get_setting(uint16_t id) override { return manager->get_setting(id); }
  const ManagerHandle& get_manager() const { return manager; }

private:
  ManagerHandle manager;
};

// The host side that the panel and the level dialog share: the editor list
// and the editor factory.
class EditorHost : public SettingsEditorBase {
public:
  ~EditorHost() override;
  // Creates the editor of a component (or of a whole setting) and appends
  // it to the list; nothing for a hidden bit field.
  virtual void create_editor(SettingHandle setting, CompHandle component, int position);
  EditorList& get_editors() { return editors; }

protected:
  // Takes every editor off the window's handler chain, last first.
  void release_editors(wxWindow* window);
  EditorList editors;
};

// One scrollable page of editors.
class SettingsPanel : public wxScrolledWindow {
public:
  SettingsPanel(wxWindow* parent, const std::string& tab_name);
  void add_editor(const Qel::SharedPtr<CompEditorBase>& editor);
  // Lists the editor on this page without making its controls yet: they are
  // made by make_waiting_controls (when the page is first shown, or when
  // anyone asks the editor for a control).
  void add_editor_later(const Qel::SharedPtr<CompEditorBase>& editor);
  // Makes the controls of the editors waiting on this page, in list order,
  // shows their values, enabled states and status texts.
  void make_waiting_controls();
  bool has_waiting() const { return !waiting.empty(); }
  void clear();
  bool holds(const CompEditorBase* editor) const;
  const std::string& get_tab_name() const { return tab_name; }
  EditorList& get_editors() { return editors; }
  wxBoxSizer* get_sizer() const { return sizer; }

private:
  std::string tab_name;
  wxBoxSizer* sizer;
  EditorList editors;
  EditorList waiting;  // editors of the list whose controls are not made yet
  void place_editor(CompEditorBase& editor);
  // The editors' controls go into blocks of a few editors each: GTK makes
  // a window's children ever slower as their number grows, so a page of a
  // thousand editors built into one window took many seconds.
  wxWindow* block = nullptr;
  wxBoxSizer* block_sizer = nullptr;
  int block_editors = 0;
};

// A configuration summary as the panel passes it on.
class PanelSummary {
public:
  virtual ~PanelSummary() = default;
};
using SummaryHandle = Qel::SharedPtr<PanelSummary>;

// What the panel needs of configuration summaries: build one from the
// manager, read a file and apply it, complete one after a commit, and show
// one.
class SummaryService {
public:
  virtual ~SummaryService() = default;
  virtual SummaryHandle build(Qel::Devorra::SettingsManager& manager, bool for_commit) = 0;
  virtual SummaryHandle read_and_apply(const std::string& path, Qel::Devorra::SettingsManager& manager) = 0;
  virtual void complete(SummaryHandle& summary, Qel::Devorra::SettingsManager& manager) = 0;
  // Shows the summary dialog modally.
  virtual void show(wxWindow* parent, const wxString& caption, SummaryHandle& summary, wxHtmlEasyPrinting* printer,
                    const std::string& folder) = 0;
  // Lets the user pick a saved summary; none when cancelled.
  virtual std::optional<std::string> pick(wxWindow* parent, const wxString& caption, const std::string& folder) = 0;
  // The same for the manager's device-description library (the summaries
  // are read over it); by default the pick above.
  virtual std::optional<std::string> pick_for(wxWindow* parent, const wxString& caption, const std::string& folder,
                                              Qel::Devorra::SettingsManager& manager) {
    (void)manager;
    return pick(parent, caption, folder);
  }
};
// The service the panel uses: the configuration summaries and their
// dialogs (DeviceSummaryService, wx/config_summary.h) unless a host or a
// test installs another.
std::shared_ptr<SummaryService>& summary_service();

// Every message box of the panels: a wxMessageDialog shown modally (tests
// answer it through wxModalDialogHook).
int prompt(wxWindow* parent, const wxString& text, const wxString& caption, long style);

class SettingsEditor;

class event_setting_changed : public Qel::Event {
public:
  static const uint32 event_id;
  event_setting_changed(Qel::EventReceiver* client, SettingsEditor* editor)
      : Qel::Event(event_id, client), editor(editor) {}
  SettingsEditor* editor;
};

class event_session_ended : public Qel::Event {
public:
  static const uint32 event_id;
  event_session_ended(Qel::EventReceiver* client, SettingsEditor* editor, std::string message, SummaryHandle summary,
                      bool security_code_rejected, bool end_requested, int outcome)
      : Qel::Event(event_id, client),
        editor(editor),
        message(std::move(message)),
        summary(std::move(summary)),
        security_code_rejected(security_code_rejected),
        end_requested(end_requested),
        outcome(outcome) {}
  SettingsEditor* editor;
  std::string message;
  SummaryHandle summary;
  bool security_code_rejected;
  bool end_requested;
  int outcome;
};

class event_sash_pos_changed : public Qel::Event {
public:
  static const uint32 event_id;
  event_sash_pos_changed(Qel::EventReceiver* client, SettingsEditor* editor, int position)
      : Qel::Event(event_id, client), editor(editor), position(position) {}
  SettingsEditor* editor;
  int position;
};

class SettingsEditor : public wxPanel,
                       public EditorHost,
                       public Qel::Devorra::SettingsManagerClient,
                       public Qel::Devorra::SettingPoller,
                       public Qel::EventReceiver {
public:
  enum Ids {
    id_prev_page = 10399,
    id_next_page = 10400,
    id_refresh = 10401,
    id_apply_key = 10402,
    id_cancel_key = 10403,
    id_revert_key = 10404,
    id_load_key = 10405,
    id_summary_key = 10406,
    id_splitter = 10408,
    id_apply = 10409,
    id_defaults = 10410,
    id_cancel = 10411,
    id_help = 10412,
    id_load = 10413,
    id_summary = 10414,
    id_notebook = 10416,
    id_search = 10418,
  };
  // The help pane's height when the panel opens (room for four or five
  // lines of help), and the splitter's minimum pane size.
  static constexpr int help_pane_height = 100;
  static constexpr int min_pane_height = 60;

  SettingsEditor(wxWindow* parent, ManagerHandle manager, Qel::EventReceiver* client, bool show_buttons,
                 const std::string& summary_folder, wxHtmlEasyPrinting* printer);
  ~SettingsEditor() override;

  void set_settings_manager(ManagerHandle manager);
  bool commit_settings();
  // True when the session goes on.
  bool cancel_settings();
  void revert_settings();
  void load_summary();
  void show_summary();
  void refresh_settings();
  int get_sash_position() const;
  void set_sash_position(int position);
  // Whether the user has changes that an Apply would save.
  bool has_pending_changes() const;

  // SettingsEditorBase.
  void show_help(const std::string& text, bool is_link) override;
  void on_editor_focused(CompEditorCore* editor) override;
  void on_component_changed(CompEditorCore* editor) override;
  bool can_apply() override;
  void revalidate() override;
  SettingsManagerHandle get_settings_manager() override;
  bool set_auto_refresh(bool flag) override;
  bool get_auto_refresh() override { return auto_refresh; }

  // SettingsManagerClient.
  void on_start_failure(Qel::Devorra::SettingsManager* manager, uint32_t code) override;
  void on_started(Qel::Devorra::SettingsManager* manager) override;
  void on_defaults_loaded(Qel::Devorra::SettingsManager* manager) override;
  void on_commit_failure(Qel::Devorra::SettingsManager* manager, uint32_t code) override;
  void on_complete(Qel::Devorra::SettingsManager* manager, bool cancelled) override;

  // SettingPoller.
  void on_poll_complete(int32_t outcome) override;
  // A tick of the periodic refresh.
  void on_schedule(uint64_t schedule_id);
  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  // Builds or updates the pages and editors from the manager's settings.
  void create_editors();

  // For the hosts' tests and the views.
  bool is_tab_mode() const { return tab_mode; }
  uint64_t get_schedule_id() const { return schedule_id; }
  bool is_poll_pending() const { return poll_pending; }
  const std::list<std::string>& get_messages() const { return messages; }
  const std::deque<SettingsPanel*>& get_pages() const { return panels; }
  wxNotebook* get_notebook() const { return notebook; }
  wxSplitterWindow* get_splitter() const { return splitter; }
  MySearchCtrl* get_search() const { return search; }
  MyLinkedHtmlWindow* get_help_pane() const { return help_pane; }
  const std::string& get_help_page() const { return help_page; }
  MyButton* get_button(int id) const;
  const EditorList& get_matches() const { return matches; }
  const ManagerHandle& get_manager() const { return manager; }

private:
  void post(Qel::Event* event);
  void update_help();
  void show_page(const std::string& html);
  void list_matches(const std::string& text);
  void select_page_of(const CompEditorBase* editor);
  // The controls of a tab's editors are made when the tab is first shown.
  void make_controls_of(CompEditorCore* editor) override;
  void make_page_controls(wxWindow* page);
  void on_page_changed(wxBookCtrlEvent& event);
  void start_schedule();
  void arm_tick();
  void on_page_key(wxCommandEvent& event);
  void on_button_focus(wxCommandEvent& event);
  void on_search_text(wxCommandEvent& event);
  void on_search(wxCommandEvent& event);
  void on_sash(wxSplitterEvent& event);
  void enable_button(int id, bool flag);

  ManagerHandle manager;
  SummaryHandle summary;
  wxBoxSizer* main_sizer = nullptr;
  wxSplitterWindow* splitter = nullptr;
  std::deque<SettingsPanel*> panels;
  wxNotebook* notebook = nullptr;
  MySearchCtrl* search = nullptr;
  EditorList matches;
  MyButton* apply_button = nullptr;
  MyButton* defaults_button = nullptr;
  MyButton* cancel_button = nullptr;
  MyButton* load_button = nullptr;
  MyButton* summary_button = nullptr;
  wxBoxSizer* button_sizer = nullptr;
  MyLinkedHtmlWindow* help_pane = nullptr;
  Qel::EventReceiver* client;
  [[maybe_unused]] bool show_buttons;
  bool tab_mode = true;
  std::string summary_folder;
  wxHtmlEasyPrinting* printer;
  bool reverting = false;
  uint64_t schedule_id = 0;
  qel::platform::TimerId timer = 0;
  uint32_t refresh_interval = 0;
  bool poll_pending = false;
  bool end_after_commit = false;
  bool auto_refresh = true;
  std::string help_text;
  std::string help_folder;
  std::string help_page;
  std::list<std::string> messages;
};

}  // namespace PanelSettingsEditor2
