#include "setwright/wx/dlg_session.h"

#include "setwright/texts.h"

#include "qel/html/html.h"
#include "qel/core/text_lines.h"
#include "qel/platform/instance.h"
#include "qel/settings_panels/wx/art.h"
#include "qel/settings_panels/wx/settings_editor.h"
#include "qel/settings_panels/wx/wx_text.h"

#include "qel/platform/window_manager.h"

#include <wx/display.h>
#include <wx/html/htmprint.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <sstream>

namespace {

// The hand-over file is read whole; sessions are one short line each.
constexpr std::size_t dlg_hand_over_limit = 1u << 20;

}  // namespace

// ---- session host ----------------------------------------------------------------

SessionHost::SessionHost(Qel::SharedPtr<AppConfig> config_, Qel::Devorra::LibraryHandle library_,
                         wxHtmlEasyPrinting* printing_, std::function<void()> exit_main_loop_)
    : config(std::move(config_)),
      library(std::move(library_)),
      printing(printing_),
      exit_main_loop(std::move(exit_main_loop_)) {}

SessionHost::~SessionHost() {
  for (auto& [name, session] : sessions)
    if (session->dialog) session->dialog->Destroy();
}

void SessionHost::open_line(const std::string& line, Session::Form form) {
  SessionHandle parsed(new Session(line, form));
  auto found = sessions.find(parsed->name);
  if (found == sessions.end()) found = sessions.emplace(parsed->name, parsed).first;
  Session& session = *found->second;
  if (session.dialog) {
    session.dialog->bring_to_front();
    return;
  }
  try {
    auto* dialog = new DlgSession(*this, found->second);
    session.dialog = dialog;
    dialog->Show();
  } catch (...) {
    // A session without a dialog would keep the program running.
    sessions.erase(found);
    throw;
  }
}

void SessionHost::take_hand_over_file() {
  if (!config || config->sessions_file_name.empty()) {
    if (sessions.empty() && exit_main_loop) exit_main_loop();
    return;
  }
  std::optional<std::string> content =
      qel::platform::take_private_file(config->sessions_file_name.to_string(), dlg_hand_over_limit);
  if (!content) content.emplace();
  std::string_view text = *content;
  std::string_view line;
  while (Qel::next_line(text, line)) {
    if (line.empty()) continue;
    try {
      open_line(std::string(line), Session::Form::hand_over);
    } catch (const std::exception&) {
      // A line that cannot be used is skipped without a message.
    }
  }
  if (sessions.empty() && exit_main_loop) exit_main_loop();
}

bool SessionHost::remove_session(const StrAsc& name) {
  if (sessions.erase(name) == 0) return false;
  if (sessions.empty() && exit_main_loop) exit_main_loop();
  return true;
}

// ---- session dialog -----------------------------------------------------------

DlgSession::DlgSession(SessionHost& host_, const SessionHandle& session_)
    : wxDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER,
               "dialog"),
      host(host_),
      session_handle(session_),
      session(*session_handle) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const AppConfigHelpers::SessionParams* stored = host.config ? host.config->find_session_params(session.name) : nullptr;
  const int width = stored ? stored->width : -1, height = stored ? stored->height : -1;
  int x = stored ? stored->pos_x : -1, y = stored ? stored->pos_y : -1;
  {
    // The program's icon: the library's settings picture.
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(Qel::Panels::draw_art(art_id_config)));
    SetIcon(icon);
  }
  SetTitle(Qel::Panels::to_wx(
      Setwright::dlg_session_strings().format(1, {session.station.to_utf8(), session.server_address}).to_string()));
  editor = new PanelSettingsEditor2::SettingsEditor(this, PanelSettingsEditor2::ManagerHandle(), this, true,
                                                    host.config ? host.config->work_dir.to_string() : std::string(),
                                                    host.printing);
  sizer->Add(editor, 1, wxEXPAND | wxALL, 10);
  SetSizerAndFit(sizer);
  // Shown at once where a window manager runs: a first show held back for
  // the frame extents maps the dialog without the place given below, and
  // the window manager puts it at the screen's corner.
  qel::platform::show_frame_at_once(*this);
  // The settings arrive after the window is built, so the fitted size holds
  // only the panel's frame: open tall enough to show a few settings above
  // the help pane, within the first display's work area; and never shrink
  // (by the user or the window manager) below a size that shows some.
  {
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize fitted = GetSize();
    SetMinSize(wxSize(std::min(std::max(fitted.x, min_size.x), area.width),
                      std::min(std::max(fitted.y, min_size.y), area.height)));
    SetSize(wxSize(std::min(std::max(fitted.x, min_opening_size.x), area.width),
                   std::min(std::max(fitted.y, min_opening_size.y), area.height)));
  }

  // A point on no display: centred on the first display's work area.
  const int display = wxDisplay::GetFromPoint(wxPoint(x, y));
  if (display == wxNOT_FOUND) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize fitted = GetSize();
    const int w = width == -1 ? fitted.x : width, h = height == -1 ? fitted.y : height;
    x = area.x + (area.width - w) / 2;
    y = area.y + (area.height - h) / 2;
    qel::platform::set_outer_rect(*this,
                                  wxRect(x, y, width == -1 ? fitted.x : width, height == -1 ? fitted.y : height));
  } else {
    // A stored place is kept, but the whole window stays inside the work
    // area of its display: a window stored near an edge (or larger than
    // the display it now opens on) is moved in, and shrunk only when it
    // cannot fit, so that no control opens off the screen.
    const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
    const wxSize current = GetSize();
    const int w = std::min(width == -1 ? current.x : width, area.width);
    const int h = std::min(height == -1 ? current.y : height, area.height);
    x = std::clamp(x, area.x, area.GetRight() + 1 - w);
    y = std::clamp(y, area.y, area.GetBottom() + 1 - h);
    qel::platform::set_outer_rect(*this, wxRect(x, y, w, h));
  }

  Bind(wxEVT_CLOSE_WINDOW, &DlgSession::on_close_window, this);
  Bind(wxEVT_SIZE, &DlgSession::on_size, this);
  Bind(wxEVT_MOVE, &DlgSession::on_move, this);

  link = std::make_unique<SessionLink>(session, host.library, *this);
  link->begin(host.toolbar_port.c_str());
}

