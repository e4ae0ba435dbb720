#include "qel/settings_panels/browser.h"
#include "qel/core/strings.h"

#include "qel/core/program_runner.h"
#include "qel/platform/codepage.h"

#include <cctype>

namespace Qel::Panels {

namespace {
bool run_xdg_open(const std::string& url) {
  // One quoted argument; blanks, quotes and control characters are escaped
  // so that the runner's splitting keeps the address whole.
  std::string argument = "\"";
  for (unsigned char c : url) {
    if (c <= ' ' || c == '"' || c == 0x7F) {
      qel::platform::codepage::append_percent_escaped(argument, c);
    } else {
      argument += char(c);
    }
  }
  argument += '"';
  // The runner expands %NAME% from the environment: an address that would
  // change that way is not opened.
  if (Win32::ProgramRunner::expand_environment(argument.c_str()) != argument) return false;
  Win32::ProgramRunner runner(nullptr, "xdg-open", argument.c_str(), Win32::ProgramRunner::no_limit, 1,
                              false, true, "open");
  runner.start();
  return runner.get_outcome() != Win32::ProgramRunner::outcome_start_failed;
}
}  // namespace

BrowserLauncher& browser_launcher() {
  static BrowserLauncher launcher = run_xdg_open;
  return launcher;
}

bool open_in_browser(const std::string& url) {
  if (!Qel::starts_with_ignoring_case(url, "http://") && !Qel::starts_with_ignoring_case(url, "https://")) return false;
  return browser_launcher() && browser_launcher()(url);
}

}  // namespace Qel::Panels
