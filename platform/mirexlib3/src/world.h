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

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codec.h"
#include "device_config_world.h"
#include "device_world.h"
#include "logs_world.h"
#include "options_world.h"
#include "station_world.h"

namespace qel::mirex {

struct Account {
    std::string name;
    std::string password;  // never logged
    std::uint32_t level = 5000;
    bool admin = false;
};

struct Device {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t parent = 0;  // object id of the parent, 0 at the root
};

struct DeviceRecord {
    std::uint32_t type, id;
    std::string name;
    std::uint32_t level;
    std::string parent;
};

// Names of accounts and devices compare without regard to case (the code
// page's rule, beyond ASCII too).
bool same_name(const std::string& a, const std::string& b);

// How a server setting's value is laid out.
enum class SettingKind { Unknown, Bool, LogCtrl, U16, U32, I64, Str, StrList, Byte, WStr, Opaque };
SettingKind setting_kind(std::uint32_t id);
bool setting_read_only(std::uint32_t id);
// Largest value a setting takes, in bytes: the fixed size of a number or
// flag, a few KiB of text, 64 KiB of a list or a layout the server does not
// read (kMaxTextSetting, kMaxListSetting in device_world.h). All settings
// together stay far below the frame limit, so the settings notification
// always fits one frame.
std::size_t setting_max_size(std::uint32_t id);
// True when the value bytes are a well-formed value of the setting's kind
// within its size.
bool setting_value_valid(std::uint32_t id, const Bytes& value);

// What the stand-in simulates of one Trellan node.
struct TrellanNode {
    std::uint32_t response_time = 100;  // round trip from the router, ms
    bool reachable = true;
    std::map<std::string, std::string> settings;  // name -> text
    std::vector<std::string> ports{"ComMe"};      // in registration order
};

// The Trellan network one router sees ("trellanNetworks" in a world file,
// keyed by the router device's name):
//   {"Router_1": {"nodes": [{"address": 5, "via": 5, "responseTime": 40, "station": "North"}],
//                 "links": [{"ends": [7, 5], "devices": ["Router_1", "North"], "routers": [true, false],
//                            "responseTime": 40}]}}
// A node is reached through its via node (via = address: a neighbour of
// the router); its station is the name of the network-map device at it,
// empty for none. A link's devices are device names or object ids (0 or
// absent: none). A router the file does not describe sees the devices
// right below it, each at the address equal to its object id and linked to
// the router.
struct TrellanNetNode {
    std::uint16_t address = 0;
    std::uint16_t via = 0;
    std::uint32_t response_ms = 0;
    std::string station;
};

struct TrellanNetLink {
    std::uint16_t address1 = 0;
    std::uint32_t device1 = 0;
    bool router1 = false;
    std::uint16_t address2 = 0;
    std::uint32_t device2 = 0;
    bool router2 = false;
    std::uint32_t response_ms = 0;
};

struct TrellanNetwork {
    std::vector<TrellanNetNode> nodes;
    std::vector<TrellanNetLink> links;
};

// The one router while server setting 12 (useGlobalTrellanRouter) is set:
// named "__global__", at the server's own Trellan address (setting 11), it
// sees the networks of every router together.
constexpr std::uint32_t kGlobalRouter = 0xFFFFFFFFu;
inline constexpr const char* kGlobalRouterName = "__global__";
constexpr std::size_t kMaxTrellanNodes = 4095;
constexpr std::size_t kMaxTrellanLinks = 65536;
// Bytes of a hex text (throws std::runtime_error on an odd count or a
// character that is not a hex digit).
Bytes from_hex(const std::string& hex);

// Packed form of a dotted version text (four numbers, 12/8/4/0 bit shifts;
// missing trailing parts repeat the last one read).
std::uint32_t pack_version(const std::string& text);

// Bytes from hex digits (either case); throws std::runtime_error on bad text.
Bytes bytes_from_hex(const std::string& hex);
std::string bytes_to_hex(const Bytes& bytes);  // upper-case digits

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
    // The world a person tries by hand (a live built-in world, or a world
    // file with "badPathLoggers": true) adds a port with three
    // loggers that go wrong: "Secured_Gate" checks its security code (4321),
    // "Silent_Quarry" does not answer, "Slow_Reservoir" sits on a 1200-baud
    // link, so that a collection of its tables takes minutes; a fourth,
    // "Lakeside", an LX104 that behaves (behind a Trellan port on that COM
    // port), has drives for File Control. The devices
    // join the map here; their behaviour, by name, once the state file has
    // given the map (attach_bad_path_loggers).
    bool bad_path_loggers = false;
    void add_bad_path_loggers();
    void attach_bad_path_loggers();
    // The map is the built-in one (no world file, or one that lists no
    // devices): each of its loggers that was sent no program runs, from the
    // start, the one its files show running (run_loggers_programs), as the
    // loggers of a real network do.
    bool built_in_map = true;
    void run_loggers_programs();
    // The serial port a COM-port device opens (its setting 15).
    void set_com_port_id(std::uint32_t port, const std::string& com);
    // How a world or state file is read. Streamed, the usual way, takes a
    // plain device list (objects of "type", "name", "parent" and "id")
    // straight into the map, without a JSON tree of it; a file it cannot
    // take whole (another list, a fault anywhere) is read again as Whole:
    // the text as one JSON tree first, which names the place of any fault.
    // Both give the same world or the same error.
    enum class Reading { Streamed, Whole };
    // Throws std::runtime_error with a clear text on a bad file.
    static World from_json_text(const std::string& text, Reading reading = Reading::Streamed);
    static World from_file(const std::string& path);

