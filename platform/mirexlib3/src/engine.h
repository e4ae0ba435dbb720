// The stand-in server's engine: one thread that owns the world, every link
// (in-process and TCP) and every session, so that replies and
// notifications leave in one fixed order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "background.h"
#include "codec.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/socket.h"
#include "world.h"

namespace qel::mirex {

constexpr std::uint32_t kMaxFrame = 16u << 20;  // header + body
constexpr std::size_t kMaxSessionsPerLink = 1024;
constexpr std::size_t kMaxBackgroundJobs = 64;  // long jobs waiting for the worker

// Message types handled by the core.
enum : std::uint32_t {
    kHeartbeat = 1,
    kSessionClose = 2,
    kSessionClosed = 3,
    kRejected = 4,
    kQueryServer = 5,
    kQueryServerAck = 6,
};

// Reasons of a rejected message (type 4) and of a closed session (type 3).
enum : std::uint32_t {
    kRejectUnsupported = 1,
    kRejectMalformed = 2,
    kRejectOrphaned = 3,
    kRejectSecurity = 4,
    kRejectFailed = 5,  // the server failed to handle it (logged)
    kClosedNoObject = 1,
    kClosedNoResources = 2,
    kClosedShutDown = 3,
};

struct Challenge {
    std::uint32_t transaction = 0;
    std::string account;
    std::string application;
    std::uint8_t token[4] = {0, 0, 0, 0};
};

struct Session {
    std::uint32_t number = 0;
    bool logged_on = false;
    std::string account;
    std::string application;  // as the client named itself at logon
    std::uint32_t access_level = 5000;
    bool admin = false;
    bool netmap_subscribed = false;
    bool settings_subscribed = false;
    std::optional<Challenge> challenge;
    // Trellan nodes whose link this (router) session holds open: address and
    // the transaction of the hold; a hold ends with its session.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> trellan_holds;
    std::shared_ptr<DeviceSession> device;           // device sessions only
    std::shared_ptr<struct BrokerSession> broker;    // data-broker sessions (logger_tables.h)
    std::optional<std::uint32_t> links_transaction;  // router sessions enumerating links (507)
    std::optional<std::uint32_t> batch_version;      // map version when this session's batch began (169)
    // What the session was opened for: a message type that belongs to one
    // kind of session is served only on a session of that kind.
    enum class Kind { Server, Device, DataBroker, Router } kind = Kind::Server;
    std::uint32_t router = 0;  // router sessions: the router's object id, or kGlobalRouter
    // Server sessions enumerating the routers (177 or 192): its transaction
    // and whether it asked for names.
    std::optional<std::uint32_t> routers_transaction;
    bool routers_by_name = false;

