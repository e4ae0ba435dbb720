#include "engine.h"
#include "qel/platform/codepage.h"
#include "logger_tables.h"
#include "trellan.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

#include "qel/platform/files.h"
#include "qel/platform/peer_user.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qel::mirex {

namespace {

constexpr std::size_t kRejectEchoLimit = 1024;
constexpr std::size_t kReadChunk = 65536;
// Input a link may hold whatever the others hold: with the server's input
// budget spent, a link is still read up to this, so that small frames (a
// new client's logon) get through while unfinished large ones wait.
constexpr std::size_t kInputReserve = 65536;
// An emptied receive buffer above this gives its memory back.
constexpr std::size_t kKeptCapacity = 1u << 20;
// A send buffer is a queue of blocks of this many bytes (a larger frame is a
// block of its own): it grows without copying what it holds, and a block
// goes once it is sent.
constexpr std::size_t kOutBlock = 64 * 1024;
constexpr int kIdlePollMs = 1000;  // time-outs are checked at least this often
constexpr std::uint64_t kListenAgainMs = 1000;  // out of descriptors, accepting is tried again after this
constexpr int kLiveClockStepMs = 100;  // a live virtual clock moves on in steps of at least this
// The server thread sleeps this long at most: below the minute a live clock
// counts for a pause, so that a planned sleep never loses time.
constexpr int kLongestSleepMs = 30000;
constexpr std::size_t kKeptInProcessFrames = 1024;                 // frames in kept storage at most
constexpr std::size_t kKeptInProcessFrameBytes = 64 * 1024;        // storage kept per frame at most
// A link's share of the output budget is never below this (nor above the
// link's own cap).
constexpr std::size_t kLeastOutputShare = 64 * 1024;

constexpr std::uintmax_t kLargestStateFile = 256u << 20;

// The state file's text; throws when it cannot be read whole.
std::string read_state_text(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("cannot be read: " + ec.message());
    if (size > kLargestStateFile) throw std::runtime_error("larger than 256 MiB");
    std::ifstream in(path, std::ios::binary);
    std::string text(std::size_t(size), '\0');
    if (!in || !in.read(text.data(), std::streamsize(size)))
        throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    return text;
}

// mirex-state.json.<UTC time>.bad beside the file, with -2, -3 ... after
// the time when an earlier one has that name.
std::string set_aside_name(const std::string& path) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string name = path + "." + stamp + ".bad";
    std::error_code ec;
    for (int n = 2; std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found; ++n)
        name = path + "." + stamp + "-" + std::to_string(n) + ".bad";
    return name;
}

}  // namespace

void Context::reply(std::uint32_t t, const Writer& w) { engine.send(link, session_number, t, w.bytes()); }

Engine::Corked::Corked(Engine& e, Link& l) : engine(e), link(l), outer(!l.tcp || l.corked) {
    if (!outer) link.corked = true;
}

Engine::Corked::~Corked() {
    if (outer) return;
    link.corked = false;
    if (!link.dead && !link.closing) engine.write_to(link);
}

Engine::Engine() : rng_(std::random_device{}()) {
    register_control_handlers(*this);
    register_logon_handlers(*this);
    register_settings_handlers(*this);
    register_netmap_handlers(*this);
    register_session_handlers(*this);
    register_router_time_handlers(*this);
    register_router_list_handlers(*this);
    register_router_nodes_handlers(*this);
    register_trellan_settings_handlers(*this);
    register_trellan_comm_handlers(*this);
    register_trellan_command_handlers(*this);
    register_netmap_edit_handlers(*this);
    register_device_settings_handlers(*this);
    register_log_handlers(*this);
    register_network_admin_handlers(*this);
    register_trellan_neighbour_handlers(*this);
    register_collect_area_handlers(*this);
    register_data_collection_handlers(*this);
    register_comm_resource_handlers(*this);
    register_logger_clock_handlers(*this);
    register_logger_program_handlers(*this);
    register_classic_stats_handlers(*this);
    register_logger_file_handlers(*this);
    register_server_file_handlers(*this);
    register_table_data_handlers(*this);
    register_fast_data_handlers(*this);
    register_status_broker_handlers(*this);
    register_device_option_handlers(*this);
    register_udp_discovery_handlers(*this);
    register_protocol_identify_handlers(*this);
    register_terminal_handlers(*this);
    register_station_status_handlers(*this);
    register_monitor_clone_handlers(*this);
    register_monitor_inlocs_handlers(*this);
    register_wizard_link_handlers(*this);  // wraps the comm-resource and clock handlers
}

Engine::~Engine() {
    stop();
    unregister_wizard_link_handlers(*this);
}

