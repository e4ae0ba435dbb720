// The connection states that the status bar's box shows, and where the box
// stands on the bar.
#pragma once

#include "qel/core/types.h"

#include <string>

namespace Qel::Panels {

enum connection_state_type : int32 { state_connecting = 0, state_connected = 1, state_disconnected = 2 };

enum class BoxFill { none, cyan, green, red };

struct StateLook {
  uint32 text_no;  // in the "Status Bar" string table
  BoxFill fill;
  bool white_text;
};
StateLook state_look(int32 state);

// The state's name, a blank and the detail ("Connected: localhost").
std::string connection_text(int32 state, const std::string& detail);

// Whoever shows the connection state (the main window's status bar).
class ConnectionStatusSink {
public:
  virtual ~ConnectionStatusSink() = default;
  virtual void set_connection_state(int32 state, const std::u16string& detail) = 0;
  virtual int32 get_connection_state() const = 0;
};

struct BoxPlace {
  int x;
  int y;
};
// Right-aligned, one pixel from the bar's right edge, two from its top.
inline BoxPlace box_place(int client_width, int best_width) { return {client_width - best_width - 1, 2}; }

}  // namespace Qel::Panels
