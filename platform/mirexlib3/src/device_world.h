// What the stand-in knows of each network-map device beyond its place in
// the map: the device settings and collect areas (with their settings) that
// its type carries, the layout of each setting value, and the table of
// device relations (which types may hang under which).
//
// Setting layouts are short strings, one letter per field in value order:
//   b Bool, B byte, w Uint2, u UInt31, i Int4, q Int8, a AsciiString,
//   W UnicodeString; "u[...]" is an index field followed by its group, whose
//   fields repeat as many times as the index says and close the value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec.h"

namespace qel::mirex {

struct StationSession;
struct TerminalState;

struct CollectArea {
    std::string name;
    std::uint32_t persistence = 1;
    std::map<std::uint32_t, Bytes> settings;
};

struct DeviceState {
    std::map<std::uint32_t, Bytes> settings;
    std::vector<CollectArea> areas;
    std::vector<std::uint32_t> ignored;  // reported with status 2 (1007)
};

// One slot of a parent type: the child types it admits and its limits.
struct RelationSlot {
    std::vector<std::uint32_t> types;
    std::uint32_t num_allowed = 2147483647u;
    std::uint32_t max_depth = 1;
};

struct Relation {
    std::uint32_t type = 0;
    std::vector<std::uint32_t> disallowed;
    std::vector<RelationSlot> slots;
};

// What a device session has asked for (kept with the session).
struct DeviceSession {
    std::uint32_t device = 0;       // object id
    bool settings_running = false;  // 304 until 308
    std::uint32_t settings_transaction = 0;
    bool areas_running = false;  // 314 until 317
    std::uint32_t areas_transaction = 0;
    std::map<std::string, std::uint32_t> area_transactions;  // 319 until 321, by area name
    std::optional<std::uint32_t> neighbour_search;           // 1012 until 1015: its transaction
    std::shared_ptr<StationSession> station;  // station tools (station_world.h), made on first use
    std::optional<std::uint32_t> protocol_identification;  // 1003 until 1006: its transaction
    std::shared_ptr<TerminalState> terminal;  // terminal emulation (handlers_terminal.cpp), made by 268
    // Answers held until the virtual clock reaches their time: (due ms, type, body).
    struct Held {
        std::uint64_t due;
        std::uint32_t type;
        Bytes body;
    };
    std::vector<Held> held;
};

// The stand-in's virtual clock: answers given a delay wait for it to be
// moved on by the test hook advance_clock (ms since start).
struct VirtualClock {
    std::uint64_t now_ms = 0;
    std::map<std::uint32_t, std::uint32_t> delays_ms;  // by answer type
};

constexpr std::uint32_t kDeviceTypeCount = 68;

// Device-type classes as the stand-in simulates them.
bool is_logger_type(std::uint32_t type);
bool is_array_based_type(std::uint32_t type);
bool is_root_level_type(std::uint32_t type);
// The table-based models whose input locations (and ports and flags) are the
// table and collect area "Inlocs": every table-based type that keeps them
// neither in "Public" nor in "Input_Locations".
bool has_inlocs_table(std::uint32_t type);

// Layout of a device or collect-area setting; empty when the id is unknown.
const char* device_setting_layout(std::uint32_t id);
const char* area_setting_layout(std::uint32_t id);
bool device_setting_read_only(std::uint32_t id);
// All device-setting ids the stand-in knows, ascending.
const std::vector<std::uint32_t>& device_setting_ids();

// What a client may store in one setting (server, device or collect area):
// each text at most kMaxTextSetting bytes, a whole value at most
// kMaxListSetting. The settings of a device together then stay far below
// the frame limit, so their list always fits one frame.
constexpr std::size_t kMaxTextSetting = 4096;
constexpr std::size_t kMaxListSetting = 65536;

// True when the bytes are exactly one value of the layout.
bool layout_value_valid(const char* layout, const Bytes& value);
// The same, and within what a client may store: the check of every value a
// client sends, at the door.
bool layout_value_storable(const char* layout, const Bytes& value);
// Values as JSON text arrays of their fields in value order (the group
// entries follow the index): [60000], [true, 0, 0, 0], [2, 0, "a", 5, "b"].
// Both throw std::runtime_error on a value that does not fit the layout.
std::string layout_to_json(const char* layout, const Bytes& value);
Bytes layout_from_json(const char* layout, const std::string& json_array_text);

// Settings and areas of a new device of the type, under the given chain of
// parent types (nearest first).
DeviceState default_device_state(std::uint32_t type, const std::vector<std::uint32_t>& parents);
// Default value of one device setting (by layout, with the schema's defaults).
Bytes default_device_setting(std::uint32_t id);

// The built-in relation table: one entry for each of the 68 device types.
std::vector<Relation> built_in_relations();
// The relations reply body after the transaction number.
Bytes relations_body(const std::vector<Relation>& table);
// True when the slot table of the parent type admits a child of the type.
bool relation_admits(const std::vector<Relation>& table, std::uint32_t parent, std::uint32_t child);

}  // namespace qel::mirex
