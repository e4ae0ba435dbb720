#include "qel/settings_panels/wx/settings_editor.h"
#include "qel/core/strings.h"
#include "qel/core/file_utils.h"

#include "qel/html/html.h"
#include "qel/settings_panels/browser_history.h"
#include "qel/settings_panels/html_text.h"
#include "qel/settings_panels/nesting_guard.h"
#include "qel/settings_panels/panel_rules.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/config_summary.h"
#include "qel/settings_panels/wx/dlg_ssid.h"
#include "qel/settings_panels/wx/events.h"
#include "qel/settings_panels/wx/repeating.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "qel/settings_panels/wx/common_text.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/accel.h>
#include <wx/msgdlg.h>

namespace PanelSettingsEditor2 {

using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

const uint32 event_setting_changed::event_id =
    Qel::Event::register_type("PanelSettingsEditor2::event_setting_changed");
const uint32 event_session_ended::event_id = Qel::Event::register_type("PanelSettingsEditor2::event_session_ended");
const uint32 event_sash_pos_changed::event_id = Qel::Event::register_type("PanelSettingsEditor2::sash_pos_changed");

namespace {

const uint32 event_set_focus_id = Qel::Event::register_type("PanelSettingsEditor2::event_set_focus");

class event_set_focus : public Qel::Event {
public:
  explicit event_set_focus(Qel::EventReceiver* receiver) : Qel::Event(event_set_focus_id, receiver) {}
};

wxString text(uint32_t id) { return to_wx(Qel::Panels::settings_editor_strings()[id].to_string()); }
std::string text8(uint32_t id) { return Qel::Panels::settings_editor_strings()[id].to_string(); }

// An error or progress text as a page: escaped, line breaks kept.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : Qel::Html::escape(StrAsc(text.c_str())).to_string()) {
    if (c == '\n') out += "<br>";
    else out += c;
  }
  return out;
}

}  // namespace

// ---- manager adapter

void SessionManager::start(const Qel::Devorra::SessionHandle& session, uint16_t security_code) {
  kept = session;
  SettingsManager::start(session, security_code);
}

Qel::Devorra::SessionHandle SessionManager::get_session() const {
  // The manager lets its session go when the session ends.
  return get_state() == state_standby ? Qel::Devorra::SessionHandle() : kept;
}

Qel::Devorra::SessionHandle session_of(Qel::Devorra::SettingsManager* manager) {
  auto* keeping = dynamic_cast<SessionManager*>(manager);
  return keeping ? keeping->get_session() : Qel::Devorra::SessionHandle();
}

std::shared_ptr<SummaryService>& summary_service() {
  static std::shared_ptr<SummaryService> service = std::make_shared<DeviceSummaryService>();
  return service;
}

int prompt(wxWindow* parent, const wxString& message, const wxString& caption, long style) {
  wxMessageDialog box(parent, message, caption, style);
  return box.ShowModal();
}

// ---- editor host

EditorHost::~EditorHost() = default;

void EditorHost::create_editor(SettingHandle setting, CompHandle component, int position) {
  const EditorKind kind = choose_editor(*setting, component.get_rep());
  CompEditorBase* editor = nullptr;
  switch (kind) {
    case EditorKind::none: return;
    case EditorKind::integer: editor = new IntegerEditor(this, setting, component, position); break;
    case EditorKind::boolean: editor = new BoolEditor(this, setting, component, position); break;
    case EditorKind::floating: editor = new FloatEditor(this, setting, component, position); break;
    case EditorKind::enumeration: editor = new EnumEditor(this, setting, component, position); break;
    case EditorKind::choice: editor = new ChoiceEditor(this, setting, component, position); break;
    case EditorKind::ip_address: editor = new IpAddrEditor(this, setting, component, position); break;
    case EditorKind::ip_address6: editor = new IpAddr6Editor(this, setting, component, position); break;
    case EditorKind::tls_key: editor = new TlsKeyEditor(this, setting, component, position); break;
    case EditorKind::tls_certificate: editor = new TlsCertificateEditor(this, setting, component, position); break;
    case EditorKind::ssid: editor = new SsidEditor(this, setting, component, position); break;
    case EditorKind::time_stamp: editor = new TimeStampEditor(this, setting, component, position); break;
    case EditorKind::repeating: editor = new RepeatingEditor(this, setting); break;
    case EditorKind::string: editor = new StringEditor(this, setting, component, position); break;
  }
  editors.push_back(Qel::SharedPtr<CompEditorBase>(editor));
}

