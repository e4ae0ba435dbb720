// The server log-in dialog: a view over LoginController. It stays open
// while the logon runs and ends with 5100 once it succeeded.
#pragma once

#include "qel/settings_panels/login_controller.h"
#include "qel/settings_panels/wx/controls.h"

#include <wx/dialog.h>

#include <memory>

class MyStatusBar;
class wxHtmlHelpController;

class DlgLogin : public wxDialog {
public:
  // status_bar may be null; note_layout shows the note text instead of the
  // message area.
  DlgLogin(MyStatusBar* status_bar, Qel::SharedPtr<Qel::LoginManager> store, const wxString& application_name,
           bool note_layout);
  ~DlgLogin() override;

  // After 5100: the logged-on estimator (copy it before the dialog goes).
  Qel::SharedPtr<Mirex::Orvane::ServerTimeEstimator>& estimator() { return controller->estimator; }
  Qel::Panels::LoginController& get_controller() { return *controller; }

  // The help book opened by F1 and the Help button: <folder>/help/tools.hhp,
  // the folder being the server product's "AppDir" or the program's own.
  static wxString help_book_path();

  enum { id_server = 13499, id_user = 13500, id_password = 13501, id_remember = 13502, id_automatic = 13503,
         id_messages = 13504, id_help = 13505 };

private:
  void refresh();
  void on_help();

  std::unique_ptr<Qel::Panels::LoginController> controller;
  std::unique_ptr<wxHtmlHelpController> help;
  MyComboBox* server;
  wxTextCtrl* user;
  wxTextCtrl* password;
  MyCheckBox* remember;
  MyCheckBox* automatic;
  wxTextCtrl* messages = nullptr;
  wxButton* ok;
  bool updating = true;
};