    // A new session numbered `number` that shares the logon of `from`.
    static Session sharing_logon_of(const Session& from, std::uint32_t number) {
        Session s;
        s.number = number;
        s.logged_on = from.logged_on;
        s.account = from.account;
        s.application = from.application;
        s.access_level = from.access_level;
        s.admin = from.admin;
        return s;
    }
};

// The kind of session a message type belongs to; none for the base types
// and for types outside the server's table of session kinds.
std::optional<Session::Kind> session_kind_of(std::uint32_t type);

using InProcessSink = std::function<void(std::uint32_t event, const std::uint8_t* frame, std::size_t size)>;

struct Link {
    std::uint32_t id = 0;
    bool tcp = false;
    int fd = -1;
    // In-process links; shared so that a send can keep it past the call
    // without copying the function.
    std::shared_ptr<const InProcessSink> sink;
    Bytes in;            // TCP receive buffer: whole frames not yet served, then a partial one
    std::deque<Bytes> out;  // TCP send buffer in blocks; out_pos bytes of the first are sent
    std::size_t out_pos = 0;
    std::size_t unsent = 0;  // bytes of out not sent yet
    std::map<std::uint32_t, Session> sessions;
    // Set when a send fails or a limit is passed. Nothing more is sent or
    // served; the link is closed once the frame being handled is done, so
    // no handler sees its session or link vanish under it.
    bool dead = false;
    bool closing = false;
    std::uint64_t input_at_ms = 0;              // last time input arrived or was served
    std::uint64_t opened_at_ms = 0;             // TCP links: when it was accepted
    bool logged_on = false;                     // a session of it has logged on
    std::optional<std::uint64_t> paused_at_ms;  // since when unsent output is over the cap
    bool was_paused = false;                    // the log said it was paused
    // While a frame or a slice of work is handled, its answers are gathered
    // in the send buffer and written in one go after it.
    bool corked = false;
    std::string peer;  // TCP links: "user <uid>" (loopback) or "address <ip>"
    // Work a handler left for the next turns (typed terminal input beyond
    // one slice): one slice a turn while the link's output is within its
    // share, true when it is done. The link's next frames wait for it.
    std::function<bool(Link&)> more_work;
    std::deque<Bytes> held_frames;  // in-process frames that came while more_work waited
};

class Engine;

// What a message handler sees.
struct Context {
    Engine& engine;
    Link& link;
    Session* session;  // null only for session-less types
    std::uint32_t session_number;
    std::uint32_t type;
    Reader body;
    std::optional<std::uint32_t> forced_outcome;  // from fail_next

    void reply(std::uint32_t type, const Writer& w);
};

using Handler = std::function<void(Context&)>;

struct HandlerEntry {
    Handler handler;
    bool has_outcome = false;    // fail_next outcomes go to the handler
    bool before_logon = false;   // served before logon with security on
    bool opens_session = false;  // may arrive on a session not yet known
};

struct EngineConfig {
    std::string bind_address;  // empty or "localhost": loopback only
    int port = 6789;           // 0: any free port
    bool support_ip = true;
    bool ipv6 = true;
    std::optional<bool> security;
    std::optional<std::string> version;
    std::string work_dir;
    std::string app_dir;
    std::string world_file;  // empty: <work_dir>/mirex-world.json or built in
    bool same_user_without_security = false;
    StandInLimits limits;
    std::function<std::uint64_t()> clock_ms;      // null: the steady clock
    bool live_clock = false;                       // the virtual clock follows real time
    std::function<void(const std::string&)> log;  // null: standard error
    bool reset_state = false;                     // move the state file aside and start from the world
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool start(const EngineConfig& cfg, std::string& error);
    void stop();
    bool running() const { return running_.load(); }
    std::uint16_t port() const { return port_.load(); }
    bool on_server_thread() const { return std::this_thread::get_id() == server_thread_id_.load(); }
    // Queues a task for the server thread; false once the server has stopped.
    bool post(std::function<void()> task);
    // Runs a long job (a compile) off the server thread, after the jobs
    // given before; it hands its result back with post. False when too
    // many wait already. Jobs still waiting when the server stops are
    // dropped; stop waits for the running one.
    bool run_in_background(std::function<void()> job) { return background_.add(std::move(job)); }

    // In-process links; thread-safe.
    std::uint32_t open_in_process(InProcessSink sink);
    void forward(std::uint32_t link, const std::uint8_t* frame, std::size_t size);
    void cancel(std::uint32_t link);

    // Runs fn on the server thread and waits for it (inline when called on
    // the server thread, directly when the server is not running).
    void call(const std::function<void()>& fn);