void EditorHost::release_editors(wxWindow* window) {
  while (!editors.empty()) {
    Qel::SharedPtr<CompEditorBase> last = editors.back();
    editors.pop_back();
    if (window) window->RemoveEventHandler(last.get_rep());
  }
}

// ---- page

SettingsPanel::SettingsPanel(wxWindow* parent, const std::string& tab_name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER | wxTAB_TRAVERSAL, "panel"),
      tab_name(tab_name),
      sizer(new wxBoxSizer(wxVERTICAL)) {
  SetSizer(sizer);
  SetScrollRate(5, 5);
}

namespace {
constexpr int settings_panel_block_size = 20;  // editors per block
}  // namespace

void SettingsPanel::add_editor(const Qel::SharedPtr<CompEditorBase>& editor) {
  place_editor(*editor);
  editors.push_back(editor);
}

void SettingsPanel::add_editor_later(const Qel::SharedPtr<CompEditorBase>& editor) {
  editor->set_awaiting_page(true);
  editors.push_back(editor);
  waiting.push_back(editor);
}

void SettingsPanel::make_waiting_controls() {
  if (waiting.empty()) return;
  Freeze();
  EditorList made;
  made.swap(waiting);
  for (auto& e : made) {
    e->set_awaiting_page(false);
    place_editor(*e);
    // What revalidation and the stores showed while the controls were
    // missing.
    e->enable(e->is_enabled());
    e->show_kept_status();
  }
  FitInside();
  Layout();
  Thaw();
}

void SettingsPanel::place_editor(CompEditorBase& editor) {
  if (!block || block_editors == settings_panel_block_size) {
    block = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    block_sizer = new wxBoxSizer(wxVERTICAL);
    block->SetSizer(block_sizer);
    sizer->Add(block, 0, wxEXPAND);
    block_editors = 0;
  }
  editor.create_controls(block, block_sizer);
  editor.show_value();
  ++block_editors;
}

void SettingsPanel::clear() {
  // Rows and spacers go with the sizer items; the windows are destroyed.
  sizer->Clear(false);
  DestroyChildren();
  for (auto& e : waiting) e->set_awaiting_page(false);
  waiting.clear();
  editors.clear();
  block = nullptr;
  block_sizer = nullptr;
  block_editors = 0;
}

bool SettingsPanel::holds(const CompEditorBase* editor) const {
  for (const auto& e : editors)
    if (e.get_rep() == editor) return true;
  return false;
}

// ---- panel

