// Setwright's windows: the session host (the open sessions, the hand-over
// lines, what every dialog shares), the session dialog over the settings
// panel, and the hidden top window.
#pragma once

#include "setwright/app_config.h"
#include "setwright/session.h"
#include "setwright/session_link.h"

#include "qel/core/events.h"
#include "qel/device_config/library.h"

#include <wx/dialog.h>
#include <wx/frame.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

class wxHtmlEasyPrinting;
class wxSizeEvent;
class wxMoveEvent;
class wxCloseEvent;

namespace PanelSettingsEditor2 {
class SettingsEditor;
}

// What MyApp holds for its dialogs: the configuration, the description
// library, the printing object and the open sessions (keys without case).
class SessionHost {
public:
  SessionHost(Qel::SharedPtr<AppConfig> config, Qel::Devorra::LibraryHandle library, wxHtmlEasyPrinting* printing,
              std::function<void()> exit_main_loop);
  ~SessionHost();

  // Handles one hand-over line: a new session gets a dialog, shown; a
  // session that has one brings it to the front. Throws for a line that
  // cannot be used (the caller skips it).
  void open_line(const std::string& line, Session::Form form);
  // Takes the hand-over file and handles each non-empty line in its own
  // guard. When no session is open afterwards (a start without a station,
  // or lines that could not be used) the main loop ends: the program never
  // runs on without a window.
  void take_hand_over_file();
  // A dialog has closed: its session leaves the table; the last one ends
  // the main loop. True when the session was in the table.
  bool remove_session(const StrAsc& name);

  Qel::SharedPtr<AppConfig> config;
  Qel::Devorra::LibraryHandle library;
  wxHtmlEasyPrinting* printing;
  std::map<StrAsc, SessionHandle> sessions;
  // Read when a dialog starts its link (ToolbarPort); empty when unset.
  std::string toolbar_port;

private:
  std::function<void()> exit_main_loop;
};

class DlgSession : public wxDialog, public SessionLinkView, public Qel::EventReceiver {
public:
  DlgSession(SessionHost& host, const SessionHandle& session);
  ~DlgSession() override;

  // The least size the dialog opens with when the session has no stored
  // geometry (less where the display's work area is smaller).
  static inline const wxSize min_opening_size{640, 720};
  // The least size the dialog takes at all: room for a few settings above
  // the help pane.
  static inline const wxSize min_size{480, 440};

  void bring_to_front();

  // SessionLinkView
  void show_message(const std::string& text) override;
  Qel::SharedPtr<Qel::Devorra::SettingsManager> make_settings_manager(
      const Qel::Devorra::LibraryHandle& library) override;
  void set_settings_manager(const Qel::SharedPtr<Qel::Devorra::SettingsManager>& manager) override;
  bool toolbar_hide() override;
  bool toolbar_show() override;
  void toolbar_restore() override;
  void toolbar_close() override;

  // The panel's posted events.
  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  PanelSettingsEditor2::SettingsEditor* get_editor() const { return editor; }
  SessionLink& get_link() { return *link; }
  bool is_closing() const { return closing; }
  bool is_finished() const { return finished; }

private:
  void on_close_window(wxCloseEvent& event);
  void on_size(wxSizeEvent& event);
  void on_move(wxMoveEvent& event);
  void store_geometry(const wxSize& size);
  // The close went through: the server link ends, the session leaves the
  // table and the window is destroyed.
  void finish_session();

  SessionHost& host;
  SessionHandle session_handle;   // kept while the window lives
  Session& session;
  PanelSettingsEditor2::SettingsEditor* editor = nullptr;
  std::unique_ptr<SessionLink> link;
  bool closing = false;
  bool finished = false;
};

// The hidden top window: never shown, never closed.
class MyFrame : public wxFrame {
public:
  MyFrame();
};
