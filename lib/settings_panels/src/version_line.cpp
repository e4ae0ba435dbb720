#include "qel/settings_panels/version_line.h"

#include "qel/settings_panels/strings.h"

#include <sstream>

namespace Qel::Panels {

std::string format_version_line(const VersionNumber& version) {
  const LocalStringLoader& texts = about_strings();
  std::ostringstream out;
  out << texts[2].c_str() << ' ';
  if (version.empty()) {
    out << texts[3].c_str();
  } else {
    version.format(out, true);
    out << ' ' << version.get_suffix().c_str();
  }
  return out.str();
}

}  // namespace Qel::Panels