    // Server-thread helpers used by handlers and hooks.
    World& world() { return world_; }
    void send(Link& link, std::uint32_t session, std::uint32_t type, const Bytes& body);
    void reject(Link& link, std::uint32_t session, std::uint32_t reason, std::uint32_t type,
                const std::uint8_t* body, std::size_t size);
    void netmap_changed(std::uint32_t agent_transaction);
    // Sends the map as it is to its subscribers, after a committed change
    // that raised the map version itself (a map edit).
    void announce_netmap(std::uint32_t agent_transaction);
    // Tests: the map notifications of changes are held back (the map and its
    // version change as always) until released, which sends them in order.
    void hold_netmap_notifications(bool hold);
    // Tells subscribers of the settings that changed; the change was
    // committed before.
    void settings_changed(const std::vector<std::uint32_t>& ids);
    // Stores the world's state (map and settings) in the state file; false,
    // with the reason in last_error(), when it could not be stored.
    bool save_state();
    // Reads <work_dir>/mirex-state.json into w at start (moved aside first
    // when the config asks for a reset); false, with the file and what is
    // wrong in it in error, when it cannot be applied.
    bool load_state(const EngineConfig& cfg, World& w, std::string& error);
    bool save_state_of(const World& w);
    // The one way a handler changes the stored world. The change is applied
    // to a copy of the world, the copy's state is stored, and only then is
    // the change applied to the live world and true returned, so the
    // acknowledgement goes out after the save. When the save fails the live
    // world was never touched (whatever a handler holds stays valid) and
    // false is returned: answer the failure outcome then.
    //
    // So the change runs twice, on the copy and on the live world: it
    // reaches what it changes through its argument only (look it up there
    // by id or name, never through a reference captured from the live
    // world), gives the same result both times, and collects what it
    // reports afresh on each run. Debug builds check that the first run left
    // the live world alone.
    bool commit(const std::function<void(World&)>& change);
    // A line in the server's log.
    void log(const std::string& line);
    std::uint64_t now_ms() const;
    // With the world's real-time clock: moves the virtual clock on by the
    // real time gone since the last call (whole steps of 100 ms at least).
    void follow_real_clock(std::uint64_t now);
    // Bytes held in the buffers of all links.
    std::size_t buffered_bytes() const;
    unsigned busiest_backlog_turn() const;
    Bytes netmap_body(std::uint32_t agent_transaction) const;
    Bytes settings_body(const std::vector<std::uint32_t>& ids) const;
    std::mt19937_64& rng() { return rng_; }
    void drop_link(std::uint32_t id);
    // Leaves work for the next turns of the loop (see Link::more_work); the
    // link's frames wait until it is done.
    void continue_later(Link& link, std::function<bool(Link&)> work) { link.more_work = std::move(work); }
    // The unsent output a TCP link may hold before it is paused: its share
    // of the server's output budget.
    std::size_t output_share() const;
    // Opens a session on the link; false (after telling the client with a
    // session closed notification) when the link holds too many.
    bool open_session(Link& link, const Session& s);
    std::vector<std::uint32_t> link_ids() const;
    // Every open session of every link, for notifications to other clients.
    void for_each_session(const std::function<void(Link&, Session&)>& fn);
    void fail_next(std::uint32_t type, std::uint32_t outcome) { fail_next_[type].push_back(outcome); }
    // Tests: the next message of the type fails inside its handling as an
    // unexpected fault would.
    void raise_next(std::uint32_t type) { raise_next_.insert(type); }
    void add_handler(std::uint32_t type, HandlerEntry entry) { handlers_[type] = std::move(entry); }
    const HandlerEntry* find_handler(std::uint32_t type) const {
        auto it = handlers_.find(type);
        return it == handlers_.end() ? nullptr : &it->second;
    }
    const std::string& last_error() const { return last_error_; }
    // Link and session holding the network lock (handlers_network_admin.cpp).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> network_lock;

private:
    struct Corked {
        Engine& engine;
        Link& link;
        bool outer;  // corked already (or not TCP): the outer one writes
        Corked(Engine& e, Link& l);
        ~Corked();
    };
    void send_netmap(std::uint32_t agent_transaction);  // 105 to the map's subscribers
    void run();
    // A frame from an in-process client waiting to be served, in storage
    // the engine keeps for the next ones.
    struct InProcessFrame {
        std::uint32_t link = 0;
        Bytes bytes;
    };
    void serve_in_process_frame(InProcessFrame& frame);
    // Lists the frames served since the last call as spare (server thread).
    void give_back_served_frames();
    void process_frame(Link& link, std::uint32_t session, std::uint32_t type, const std::uint8_t* body,
                       std::size_t size);
    void handler_failed(Link& link, std::uint32_t session, std::uint32_t type, const std::uint8_t* body,
                        std::size_t size, const char* what);
    void close_link(Link& link, bool notify_sessions);
    void accept_on(int listen_fd);
    void read_from(Link& link, std::size_t most);
    unsigned serve_frames(Link& link, unsigned most);
    void write_to(Link& link);
    void check_timeouts(std::uint64_t now);
    int sleep_ms(bool timeouts_running);
    void close_dead_links();
    bool frame_waiting(const Link& link) const;
    bool output_over_cap(const Link& link) const;
    void hold_or_serve(Link& link, const std::uint8_t* frame, std::size_t size);
    void run_more_work();
    bool work_waiting(const Link& link) const;
    void keep_output_budget();
    std::string peer_of(int fd) const;
    // With every link taken: a link of the peer holding the most, when it
    // holds more than one more than `peer` would; null when none.
    Link* link_to_give_up(const std::string& peer);
    Link* oldest_not_logged_on(const std::string& peer);
    void wake();
    bool open_listeners(const EngineConfig& cfg, std::string& error);
    void close_listeners();
    Link* find_link(std::uint32_t id);