    // Map and settings only (no accounts): the state kept between runs.
    std::string state_json() const;
    void apply_state_json(const std::string& text, Reading reading = Reading::Streamed);  // throws on bad input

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
    std::map<std::uint32_t, TrellanNode> trellan_nodes;  // by address
    // Device settings and collect areas by object id, made from the type on
    // first use ("deviceSettings" in world and state files, keyed by device
    // name), and the device relations ("relations" in a world file).
    std::map<std::uint32_t, DeviceState> device_states;
    std::vector<Relation> relations = built_in_relations();
    VirtualClock clock;
    // World key "realTimeClock": the virtual clock follows the real one (a
    // program run by hand sees its loggers' records come in every second).
    bool real_time_clock = false;
    // The loggers' tables on the scan clock (logger_tables.h).
    std::shared_ptr<struct LoggerTables> logger_tables;
    // The loggers' drives and files (handlers_logger_files.cpp).
    std::shared_ptr<struct LoggerFiles> logger_files;
    // Event logs, low-level logs and link messages ("serverLogs", see logs_world.h).
    ServerLogs logs;
    // Bytes typed to the simulated terminals (270) not yet taken by a test.
    std::vector<std::uint8_t> terminal_typed;
    // The baud rate of every terminal start (268), -1 for a start without one.
    std::vector<std::int64_t> terminal_starts;
    // Simulated configurable devices by node address ("deviceConfig", see
    // device_config_world.h; read in world_device_config.cpp).
    std::map<std::uint32_t, ConfigDevice> config_devices;
    void load_device_config_json(const void* json_object);
    // The committed values of the configurable devices the world file
    // gives, kept in the state file (key "deviceConfig": {"<device>":
    // {"<setting id>": "<hex>"}}); entries for a device or setting the world
    // does not simulate are left out.
    void store_device_config_state_json(void* json_object) const;
    void apply_device_config_state_json(const void* json_object);
    // Loggers' clocks, programs and statistics by object id ("stations", see station_world.h).
    std::map<std::uint32_t, StationState> stations;
    // Ports, lines, countries, modems, UDP responders, neighbours and
    // protocols of the server computer ("serverComputer", see options_world.h).
    ServerComputer computer;
    DeviceState& device_state(const Device& d);
    // By object id, for a committed change that looks up what it changes;
    // null when the map holds no such device (or area).
    DeviceState* device_state(std::uint32_t device);
    CollectArea* collect_area(std::uint32_t device, const std::string& area);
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

