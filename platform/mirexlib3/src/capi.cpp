// The library's C entry points over one process-wide stand-in server.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qel/platform/mirex_standin.h"
#include "qel/platform/codepage.h"
#include "qel/platform/mirexlib3.h"
#include "qel/platform/socket.h"
#include "lx105_compiler.h"

namespace qel::mirex {

StandInServer& library_server() {
    // Never destroyed: at process exit the host's callbacks may already be
    // gone, so the server must not call them from a static destructor.
    static StandInServer* server = new StandInServer;
    return *server;
}

}  // namespace qel::mirex

namespace {

using qel::mirex::library_server;

constexpr const char* kLibraryVersion = "1.3.14.2";

struct LibraryState {
    std::mutex m;
    qel::mirex::StandInOptions options;
    std::string bind_address = "127.0.0.1";
    std::string start_error;
    std::string log_dir;
    std::string compiler_dir;
    std::int32_t plus_mode = 0;
    std::int32_t tasks = -1;
    std::vector<TMirexServerMessage> start_hooks;
    std::vector<TMirexServerMessage> stop_hooks;
};

LibraryState& state() {
    static LibraryState s;
    return s;
}

std::int32_t copy_out(const std::string& text, char* buffer, std::uint32_t capacity) {
    if (!buffer || capacity == 0) return 0;
    std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return std::int32_t(n);
}

bool valid_bind_address(const char* text) {
    std::string s = text;
    if (s.empty() || qel::platform::codepage::same_ignoring_case(s, "localhost")) return true;
    return qel::platform::is_numeric_address(text);
}

std::int32_t start(bool /*automation*/) {
    qel::mirex::StandInOptions options;
    {
        std::lock_guard<std::mutex> lk(state().m);
        options = state().options;
        options.bind_address = state().bind_address;
        // The hosting program's user alone may drive the loggers while the
        // server runs without logons.
        options.same_user_without_security = true;
        // A desktop program hosting the library for its users asks for a
        // world that moves on in real time; tests leave it still.
        const char* live = std::getenv("MIREX_STANDIN_LIVE_CLOCK");
        options.live_clock = live && std::string(live) == "1";
        // The host's user asks for a fresh start from the world: a state
        // file is moved aside (see StandInOptions::reset_state).
        const char* reset = std::getenv("MIREX_STANDIN_RESET_STATE");
        options.reset_state = reset && std::string(reset) == "1";
    }
    if (library_server().running()) {
        std::lock_guard<std::mutex> lk(state().m);
        state().start_error = "The server is already running.";
        return 0;
    }
    std::string error;
    bool ok = library_server().start(options, &error);
    std::vector<TMirexServerMessage> hooks;
    {
        std::lock_guard<std::mutex> lk(state().m);
        state().start_error = error;
        hooks = state().start_hooks;
    }
    if (ok)
        for (auto h : hooks) h();
    return ok ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t MIREX_CALL mirex_set_working_directory(const char* dir) {
    if (!dir) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().options.work_dir = dir;
    return 1;
}

int32_t MIREX_CALL mirex_set_app_directory(const char* dir) {
    if (!dir) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().options.app_dir = dir;
    return 1;
}

int32_t MIREX_CALL mirex_set_log_file_directory(const char* dir) {
    if (!dir) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().log_dir = dir;
    return 1;
}

int32_t MIREX_CALL mirex_set_ip_bind_address(const char* address) {
    if (!address || !valid_bind_address(address)) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().bind_address = address;
    return 1;
}

int32_t MIREX_CALL mirex_get_ip_bind_address(char* buffer, uint32_t capacity) {
    std::lock_guard<std::mutex> lk(state().m);
    return copy_out(state().bind_address, buffer, capacity);
}

int32_t MIREX_CALL mirex_set_should_enforce_security(int32_t flag) {
    std::lock_guard<std::mutex> lk(state().m);
    state().options.security = flag != 0;
    return 1;
}

int32_t MIREX_CALL mirex_set_should_support_ip(int32_t flag) {
    std::lock_guard<std::mutex> lk(state().m);
    state().options.support_ip = flag != 0;
    return 1;
}

int32_t MIREX_CALL mirex_set_ipv6_service_enabled(int32_t flag) {
    std::lock_guard<std::mutex> lk(state().m);
    state().options.ipv6 = flag != 0;
    return 1;
}

int32_t MIREX_CALL mirex_get_ipv6_service_enabled(void) {
    std::lock_guard<std::mutex> lk(state().m);
    return state().options.ipv6 ? 1 : 0;
}

int32_t MIREX_CALL mirex_set_ip_port(uint32_t port) {
    if (port > 65535) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().options.port = int(port);
    return 1;
}

int32_t MIREX_CALL mirex_use_default_creation_map(void) { return 1; }

int32_t MIREX_CALL mirex_start_server_without_automation(void) { return start(false); }

int32_t MIREX_CALL mirex_start_server(void) { return start(true); }

int32_t MIREX_CALL mirex_enable_automation(void) { return library_server().running() ? 1 : 0; }

int32_t MIREX_CALL mirex_stop_server(void) {
    if (!library_server().running()) return 1;
    library_server().stop();
    std::vector<TMirexServerMessage> hooks;
    {
        std::lock_guard<std::mutex> lk(state().m);
        hooks = state().stop_hooks;
    }
    for (auto h : hooks) h();
    return library_server().running() ? 0 : 1;
}

int32_t MIREX_CALL mirex_server_is_started(void) { return library_server().running() ? 1 : 0; }

int32_t MIREX_CALL mirex_set_orvane_plus_mode(int32_t mode) {
    std::lock_guard<std::mutex> lk(state().m);
    state().plus_mode = mode;
    return 1;
}

int32_t MIREX_CALL mirex_set_tasks_supported(int32_t mask) {
    std::lock_guard<std::mutex> lk(state().m);
    state().tasks = mask;
    return 1;
}

int32_t MIREX_CALL mirex_get_tasks_supported(void) {
    std::lock_guard<std::mutex> lk(state().m);
    return state().tasks;
}

int32_t MIREX_CALL mirex_get_start_server_error(char* buffer, uint32_t capacity) {
    std::lock_guard<std::mutex> lk(state().m);
    return copy_out(state().start_error, buffer, capacity);
}

const char* MIREX_CALL mirex_get_version(void) { return kLibraryVersion; }

const char* MIREX_CALL mirex_get_build_date(void) { return __DATE__; }

const char* MIREX_CALL mirex_get_app_directory(void) {
    thread_local std::string copy;
    std::lock_guard<std::mutex> lk(state().m);
    copy = state().options.app_dir;
    return copy.c_str();
}

void MIREX_CALL mirex_on_device_change(void) {}

int32_t MIREX_CALL mirex_register_start_hook(TMirexServerMessage hook) {
    if (!hook) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().start_hooks.push_back(hook);
    return 1;
}

int32_t MIREX_CALL mirex_register_stop_hook(TMirexServerMessage hook) {
    if (!hook) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().stop_hooks.push_back(hook);
    return 1;
}

int32_t MIREX_CALL mirex_set_lx105_compiler_directory(const char* dir) {
    if (!dir) return 0;
    std::lock_guard<std::mutex> lk(state().m);
    state().compiler_dir = dir;
    qel::mirex::set_lx105_compiler_directory(dir);
    return 1;
}

uint32_t MIREX_CALL mirex_start_connection(mirex_messaging_callback callback) {
    if (!callback) return 0;
    // The server's thread may call back before connect() has returned the
    // connection's number to this one (a shutdown closes every link): the
    // call waits for the number rather than report connection 0.
    auto id = std::make_shared<std::atomic<std::uint32_t>>(0);
    std::uint32_t got =
        library_server().connect([callback, id](std::uint32_t event, const std::uint8_t* frame, std::size_t size) {
            id->wait(0);
            if (event == 1) {
                void* copy = std::malloc(size ? size : 1);
                if (!copy) return;
                std::memcpy(copy, frame, size);
                callback(id->load(), 1, std::uint32_t(size), copy);
            } else {
                callback(id->load(), event, 0, nullptr);
            }
        });
    id->store(got);
    id->notify_all();
    return got;
}

void MIREX_CALL mirex_messaging_call_forward(uint32_t connection_id, uint32_t operation, uint32_t size,
                                             const void* buffer) {
    if (operation == 1) {
        if (!buffer && size) return;
        library_server().send(connection_id, static_cast<const std::uint8_t*>(buffer), size);
    } else if (operation == 2) {
        library_server().disconnect(connection_id);
    }
}

void MIREX_CALL mirex_messaging_buffer_delete(void* buffer) { std::free(buffer); }

}  // extern "C"