DlgSession::~DlgSession() {
  // The toolbar link, the resource and the subscription go first.
  if (link) link->end();
  if (session.dialog == this) session.dialog = nullptr;
}

void DlgSession::show_message(const std::string& text) {
  editor->show_help(Qel::Html::escape(StrAsc(text)).to_string(), false);
}

Qel::SharedPtr<Qel::Devorra::SettingsManager> DlgSession::make_settings_manager(
    const Qel::Devorra::LibraryHandle& library) {
  return Qel::SharedPtr<Qel::Devorra::SettingsManager>(new PanelSettingsEditor2::SessionManager(library, false));
}

void DlgSession::set_settings_manager(const Qel::SharedPtr<Qel::Devorra::SettingsManager>& manager) {
  editor->set_settings_manager(manager);
}

bool DlgSession::toolbar_hide() {
  const bool was = IsShown();
  Hide();
  return was;
}

bool DlgSession::toolbar_show() {
  const bool was = IsShown();
  Show();
  return !was;
}

void DlgSession::toolbar_restore() { bring_to_front(); }

void DlgSession::toolbar_close() { Close(false); }

void DlgSession::bring_to_front() {
  if (IsIconized()) Iconize(false);
  if (!IsShown()) Show();
  Raise();
}

void DlgSession::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event) throw Qel::SharedPtrException<Qel::Event>();
  if (event->get_type() != PanelSettingsEditor2::event_session_ended::event_id) return;
  auto* ended = static_cast<PanelSettingsEditor2::event_session_ended*>(event.get());
  const bool was_closing = closing;
  closing = false;
  if (!was_closing && !ended->end_requested) return;
  finish_session();
}

void DlgSession::on_close_window(wxCloseEvent& event) {
  if (finished) return;
  if (event.CanVeto() && editor->get_manager() && !closing && editor->has_pending_changes()) {
    const int answer = wxMessageBox(Qel::Panels::to_wx(Setwright::dlg_session_strings()[4].to_string()),
                                    Qel::Panels::to_wx(Setwright::dlg_session_strings()[5].to_string()),
                                    wxYES_NO | wxCANCEL, this);
    if (answer == wxYES) {
      closing = true;
      editor->get_manager()->commit();
      Hide();
    } else if (answer == wxNO) {
      closing = true;
      editor->get_manager()->cancel(true);
      Hide();
    }
    event.Veto();
    return;
  }
  if (closing) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  finish_session();
}

void DlgSession::finish_session() {
  if (finished) return;
  finished = true;
  link->end();
  Hide();
  session.dialog = nullptr;
  Destroy();
  host.remove_session(session.name);
}

void DlgSession::store_geometry(const wxSize& size) {
  if (!host.config) throw Qel::SharedPtrException<AppConfig>();
  const wxPoint position = GetPosition();
  host.config->set_session_params(position.x, position.y, size.x, size.y, IsMaximized(), session.name);
}

void DlgSession::on_size(wxSizeEvent& event) {
  if (!finished) store_geometry(event.GetSize());
  event.Skip();
}

void DlgSession::on_move(wxMoveEvent& event) {
  if (!finished) store_geometry(GetSize());
  event.Skip();
}

// ---- hidden top window ------------------------------------------------------------

MyFrame::MyFrame() : wxFrame(nullptr, wxID_ANY, "Setwright", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame") {}