SettingsEditor::SettingsEditor(wxWindow* parent, ManagerHandle manager_in, Qel::EventReceiver* client,
                               bool show_buttons, const std::string& summary_folder, wxHtmlEasyPrinting* printer)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      manager(std::move(manager_in)),
      client(client),
      show_buttons(show_buttons),
      summary_folder(summary_folder),
      printer(printer) {
  main_sizer = new wxBoxSizer(wxVERTICAL);
  search = new MySearchCtrl(this, id_search);
  search->get_text()->SetHint(text(49));
  main_sizer->Add(search, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  splitter = new wxSplitterWindow(this, id_splitter, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
  splitter->SetMinimumPaneSize(min_pane_height);
  splitter->SetSashGravity(1.0);
  main_sizer->Add(splitter, 1, wxEXPAND | wxALL, 10);
  notebook = new wxNotebook(splitter, id_notebook, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  help_pane = new MyLinkedHtmlWindow(splitter, id_help, wxDefaultPosition, wxDefaultSize,
                                     wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO, "htmlwindow");
  // The help pane opens a few lines high (the distance from the bottom):
  // the settings are what the user came for, and half the height for a
  // help text of a few lines cut the settings off.
  splitter->SplitHorizontally(notebook, help_pane, -help_pane_height);
  if (show_buttons) {
    button_sizer = new wxBoxSizer(wxHORIZONTAL);
    struct Def {
      MyButton** button;
      int id;
      wxString label;
    };
    const Def defs[] = {{&apply_button, id_apply, Qel::Panels::common_text(7)},
                        {&cancel_button, id_cancel, Qel::Panels::common_text(2)},
                        {&defaults_button, id_defaults, text(1)},
                        {&load_button, id_load, text(2)},
                        {&summary_button, id_summary, text(3)}};
    for (size_t i = 0; i < std::size(defs); ++i) {
      *defs[i].button = new MyButton(this, defs[i].id, defs[i].label);
      (*defs[i].button)->Disable();
      button_sizer->Add(*defs[i].button, 0, 0, 0);
      if (i + 1 < std::size(defs)) button_sizer->Add(10, 10);
    }
    main_sizer->Add(button_sizer, 0, wxALL, 10);
  }
  wxAcceleratorEntry keys[] = {
      {wxACCEL_NORMAL, WXK_F5, id_refresh},       {wxACCEL_CTRL, WXK_TAB, id_next_page},
      {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_TAB, id_prev_page},
      {wxACCEL_ALT, 'A', id_apply_key},           {wxACCEL_ALT, 'C', id_cancel_key},
      {wxACCEL_ALT, 'T', id_revert_key},          {wxACCEL_ALT, 'R', id_load_key},
      {wxACCEL_ALT, 'S', id_summary_key},
  };
  SetAcceleratorTable(wxAcceleratorTable(int(std::size(keys)), keys));
  SetSizer(main_sizer);

  // Buttons and accelerators (as menu events and as button clicks) reach
  // the same handlers.
  auto both = [this](int button, int key, std::function<void()> action) {
    Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, button);
    Bind(wxEVT_MENU, [action](wxCommandEvent&) { action(); }, key);
    Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, key);
  };
  auto guarded = [this](std::function<void()> action) {
    return [this, action] {
      try {
        action();
      } catch (const std::exception& e) {
        show_page(escaped(e.what()));
      }
    };
  };
  both(id_apply, id_apply_key, guarded([this] { commit_settings(); }));
  both(id_cancel, id_cancel_key, guarded([this] { cancel_settings(); }));
  both(id_defaults, id_revert_key, guarded([this] { revert_settings(); }));
  both(id_load, id_load_key, guarded([this] { load_summary(); }));
  both(id_summary, id_summary_key, guarded([this] { show_summary(); }));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { refresh_settings(); }, id_refresh);
  Bind(wxEVT_MENU, &SettingsEditor::on_page_key, this, id_prev_page, id_next_page);
  Bind(wxEVT_COMMAND_SET_FOCUS, &SettingsEditor::on_button_focus, this);
  Bind(wxEVT_TEXT, &SettingsEditor::on_search_text, this, id_search);
  Bind(EVT_MY_SEARCH, &SettingsEditor::on_search, this, id_search);
  notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &SettingsEditor::on_page_changed, this);
  // Relative links of a help text open from the help folder (absolute ones,
  // and those already inside it, open as they are).
  Bind(EVT_MY_HTML_OPENING_URL, [this](MyHtmlWindowOpeningUrlEvent& e) {
    if (!help_folder.empty())
      if (const auto redirect = Qel::Panels::redirect_relative_url(help_folder, to_utf8(e.url))) {
        e.redirect = to_wx(*redirect);
        e.status = wxHTML_REDIRECT;
      }
  }, id_help);
  // wxWidgets 3.2 reports a drag's end and a resize's move separately.
  splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &SettingsEditor::on_sash, this);
  splitter->Bind(wxEVT_SPLITTER_SASH_POS_RESIZE, &SettingsEditor::on_sash, this);

  // The SSID editors' browse button opens the Wi-Fi picker.
  static const bool picker_installed = (install_ssid_picker(), true);
  (void)picker_installed;

  if (manager) manager->add_client(this);
}

SettingsEditor::~SettingsEditor() {
  if (timer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer);
  release_editors(this);
  matches.clear();
  messages.clear();
  summary.clear();
  manager.clear();
}

void SettingsEditor::post(Qel::Event* event) {
  try {
    event->post();
  } catch (const Qel::Event::BadPost&) {
  }
}

MyButton* SettingsEditor::get_button(int id) const {
  switch (id) {
    case id_apply: return apply_button;
    case id_defaults: return defaults_button;
    case id_cancel: return cancel_button;
    case id_load: return load_button;
    case id_summary: return summary_button;
    default: return nullptr;
  }
}

void SettingsEditor::enable_button(int id, bool flag) {
  if (MyButton* b = get_button(id)) b->Enable(flag);
}

void SettingsEditor::set_settings_manager(ManagerHandle new_manager) {
  manager = std::move(new_manager);
  if (manager) manager->add_client(this);
}

