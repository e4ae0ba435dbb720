// C++ face of the stand-in communications server: start and stop a server
// object (in-process and TCP) inside a process, talk to it in-process, and
// steer it from tests (version, security, failures, network-map changes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel::mirex {

class Engine;

// How much one peer, and all peers together, may make the server hold.
struct StandInLimits {
    std::size_t max_links = 1000;                  // TCP links open at once; more are refused
    // TCP links one peer (a local user, a remote address) may hold; with
    // every link taken, a peer holding fewer is let in in place of a link
    // of the peer that holds the most.
    std::size_t max_links_per_peer = 250;
    // Tests only: a peer over the IPv6 loopback known by its address rather
    // than its user, so that one test process can be two peers.
    bool ipv6_loopback_by_address = false;
    std::size_t max_buffered_input = 256u << 20;   // received bytes not yet served, over all links
    std::size_t max_pending_output = 16u << 20;    // unsent bytes of a link before reading it pauses
    // Unsent bytes over all links. Half of it is shared out among the links
    // holding output (each pauses over its share, above, or 64 KiB at least);
    // past the whole of it the link holding the most over its share is closed.
    std::size_t max_total_output = 128u << 20;
    std::uint32_t drain_timeout_ms = 60000;           // a paused link must drain below half its share within this
    std::uint32_t partial_frame_timeout_ms = 60000;   // a half-received frame must grow within this
    std::uint32_t logon_timeout_ms = 30000;        // a TCP link must have logged on within this
    unsigned frames_per_turn = 32;                 // frames served per link before the next link's turn
};

struct StandInOptions {
    std::string bind_address;          // empty or "localhost": 127.0.0.1 and ::1 only
    int port = 6789;                   // 0: any free port (see StandInServer::port)
    bool support_ip = true;            // false: in-process only
    bool ipv6 = true;
    std::optional<bool> security;      // overrides the world file
    std::optional<std::string> version;
    std::string work_dir;              // holds mirex-state.json (and mirex-world.json)
    std::string app_dir;
    std::string world_file;            // empty: <work_dir>/mirex-world.json or the built-in world
    // While security is off, serve only TCP peers that run as this user
    // (IPv4 loopback; others are closed at once). The library hosted by a
    // desktop program sets it.
    bool same_user_without_security = false;
    StandInLimits limits;
    std::function<std::uint64_t()> clock_ms;           // monotonic ms for time-outs; null: steady clock
    // The virtual clock (tables filling, link time, terminal lines, held
    // answers) follows real time. Off, it moves only by advance_clock, as
    // tests want; the server program and a hosting desktop program turn it on.
    bool live_clock = false;
    std::function<void(const std::string&)> log;       // server log lines; null: standard error
    // A state file (<work_dir>/mirex-state.json) that cannot be applied, or
    // a work folder that cannot be made or written, fails the start with
    // the reason; the file is left as it is. Set, the start first moves the
    // state file aside as mirex-state.json.<UTC time>[-n].bad (never over
    // an earlier one) and starts from the world.
    bool reset_state = false;
};

struct StandInDevice {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t level = 0;
    std::string parent;
};

class StandInServer {
public:
    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    bool start(const StandInOptions& options = {}, std::string* error = nullptr);
    void stop();
    bool running() const;
    std::uint16_t port() const;

    // In-process connections. Frames: session, type (big-endian), body.
    // The sink runs on the server thread: event 1 a frame, event 2 closed.
    using Sink = std::function<void(std::uint32_t event, const std::uint8_t* frame, std::size_t size)>;
    std::uint32_t connect(Sink sink);   // 0 when not running
    void send(std::uint32_t connection, const std::uint8_t* frame, std::size_t size);
    void disconnect(std::uint32_t connection);

