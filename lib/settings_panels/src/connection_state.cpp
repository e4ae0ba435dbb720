#include "qel/settings_panels/connection_state.h"

#include "qel/settings_panels/strings.h"

namespace Qel::Panels {

StateLook state_look(int32 state) {
  switch (state) {
    case state_connecting: return {1, BoxFill::cyan, false};
    case state_connected: return {3, BoxFill::green, false};
    case state_disconnected: return {4, BoxFill::red, true};
    default: return {2, BoxFill::none, false};
  }
}

std::string connection_text(int32 state, const std::string& detail) {
  const StrAsc& name = status_bar_strings()[state_look(state).text_no];
  return std::string(name.c_str()) + " " + detail;
}

}  // namespace Qel::Panels