int SettingsEditor::get_sash_position() const { return splitter->GetSashPosition(); }
void SettingsEditor::set_sash_position(int position) { splitter->SetSashPosition(position, true); }

// Changes wait to be applied only while the panel is not busy: during a
// commit, cancel, revert or reload they are already on their way.
bool SettingsEditor::has_pending_changes() const {
  return manager && manager->has_changes() && manager->get_state() == Qel::Devorra::SettingsManager::state_ready;
}

// ---- host interface

void SettingsEditor::show_help(const std::string& text_in, bool is_link) {
  if (text_in.empty()) return;
  help_text.clear();
  if (is_link) {
    // The descriptions name their help files with back slashes (the folder
    // and the file joined by one): read as this system writes paths.
    const std::string path = Qel::native_path(text_in.c_str());
    std::ifstream in;
    Qel::ifstream_open_utf8(in, path.c_str(), std::ios::in | std::ios::binary);
    if (in) {
      const size_t slash = path.find_last_of('/');
      help_folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
      // Help files are small pages of the description library.
      constexpr std::streamsize limit = 1 << 20;
      std::string content(size_t(limit), '\0');
      in.read(content.data(), limit);
      content.resize(size_t(in.gcount()));
      help_text = content;
      help_pane->set_base_path(to_wx(path));
    }
  } else {
    if (manager) help_folder = manager->device_desc ? manager->device_desc->library_dir : std::string();
    help_text = text_in;
  }
  update_help();
}

void SettingsEditor::update_help() { show_page(insert_error_block(help_text, messages)); }

void SettingsEditor::show_page(const std::string& html) {
  help_page = html;
  help_pane->SetPage(to_wx(html));
}

void SettingsEditor::on_editor_focused(CompEditorCore*) {}

void SettingsEditor::on_component_changed(CompEditorCore*) {
  revalidate();
  if (apply_button) {
    enable_button(id_apply, can_apply());
    enable_button(id_cancel, true);
    enable_button(id_load, true);
  }
  post(new event_setting_changed(client, this));
}

bool SettingsEditor::can_apply() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  if (!manager->has_changes() || !messages.empty()) return false;
  for (auto& e : editors)
    if (e->get_has_error()) return false;
  return true;
}

void SettingsEditor::revalidate() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  manager->validate(messages);
  for (auto& e : editors) e->enable(e->is_enabled());
  update_help();
}

SettingsManagerHandle SettingsEditor::get_settings_manager() {
  if (!manager) return SettingsManagerHandle();
  return SettingsManagerHandle(new ManagerSource(manager));
}

bool SettingsEditor::set_auto_refresh(bool flag) {
  const bool old = auto_refresh;
  auto_refresh = flag;
  return old;
}

// ---- user commands

bool SettingsEditor::commit_settings() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  if (!manager->has_changes()) return false;
  // Apply (a button, Alt+A or the host) never commits invalid settings.
  revalidate();
  if (!can_apply()) return false;
  if (manager->device_desc && !manager->device_desc->apply_message.empty()) {
    Qel::NestingGuard guard;
    HtmlMessageDialog box(this, to_wx(manager->device_desc->apply_message), false,
                          to_wx(manager->device_desc->library_dir), wxYES_NO | wxCENTRE);
    if (box.ShowModal() != wxID_YES) return false;
  }
  Disable();
  show_page(text8(4));
  if (auto service = summary_service()) summary = service->build(*manager, true);
  manager->commit();
  return true;
}

bool SettingsEditor::cancel_settings() {
  const bool saved = set_auto_refresh(false);
  enum { apply, discard, stay } choice = stay;
  if (!manager) {
    choice = stay;
  } else if (!manager->has_changes()) {
    choice = discard;
  } else {
    Qel::NestingGuard guard;
    std::list<std::string> own;
    if (manager->validate(own)) {
      const int answer = prompt(this, text(39), text(40), wxYES_NO | wxCANCEL);
      choice = answer == wxID_YES ? apply : answer == wxID_NO ? discard : stay;
    } else {
      const int answer = prompt(this, text(48), text(40), wxYES_NO | wxNO_DEFAULT | wxCENTRE);
      choice = answer == wxID_YES ? discard : stay;
    }
  }
  switch (choice) {
    case apply:
      if (commit_settings()) {
        end_after_commit = true;
        return false;
      }
      // The commit did not start (refused or not confirmed): the session goes on.
      set_auto_refresh(saved);
      return true;
    case discard:
      Disable();
      show_page(text8(5));
      manager->cancel(true);
      return false;
    case stay:
      break;
  }
  set_auto_refresh(saved);
  if (!manager) post(new event_session_ended(client, this, text8(6), SummaryHandle(), false, false, 0));
  return true;
}