    World world_;
    std::map<std::uint32_t, HandlerEntry> handlers_;
    std::map<std::uint32_t, std::deque<std::uint32_t>> fail_next_;
    std::set<std::uint32_t> raise_next_;
    std::map<std::uint32_t, std::unique_ptr<Link>> links_;  // server thread only
    std::vector<int> listeners_;
    std::string state_file_;
    // The work folder's claim (a local socket named after it) while this
    // server runs on it: a second server on the same folder is refused at
    // start.
    int work_lock_ = -1;
    void release_work_folder();
    std::string last_error_;
    StandInLimits limits_;
    bool same_user_without_security_ = false;
    std::function<std::uint64_t()> clock_ms_;
    bool live_clock_ = false;
    std::uint64_t real_clock_at_ = 0;  // follow_real_clock's last moment
    std::function<void(const std::string&)> log_;
    int dispatching_ = 0;             // frames being handled right now
    std::size_t buffered_input_ = 0;  // over all links, as of the last turn
    std::size_t tcp_links_ = 0;
    std::map<std::string, std::size_t> peer_links_;  // open TCP links of each peer
    std::set<std::string> peers_refused_;            // peers refused at their share since they were let in
    std::size_t unsent_total_ = 0;                   // unsent output over all TCP links
    std::size_t output_links_ = 0;                   // TCP links holding unsent output, as of the last turn
    std::size_t turn_ = 0;                           // where the round of backlogged links starts
    std::vector<std::uint32_t> backlogged_;          // this turn's links with output and frames waiting
    unsigned busiest_backlog_turn_ = 0;              // most frames one turn served to links holding output
    bool refusing_ = false;  // new connections are being refused
    std::size_t refused_ = 0;
    // Out of descriptors for new connections: the listeners are not polled
    // until a link closes or listen_again_at_ms (the engine's clock) passes.
    bool listeners_paused_ = false;
    std::uint64_t listen_again_at_ms_ = 0;
    bool lacking_descriptors_ = false;  // since the last connection accepted
    std::mt19937_64 rng_;
    bool hold_netmap_ = false;
    std::vector<std::uint32_t> held_netmap_agents_;  // the changes held back, in order

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint16_t> port_{0};
    std::optional<qel::platform::WakeEvent> wake_;