    // Trellan routers (world_trellan.cpp). Routers are the type-45 devices
    // the server has not dropped, named after their Trellan port device
    // (the router device's parent; the router's own name at the root), or
    // the one global router while setting 12 is set.
    std::map<std::uint32_t, TrellanNetwork> trellan_networks;  // given or edited, by router object id
    std::set<std::uint32_t> dropped_routers;
    bool global_router() const;
    std::vector<std::uint32_t> trellan_routers() const;  // in map order
    std::string router_name(std::uint32_t router) const;
    std::optional<std::uint32_t> find_router(const std::string& name) const;
    std::optional<std::uint32_t> find_router_at(std::uint16_t address) const;
    std::uint16_t router_address(std::uint32_t router) const;
    // The router's network as it is now (given, edited or from the map).
    TrellanNetwork trellan_network(std::uint32_t router) const;
    // The router's network to change; a network from the map is kept from
    // then on as it was.
    TrellanNetwork& edit_trellan_network(std::uint32_t router);
    // Adds (or replaces) a node of a router's network, and a link when
    // given, as a neighbour report or a test makes them known; false when
    // the router is unknown, the address is outside 1-4094 or the network
    // is full. The node shows at the router's next node list (502); the
    // caller announces the link (report_trellan_link).
    bool add_trellan_node(std::uint32_t router, const TrellanNetNode& node,
                          const std::optional<TrellanNetLink>& link = std::nullopt);
    // Removes a node and its links; the removed links are returned.
    std::vector<TrellanNetLink> remove_trellan_node(std::uint32_t router, std::uint16_t address);
    // Device settings of a Trellan station (55 node address, 86 router name)
    // or router (55 and 79 its address), set when its state is made.
    void seed_trellan_settings(const Device& d, DeviceState& state) const;
    void load_trellan_networks_json(const void* json_object);
    // A generated network for "trellanNetworks": {"<router>": {"generate":
    // {"nodes": N, "seed": S}}}: N stations below the router, each a node at
    // its object id, and 2N links (world_trellan.cpp).
    void generate_trellan_network(std::uint32_t router, std::uint32_t nodes, std::uint32_t seed);

private:
    void load_trellan_nodes_json(const void* json_object, bool settings_only);
    std::uint32_t level_of(const Device& d) const;
    std::uint32_t walked_level(const Device& d) const;
    std::size_t branch_end(std::size_t index) const;
    std::size_t position_of(std::uint32_t id) const;  // devices_.size() for none
    // The first device with a case-folded name (its hash from append_folded).
    std::size_t position_of_folded(std::string_view folded, std::uint32_t hash) const;
    // Folds a name past the last device's folded name; returns its hash.
    std::uint32_t stage_name(std::string_view name);
    std::string_view staged_name() const;
    // Room in the index for count devices.
    void reserve_index(std::size_t count);
    // Every change of devices_ ends in one of these: appended() after a
    // device joined at the end, reindex() after any other change.
    void appended();
    void reindex();
    // Loading: devices join at the end in file order (appended); then the
    // list is put in pre-order, each device as the last child of its parent.
    // A refused device (0) leaves name as it was. parent_at: the place of
    // the device named parent when the caller knows it (else past the end).
    std::uint32_t add_device_record(std::uint32_t type, std::string&& name, const std::string& parent,
                                    bool keep_preorder, std::size_t parent_at = std::size_t(-1));
    void restore_preorder();
    // The Trellan node address and router of a station, when a router's
    // network lists it.
    bool station_node(const Device& d, std::uint32_t& router, std::uint16_t& address) const;
    void load_devices_json(const void* json_array);
    // A device list read by the streamed reading; throws on a list the
    // whole reading refuses (without naming the place).
    void load_device_rows(void* rows);
    // An empty device list with room for count devices.
    void start_device_list(std::size_t count);
    // The world of a parsed world file, and a parsed state file applied;
    // device_rows: the device list when the streamed reading took it.
    static World world_from_json(const void* json_doc, void* device_rows);
    void apply_state_from_json(const void* json_doc, void* device_rows);
    // Loading: one device of a list joins the map (want: the id the file
    // gives it, or 0).
    void add_loaded_device(std::uint32_t type, std::string&& name, const std::string& parent, std::uint32_t want,
                           std::size_t parent_at = std::size_t(-1));
    void load_settings_json(const void* json_object, bool drop_invalid = false);
    // from_state: a state file, whose setting numbers unknown here a newer server wrote.
    void load_device_states_json(const void* json_object, bool from_state = false);
    void load_relations_json(const void* json_array);
    void store_device_states_json(void* json_object) const;

    // A copy of this world with an empty device list (for a load that
    // replaces the list).
    World copy_without_devices();

    std::vector<Device> devices_;
    std::uint32_t next_id_ = 1;
    // Look-ups over devices_ by position, so that listing and loading a map
    // stay linear in its size.
    struct DeviceIndex {
        // Open-addressing tables (linear probing, at most half full), each
        // one block of memory: a map of 100,000 devices loads, copies and
        // frees without a node per device.
        struct IdSlot {
            std::uint32_t id = 0;
            std::uint32_t at = 0;  // position + 1; 0: empty
        };
        struct NameSlot {
            std::uint32_t hash = 0;
            std::uint32_t at = 0;  // position + 1; 0: empty
        };
        std::vector<IdSlot> by_id;      // first device with the id
        std::vector<NameSlot> by_name;  // first device with the case-folded name
        // Every device's case-folded name, end to end in list order: device
        // i's is folded[folded_end[i] .. folded_end[i + 1]). A name being
        // added is folded once, past the last end, for the check that it is
        // free and then for its entry.
        std::string folded;
        std::vector<std::uint32_t> folded_end{0};
        bool staged = false;  // the next device's name is folded past the last end
        std::uint32_t staged_hash = 0;
        std::vector<std::uint32_t> levels;                        // level_of of each device
        std::vector<std::uint32_t> child_rank;   // place among its parent's children
        std::vector<std::uint32_t> child_count;  // children of each device
        std::vector<std::uint32_t> routers;      // the Trellan routers (type 45)
        bool repeated_names = false;             // two devices share a case-folded name
        bool parents_first = true;               // every parent lies before its children
        // Each device joined as the last child of its parent (or a root at
        // the end): the list is in pre-order as restore_preorder makes it.
        bool in_preorder = true;
        // The devices whose branch reaches the end of the list (the last
        // device and those of its ancestors after which nothing but their
        // branch follows), in list order: a new child of one of them
        // joins at the end.
        std::vector<std::uint32_t> open_branches;
    };
    DeviceIndex index_;
};

}  // namespace qel::mirex