void SettingsEditor::revert_settings() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  reverting = true;
  Disable();
  show_page(text8(7));
  manager->revert();
}

void SettingsEditor::load_summary() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  auto service = summary_service();
  if (!service) return;
  std::optional<std::string> path;
  {
    Qel::NestingGuard guard;
    const bool saved = set_auto_refresh(false);
    path = service->pick_for(this, text(8), summary_folder, *manager);
    set_auto_refresh(saved);
  }
  if (!path) return;
  try {
    summary = service->read_and_apply(*path, *manager);
    create_editors();
    // Only can_apply decides whether Apply is offered.
    revalidate();
    enable_button(id_apply, can_apply());
    enable_button(id_cancel, true);
    post(new event_setting_changed(client, this));
  } catch (const std::exception& e) {
    prompt(this, to_wx(std::string(e.what())), text(12), wxOK | wxICON_ERROR);
  }
}

void SettingsEditor::show_summary() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  auto service = summary_service();
  if (!service) return;
  try {
    Qel::NestingGuard guard;
    summary = service->build(*manager, false);
    const bool saved = set_auto_refresh(false);
    service->show(this, text(13), summary, printer, summary_folder);
    set_auto_refresh(saved);
  } catch (const std::exception&) {
  }
}

void SettingsEditor::refresh_settings() {
  try {
    if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
    if (manager->has_changes()) return;
    Disable();
    show_page(text8(31));
    manager->refresh();
  } catch (const std::exception& e) {
    show_page(escaped(e.what()));
  }
}

// ---- manager notifications

void SettingsEditor::on_started(Qel::Devorra::SettingsManager*) {
  if (auto service = summary_service()) {
    try {
      summary = service->build(*manager, false);
    } catch (const std::exception&) {
    }
  }
  create_editors();
  Enable();
  revalidate();
  help_text.clear();
  show_page(insert_error_block("", messages));
  if (apply_button) {
    enable_button(id_defaults, manager->can_use_device_action());
    if (manager->device_desc && !manager->device_desc->factory_defaults_button.empty())
      defaults_button->SetLabel(to_wx(manager->device_desc->factory_defaults_button));
    enable_button(id_apply, false);
    enable_button(id_cancel, false);
    enable_button(id_summary, true);
    enable_button(id_load, true);
  }
}

void SettingsEditor::on_defaults_loaded(Qel::Devorra::SettingsManager*) {
  if (!reverting) return;
  reverting = false;
  Enable();
  help_text = text8(37);
  show_page(help_text);
  create_editors();
  revalidate();
  if (apply_button) {
    enable_button(id_cancel, true);
    enable_button(id_apply, can_apply());
    enable_button(id_summary, true);
  }
  post(new event_setting_changed(client, this));
}

void SettingsEditor::on_start_failure(Qel::Devorra::SettingsManager* from, uint32_t code) {
  reverting = false;
  const std::string message = load_failure_text(code, from ? from->device_type : 0, from ? from->major_version : 0);
  Enable();
  show_page(escaped(message));
  post(new event_session_ended(client, this, message, SummaryHandle(), code == 4, false, int(code)));
}

void SettingsEditor::on_commit_failure(Qel::Devorra::SettingsManager*, uint32_t code) {
  const std::string message = commit_failure_text(code);
  end_after_commit = false;
  show_page(escaped(message));
  post(new event_session_ended(client, this, message, SummaryHandle(), false, false, 0));
}

void SettingsEditor::on_complete(Qel::Devorra::SettingsManager* from, bool cancelled) {
  matches.clear();
  release_editors(this);
  for (SettingsPanel* page : panels) page->clear();
  show_page(text8(cancelled ? 23 : 24));
  if (!cancelled && !end_after_commit) {
    if (auto service = summary_service(); service && summary) service->complete(summary, *from);
    post(new event_session_ended(client, this, text8(24), summary, false, false, 0));
  } else {
    const std::string message = from && from->has_changes() ? text8(23) : std::string();
    post(new event_session_ended(client, this, message, SummaryHandle(), false, true, 0));
  }
}

// ---- pages

