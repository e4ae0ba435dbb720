// What the server log-in dialog does, apart from its window: the fields and
// their rules, the logon through a server-time estimator on a connection of
// its own, and the login store update on success. The dialog mirrors the
// state below in its controls after each call.
#pragma once

#include "qel/core/login_manager.h"
#include "qel/core/shared_ptr.h"
#include "qel/messaging/clients/server_time_estimator.h"
#include "qel/settings_panels/connection_state.h"

#include <functional>
#include <string>
#include <vector>

namespace Qel::Panels {

class LoginController : public Mirex::Orvane::ServerTimeEstimatorClient {
public:
  struct Remembered {
    std::string server;
    std::u16string user_name;
    std::u16string password;
    bool remember = false;
  };
  enum Field { field_server, field_user_name, field_password };

  // status may be null. Fills the fields from the store (which it re-reads).
  LoginController(SharedPtr<LoginManager> store, ConnectionStatusSink* status,
                  std::u16string application_name, bool note_layout);
  ~LoginController() override;

  // The user's actions.
  void server_selected(int index);
  void text_changed(Field field, const std::string& utf8_text);
  void automatic_clicked(bool ticked);
  void ok();
  void cancel();

  // The estimator's outcome (posted to the GUI thread).
  void on_started(Mirex::Orvane::ServerTimeEstimator* estimator) override;
  void on_failure(Mirex::Orvane::ServerTimeEstimator* estimator, uint32 code) override;

  // The string-table text for a failure code (1 -> 8, 2 -> 9, unsupported
  // -> 10, insufficient access -> 11, others -> 7).
  static uint32 failure_text_no(uint32 code);
  // A line break, the failure's text, two line breaks and text 12.
  static std::string failure_message(uint32 code);

  // Fields as the controls show them.
  std::string server_text = "localhost";
  std::u16string user_name;
  std::u16string password;
  bool remember_ticked = false;
  bool remember_enabled = true;
  bool automatic_ticked = false;
  bool inputs_enabled = true;  // combo box, text fields, check boxes
  bool ok_enabled = true;
  bool busy = false;           // the busy cursor
  std::string message_area;    // the message layout's text (UTF-8)
  std::vector<Remembered> remembered;

  const bool note_layout;
  const std::u16string application_name;
  const int32 previous_state;
  SharedPtr<Mirex::Orvane::ServerTimeEstimator> estimator;

  // Events for the window.
  std::function<void()> OnChanged;                    // fields changed by the controller
  std::function<void(int result)> OnEnd;              // 5100 or 5101
  std::function<void(const std::string&)> OnErrorBox; // note layout, invalid logon

private:
  void fill_from(const Remembered& login, bool tick);
  void changed();
  SharedPtr<LoginManager> store_;
  ConnectionStatusSink* status_;
};

}  // namespace Qel::Panels
