// The simulated world the stand-in server serves: identity, accounts,
// server settings and the network map. Loaded from a JSON world file or
// built in; clients' changes of map and settings are kept in a state file
// of the working directory (mirex-state.json, no accounts in it).
//
// World file (every key optional; a given list or object replaces the
// built-in one):
//   { "serverName": "Orvane", "version": "1.3.14.2", "security": false,
//     "accounts": [ {"name": "ann", "password": "pw", "level": 3000, "admin": true} ],
//     "settings": { "9": 7, "2": {"toDisc": true, "baleCnt": 5, "baleSize": 1200000},
//                   "20": ["a", "b"], "26": "\\", "29": {"hex": "0001"} },
//     "devices": [ {"type": 11, "id": 1, "name": "Com1"},
//                  {"type": 18, "id": 2, "name": "Log", "parent": "Com1"} ],
//     "trellanNodes": { "Log": {"responseTime": 120, "reachable": true,
//                               "settings": {"StationName": "Log"}, "ports": ["ComMe"]} } }
// Devices are listed parents first; a device joins its parent as the last
// child. Settings whose layout the server does not know take {"hex": ...}.
// Trellan nodes are the routers (type 45) and the devices right below one;
// a node's address is its object id. A node the file does not describe
// answers with the defaults of TrellanNode; its named settings (texts) are
// kept in the state file.
#pragma once

#include "codec.h"
#include "device_world.h"
#include "logs_world.h"
#include "options_world.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel::mirex {

struct Account {
    std::string name;
    std::string password;   // never logged
    std::uint32_t level = 5000;
    bool admin = false;
};

struct Device {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t parent = 0;   // object id of the parent, 0 at the root
};

struct DeviceRecord {
    std::uint32_t type, id;
    std::string name;
    std::uint32_t level;
    std::string parent;
};

// Names of accounts and devices compare without regard to ASCII case.
bool same_name(const std::string& a, const std::string& b);

// How a server setting's value is laid out.
enum class SettingKind { Unknown, Bool, LogCtrl, U16, U32, I64, Str, StrList, Byte, WStr, Opaque };
SettingKind setting_kind(std::uint32_t id);
bool setting_read_only(std::uint32_t id);
// Largest value a setting takes, in bytes: the fixed size of a number or
// flag, a few KiB of text, 64 KiB of a list or a layout the server does not
// read. All settings together stay far below the frame limit, so the
// settings notification always fits one frame.
constexpr std::size_t kMaxTextSetting = 4096;
constexpr std::size_t kMaxListSetting = 65536;
std::size_t setting_max_size(std::uint32_t id);
// True when the value bytes are a well-formed value of the setting's kind
// within its size.
bool setting_value_valid(std::uint32_t id, const Bytes& value);

// What the stand-in simulates of one Trellan node.
struct TrellanNode {
    std::uint32_t response_time = 100;               // round trip from the router, ms
    bool reachable = true;
    std::map<std::string, std::string> settings;      // name -> text
    std::vector<std::string> ports{"ComMe"};          // in registration order
};

// Packed form of a dotted version text (four numbers, 12/8/4/0 bit shifts;
// missing trailing parts repeat the last one read).
std::uint32_t pack_version(const std::string& text);

class World {
public:
    std::string server_name = "Orvane";
    std::string version = "1.3.14.2";
    bool security = false;
    std::vector<Account> accounts;
    std::map<std::uint32_t, Bytes> settings;
    std::uint32_t netmap_version = 1;

    // The small network used when no world file is given.
    static World built_in();
    // Throws std::runtime_error with a clear text on a bad file.
    static World from_json_text(const std::string& text);
    static World from_file(const std::string& path);

    // Map and settings only (no accounts): the state kept between runs.
    std::string state_json() const;
    void apply_state_json(const std::string& text);   // throws on bad input

    const Account* find_account(const std::string& name) const;

    // Network map, in pre-order.
    const std::vector<Device>& devices() const { return devices_; }
    std::vector<DeviceRecord> records() const;
    const Device* find_device(const std::string& name) const;
    // Adds a device as the last child of parent (empty: a new root).
    // Returns the new object id, or 0 when the name is taken or invalid or
    // the parent does not exist.
    std::uint32_t add_device(std::uint32_t type, const std::string& name, const std::string& parent);
    bool rename_device(const std::string& name, const std::string& new_name);
    bool delete_branch(const std::string& name);
    static bool valid_device_name(const std::string& name);

    // Sets one setting value (already validated).
    void set_setting(std::uint32_t id, Bytes value) { settings[id] = std::move(value); }
    void set_directories(const std::string& work, const std::string& app);

    // The Trellan node at an address (made with the defaults on first use),
    // or null when no router or device right below a router has it.
    TrellanNode* trellan_node(std::uint32_t address);
    std::map<std::uint32_t, TrellanNode> trellan_nodes;   // by address
    // Device settings and collect areas by object id, made from the type on
    // first use ("deviceSettings" in world and state files, keyed by device
    // name), and the device relations ("relations" in a world file).
    std::map<std::uint32_t, DeviceState> device_states;
    std::vector<Relation> relations = built_in_relations();
    VirtualClock clock;
    // Event logs, low-level logs and link messages ("serverLogs", see logs_world.h).
    ServerLogs logs;
    // Ports, lines, countries, modems, UDP responders, neighbours and
    // protocols of the server computer ("serverComputer", see options_world.h).
    ServerComputer computer;
    DeviceState& device_state(const Device& d);
    std::vector<std::uint32_t> parent_types(const Device& d) const;
    const Device* device_by_id(std::uint32_t id) const;
    const Device* parent_of(const Device& d) const { return device_by_id(d.parent); }
    // True when d is root or lies in root's branch.
    bool in_branch(const Device& root, const Device& d) const;
    // Map edits at an anchor: code 0 before it, 1 as its last child, 2 after
    // its subtree (an empty anchor: a new root at the end). 0 / false when
    // the name or the anchor does not fit.
    std::uint32_t add_device_at(std::uint32_t type, const std::string& name, const std::string& anchor,
                                std::uint32_t code);
    bool move_branch(const std::string& name, const std::string& anchor, std::uint32_t code);

private:
    void load_trellan_nodes_json(const void* json_object, bool settings_only);
    std::uint32_t level_of(const Device& d) const;
    std::size_t branch_end(std::size_t index) const;
    void load_devices_json(const void* json_array);
    void load_settings_json(const void* json_object, bool drop_invalid = false);
    void load_device_states_json(const void* json_object);
    void load_relations_json(const void* json_array);
    void store_device_states_json(void* json_object) const;

    std::vector<Device> devices_;
    std::uint32_t next_id_ = 1;
};

} // namespace qel::mirex