void SettingsEditor::create_editors() {
  if (!manager) throw Qel::SharedPtrException<Qel::Devorra::SettingsManager>();
  const bool old_tab_mode = tab_mode;
  const bool reuse = !editors.empty();
  int auto_refresh_count = 0;
  bool changed = false;
  tab_mode = manager->any_setting_has_text();
  if (tab_mode != old_tab_mode) changed = true;
  auto find_editor = [this](uint16_t id, int position) -> Qel::SharedPtr<CompEditorBase> {
    for (auto& e : editors)
      if (e->get_setting()->get_desc()->id == id && e->get_position() == position) return e;
    return {};
  };
  for (SettingHandle& setting : manager->settings) {
    const auto& desc = setting->get_desc();
    if (!desc->displayable) continue;
    if (desc->auto_refresh) ++auto_refresh_count;
    if (desc->repeat_count == 1) {
      for (uint32_t i = 0; i < setting->size(); ++i) {
        if (reuse) {
          if (auto found = find_editor(desc->id, int(i))) {
            found->rebind(setting, setting->get_component(i));
            continue;
          }
        }
        const size_t before = editors.size();
        create_editor(setting, setting->get_component(i), int(i));
        if (editors.size() > before) {
          changed = true;
          PushEventHandler(editors.back().get_rep());
        }
      }
    } else {
      if (reuse) {
        if (auto found = find_editor(desc->id, 0)) {
          found->rebind(setting, CompHandle());
          continue;
        }
      }
      create_editor(setting, CompHandle(), 0);
      changed = true;
      PushEventHandler(editors.back().get_rep());
    }
  }
  if (changed) {
    Freeze();
    for (auto& e : editors) {
      e->forget_controls();
      e->set_awaiting_page(false);
    }
    if (old_tab_mode && tab_mode) {
      notebook->DeleteAllPages();
    } else if (!old_tab_mode && tab_mode) {
      wxWindow* single = splitter->GetWindow1();
      if (single && single != notebook) {
        splitter->ReplaceWindow(single, notebook);
        single->Hide();
        notebook->Show();
      }
    } else if (old_tab_mode && !tab_mode) {
      notebook->Hide();
      auto* single = new SettingsPanel(splitter, std::string());
      splitter->ReplaceWindow(notebook, single);
      notebook->DeleteAllPages();
    }
    panels.clear();
    if (!tab_mode) {
      auto* single = static_cast<SettingsPanel*>(splitter->GetWindow1());
      single->clear();
      panels.push_back(single);
    }
    for (auto& e : editors) {
      SettingsPanel* page = nullptr;
      if (tab_mode) {
        std::string tab = e->get_setting()->get_desc()->tab_name;
        if (tab.empty()) tab = text8(38);
        for (SettingsPanel* p : panels)
          if (Qel::same_ignoring_case(p->get_tab_name(), tab)) {
            page = p;
            break;
          }
        if (!page) {
          page = new SettingsPanel(notebook, tab);
          panels.push_back(page);
          notebook->AddPage(page, to_wx(tab), false);
        }
      } else {
        page = panels.front();
      }
      // A tab's controls are made when it is first shown.
      if (tab_mode) page->add_editor_later(e);
      else page->add_editor(e);
    }
    if (tab_mode && notebook->GetSelection() != wxNOT_FOUND)
      make_page_controls(notebook->GetPage(size_t(notebook->GetSelection())));
    for (SettingsPanel* p : panels) p->FitInside();
    splitter->Layout();
    Thaw();
  } else {
    for (auto& e : editors) e->show_value();
  }
  if (changed && IsShown()) post(new event_set_focus(this));
  refresh_interval = manager->device_desc ? manager->device_desc->refresh_interval : 0;
  if (!schedule_id && refresh_interval != 0 && auto_refresh_count != 0) start_schedule();
}

void SettingsEditor::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (event->get_type() != event_set_focus_id) return;
  if (!IsShown() || editors.empty()) return;
  select_page_of(editors.front().get_rep());
  editors.front()->set_focus();
}

void SettingsEditor::make_controls_of(CompEditorCore* editor) {
  for (SettingsPanel* p : panels)
    if (p->has_waiting() && p->holds(static_cast<CompEditorBase*>(editor))) p->make_waiting_controls();
}

void SettingsEditor::make_page_controls(wxWindow* page) {
  for (SettingsPanel* p : panels)
    if (p == page) p->make_waiting_controls();
}

