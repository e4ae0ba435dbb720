#include "setwright/start_up.h"

#include "setwright/texts.h"

#include "qel/platform/instance.h"

#include <sstream>

namespace Setwright {

Qel::Devorra::LibraryHandle read_library(const std::string& folder, const MessageBox& show) {
  try {
    Qel::Devorra::require_library_folder(folder);
    return Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(folder));
  } catch (const std::exception& e) {
    const auto& texts = my_app_strings();
    show(texts[4].to_string() + "\"" + e.what() + "\"\n\n" + texts[5].to_string(), texts[6].to_string());
    return Qel::Devorra::LibraryHandle();
  }
}

bool hand_over(const Session& session, const AppConfig& config) {
  if (config.sessions_file_name.empty()) return false;
  try {
    std::ostringstream line;
    session.write(line);
    return qel::platform::append_private_line(config.sessions_file_name.to_string(), line.str());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Setwright
