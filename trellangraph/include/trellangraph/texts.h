// The network-graph tool's fixed tables: the English string table of each
// component, the names of the events its components post to each other and
// the zoom steps of the main window.
#pragma once

#include "qel/core/string_context.h"
#include "qel/core/types.h"

#include <string>

namespace TrellanGraph {

// Every context below is registered under product "TrellanGraph", version
// "2.16". The first call of an accessor registers its table.
const Qel::LocalStringLoader& component_list_strings();
const Qel::LocalStringLoader& my_app_strings();
const Qel::LocalStringLoader& my_canvas_strings();
const Qel::LocalStringLoader& my_frame_strings();
const Qel::LocalStringLoader& my_node_strings();
const Qel::LocalStringLoader& node_finder_dialog_strings();
const Qel::LocalStringLoader& ping_dialog_strings();
const Qel::LocalStringLoader& settings_dialog_strings();
// Registers all of the above (the program calls it before its windows exist,
// so that string files and the write-strings mode see every table).
void register_strings();

// Posted-event type names and their ids (Qel::Event::register_type).
namespace EventNames {
inline constexpr const char* ping_dialog_closed = "MyNode::event_ping_dialog_closed";
inline constexpr const char* pinging_finished = "MyNode::event_pinging_finished";
inline constexpr const char* search_dialog_closed = "MyNode::event_search_dialog_closed";
inline constexpr const char* setting_dialog_closed = "MyNode::event_setting_dialog_closed";
inline constexpr const char* ping_log = "PingLogEvent";
inline constexpr const char* start_settings_manager = "SettingsDialog::event_start_settings_manager";
inline constexpr const char* connect = "ConnectEvent";
}  // namespace EventNames

namespace EventIds {
extern const uint32 ping_dialog_closed;
extern const uint32 pinging_finished;
extern const uint32 search_dialog_closed;
extern const uint32 setting_dialog_closed;
extern const uint32 ping_log;
extern const uint32 start_settings_manager;
extern const uint32 connect;
}  // namespace EventIds

// One step of the zoom choice; the table ends with scale -1.0 and no label.
struct ZoomStep {
  double scale;
  const char* label;
};
extern const ZoomStep zoom_steps[];

// The first step above the scale, or the scale itself when there is none.
double zoom_in(double scale);
// The last step below the scale, or the scale itself when there is none.
double zoom_out(double scale);

}  // namespace TrellanGraph