void SettingsEditor::on_page_changed(wxBookCtrlEvent& event) {
  if (event.GetSelection() != wxNOT_FOUND && size_t(event.GetSelection()) < notebook->GetPageCount())
    make_page_controls(notebook->GetPage(size_t(event.GetSelection())));
  event.Skip();
}

void SettingsEditor::select_page_of(const CompEditorBase* editor) {
  if (!tab_mode) return;
  for (SettingsPanel* p : panels)
    if (p->holds(editor)) {
      p->make_waiting_controls();
      for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (to_utf8(notebook->GetPageText(i)) == p->get_tab_name()) notebook->SetSelection(i);
      return;
    }
}

// ---- periodic refresh

void SettingsEditor::start_schedule() {
  static uint64_t last_id = 0;
  schedule_id = ++last_id;
  arm_tick();
}

void SettingsEditor::arm_tick() {
  timer = qel::platform::main_loop().schedule(refresh_interval, [this] {
    timer = 0;
    arm_tick();
    on_schedule(schedule_id);
  });
}

void SettingsEditor::on_schedule(uint64_t id) {
  RefreshConditions c;
  c.poll_pending = poll_pending;
  c.own_schedule = id == schedule_id;
  c.has_changes = manager && manager->has_changes();
  c.cancelling = manager && manager->is_cancelling();
  c.auto_refresh = auto_refresh;
  c.shown = IsShownOnScreen();
  c.has_session = manager && bool(session_of(manager.get_rep()));
  c.modal_open = Qel::NestingGuard::is_active();
  if (!should_poll(c)) return;
  bool any = false;
  for (SettingHandle& s : manager->settings)
    if (s->get_desc()->auto_refresh) {
      add_setting(s);
      any = true;
    }
  if (!any) return;
  poll_pending = true;
  start(session_of(manager.get_rep()), manager->security_code);
}

void SettingsEditor::on_poll_complete(int32_t outcome) {
  poll_pending = false;
  if (!auto_refresh) return;
  if (outcome == 1) {
    for (auto& e : editors)
      if (e->get_setting()->get_desc()->auto_refresh) e->show_value();
    return;
  }
  auto_refresh = false;
  std::ostringstream why;
  Qel::Devorra::format_poll_outcome(why, outcome);
  post(new event_session_ended(client, this, why.str(), SummaryHandle(), false, false, 0));
}

// ---- keys, focus, search, sash

void SettingsEditor::on_page_key(wxCommandEvent& event) {
  if (!tab_mode || event.GetExtraLong() != 0 || notebook->GetPageCount() == 0) {
    event.Skip();
    return;
  }
  const int count = int(notebook->GetPageCount());
  const int current = notebook->GetSelection();
  const bool forward = event.GetId() == id_next_page;
  int next = current + (forward ? 1 : -1);
  const bool wraps = next < 0 || next >= count;
  next = (next + count) % count;
  notebook->SetSelection(size_t(next));
  make_page_controls(notebook->GetPage(size_t(next)));
  if (wraps) {
    event.SetExtraLong(1);
    event.Skip();
  }
}

void SettingsEditor::on_button_focus(wxCommandEvent& event) {
  static const std::pair<int, uint32_t> helps[] = {
      {id_apply, 26}, {id_defaults, 27}, {id_cancel, 28}, {id_load, 29}, {id_summary, 30}};
  for (const auto& [id, help] : helps)
    if (event.GetId() == id && get_button(id)) {
      show_page(text8(help));
      return;
    }
  event.Skip();
}

void SettingsEditor::list_matches(const std::string& wanted) {
  matches.clear();
  for (auto& e : editors)
    if (search_matches(e->label_text(), e->is_enabled(), wanted)) matches.push_back(e);
}

void SettingsEditor::on_search_text(wxCommandEvent& event) {
  list_matches(to_utf8(event.GetString()));
  search->clear_list();
  for (auto& e : matches) search->append_to_list(to_wx(e->label_text()));
}

void SettingsEditor::on_search(wxCommandEvent& event) {
  list_matches(to_utf8(event.GetString()));
  if (matches.empty()) return;
  select_page_of(matches.front().get_rep());
  matches.front()->set_focus();
}

void SettingsEditor::on_sash(wxSplitterEvent& event) {
  post(new event_sash_pos_changed(client, this, event.GetSashPosition()));
  event.Skip();
}

}  // namespace PanelSettingsEditor2