    std::mutex lifecycle_;  // start/stop/call while stopped
    std::mutex queue_mutex_;
    std::deque<std::function<void()>> queue_;
    bool stop_requested_ = false;
    bool accepting_ = false;
    bool awake_ = false;  // the server thread looks at the queue before it sleeps again
    std::vector<std::unique_ptr<InProcessFrame>> frame_slots_;  // under queue_mutex_
    std::vector<InProcessFrame*> spare_frames_;                 // under queue_mutex_
    std::vector<InProcessFrame*> served_frames_;                // server thread: served this turn
    Bytes in_process_frame_;             // storage of the last small in-process frame
    bool in_process_frame_busy_ = false;  // a sink is being called with it
    std::atomic<std::thread::id> server_thread_id_{};
    std::atomic<std::uint32_t> next_link_id_{1};
    // Last, so that it goes first: a job still running may post.
    BackgroundJobs background_{kMaxBackgroundJobs};
};

// Registration of the message handlers, one function per area.
void register_control_handlers(Engine& e);
void register_logon_handlers(Engine& e);
void register_settings_handlers(Engine& e);
void register_netmap_handlers(Engine& e);
void register_session_handlers(Engine& e);
void register_router_time_handlers(Engine& e);  // after the session handlers
void register_router_list_handlers(Engine& e);
void register_router_nodes_handlers(Engine& e);
void register_trellan_settings_handlers(Engine& e);
void register_trellan_comm_handlers(Engine& e);
void register_trellan_command_handlers(Engine& e);
// Ends the holds on a Trellan node's link with a stopped notification
// carrying the reason.
void stop_trellan_holds(Engine& e, std::uint16_t address, std::uint32_t reason);
void register_netmap_edit_handlers(Engine& e);
void register_device_settings_handlers(Engine& e);  // after the session handlers
void register_log_handlers(Engine& e);
// Network lock 901/903 (904), network backup 915 (916) and restore 917 (918).
void register_network_admin_handlers(Engine& e);
// The server's working folder (setting 24); empty when unset.
std::string server_work_dir(Engine& e);
// True when another session than (link, session) holds the network lock.
bool network_locked_by_other(Engine& e, std::uint32_t link, std::uint32_t session);
// True while a session of another link (another client) holds the network
// lock: its changes of the network (map edits, device and collect-area
// settings, program sends, restores) are refused.
bool network_locked_by_other_link(Engine& e, std::uint32_t link);
void register_collect_area_handlers(Engine& e);     // after the device-settings handlers
void register_data_collection_handlers(Engine& e);  // after the session handlers
void register_monitor_clone_handlers(Engine& e);    // after the collect-area and data-collection handlers
void register_monitor_inlocs_handlers(Engine& e);   // after the collect-area, device-settings and clone handlers
// A manual poll's data files (collect_files.cpp): the new records of each
// scheduled area written to its file; the areas whose settings 13, 21 and
// 36 changed, and false when a file could not be written.
struct CollectedFiles {
    bool ok = true;
    std::uint32_t values = 0;
    std::vector<std::string> changed;
};
CollectedFiles write_collected_files(Engine& e, const Device& d);
// The values the next manual poll of the logger brings (nothing is written).
std::uint32_t values_to_collect(Engine& e, const Device& d);
// False for a collect-area file format (table setting 28, array setting 6)
// that the poll does not write, and for a value of the older format pair
// (19, 20) or a collect mode (24) that it does not follow; such a setting
// is refused when it is set.
bool collect_format_written(std::uint32_t id, const Bytes& value);
// At start: the collect areas' data files lose a torn last record and the
// temporary files of interrupted writes.
void tidy_collect_files(Engine& e);
// Manual polls over slow links end or report their progress as the virtual
// clock moves on (handlers_data_collection.cpp).
void on_poll_clock(Engine& e);
// Collect-area setting 17 (the data file's name): false when it is not a
// text the file system could take as a name (a part over 255 bytes, the
// whole over 4095).
constexpr std::uint32_t kAreaOutputName = 17;
bool output_name_fits(const Bytes& value);
// Setting 21 of the area from its setting 17 (the output name expanded for
// the station and area; none with option 1): when it is empty, or when
// setting 17 changed; true when it changed.
bool fill_expanded_name(Engine& e, const Device& d, CollectArea& area, bool nameChanged);
// After a logger's rename: the expanded output names (21) that followed its
// old name (setting 17 empty or with "%s") take the new one, stored and
// reported; names of the user's own stay.
void rename_expanded_names(Engine& e, const std::string& old_name, const std::string& new_name);
// Reports the named settings of a collect area again on the sessions
// enumerating it.
void report_area_settings(Engine& e, std::uint32_t device, const std::string& area,
                          const std::vector<std::uint32_t>& ids);
// Reports the named settings of a device again on its enumerating sessions.
void report_device_settings(Engine& e, std::uint32_t device, const std::vector<std::uint32_t>& ids);
// Overrides of a device's settings (306), their end (307) and a setting's
// status (1007), sent on the device's enumerating sessions.
void report_device_overrides(Engine& e, std::uint32_t device, const std::map<std::uint32_t, Bytes>& values);
void report_device_override_stop(Engine& e, std::uint32_t device);
void report_device_status(Engine& e, std::uint32_t device, std::uint32_t id, std::uint32_t status);
void register_trellan_neighbour_handlers(Engine& e);  // after the session handlers
// Ends the neighbour searches running on a port device (1015 with the reason).
void stop_neighbour_search(Engine& e, std::uint32_t device, std::uint32_t reason);
// A Trellan router of the world leaves: its link enumerations are stopped
// (511), the router enumerations told (179/194, removed), then its router
// sessions closed (3, reason 3). False when no router has the name.
bool drop_trellan_router(Engine& e, const std::string& name);
// Sends a link change (509 with code 1 added, 2 deleted, 3 changed) to the
// sessions enumerating the links of the router.
void report_trellan_link(Engine& e, std::uint32_t router, std::uint16_t change, const TrellanNetLink& link);
// Moves the virtual clock on and sends the held answers that are due.
void advance_virtual_clock(Engine& e, std::uint32_t ms);
// When the virtual clock next has something to send or to do (held answers,
// terminal lines, advised records, a held link's time, slow polls); none
// when nothing waits on it. A live clock sleeps until then.
std::optional<std::uint64_t> next_virtual_due(Engine& e);
// The parts of it, each beside the clock work it stands for.
std::optional<std::uint64_t> terminal_lines_due(const DeviceSession& s);  // handlers_terminal.cpp
std::optional<std::uint64_t> scan_clock_due(Engine& e);                   // handlers_table_data.cpp
std::optional<std::uint64_t> link_clock_due(Engine& e);                   // handlers_comm_resource.cpp
std::optional<std::uint64_t> poll_clock_due(Engine& e);                   // handlers_data_collection.cpp
// Keeps the earlier of due and t in due.
inline void keep_earliest(std::optional<std::uint64_t>& due, std::optional<std::uint64_t> t) {
    if (t && (!due || *t < *due)) due = t;
}
// Station tools on device sessions (station_world.h): comm resource 356-359
// and connection management 273-278, the logger's clock 206/208, 255/256,
// 360-362, its program 232-237, 335-338, 385, 1029-1031, and the classic
// statistics 1042-1045, 1049-1052. All after the session handlers.
void register_comm_resource_handlers(Engine& e);
void register_logger_clock_handlers(Engine& e);
void register_logger_program_handlers(Engine& e);
void register_classic_stats_handlers(Engine& e);
// A logger's drives and files: 290-297, 386/387 (after the session handlers).
void register_logger_file_handlers(Engine& e);
// The server computer's files for the remote file dialog: 907-912.
void register_server_file_handlers(Engine& e);
// The server's work folder (setting 24); empty when it has none.
std::string server_work_folder(Engine& e);
// Ends every hold of the device's comm resource with 359 carrying the code;
// the number of sessions told.
std::size_t end_comm_resource(Engine& e, std::uint32_t device, std::uint32_t code);
// The held links' time on line moves on with the virtual clock
// (handlers_comm_resource.cpp).
void on_link_clock(Engine& e);
// The logger's maximum time on-line (0: none); a held link starts counting.
void set_max_time_online(Engine& e, std::uint32_t device, std::uint32_t ms);
// 1049: a held link's count starts again from the maximum.
void restart_link_clock(Engine& e, std::uint32_t device);
// Sends 274 (first flag, state) to every connection management running on
// the device; the number of sessions told.
std::size_t send_connection_status(Engine& e, std::uint32_t device, bool first, bool state);
// Holds the device's program sends, or lifts the hold and finishes the
// waiting ones (handlers_logger_program.cpp); the number of sends waiting.
std::size_t hold_program_sends(Engine& e, std::uint32_t device, bool hold);
// Logger tables (handlers_table_data.cpp): 430, 405/408, 413, 433/436, 354,
// 310/312, 276, 1010; after the data-collection handlers.
void register_table_data_handlers(Engine& e);
// Data monitor 1016/1019 and table resize 415 (handlers_fast_data.cpp).
void register_fast_data_handlers(Engine& e);
// Replies at once, or holds the reply on the device session until the
// virtual clock reaches the delay the tests gave its type.
void reply_when_due(Context& c, std::uint32_t type, Writer& w);
// The scan clock: records due by the virtual clock, then the advises' batches.
void on_scan_clock(Engine& e);
// The status data broker (handlers_status_broker.cpp): 146, 151 on its
// name, 428; after the data-collection handlers.
void register_status_broker_handlers(Engine& e);
// Serves 400, 405 and 408 on a status-broker session; false for other sessions.
bool status_broker_command(Context& c);
// Sets a statistic of a device ("<device>_std") or of a status table named
// exactly; false when either is unknown.
bool set_statistic(Engine& e, const std::string& device, const std::string& statistic, double value);
// The current value of such a statistic; false when either is unknown.
bool statistic_value(Engine& e, const std::string& device, const std::string& statistic, double& value);
// The server computer: ports 190, TAPI lines 155/159, countries 161,
// location 173, dialling 175, modems 128-137 (133 to every server session).
void register_device_option_handlers(Engine& e);
// UDP search 965/967 (one 966 per responder of the world, then 968 on stop).
void register_udp_discovery_handlers(Engine& e);
// Protocol identification on device sessions: 1003/1005 (1004, 1006).
void register_protocol_identify_handlers(Engine& e);  // after the session handlers
// Tells every server session of a change of the modem database (133).
void announce_modem_change(Engine& e, const std::string& name, std::uint32_t kind);
// Sends one more answer to every running UDP search.
void send_udp_answer(Engine& e, const UdpResponder& r);
// Adds or removes a TAPI line and tells the sessions enumerating the lines.
void announce_tapi_line(Engine& e, const std::string& line, bool added);
// Terminal emulation on device sessions: 268 (269), 270 (284 and the
// logger's echo and answers as 271), 272.
void register_terminal_handlers(Engine& e);  // after the session handlers
// The classic status request with its statistics record (1051); after the
// classic statistics and status broker handlers.
void register_station_status_handlers(Engine& e);
// Sends bytes as a 271 to every open terminal of the device; the number of
// terminals told.
std::size_t send_terminal_bytes(Engine& e, std::uint32_t device, const Bytes& bytes, bool more);
// Sends the data lines of the session's terminal that the virtual clock has
// made due (handlers_terminal.cpp).
void send_due_terminal_lines(Engine& e, Link& link, std::uint32_t session, DeviceSession& s);

// Scripted connects and clock checks of the tests (handlers_wizard_link.cpp);
// after the comm-resource and clock handlers, which it wraps.
void register_wizard_link_handlers(Engine& e);
void unregister_wizard_link_handlers(Engine& e);

}  // namespace qel::mirex
