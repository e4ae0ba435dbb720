#include "setwright_fuzz.h"

#include "setwright/app_config.h"
#include "setwright/session.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace Setwright::Fuzz {

namespace {

void setwright_fuzz_check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "setwright reader property broken: %s\n", what);
  std::abort();
}

}  // namespace

int session_line_one_input(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (Session::Form form : {Session::Form::command_line, Session::Form::hand_over}) {
    try {
      Session session(text, form);
      setwright_fuzz_check(session.server_port != 0, "port 0 accepted");
      // Without a password the line needs no key: it must read back alike.
      session.password = StrUni();
      std::ostringstream line;
      try {
        session.write(line);
      } catch (const std::invalid_argument&) {
        continue;   // a value that cannot be carried is refused
      }
      Session back(line.str(), Session::Form::hand_over);
      setwright_fuzz_check(back.name.compare(session.name, true) == 0, "name changed on the way");
      setwright_fuzz_check(back.server_port == session.server_port, "port changed on the way");
      setwright_fuzz_check(back.user_name.compare(session.user_name, true) == 0, "user changed on the way");
    } catch (const std::exception&) {
    }
  }
  return 0;
}

int config_file_one_input(const uint8_t* data, size_t size) {
  AppConfig config{std::string(), std::string()};
  config.load_text(std::string(reinterpret_cast<const char*>(data), size));
  AppConfig again{std::string(), std::string()};
  again.load_text(config.save_text());
  setwright_fuzz_check(again.session_params.size() == config.session_params.size(), "entries lost on save");
  config.changed = again.changed = false;
  return 0;
}

}  // namespace Setwright::Fuzz
