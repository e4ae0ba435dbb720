#include "engine.h"
#include "handlers_station.h"
#include "qel/platform/mirex_standin.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

namespace qel::mirex {

StandInServer::StandInServer() : engine_(std::make_unique<Engine>()) {}

StandInServer::~StandInServer() { engine_->stop(); }

namespace {

// A start error as a C string can carry it and a message box can show it:
// control characters (a NUL would cut the text) as "?", at most 1,000
// bytes, cut between characters with "..." after.
std::string readable_start_error(const std::string& text) {
    constexpr std::size_t kLongest = 1000;
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    if (out.size() > kLongest) {
        std::size_t cut = kLongest - 3;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out = out.substr(0, cut) + "...";
    }
    return out;
}

}  // namespace

bool StandInServer::start(const StandInOptions& o, std::string* error) {
    EngineConfig cfg;
    cfg.bind_address = o.bind_address;
    cfg.port = o.port;
    cfg.support_ip = o.support_ip;
    cfg.ipv6 = o.ipv6;
    cfg.security = o.security;
    cfg.version = o.version;
    cfg.work_dir = o.work_dir;
    cfg.app_dir = o.app_dir;
    cfg.world_file = o.world_file;
    cfg.same_user_without_security = o.same_user_without_security;
    cfg.limits = o.limits;
    cfg.clock_ms = o.clock_ms;
    cfg.live_clock = o.live_clock;
    cfg.log = o.log;
    cfg.reset_state = o.reset_state;
    std::string err;
    bool ok = engine_->start(cfg, err);
    if (error) *error = readable_start_error(err);
    return ok;
}

void StandInServer::stop() { engine_->stop(); }
bool StandInServer::running() const { return engine_->running(); }
std::uint16_t StandInServer::port() const { return engine_->port(); }

std::uint32_t StandInServer::connect(Sink sink) { return engine_->open_in_process(std::move(sink)); }

void StandInServer::send(std::uint32_t connection, const std::uint8_t* frame, std::size_t size) {
    engine_->forward(connection, frame, size);
}

void StandInServer::disconnect(std::uint32_t connection) { engine_->cancel(connection); }

void StandInServer::set_version(const std::string& version) {
    engine_->call([&] { engine_->world().version = version; });
}

std::string StandInServer::version() {
    std::string v;
    engine_->call([&] { v = engine_->world().version; });
    return v;
}

void StandInServer::set_security(bool on) {
    engine_->call([&] { engine_->world().security = on; });
}

void StandInServer::add_account(const std::string& name, const std::string& password, std::uint32_t level,
                                bool admin) {
    engine_->call([&] {
        auto& accounts = engine_->world().accounts;
        for (auto& a : accounts)
            if (a.name == name) {
                a = {name, password, level, admin};
                return;
            }
        accounts.push_back({name, password, level, admin});
    });
}

std::vector<std::uint32_t> StandInServer::connections() {
    std::vector<std::uint32_t> ids;
    engine_->call([&] { ids = engine_->link_ids(); });
    return ids;
}

void StandInServer::drop_connection(std::uint32_t connection) {
    engine_->call([&] { engine_->drop_link(connection); });
}

void StandInServer::fail_next(std::uint32_t message_type, std::uint32_t outcome) {
    engine_->call([&] { engine_->fail_next(message_type, outcome); });
}

void StandInServer::raise_next(std::uint32_t message_type) {
    engine_->call([&] { engine_->raise_next(message_type); });
}

std::uint32_t StandInServer::add_device(std::uint32_t type, const std::string& name,
                                        const std::string& parent) {
    std::uint32_t id = 0;
    engine_->call([&] {
        id = engine_->world().add_device(type, name, parent);
        if (id && is_logger_type(type)) station_runs_its_files_program(engine_->world(), id);
        if (id) engine_->netmap_changed(0);
    });
    return id;
}

bool StandInServer::rename_device(const std::string& name, const std::string& new_name) {
    bool ok = false;
    engine_->call([&] {
        ok = engine_->world().rename_device(name, new_name);
        if (ok) engine_->netmap_changed(0);
    });
    return ok;
}

bool StandInServer::delete_device(const std::string& name) {
    bool ok = false;
    engine_->call([&] {
        ok = engine_->world().delete_branch(name);
        if (ok) engine_->netmap_changed(0);
    });
    return ok;
}

std::vector<StandInDevice> StandInServer::devices() {
    std::vector<StandInDevice> out;
    engine_->call([&] {
        for (auto& r : engine_->world().records()) out.push_back({r.type, r.id, r.name, r.level, r.parent});
    });
    return out;
}

std::uint32_t StandInServer::netmap_version() {
    std::uint32_t v = 0;
    engine_->call([&] { v = engine_->world().netmap_version; });
    return v;
}

std::vector<std::uint8_t> StandInServer::setting(std::uint32_t id) {
    Bytes b;
    engine_->call([&] {
        auto it = engine_->world().settings.find(id);
        if (it != engine_->world().settings.end()) b = it->second;
    });
    return b;
}

bool StandInServer::set_trellan_reachable(std::uint16_t address, bool reachable) {
    bool found = false;
    engine_->call([&] {
        TrellanNode* node = engine_->world().trellan_node(address);
        found = node != nullptr;
        if (!node) return;
        node->reachable = reachable;
        if (!reachable) qel::mirex::stop_trellan_holds(*engine_, address, 4);
    });
    return found;
}

bool StandInServer::set_trellan_response_time(std::uint16_t address, std::uint32_t msec) {
    bool found = false;
    engine_->call([&] {
        TrellanNode* node = engine_->world().trellan_node(address);
        found = node != nullptr;
        if (node) node->response_time = msec;
    });
    return found;
}

void StandInServer::stop_trellan_holds(std::uint16_t address, std::uint32_t reason) {
    engine_->call([&] { qel::mirex::stop_trellan_holds(*engine_, address, reason); });
}

std::size_t StandInServer::trellan_holds(std::uint16_t address) {
    std::size_t n = 0;
    engine_->call([&] {
        engine_->for_each_session([&](Link&, Session& s) {
            for (auto& h : s.trellan_holds) n += h.first == address ? 1 : 0;
        });
    });
    return n;
}

std::map<std::string, std::string> StandInServer::trellan_settings(std::uint16_t address) {
    std::map<std::string, std::string> out;
    engine_->call([&] {
        if (TrellanNode* node = engine_->world().trellan_node(address)) out = node->settings;
    });
    return out;
}

unsigned StandInServer::busiest_backlog_turn() {
    unsigned n = 0;
    engine_->call([&] { n = engine_->busiest_backlog_turn(); });
    return n;
}

std::size_t StandInServer::buffered_bytes() {
    std::size_t n = 0;
    engine_->call([&] { n = engine_->buffered_bytes(); });
    return n;
}

int serve_until_signalled(const StandInOptions& options, const char* program) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    StandInServer server;
    std::string error;
    if (!server.start(options, &error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    std::cout << "listening on port " << server.port() << std::endl;
    int sig = 0;
    sigwait(&set, &sig);
    server.stop();
    return 0;
}

}  // namespace qel::mirex