    // Hooks. Each one runs on the server thread in order with the traffic.
    void set_version(const std::string& version);
    std::string version();
    void set_security(bool on);
    void add_account(const std::string& name, const std::string& password, std::uint32_t level = 5000,
                     bool admin = false);
    std::vector<std::uint32_t> connections();     // in-process and TCP
    void drop_connection(std::uint32_t connection);
    // The next command of this type fails: commands with an outcome report
    // it; others are rejected (message 4) with it as the reason.
    void fail_next(std::uint32_t message_type, std::uint32_t outcome);
    // The next command of this type fails inside its handling as an
    // unexpected fault would: rejected (message 4, reason 5) and logged.
    void raise_next(std::uint32_t message_type);
    // Network-map changes; each one sends a notification to subscribers.
    std::uint32_t add_device(std::uint32_t type, const std::string& name, const std::string& parent);
    bool rename_device(const std::string& name, const std::string& new_name);
    bool delete_device(const std::string& name);   // with its branch
    std::vector<StandInDevice> devices();
    std::uint32_t netmap_version();
    std::vector<std::uint8_t> setting(std::uint32_t id);   // empty when unset
    // Trellan nodes, by address (the device's object id); false or empty
    // when no Trellan node has the address.
    bool set_trellan_reachable(std::uint16_t address, bool reachable);   // false ends holds (reason 4)
    bool set_trellan_response_time(std::uint16_t address, std::uint32_t msec);
    void stop_trellan_holds(std::uint16_t address, std::uint32_t reason);
    std::size_t trellan_holds(std::uint16_t address);                    // open holds on the node
    std::map<std::string, std::string> trellan_settings(std::uint16_t address);
    // Bytes held in the buffers of all links (received and to be sent).
    std::size_t buffered_bytes();
    // The most frames one turn of the server has served to links whose
    // peers had not yet read all that was sent to them.
    unsigned busiest_backlog_turn();
    // Sends the map again with this agent transaction (917: a restored backup).
    void announce_map(std::uint32_t agent_transaction);
    // Device settings (value bytes as the settings block carries them) and
    // collect areas; empty when the device or setting is unknown. Setting a
    // value reports it to the device's sessions like a client's change.
    std::vector<std::uint8_t> device_setting(const std::string& device, std::uint32_t id);
    bool set_device_setting(const std::string& device, std::uint32_t id, const std::vector<std::uint8_t>& value);
    // Overrides of a device's settings (306), their end (307) and a
    // setting's status (1007) on the sessions enumerating its settings;
    // false when the device is unknown.
    bool override_device_settings(const std::string& device,
                                  const std::map<std::uint32_t, std::vector<std::uint8_t>>& values);
    bool stop_device_overrides(const std::string& device);
    bool set_device_setting_status(const std::string& device, std::uint32_t id, std::uint32_t status);
    // Ends the Trellan neighbour searches running on a port device with
    // this reason (1015).
    bool stop_neighbour_search(const std::string& device, std::uint32_t reason);
    std::vector<std::string> collect_areas(const std::string& device);
    std::vector<std::uint8_t> area_setting(const std::string& device, const std::string& area, std::uint32_t id);
    // Sets a collect-area setting the area holds (value bytes as the
    // settings block carries them) and reports it like a client's change;
    // false when the device, area or setting is unknown or the value does
    // not fit.
    bool set_area_setting(const std::string& device, const std::string& area, std::uint32_t id,
                          const std::vector<std::uint8_t>& value);
    // The virtual clock: answers of the type (253) wait this long on it;
    // advance_clock moves it on and sends what is due.
    void set_reply_delay(std::uint32_t message_type, std::uint32_t ms);
    // Closes every device and data-broker session of the device (Session
    // Closed, reason 1) as the server does when it drops them; the count.
    std::size_t close_device_sessions(const std::string& device);
    // The same with reason 3 (the server object was deleted or shut down):
    // the sessions were lost and a client may open them again.
    std::size_t lose_device_sessions(const std::string& device);
    void advance_clock(std::uint32_t ms);
    // The status data broker: sets a device's statistic by its server name
    // ("Line State") or a statistic of a status table named exactly, and
    // sends the new record to the advises; false when either is unknown.
    bool set_statistic(const std::string& device, const std::string& statistic, double value);
    // Data Broker Exception (427) with the code on the device's data-broker
    // sessions; the number of sessions told.
    std::size_t raise_broker_exception(const std::string& device, std::uint32_t code);

    // For the message handlers of other areas.
    Engine& engine() { return *engine_; }

private:
    std::size_t close_sessions_of(const std::string& device, std::uint32_t reason);
    std::unique_ptr<Engine> engine_;
};

// The server that the library's entry points drive.
StandInServer& library_server();

// Runs a server with the options until SIGINT or SIGTERM (taken by
// sigwait, never by the server's thread): prints "listening on port N",
// or the start error after "<program>: ". The exit status: 0, or 1 when the
// server did not start.
int serve_until_signalled(const StandInOptions& options, const char* program);

} // namespace qel::mirex
