// Opens web addresses in the user's browser through the program runner.
#pragma once

#include <functional>
#include <string>

namespace Qel::Panels {

// Only http and https addresses are opened; false for anything else, or
// when the address cannot be passed on unchanged.
bool open_in_browser(const std::string& url);

// The program that opens addresses ("xdg-open" unless replaced); tests put
// a recorder here.
using BrowserLauncher = std::function<bool(const std::string& url)>;
BrowserLauncher& browser_launcher();

}  // namespace Qel::Panels