bool Engine::start(const EngineConfig& cfg, std::string& error) {
    std::lock_guard<std::mutex> lk(lifecycle_);
    if (running_) {
        error = "the server is already running";
        return false;
    }
    // A start that fails lets go of the work folder it took.
    struct ReleaseUnlessStarted {
        Engine& e;
        ~ReleaseUnlessStarted() {
            if (!e.running_) e.release_work_folder();
        }
    } release{*this};
    log_ = cfg.log;
    try {
        namespace fs = std::filesystem;
        std::string seed = cfg.world_file;
        if (seed.empty() && !cfg.work_dir.empty() && fs::exists(fs::path(cfg.work_dir) / "mirex-world.json"))
            seed = (fs::path(cfg.work_dir) / "mirex-world.json").string();
        World w = seed.empty() ? World::built_in() : World::from_file(seed);
        // A live built-in world is tried by hand: it offers loggers that go wrong.
        if (seed.empty() && cfg.live_clock) w.bad_path_loggers = true;
        if (w.bad_path_loggers) w.add_bad_path_loggers();
        if (cfg.security) w.security = *cfg.security;
        if (cfg.version) w.version = *cfg.version;
        state_file_.clear();
        if (!cfg.work_dir.empty() && !load_state(cfg, w, error)) return false;
        if (w.bad_path_loggers) w.attach_bad_path_loggers();
        if (w.built_in_map) w.run_loggers_programs();
        w.set_directories(cfg.work_dir, cfg.app_dir);
        world_ = std::move(w);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    fail_next_.clear();
    limits_ = cfg.limits;
    same_user_without_security_ = cfg.same_user_without_security;
    if (limits_.frames_per_turn == 0) limits_.frames_per_turn = 1;
    clock_ms_ = cfg.clock_ms;
    live_clock_ = cfg.live_clock;
    real_clock_at_ = 0;
    buffered_input_ = 0;
    tcp_links_ = 0;
    peer_links_.clear();
    peers_refused_.clear();
    unsent_total_ = 0;
    output_links_ = 0;
    refusing_ = false;
    refused_ = 0;
    listeners_paused_ = false;
    lacking_descriptors_ = false;
    if (cfg.support_ip && !open_listeners(cfg, error)) {
        close_listeners();
        return false;
    }
    wake_.emplace();
    if (!wake_->valid()) {
        error = std::string("eventfd: ") + std::strerror(wake_->error());
        wake_.reset();
        close_listeners();
        return false;
    }
    {
        std::lock_guard<std::mutex> q(queue_mutex_);
        stop_requested_ = false;
        accepting_ = true;
        queue_.clear();
        // No task holds an in-process frame any more.
        spare_frames_.clear();
        for (auto& f : frame_slots_) spare_frames_.push_back(f.get());
    }
    tidy_collect_files(*this);  // torn records and temporary files of a run cut short
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void Engine::stop() {
    if (on_server_thread()) return;  // a callback cannot stop the thread it runs on
    std::lock_guard<std::mutex> lk(lifecycle_);
    if (!running_) return;
    {
        std::lock_guard<std::mutex> q(queue_mutex_);
        stop_requested_ = true;
    }
    wake();
    thread_.join();
    background_.settle();
    server_thread_id_ = std::thread::id();
    wake_.reset();
    port_ = 0;
    running_ = false;
    release_work_folder();
}

void Engine::release_work_folder() {
    if (work_lock_ >= 0) ::close(work_lock_);  // the claim goes with it
    work_lock_ = -1;
}

void Engine::wake() {
    if (wake_) wake_->signal();
}

bool Engine::post(std::function<void()> task) {
    bool wake_needed;
    {
        std::lock_guard<std::mutex> q(queue_mutex_);
        if (!accepting_) return false;
        // The server thread takes the whole queue in one turn and, while it
        // is awake, looks at the queue again before it sleeps: only a task
        // posted to a sleeping thread needs to wake it.
        wake_needed = queue_.empty() && !awake_;
        queue_.push_back(std::move(task));
    }
    if (wake_needed) wake();
    return true;
}

void Engine::call(const std::function<void()>& fn) {
    if (on_server_thread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto fut = done.get_future();
    if (post([&] {
            fn();
            done.set_value();
        })) {
        fut.wait();
        return;
    }
    std::lock_guard<std::mutex> lk(lifecycle_);
    fn();
}

std::uint32_t Engine::open_in_process(InProcessSink sink) {
    if (!running_) return 0;
    std::uint32_t id = next_link_id_++;
    if (id == 0) id = next_link_id_++;
    bool ok = post([this, id, sink = std::move(sink)]() mutable {
        auto link = std::make_unique<Link>();
        link->id = id;
        link->sink = std::make_shared<const InProcessSink>(std::move(sink));
        links_[id] = std::move(link);
    });
    return ok ? id : 0;
}

void Engine::forward(std::uint32_t id, const std::uint8_t* frame, std::size_t size) {
    if (!running_) return;
    if (size < 8 || size > kMaxFrame || frame == nullptr) {
        post([this, id] { drop_link(id); });
        return;
    }
    // The frame goes in kept storage, so that neither the copy nor the task
    // needs the heap; past the number of kept frames it is copied as before.
    InProcessFrame* slot = nullptr;
    {
        std::lock_guard<std::mutex> q(queue_mutex_);
        if (!spare_frames_.empty()) {
            slot = spare_frames_.back();
            spare_frames_.pop_back();
        } else if (frame_slots_.size() < kKeptInProcessFrames) {
            frame_slots_.push_back(std::make_unique<InProcessFrame>());
            slot = frame_slots_.back().get();
        }
    }
    if (slot) {
        slot->link = id;
        slot->bytes.assign(frame, frame + size);
        if (!post([this, slot] { serve_in_process_frame(*slot); })) {
            std::lock_guard<std::mutex> q(queue_mutex_);
            spare_frames_.push_back(slot);
        }
        return;
    }
    Bytes copy(frame, frame + size);
    post([this, id, copy = std::move(copy)] {
        Link* link = find_link(id);
        if (link && !link->tcp) hold_or_serve(*link, copy.data(), copy.size());
    });
}

// An in-process frame is served at once unless work of the link's earlier
// frames is still going on: then it waits its turn after that work.
void Engine::hold_or_serve(Link& link, const std::uint8_t* frame, std::size_t size) {
    if (link.more_work || !link.held_frames.empty()) {
        link.held_frames.emplace_back(frame, frame + size);
        return;
    }
    process_frame(link, load_be32(frame), load_be32(frame + 4), frame + 8, size - 8);
}

void Engine::serve_in_process_frame(InProcessFrame& frame) {
    const Bytes& b = frame.bytes;
    Link* link = find_link(frame.link);
    if (link && !link->tcp) hold_or_serve(*link, b.data(), b.size());
    if (frame.bytes.capacity() > kKeptInProcessFrameBytes) Bytes().swap(frame.bytes);
    served_frames_.push_back(&frame);  // given back after the turn's tasks
}

void Engine::cancel(std::uint32_t id) {
    if (running_) post([this, id] { drop_link(id); });
}

Link* Engine::find_link(std::uint32_t id) {
    auto it = links_.find(id);
    if (it == links_.end() || it->second->closing || it->second->dead) return nullptr;
    return it->second.get();
}

std::vector<std::uint32_t> Engine::link_ids() const {
    std::vector<std::uint32_t> ids;
    for (auto& [id, l] : links_)
        if (!l->closing && !l->dead) ids.push_back(id);
    return ids;
}

void Engine::drop_link(std::uint32_t id) {
    Link* l = find_link(id);
    if (!l) return;
    if (dispatching_ > 0)
        l->dead = true;  // closed when the frame being handled is done
    else
        close_link(*l, false);
}

void Engine::close_dead_links() {
    if (dispatching_ > 0) return;
    for (auto& [id, l] : links_)
        if (l->dead && !l->closing) close_link(*l, false);
}

std::uint64_t Engine::now_ms() const {
    if (clock_ms_) return clock_ms_();
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void Engine::log(const std::string& line) {
    if (log_)
        log_(line);
    else
        std::cerr << "mirex-server: " << line << std::endl;
}

unsigned Engine::busiest_backlog_turn() const { return busiest_backlog_turn_; }

std::size_t Engine::buffered_bytes() const {
    std::size_t n = 0;
    for (auto& [id, l] : links_) {
        n += l->in.capacity();
        for (const Bytes& b : l->out) n += b.capacity();
    }
    return n;
}

void Engine::close_link(Link& link, bool notify_sessions) {
    if (link.closing) return;
    if (notify_sessions) {
        Writer w;
        w.u32(kClosedShutDown);
        std::vector<std::uint32_t> numbers;
        for (auto& [n, s] : link.sessions) numbers.push_back(n);
        for (auto n : numbers) send(link, n, kSessionClosed, w.bytes());
        if (link.tcp) {
            // Give the last notifications a short chance to leave.
            for (int i = 0; i < 20 && link.unsent > 0; ++i) {
                qel::platform::SocketWait p{link.fd, qel::platform::kSocketWritable, 0};
                if (qel::platform::wait_sockets(&p, 1, 5) > 0)
                    write_to(link);
                else
                    break;
            }
        }
    }
    link.closing = true;
    link.dead = true;
    link.sessions.clear();
    link.more_work = nullptr;
    link.held_frames.clear();
    if (link.tcp) {
        qel::platform::close_socket(link.fd);
        link.fd = -1;
        unsent_total_ -= std::min(unsent_total_, link.unsent);
        Bytes().swap(link.in);
        std::deque<Bytes>().swap(link.out);
        link.out_pos = 0;
        link.unsent = 0;
        if (tcp_links_ > 0) --tcp_links_;
        if (auto it = peer_links_.find(link.peer); it != peer_links_.end() && --it->second == 0) peer_links_.erase(it);
        listeners_paused_ = false;  // a descriptor is free for a waiting connection
    } else if (link.sink) {
        auto sink = std::move(link.sink);
        link.sink = nullptr;
        (*sink)(2, nullptr, 0);
    }
}

void Engine::send(Link& link, std::uint32_t session, std::uint32_t type, const Bytes& body) {
    if (link.closing || link.dead) return;
    if (body.size() > kMaxFrame - 8) {
        // Every client refuses such a frame and drops its link with it.
        log("message " + std::to_string(type) + " of " + std::to_string(body.size()) + " bytes for session " +
            std::to_string(session) + " is over the frame limit and was not sent");
        return;
    }
    if (link.tcp) {
        std::uint8_t h[12];
        store_be32(h, std::uint32_t(body.size() + 8));
        store_be32(h + 4, session);
        store_be32(h + 8, type);
        const std::size_t unsent = link.unsent;
        const std::size_t share = output_share();
        if (unsent + body.size() > 2 * share + kMaxFrame) {
            // Far past the share at which its reading paused: the peer does not read.
            log("closing link " + std::to_string(link.id) + ": " + std::to_string(unsent) +
                " bytes are waiting for its peer to read them");
            link.dead = true;
            return;
        }
        if (unsent > share && unsent_total_ + 12 + body.size() > limits_.max_total_output) {
            // Over its share while the server's budget is spent: the slow
            // reader goes rather than the server growing past the budget.
            log("closing link " + std::to_string(link.id) + ": " + std::to_string(unsent) +
                " bytes are waiting for its peer to read them and the server holds " + std::to_string(unsent_total_) +
                " unsent bytes, its most");
            link.dead = true;
            return;
        }
        const std::size_t size = 12 + body.size();
        if (link.out.empty() || link.out.back().size() + size > std::max(kOutBlock, link.out.back().capacity())) {
            link.out.emplace_back();
            link.out.back().reserve(std::max(kOutBlock, size));
        }
        Bytes& block = link.out.back();
        block.insert(block.end(), h, h + 12);
        block.insert(block.end(), body.begin(), body.end());
        link.unsent += size;
        unsent_total_ += size;
        if (!link.corked) write_to(link);
    } else if (link.sink) {
        // The sink copies the frame during the call: small frames are built in
        // storage kept for the next one (unless a sink sends again meanwhile).
        constexpr std::size_t kKeptFrame = 64 * 1024;
        Bytes own;
        const bool use_kept = !in_process_frame_busy_ && 8 + body.size() <= kKeptFrame;
        Bytes& frame = use_kept ? in_process_frame_ : own;
        frame.resize(8 + body.size());
        store_be32(frame.data(), session);
        store_be32(frame.data() + 4, type);
        std::copy(body.begin(), body.end(), frame.begin() + 8);
        auto sink = link.sink;  // the callback may drop the link
        if (use_kept) in_process_frame_busy_ = true;
        struct Release {
            bool& busy;
            bool used;
            ~Release() {
                if (used) busy = false;
            }
        } release{in_process_frame_busy_, use_kept};
        (*sink)(1, frame.data(), frame.size());
    }
}

void Engine::reject(Link& link, std::uint32_t session, std::uint32_t reason, std::uint32_t type,
                    const std::uint8_t* body, std::size_t size) {
    std::size_t echoed = std::min(size, kRejectEchoLimit);
    Writer w;
    w.u32(reason).u32(std::uint32_t(8 + echoed)).u32(session).u32(type);
    if (echoed) w.raw(body, echoed);
    send(link, session, kRejected, w.bytes());
}

void Engine::process_frame(Link& link, std::uint32_t session, std::uint32_t type, const std::uint8_t* body,
                           std::size_t size) {
    struct Dispatching {
        int& depth;
        explicit Dispatching(int& d) : depth(d) { ++depth; }
        ~Dispatching() { --depth; }
    } dispatching(dispatching_);
    Corked corked(*this, link);
    if (link.dead || link.closing) return;
    if (type == kHeartbeat) {
        send(link, 0, kHeartbeat, {});
        return;
    }
    if (type == kSessionClosed || type == kRejected) {
        // A client's router tells us it no longer knows the session.
        if (type == kRejected && size >= 4 && load_be32(body) == kRejectOrphaned)
            link.sessions.erase(session);
        return;
    }
    if (session == 0) {
        reject(link, session, kRejectOrphaned, type, body, size);
        return;
    }
    if (type == kSessionClose) {
        link.sessions.erase(session);
        return;
    }
    auto entry = handlers_.find(type);
    auto sit = link.sessions.find(session);
    if (sit == link.sessions.end()) {
        if (entry == handlers_.end() || !entry->second.opens_session) {
            reject(link, session, kRejectOrphaned, type, body, size);
            return;
        }
        Session s;
        s.number = session;
        if (!open_session(link, s)) return;
        sit = link.sessions.find(session);
    }
    Session& s = sit->second;
    bool allowed_before_logon = entry != handlers_.end() && entry->second.before_logon;
    if (world_.security && !s.logged_on && !allowed_before_logon) {
        reject(link, session, kRejectSecurity, type, body, size);
        return;
    }
    if (entry == handlers_.end()) {
        reject(link, session, kRejectUnsupported, type, body, size);
        return;
    }
    if (auto kind = session_kind_of(type); kind && *kind != s.kind) {
        reject(link, session, kRejectUnsupported, type, body, size);
        return;
    }
    std::optional<std::uint32_t> forced;
    auto fit = fail_next_.find(type);
    if (fit != fail_next_.end() && !fit->second.empty()) {
        forced = fit->second.front();
        fit->second.pop_front();
        if (!entry->second.has_outcome) {
            reject(link, session, *forced, type, body, size);
            return;
        }
    }
    Context ctx{*this, link, &s, session, type, Reader(body, size), forced};
    try {
        if (raise_next_.erase(type)) throw std::runtime_error("raised by a test");
        entry->second.handler(ctx);
    } catch (const Malformed&) {
        reject(link, session, kRejectMalformed, type, body, size);
    } catch (const std::exception& e) {
        handler_failed(link, session, type, body, size, e.what());
    } catch (...) {
        handler_failed(link, session, type, body, size, "an unknown exception");
    }
}

// The net under every handler: whatever a handler could not handle ends
// that one request, never the server.
void Engine::handler_failed(Link& link, std::uint32_t session, std::uint32_t type, const std::uint8_t* body,
                            std::size_t size, const char* what) {
    log("message " + std::to_string(type) + " failed: " + what);
    reject(link, session, kRejectFailed, type, body, size);
}

void Engine::for_each_session(const std::function<void(Link&, Session&)>& fn) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> all;  // a send may drop a link
    for (auto& [id, l] : links_)
        for (auto& [n, s] : l->sessions) all.emplace_back(id, n);
    for (auto [id, n] : all) {
        Link* l = find_link(id);
        auto it = l ? l->sessions.find(n) : decltype(l->sessions.end()){};
        if (l && it != l->sessions.end()) fn(*l, it->second);
    }
}

bool Engine::open_session(Link& link, const Session& s) {
    if (link.sessions.size() >= kMaxSessionsPerLink) {
        Writer w;
        w.u32(kClosedNoResources);
        send(link, s.number, kSessionClosed, w.bytes());
        return false;
    }
    link.sessions.emplace(s.number, s);
    return true;
}

Bytes Engine::netmap_body(std::uint32_t agent_transaction) const {
    auto recs = world_.records();
    Writer w;
    w.u32(world_.netmap_version).u32(agent_transaction).u32(std::uint32_t(recs.size()));
    for (auto& r : recs) w.u32(r.type).u32(r.id).wstr(r.name).u32(r.level);
    return w.take();
}

Bytes Engine::settings_body(const std::vector<std::uint32_t>& ids) const {
    Writer w;
    std::vector<std::uint32_t> chosen;
    if (ids.empty()) {
        for (auto& [id, v] : world_.settings) chosen.push_back(id);
    } else {
        for (auto id : ids)
            if (world_.settings.count(id)) chosen.push_back(id);
    }
    w.u32(std::uint32_t(chosen.size()));
    for (auto id : chosen) {
        const Bytes& v = world_.settings.at(id);
        w.u32(id).u32(std::uint32_t(v.size())).raw(v);
    }
    return w.take();
}

void Engine::netmap_changed(std::uint32_t agent_transaction) {
    ++world_.netmap_version;
    save_state();
    announce_netmap(agent_transaction);
}

void Engine::announce_netmap(std::uint32_t agent_transaction) {
    if (hold_netmap_) {
        held_netmap_agents_.push_back(agent_transaction);
        return;
    }
    send_netmap(agent_transaction);
}

void Engine::send_netmap(std::uint32_t agent_transaction) {
    Bytes body = netmap_body(agent_transaction);
    for (auto& [id, l] : links_)
        for (auto& [n, s] : l->sessions)
            if (s.netmap_subscribed) send(*l, n, 105, body);
}

void Engine::hold_netmap_notifications(bool hold) {
    hold_netmap_ = hold;
    if (hold) return;
    const std::vector<std::uint32_t> held = std::move(held_netmap_agents_);
    held_netmap_agents_.clear();
    for (std::uint32_t agent : held) send_netmap(agent);
}

void Engine::settings_changed(const std::vector<std::uint32_t>& ids) {
    Bytes body = settings_body(ids);
    for (auto& [id, l] : links_)
        for (auto& [n, s] : l->sessions)
            if (s.settings_subscribed) send(*l, n, 102, body);
}

bool Engine::load_state(const EngineConfig& cfg, World& w, std::string& error) {
    namespace fs = std::filesystem;
    std::string dir_error;
    if (!qel::platform::create_private_directories(cfg.work_dir, &dir_error)) {
        error = "the work folder " + cfg.work_dir + " cannot be created: " + dir_error;
        return false;
    }
    const std::string path = (fs::path(cfg.work_dir) / "mirex-state.json").string();
    // A save cut short leaves its temporary file; the state file is whole.
    qel::platform::remove_file(qel::platform::AtomicFile::temporary_name(path));
    {
        // Every acknowledged change is saved here: a folder that takes no
        // file fails the start rather than every change after it.
        qel::platform::AtomicFile probe;
        if (!probe.open(path, 0600)) {
            error = "the work folder " + cfg.work_dir + " cannot be written: " + probe.error();
            return false;
        }
    }
    // One server per work folder: a second one would overwrite what the
    // first acknowledged.
    // The claim is a local socket named after the folder (device and inode,
    // so another path to it is the same folder), not a lock on the folder:
    // others lock that folder for their own files (the settings store does),
    // and waiting on each other would hang both. It puts no file in the
    // folder and goes with the process.
    release_work_folder();
    struct stat folder {};
    int why = 0;
    if (::stat(cfg.work_dir.c_str(), &folder) != 0) {
        why = errno;
    } else {
        const std::string name = "qel-mirex-work/" + std::to_string(std::uint64_t(folder.st_dev)) + "/" +
                                 std::to_string(std::uint64_t(folder.st_ino));
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::memcpy(at.sun_path + 1, name.data(), name.size());  // abstract: no file anywhere
        work_lock_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (work_lock_ < 0 || ::bind(work_lock_, reinterpret_cast<const sockaddr*>(&at),
                                     socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0)
            why = errno;
    }
    if (why != 0) {
        release_work_folder();
        error = why == EADDRINUSE ? "the work folder " + cfg.work_dir + " is in use by another server"
                                  : "the work folder " + cfg.work_dir + " cannot be claimed: " + std::strerror(why);
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        error = path + ": cannot be read: " + ec.message();
        return false;
    }
    const bool present = status.type() != fs::file_type::not_found;
    if (present && cfg.reset_state) {
        const std::string aside = set_aside_name(path);
        fs::rename(path, aside, ec);
        if (ec) {
            error = path + ": cannot be moved aside as " + aside + ": " + ec.message();
            return false;
        }
        // It holds the manager key, whatever mode the file had.
        if (status.type() == fs::file_type::regular) qel::platform::restrict_to_owner(aside);
        log("the state file was moved aside as " + aside + "; starting from the world");
    } else if (present) {
        const std::string reset_hint =
            " (the file is left as it is; mirex-server --reset-state, or MIREX_STANDIN_RESET_STATE=1 for the "
            "library, moves it aside)";
        // A link is not followed: its target's mode is not this server's
        // to change, and a save would replace the link by a file.
        if (status.type() != fs::file_type::regular) {
            error = path + ": not a file" + reset_hint;
            return false;
        }
        qel::platform::restrict_to_owner(path);  // it holds the manager key
        try {
            w.apply_state_json(read_state_text(path));
        } catch (const std::exception& e) {
            error = path + ": " + e.what() + reset_hint;
            return false;
        }
    }
    state_file_ = path;
    return true;
}

bool Engine::save_state() { return save_state_of(world_); }

bool Engine::save_state_of(const World& w) {
    if (state_file_.empty()) return true;
    std::string error;
    const std::string text = w.state_json();
    // What the next start could not read is not saved: the change that
    // made it is refused as one that cannot be saved.
    if (text.size() > kLargestStateFile) {
        last_error_ = "the state would be larger than 256 MiB";
        log("the state was not saved: " + last_error_);
        return false;
    }
    // Only its owner may read it: it holds the manager key (setting 14).
    if (!qel::platform::write_file_atomically(state_file_, text, 0600, &error)) {
        last_error_ = error;
        log("the state was not saved: " + error);
        return false;
    }
    return true;
}

bool Engine::commit(const std::function<void(World&)>& change) {
    // The live world is changed only once the change is on disc, so a failed
    // save leaves every reference a handler holds as it was.
    World next = world_;
#ifndef NDEBUG
    const std::string live = world_.state_json();
#endif
    change(next);
#ifndef NDEBUG
    // A change that wrote past its argument into the live world would be
    // neither saved nor undone.
    if (world_.state_json() != live) throw std::logic_error("a committed change reached the live world");
#endif
    if (!save_state_of(next)) return false;
    change(world_);
    return true;
}

bool Engine::open_listeners(const EngineConfig& cfg, std::string& error) {
    if (cfg.port < 0 || cfg.port > 65535) {
        error = "invalid port " + std::to_string(cfg.port);
        return false;
    }
    std::vector<std::string> hosts;
    bool loopback =
        cfg.bind_address.empty() || qel::platform::codepage::same_ignoring_case(cfg.bind_address, "localhost");
    if (loopback) {
        hosts.push_back("127.0.0.1");
        if (cfg.ipv6) hosts.push_back("::1");
    } else {
        hosts.push_back(cfg.bind_address);
    }
    int port = cfg.port;
    for (std::size_t h = 0; h < hosts.size(); ++h) {
        std::vector<qel::platform::Endpoint> found;
        int rc = qel::platform::resolve_endpoints(hosts[h].c_str(), std::uint16_t(port), qel::platform::kResolvePassive,
                                                  found);
        if (rc != 0) {
            if (loopback && h > 0) continue;  // no IPv6 loopback on this machine
            error = "cannot resolve bind address " + hosts[h] + ": " + qel::platform::resolver_error_text(rc);
            return false;
        }
        for (auto& at : found) {
            int fd = qel::platform::open_stream_socket(at);
            if (fd < 0) continue;
            if (port != 0) at.set_port(std::uint16_t(port));
            int err = qel::platform::bind_socket(fd, at);
            if (err == 0) err = qel::platform::listen_socket(fd, 64);
            if (err != 0) {
                qel::platform::close_socket(fd);
                if (listeners_.empty()) {
                    error = "cannot listen on " + hosts[h] + " port " + std::to_string(port) + ": " +
                            std::strerror(err);
                    return false;
                }
                continue;
            }
            if (port == 0) {
                int ignored = 0;
                port = qel::platform::local_endpoint(fd, ignored).port();
            }
            listeners_.push_back(fd);
        }
    }
    if (listeners_.empty()) {
        error = "no address to listen on";
        return false;
    }
    port_ = std::uint16_t(port);
    return true;
}

void Engine::close_listeners() {
    for (int fd : listeners_) qel::platform::close_socket(fd);
    listeners_.clear();
}

void Engine::accept_on(int listen_fd) {
    for (;;) {
        int error = 0;
        int fd = qel::platform::accept_socket(listen_fd, &error);
        if (fd < 0) {
            if (fd == qel::platform::kSocketFailed && qel::platform::accept_lacks_resources(error)) {
                // The connection stays waiting and the listener readable:
                // polling it now would only spin.
                if (!lacking_descriptors_)
                    log(std::string("cannot accept new connections until a link closes: ") + std::strerror(error));
                lacking_descriptors_ = true;
                listeners_paused_ = true;
                listen_again_at_ms_ = now_ms() + kListenAgainMs;
            }
            return;
        }
        if (lacking_descriptors_) {
            log("accepting new connections again");
            lacking_descriptors_ = false;
        }
        if (same_user_without_security_ && !world_.security && !qel::platform::loopback_peer_is_same_user(fd)) {
            log("refusing a connection from another user while security is off");
            qel::platform::close_socket(fd);
            continue;
        }
        std::string peer = peer_of(fd);
        const auto found = peer_links_.find(peer);
        const std::size_t held = found == peer_links_.end() ? 0 : found->second;
        const std::size_t peer_share = std::max<std::size_t>(1, limits_.max_links_per_peer);
        std::string why;
        bool in_place_of_its_own = false;
        if (tcp_links_ >= limits_.max_links) {
            // Every link is taken: the peer holding the most gives one up
            // when it holds more than this peer would.
            Link* given = held < peer_share ? link_to_give_up(peer) : nullptr;
            if (given) {
                log("closing link " + std::to_string(given->id) + " of " + given->peer + ", which holds " +
                    std::to_string(peer_links_[given->peer]) + " links, to let " + peer + " in");
                close_link(*given, false);
            } else {
                why = std::to_string(tcp_links_) + " links are open, the most allowed";
            }
        } else if (held >= peer_share) {
            // The peer's oldest link that has not logged on makes room, so
            // that one of its clients still gets in past its own idle links.
            Link* idle = oldest_not_logged_on(peer);
            const bool first = peers_refused_.insert(peer).second;  // said once while it stays at its share
            if (first)
                log(std::string(idle ? "closing links of " : "refusing new connections of ") + peer + ": it holds " +
                    std::to_string(held) + " links, the most one peer may" +
                    (idle ? "; its oldest link that has not logged on makes room for each new one" : ""));
            if (!idle) {
                qel::platform::close_socket(fd);
                continue;
            }
            close_link(*idle, false);
            in_place_of_its_own = true;
        }
        if (!why.empty()) {
            if (!refusing_) log("refusing new connections: " + why);
            refusing_ = true;
            ++refused_;
            qel::platform::close_socket(fd);
            continue;
        }
        if (refusing_) {
            log("accepting new connections again after refusing " + std::to_string(refused_));
            refusing_ = false;
            refused_ = 0;
        }
        if (!in_place_of_its_own) peers_refused_.erase(peer);
        qel::platform::set_no_delay(fd);
        auto link = std::make_unique<Link>();
        link->id = next_link_id_++;
        link->tcp = true;
        link->fd = fd;
        link->input_at_ms = link->opened_at_ms = now_ms();
        link->peer = std::move(peer);
        ++peer_links_[link->peer];
        links_[link->id] = std::move(link);
        ++tcp_links_;
    }
}

// Who is at the other end: on the loopback (IPv4 or IPv6) the user its
// process runs as (all of one user's programs are one peer), elsewhere its
// address.
std::string Engine::peer_of(int fd) const {
    const qel::platform::Endpoint at = qel::platform::peer_endpoint(fd);
    const std::string address = at.address_text();
    if ((at.is_ipv4() && address.rfind("127.", 0) == 0) ||
        (at.is_ipv6() && address == "::1" && !limits_.ipv6_loopback_by_address)) {
        const long uid = qel::platform::loopback_peer_user(fd);
        if (uid >= 0) return "user " + std::to_string(uid);
    }
    return "address " + address;
}

Link* Engine::link_to_give_up(const std::string& peer) {
    const auto mine = peer_links_.find(peer);
    const std::size_t held = mine == peer_links_.end() ? 0 : mine->second;
    const std::string* most = nullptr;
    std::size_t most_held = 0;
    for (auto& [name, n] : peer_links_)
        if (n > most_held) most = &name, most_held = n;
    if (!most || *most == peer || most_held <= held + 1) return nullptr;
    // Its oldest link that has not logged on, else the one idle the longest.
    if (Link* idle = oldest_not_logged_on(*most)) return idle;
    Link* chosen = nullptr;
    for (auto& [id, l] : links_) {
        if (!l->tcp || l->closing || l->peer != *most) continue;
        if (!chosen || l->input_at_ms < chosen->input_at_ms) chosen = l.get();
    }
    return chosen;
}

Link* Engine::oldest_not_logged_on(const std::string& peer) {
    Link* chosen = nullptr;
    for (auto& [id, l] : links_)
        if (l->tcp && !l->closing && !l->logged_on && l->peer == peer &&
            (!chosen || l->opened_at_ms < chosen->opened_at_ms))
            chosen = l.get();
    return chosen;
}

bool Engine::frame_waiting(const Link& link) const {
    if (link.in.size() < 4) return false;
    std::uint32_t len = load_be32(link.in.data());
    // A length that is not of this protocol counts: serving it closes the link.
    return len < 8 || len > kMaxFrame || link.in.size() - 4 >= len;
}

std::size_t Engine::output_share() const {
    std::size_t share = limits_.max_pending_output;
    if (output_links_ > 0) share = std::min(share, limits_.max_total_output / 2 / output_links_);
    return std::max(share, std::min(kLeastOutputShare, limits_.max_pending_output));
}

bool Engine::output_over_cap(const Link& link) const { return link.unsent > output_share(); }

bool Engine::work_waiting(const Link& link) const { return link.more_work || (!link.tcp && !link.held_frames.empty()); }

// One slice of each link's waiting work, while its output is within its
// share; an in-process link done with it serves the frames that waited.
void Engine::run_more_work() {
    std::vector<std::uint32_t> ids;
    for (auto& [id, l] : links_)
        if (work_waiting(*l) && !l->closing && !l->dead) ids.push_back(id);
    for (std::uint32_t id : ids) {
        Link* l = find_link(id);
        if (!l || output_over_cap(*l)) continue;
        if (l->more_work) {
            struct Dispatching {
                int& depth;
                explicit Dispatching(int& d) : depth(d) { ++depth; }
                ~Dispatching() { --depth; }
            } dispatching(dispatching_);
            Corked corked(*this, *l);
            auto work = l->more_work;  // the slice may leave new work
            bool done = true;
            try {
                done = work(*l);
            } catch (const std::exception& e) {
                log(std::string("a link's waiting work failed: ") + e.what());
            }
            if (done && !l->closing) l->more_work = nullptr;
            if (!done) continue;
        }
        for (unsigned served = 0; served < limits_.frames_per_turn && !l->tcp && !l->held_frames.empty() &&
                                  !l->more_work && !l->dead && !l->closing;
             ++served) {
            Bytes frame = std::move(l->held_frames.front());
            l->held_frames.pop_front();
            process_frame(*l, load_be32(frame.data()), load_be32(frame.data() + 4), frame.data() + 8, frame.size() - 8);
        }
    }
    close_dead_links();
}

// Past the server's budget of unsent output the links holding the most
// over their shares are closed until it is kept again.
void Engine::keep_output_budget() {
    if (unsent_total_ <= limits_.max_total_output) return;
    const std::size_t share = output_share();
    std::size_t excess = unsent_total_ - limits_.max_total_output;
    while (excess > 0) {
        Link* most = nullptr;
        for (auto& [id, l] : links_)
            if (l->tcp && !l->dead && !l->closing && l->unsent > share && (!most || l->unsent > most->unsent))
                most = l.get();
        if (!most) break;
        const std::size_t unsent = most->unsent;
        log("closing link " + std::to_string(most->id) + ": its peer left " + std::to_string(unsent) +
            " bytes unread and the server holds " + std::to_string(unsent_total_) +
            " unsent bytes, more than its most of " + std::to_string(limits_.max_total_output));
        most->dead = true;
        excess -= std::min(excess, unsent);
    }
}

// One read per turn (of at most `most` bytes), and only when no whole frame
// is waiting: a link's buffer holds at most one partial frame and one
// read's worth beyond it.
void Engine::read_from(Link& link, std::size_t most) {
    if (most == 0) return;
    std::uint8_t chunk[kReadChunk];
    for (;;) {
        long n = qel::platform::socket_receive(link.fd, chunk, std::min(most, sizeof chunk));
        if (n == 0) {
            link.dead = true;  // only a partial frame can be left unserved
            return;
        }
        if (n < 0) {
            if (n == qel::platform::kSocketFailed) link.dead = true;
            return;
        }
        link.in.insert(link.in.end(), chunk, chunk + n);
        link.input_at_ms = now_ms();
        return;
    }
}

// Serves the link's waiting frames, at most `most` of them, and none while
// its unsent output is over the cap; returns how many it served.
unsigned Engine::serve_frames(Link& link, unsigned most) {
    // Progress counts from when the frames were taken, not from when their
    // answers were done: a peer may already act on an answer by then.
    const std::uint64_t taken_at = now_ms();
    std::size_t pos = 0;
    unsigned served = 0;
    for (; served < most; ++served) {
        if (link.dead || link.closing || link.more_work || output_over_cap(link) || link.in.size() - pos < 4) break;
        std::uint32_t len = load_be32(link.in.data() + pos);
        if (len < 8 || len > kMaxFrame) {
            link.dead = true;  // not a frame of this protocol
            break;
        }
        if (link.in.size() - pos - 4 < len) break;
        const std::uint8_t* f = link.in.data() + pos + 4;
        pos += 4 + len;
        Bytes frame(f, f + len);
        process_frame(link, load_be32(frame.data()), load_be32(frame.data() + 4), frame.data() + 8, len - 8);
    }
    if (pos > 0 && !link.closing) {
        link.in.erase(link.in.begin(), link.in.begin() + std::ptrdiff_t(pos));
        link.input_at_ms = taken_at;
        if (link.in.empty() && link.in.capacity() > kKeptCapacity) Bytes().swap(link.in);
    }
    return served;
}

void Engine::write_to(Link& link) {
    while (!link.out.empty()) {
        Bytes& block = link.out.front();
        if (link.out_pos < block.size()) {
            long n = qel::platform::socket_send(link.fd, block.data() + link.out_pos, block.size() - link.out_pos);
            if (n <= 0) {
                if (n == qel::platform::kSocketFailed) link.dead = true;  // closed after the frame being handled
                break;
            }
            link.out_pos += std::size_t(n);
            link.unsent -= std::min(link.unsent, std::size_t(n));
            unsent_total_ -= std::min(unsent_total_, std::size_t(n));
            if (link.out_pos < block.size()) break;  // the system takes no more now
        }
        link.out_pos = 0;
        if (link.out.size() == 1 && block.capacity() <= kOutBlock) {
            block.clear();  // kept for the next answers
            break;
        }
        link.out.pop_front();
    }
}

void Engine::check_timeouts(std::uint64_t now) {
    for (auto& [id, l] : links_) {
        Link& link = *l;
        if (!link.tcp || link.dead || link.closing) continue;
        if (!link.logged_on && now - link.opened_at_ms >= limits_.logon_timeout_ms) {
            log("closing link " + std::to_string(id) + ": it did not log on within " +
                std::to_string(limits_.logon_timeout_ms / 1000) + " s");
            link.dead = true;
            continue;
        }
        // The drain time-out runs from the pause until the link's unsent
        // output is below half its share: a peer that reads nothing cannot
        // restart it with what its system's buffers still take.
        const std::size_t unsent = link.unsent;
        if (output_over_cap(link) && !link.paused_at_ms) {
            link.paused_at_ms = now;
            if (!link.was_paused)
                log("pausing link " + std::to_string(id) + ": " + std::to_string(unsent) +
                    " bytes wait for its peer to read them, more than its share of " + std::to_string(output_share()));
            link.was_paused = true;
        } else if (link.paused_at_ms && unsent < output_share() / 2) {
            link.paused_at_ms.reset();
        }
        if (link.paused_at_ms && now - *link.paused_at_ms >= limits_.drain_timeout_ms) {
            log("closing link " + std::to_string(id) + ": its peer read too little of " + std::to_string(unsent) +
                " waiting bytes for " + std::to_string(limits_.drain_timeout_ms / 1000) + " s");
            link.dead = true;
            continue;
        }
        if (!link.in.empty() && !frame_waiting(link) &&
            now - link.input_at_ms >= limits_.partial_frame_timeout_ms) {
            log("closing link " + std::to_string(id) + ": a frame stayed incomplete for " +
                std::to_string(limits_.partial_frame_timeout_ms / 1000) + " s");
            link.dead = true;
        }
    }
}

// A live clock (the server's option or the world's "realTimeClock") moves
// the virtual clock on by the real time gone, in steps of at least
// kLiveClockStepMs; a long pause (a stopped debugger) counts a minute at most.
void Engine::follow_real_clock(std::uint64_t now) {
    if (!live_clock_ && !world().real_time_clock) return;
    if (real_clock_at_ == 0 || now < real_clock_at_) real_clock_at_ = now;
    const std::uint64_t gone = now - real_clock_at_;
    if (gone < std::uint64_t(kLiveClockStepMs)) return;
    real_clock_at_ = now;
    advance_virtual_clock(*this, std::uint32_t(std::min<std::uint64_t>(gone, 60000)));
}

// How long the server thread may sleep when nothing is waiting to be served:
// until the live clock's next due moment (in whole steps), or the next
// look at the time-outs while one may run out. A clock the thread cannot
// watch (a test's) is looked at every step, as it moves without a word.
int Engine::sleep_ms(bool timeouts_running) {
    const bool live = live_clock_ || world_.real_time_clock;
    if (clock_ms_) return live ? kLiveClockStepMs : kIdlePollMs;
    std::uint64_t sleep = timeouts_running ? kIdlePollMs : kLongestSleepMs;
    if (!live) return int(sleep);
    if (std::optional<std::uint64_t> due = next_virtual_due(*this)) {
        const std::uint64_t now = now_ms();
        const std::uint64_t since = real_clock_at_ == 0 || now < real_clock_at_ ? now : real_clock_at_;
        const std::uint64_t clock = world_.clock.now_ms;
        const std::uint64_t at = since + std::max<std::uint64_t>(*due > clock ? *due - clock : 0, kLiveClockStepMs);
        sleep = std::min(sleep, at > now ? at - now : 0);
    }
    return int(sleep);
}

void Engine::run() {
    server_thread_id_ = std::this_thread::get_id();
    if (live_clock_ || world().real_time_clock) {
        // A live clock starts at today's time, before any client is served,
        // so that the loggers' records carry the times their clocks show, as
        // if they had been logging all along (the tables catch up on their
        // newest records).
        VirtualClock& clock = world().clock;
        clock.now_ms = std::max(clock.now_ms, scan_clock_ms_at(trellan::now_1990_ns()));
    }
    std::vector<qel::platform::SocketWait> fds;
    std::vector<std::uint32_t> ids;
    for (;;) {
        fds.clear();
        ids.clear();
        fds.push_back({wake_->socket(), qel::platform::kSocketReadable, 0});
        if (listeners_paused_ && now_ms() >= listen_again_at_ms_) listeners_paused_ = false;
        const std::size_t polled_listeners = listeners_paused_ ? 0 : listeners_.size();
        for (std::size_t i = 0; i < polled_listeners; ++i)
            fds.push_back({listeners_[i], qel::platform::kSocketReadable, 0});
        bool backlog = false;
        bool timeouts_running = listeners_paused_;
        bool input_full = buffered_input_ >= limits_.max_buffered_input;
        for (auto& [id, l] : links_) {
            if (l->closing || l->dead) continue;
            bool paused = output_over_cap(*l);
            backlog = backlog || (work_waiting(*l) && !paused);
            if (!l->tcp) continue;
            bool waiting = frame_waiting(*l);
            backlog = backlog || (waiting && !paused);
            timeouts_running = timeouts_running || !l->logged_on || paused || l->paused_at_ms ||
                               (!l->in.empty() && !waiting);
            unsigned ev = 0;
            // With the server's input budget spent, links holding their
            // reserve of a frame wait (and time out if they wait too long).
            if (!waiting && !paused && !(input_full && l->in.size() >= kInputReserve))
                ev |= qel::platform::kSocketReadable;
            if (l->unsent > 0) ev |= qel::platform::kSocketWritable;
            fds.push_back({l->fd, ev, 0});
            ids.push_back(id);
        }
        bool queued;
        {
            std::lock_guard<std::mutex> q(queue_mutex_);
            queued = !queue_.empty();
            awake_ = queued;  // from here on a post to an empty queue wakes the poll
        }
        int rc = qel::platform::wait_sockets(fds.data(), fds.size(), backlog || queued ? 0 : sleep_ms(timeouts_running));
        if (rc < 0) break;
        if (fds[0].ready & qel::platform::kSocketReadable) wake_->drain();
        // What is served next sees the clock as it is, however long the sleep.
        follow_real_clock(now_ms());
        std::deque<std::function<void()>> tasks;
        bool stopping;
        {
            std::lock_guard<std::mutex> q(queue_mutex_);
            tasks.swap(queue_);
            stopping = stop_requested_;
            awake_ = true;
        }
        for (auto& t : tasks) t();
        give_back_served_frames();
        close_dead_links();
        if (stopping) break;
        run_more_work();
        for (std::size_t i = 0; i < polled_listeners && !listeners_paused_; ++i)
            if (fds[1 + i].ready & qel::platform::kSocketReadable) accept_on(listeners_[i]);
        std::size_t base = 1 + polled_listeners;
        // Links whose peers have not read all that was sent to them are
        // served after the others and share one turn's worth of frames,
        // taken from a starting link that moves on each turn: however many
        // peers stop reading, a turn does no more work for them than for
        // one, and a peer that reads is served again after it.
        backlogged_.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Link* l = find_link(ids[i]);
            if (!l) continue;
            unsigned re = rc > 0 ? fds[base + i].ready : 0u;
            if (re & qel::platform::kSocketWritable) write_to(*l);
            if (re & qel::platform::kSocketReadable) {
                read_from(*l, !input_full ? kReadChunk : l->in.size() < kInputReserve ? kInputReserve - l->in.size() : 0);
            } else if (re & qel::platform::kSocketClosed) {
                if (output_over_cap(*l))
                    l->dead = true;  // gone without reading what waits for it
                else if (!frame_waiting(*l))
                    read_from(*l, kReadChunk);  // the rest of its input, then the end
            }
            if (l->unsent == 0)
                serve_frames(*l, limits_.frames_per_turn);
            else if (frame_waiting(*l))
                backlogged_.push_back(ids[i]);
        }
        unsigned backlog_left = limits_.frames_per_turn;
        unsigned backlog_served = 0;
        const std::size_t first = backlogged_.empty() ? 0 : turn_++ % backlogged_.size();
        for (std::size_t k = 0; k < backlogged_.size() && backlog_left > 0; ++k) {
            Link* l = find_link(backlogged_[(first + k) % backlogged_.size()]);
            if (!l) continue;
            const unsigned n = serve_frames(*l, backlog_left);
            backlog_left -= n;
            backlog_served += n;
        }
        busiest_backlog_turn_ = std::max(busiest_backlog_turn_, backlog_served);
        check_timeouts(now_ms());
        keep_output_budget();
        close_dead_links();
        std::size_t input = 0, holding_output = 0;
        for (auto it = links_.begin(); it != links_.end();) {
            if (it->second->closing) {
                it = links_.erase(it);
            } else {
                input += it->second->in.size();
                if (it->second->unsent > 0) ++holding_output;
                ++it;
            }
        }
        buffered_input_ = input;
        output_links_ = holding_output;
    }
    // Shut down: every session hears that the server object went away.
    for (auto& [id, l] : links_) close_link(*l, true);
    links_.clear();
    close_listeners();
    std::deque<std::function<void()>> rest;
    {
        std::lock_guard<std::mutex> q(queue_mutex_);
        accepting_ = false;
        rest.swap(queue_);
    }
    for (auto& t : rest) t();  // waiters in call() must not hang; links are gone by now
    // Frames a client handed over while the server was stopping were served
    // by those tasks (to no link). Their storage is spare again: a slot left
    // listed as served would be given back on the next run's first turn as
    // well, and two frames of that run would then share it.
    give_back_served_frames();
}

void Engine::give_back_served_frames() {
    if (served_frames_.empty()) return;
    {
        std::lock_guard<std::mutex> q(queue_mutex_);
        spare_frames_.insert(spare_frames_.end(), served_frames_.begin(), served_frames_.end());
    }
    served_frames_.clear();
}

}  // namespace qel::mirex
