#include "quorvel/client/MirexServer.h"

#include "quorvel/client/QelDLLConnection.h"

#include "CoreTrace.h"
#include "qel/platform/mainloop.h"

#include <algorithm>
#include <chrono>


namespace quorvel {

namespace {

using FnText = std::int32_t (*)(const char*);
using FnFlag = std::int32_t (*)(std::int32_t);
using FnPort = std::int32_t (*)(std::uint32_t);
using FnNone = std::int32_t (*)();
using FnBuffer = std::int32_t (*)(char*, std::uint32_t);
using FnString = const char* (*)();
using FnVoid = void (*)();
using FnHook = std::int32_t (*)(TMirexServerMessage);

// The command-done event shared by every component and its result flag.
struct CommandDone {
    std::mutex m;
    std::condition_variable cv;
    bool signalled = true;
    bool result = false;

    void reset() {
        std::lock_guard l(m);
        signalled = false;
    }
    void signal(bool r) {
        {
            std::lock_guard l(m);
            result = r;
            signalled = true;
        }
        cv.notify_all();
    }
    // Auto-reset: a successful wait consumes the signal.
    bool wait(std::uint32_t ms, bool& r) {
        std::unique_lock l(m);
        if (!cv.wait_for(l, std::chrono::milliseconds(ms), [this] { return signalled; })) return false;
        signalled = false;
        r = result;
        return true;
    }
};

CommandDone& commandDone() {
    static CommandDone e;
    return e;
}

const char* boolText(bool b) { return b ? "True" : "False"; }

}  // namespace

struct TServerDLL::Slots {
    FnText set_working_directory = nullptr;
    FnFlag set_should_enforce_security = nullptr;
    FnFlag set_should_support_ip = nullptr;
    FnPort set_ip_port = nullptr;
    FnNone use_default_creation_map = nullptr;
    FnNone start_server = nullptr;
    FnNone stop_server = nullptr;
    FnString get_version = nullptr;
    FnString get_build_date = nullptr;
    FnNone server_is_started = nullptr;
    FnText set_log_file_directory = nullptr;
    FnText set_ip_bind_address = nullptr;
    FnBuffer get_ip_bind_address = nullptr;
    FnBuffer get_start_server_error = nullptr;
    FnNone start_server_without_automation = nullptr;
    FnNone enable_automation = nullptr;
    FnHook register_stop_hook = nullptr;
    FnHook register_start_hook = nullptr;
    FnText set_lx105_compiler_directory = nullptr;
    FnText set_app_directory = nullptr;
    FnString get_app_directory = nullptr;
    FnFlag set_orvane_plus_mode = nullptr;
    FnNone get_tasks_supported = nullptr;
    FnFlag set_tasks_supported = nullptr;
    FnNone get_ipv6_service_enabled = nullptr;
    FnFlag set_ipv6_service_enabled = nullptr;
    FnVoid on_device_change = nullptr;
};

// ---- TServerDLL -------------------------------------------------------------

std::shared_ptr<TServerDLL> TServerDLL::Shared() {
    static std::mutex m;
    static std::weak_ptr<TServerDLL> shared;
    std::lock_guard l(m);
    auto p = shared.lock();
    if (!p) {
        p = std::make_shared<TServerDLL>();
        shared = p;
    }
    return p;
}

TServerDLL::TServerDLL() : FDLLFilename(DefaultMirexLibraryName()), slots(std::make_unique<Slots>()) {}

TServerDLL::~TServerDLL() { Free(); }

bool TServerDLL::Load() {
    std::lock_guard l(lock);
    if (FLoaded) return true;
    core::Trace("ServerDLL", "iniMirexLibDLL " + FDLLFilename);
    if (!LoadMirexLibrary(MirexLibHandle, FDLLFilename)) return false;
    auto bind = [this](auto& slot, const char* name) {
        slot = MirexLibHandle.function<std::remove_reference_t<decltype(slot)>>(name);
    };
    Slots& s = *slots;
    bind(s.set_working_directory, "mirex_set_working_directory");
    bind(s.set_should_enforce_security, "mirex_set_should_enforce_security");
    bind(s.set_should_support_ip, "mirex_set_should_support_ip");
    bind(s.set_ip_port, "mirex_set_ip_port");
    bind(s.use_default_creation_map, "mirex_use_default_creation_map");
    bind(s.start_server, "mirex_start_server");
    bind(s.stop_server, "mirex_stop_server");
    bind(s.get_version, "mirex_get_version");
    bind(s.get_build_date, "mirex_get_build_date");
    bind(s.server_is_started, "mirex_server_is_started");
    bind(s.set_log_file_directory, "mirex_set_log_file_directory");
    bind(s.set_ip_bind_address, "mirex_set_ip_bind_address");
    bind(s.get_ip_bind_address, "mirex_get_ip_bind_address");
    bind(s.get_start_server_error, "mirex_get_start_server_error");
    bind(s.start_server_without_automation, "mirex_start_server_without_automation");
    bind(s.enable_automation, "mirex_enable_automation");
    bind(s.register_stop_hook, "mirex_register_stop_hook");
    bind(s.register_start_hook, "mirex_register_start_hook");
    bind(s.set_lx105_compiler_directory, "mirex_set_lx105_compiler_directory");
    bind(s.set_app_directory, "mirex_set_app_directory");
    bind(s.get_app_directory, "mirex_get_app_directory");
    bind(s.set_orvane_plus_mode, "mirex_set_orvane_plus_mode");
    bind(s.get_tasks_supported, "mirex_get_tasks_supported");
    bind(s.set_tasks_supported, "mirex_set_tasks_supported");
    bind(s.get_ipv6_service_enabled, "mirex_get_ipv6_service_enabled");
    bind(s.set_ipv6_service_enabled, "mirex_set_ipv6_service_enabled");
    bind(s.on_device_change, "mirex_on_device_change");
    FLoaded = true;
    everLoaded = true;
    everHadGetTasks = everHadGetTasks || s.get_tasks_supported;
    everHadSetTasks = everHadSetTasks || s.set_tasks_supported;
    return true;
}

void TServerDLL::Free() {
    std::lock_guard l(lock);
    MirexLibHandle.close();
    *slots = Slots{};
    FLoaded = false;
}

bool TServerDLL::ServerIsStarted() {
    std::lock_guard l(lock);
    return FLoaded && slots->server_is_started && slots->server_is_started() != 0;
}

std::string TServerDLL::StartError() {
    std::lock_guard l(lock);
    if (!FLoaded || !slots->get_start_server_error) return {};
    // Room for a state file's path and the place and value that stopped the
    // start: 200 bytes cut such a text short.
    char buf[1024] = {};
    slots->get_start_server_error(buf, sizeof buf);
    buf[sizeof buf - 1] = 0;
    std::string s(buf);
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

void TServerDLL::AddSubscriber(TMirexServer* s) {
    std::lock_guard l(lock);
    if (std::find(FSubscribers.begin(), FSubscribers.end(), s) == FSubscribers.end())
        FSubscribers.push_back(s);
}

void TServerDLL::RemoveSubscriber(TMirexServer* s) {
    std::lock_guard l(lock);
    std::erase(FSubscribers, s);
}

void TServerDLL::DoOnError(std::uint32_t code, const std::string& text) {
    std::lock_guard l(lock);
    // Handlers run on the main thread, never on the server thread.
    for (auto* s : FSubscribers)
        s->postToMain([code, text](TMirexServer& c) {
            if (c.OnError) c.OnError(code, text);
        });
    core::Trace("ServerDLL", "DoOnError: " + text);
}

bool TServerDLL::configure(bool paused) {
    Slots& s = *slots;
    auto step = [&](const std::string& traceText, auto call, const char* pausedError,
                    const char* fullError) {
        if (paused && !traceText.empty()) core::Trace("ServerDLL", traceText);
        if (call() == 0) DoOnError(1, paused ? pausedError : fullError);
    };
    auto text = [](auto fn, const std::string& v) { return [fn, v] { return fn ? fn(v.c_str()) : 0; }; };
    const char* problem = "Problem starting server";
    step("Attempting mirex_set_working_directory to " + FWorkingDirectory,
         text(s.set_working_directory, FWorkingDirectory), problem, "mirex_set_working_director failed");
    step("Attempting mirex_set_app_directory to " + FApplicationDirectory,
         text(s.set_app_directory, FApplicationDirectory), "mirex_set_app_directory failed",
         "mirex_set_app_directory failed");
    step("Attempting mirex_set_should_enforce_security",
         [&] { return s.set_should_enforce_security ? s.set_should_enforce_security(FEnforceSecurity) : 0; },
         problem, "mirex_set_should_enforce_security failed");
    if (s.set_ipv6_service_enabled)
        step("", [&] { return s.set_ipv6_service_enabled(FIPV6ServiceEnabled); },
             "mirex_set_ipv6_service_enabled failed", "mirex_set_ipv6_service_enabled failed");
    step("mirex_set_should_support_ip",
         [&] { return s.set_should_support_ip ? s.set_should_support_ip(FSupportIP) : 0; }, problem,
         "mirex_set_should_support_ip failed");
    if (FSupportIP)
        step("Attempting mirex_set_ip_port", [&] { return s.set_ip_port ? s.set_ip_port(FIpPort) : 0; },
             problem, "mirex_set_ip_port failed");
    step("Attempting mirex_use_default_creation_map",
         [&] { return s.use_default_creation_map ? s.use_default_creation_map() : 0; }, problem,
         "mirex_use_default_creation_map failed");
    step("Attempting mirex_set_log_file_directory to " + FLogDirectory,
         text(s.set_log_file_directory, FLogDirectory), problem, "mirex_set_log_file_directory failed");
    if ((FSupportIP || !paused) && !FIPBindAddress.empty())
        step("", text(s.set_ip_bind_address, FIPBindAddress), problem, "mirex_Set_IP_Bind_Address failed");
    if (FPlusModeValue > 0) {
        core::Trace("ServerDLL", "mirex_set_orvane_plus_mode to " + std::to_string(FPlusModeValue));
        if (s.set_orvane_plus_mode) s.set_orvane_plus_mode(FPlusModeValue);
    }
    if (FTasksSupported != 0 && s.set_tasks_supported) {
        if (paused) core::Trace("ServerDLL", "mirex_set_tasks_supported");
        const std::int32_t r = s.set_tasks_supported(FTasksSupported);
        if (!paused && r == 0) DoOnError(1, "mirex_set_tasks_supported failed");
    }
    return true;
}

bool TServerDLL::StartServerPaused() {
    std::lock_guard l(lock);
    if (ServerIsStarted()) return false;
    if (!Load()) return false;
    configure(true);
    core::Trace("ServerDLL", "Attempting mirex_start_server_without_automation");
    return slots->start_server_without_automation && slots->start_server_without_automation() != 0;
}

bool TServerDLL::StartServer() {
    std::lock_guard l(lock);
    if (ServerIsStarted()) return false;
    if (!Load()) return false;
    configure(false);
    return slots->start_server && slots->start_server() != 0;
}

bool TServerDLL::EnableAutomation() {
    std::lock_guard l(lock);
    return FLoaded && slots->enable_automation && slots->enable_automation() != 0;
}

bool TServerDLL::StopServer() {
    std::lock_guard l(lock);
    if (ServerIsStarted() && slots->stop_server && slots->stop_server() != 0) {
        // The handler runs on the main thread, as it is set at that time.
        std::weak_ptr<TServerDLL> self = Shared();
        if (qel::platform::has_main_loop())
            qel::platform::main_loop().post([self] {
                auto dll = self.lock();
                if (!dll) return;
                TNotifyEvent handler;
                {
                    std::lock_guard l(dll->lock);
                    handler = dll->FOnServerStopped;
                }
                if (handler) handler(dll.get());
            });
        Free();
    }
    return !ServerIsStarted();
}

// ---- TMirexServer -----------------------------------------------------------

TMirexServer::TMirexServer() : ServerDLL(TServerDLL::Shared()) {
    ServerDLL->AddSubscriber(this);
    {
        std::lock_guard l(ServerDLL->lock);
        ServerDLL->FIPBindAddress = "Localhost";
        ServerDLL->FSupportIP = 1;
        ServerDLL->FIpPort = 6789;
    }
    FMirexServerThread = std::thread([this] { threadMain(); });
}

TMirexServer::~TMirexServer() {
    core::Trace("TMirexServer.Destroy");
    *alive = false;
    {
        // Under the lock: the thread's untimed wait cannot miss it.
        std::lock_guard l(queueLock);
        terminated = true;
    }
    queueCv.notify_all();
    core::Trace("TMirexServer.Destroy FMirexServerThread.Terminate completed");
    if (FMirexServerThread.joinable()) FMirexServerThread.join();
    core::Trace("TMirexServer.Destroy FMirexServerThread.WaitFor completed");
    ServerDLL->RemoveSubscriber(this);
}

void TMirexServer::postToMain(std::function<void(TMirexServer&)> fn) {
    if (!qel::platform::has_main_loop()) return;
    std::weak_ptr<bool> token = alive;
    qel::platform::main_loop().post([this, token, fn = std::move(fn)] {
        if (!token.expired()) fn(*this);
    });
}

void TMirexServer::post(std::uint32_t code, std::string text) {
    {
        std::lock_guard l(queueLock);
        queue.push_back({code, std::move(text)});
    }
    queueCv.notify_all();
}

bool TMirexServer::postAndWait(std::uint32_t code, std::uint32_t timeoutMs, std::string text) {
    commandDone().reset();
    post(code, std::move(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool result = false;
    return commandDone().wait(timeoutMs, result) && result;
}

void TMirexServer::threadMain() {
    StartServerPausedResult = false;
    while (!terminated) {
        Command c;
        {
            std::unique_lock l(queueLock);
            // Sleeps until a command comes or the end: an idle server host
            // costs no wake-ups.
            queueCv.wait(l, [this] { return terminated || !queue.empty(); });
            if (terminated) break;
            if (queue.empty()) continue;
            c = std::move(queue.front());
            queue.pop_front();
        }
        handle(c);
    }
    ServerDLL->StopServer();
    ServerDLL->Free();
}

bool TMirexServer::stopOnThread() {
    const bool r = ServerDLL->StopServer();
    postToMain([r](TMirexServer& s) {
        if (s.OnStopServer) s.OnStopServer(r);
    });
    return r;
}

void TMirexServer::handle(const Command& c) {
    switch (c.code) {
    case cmStartServer:
        commandDone().signal(ServerDLL->StartServer());
        break;
    case cmStartServerPaused: {
        core::Trace("MirexServerThread ServerDLL.StartServerPaused");
        StartServerPausedResult = ServerDLL->StartServerPaused();
        const std::string error = ServerDLL->StartError();
        const bool r = StartServerPausedResult;
        postToMain([r, error](TMirexServer& s) {
            if (s.OnStartServerPaused) s.OnStartServerPaused(r, error);
        });
        core::Trace("Start Error = " + error);
        commandDone().signal(r);
        break;
    }
    case cmStopServer:
        commandDone().signal(stopOnThread());
        break;
    case cmEnableServer: {
        const bool r = ServerDLL->EnableAutomation();
        core::Trace(std::string("wm_EnableServer result = ") + boolText(r));
        commandDone().signal(r);
        break;
    }
    case cmSetLogDirectory: {
        std::lock_guard l(ServerDLL->lock);
        ServerDLL->FLogDirectory = c.text;
        if (ServerDLL->FLoaded && ServerDLL->slots->set_log_file_directory)
            ServerDLL->slots->set_log_file_directory(c.text.c_str());
        break;
    }
    case cmSetBindAddress: {
        std::lock_guard l(ServerDLL->lock);
        ServerDLL->FIPBindAddress = c.text;
        if (ServerDLL->FLoaded && !c.text.empty() && ServerDLL->slots->set_ip_bind_address)
            ServerDLL->slots->set_ip_bind_address(c.text.c_str());
        break;
    }
    case cmSetCompilerDirectory: {
        std::lock_guard l(ServerDLL->lock);
        ServerDLL->FCompilerDirectory = c.text;
        if (ServerDLL->FLoaded && ServerDLL->slots->set_lx105_compiler_directory)
            ServerDLL->slots->set_lx105_compiler_directory(c.text.c_str());
        break;
    }
    case cmDeviceChange: {
        core::Trace("OnDeviceChange");
        std::lock_guard l(ServerDLL->lock);
        if (ServerDLL->FLoaded && ServerDLL->slots->on_device_change) ServerDLL->slots->on_device_change();
        break;
    }
    default:
        break;
    }
}

// ---- operations -------------------------------------------------------------

void TMirexServer::StartServerPaused() {
    core::Trace("PostThreadMessage wm_StartServerPaused");
    commandDone().reset();
    post(cmStartServerPaused);
}

bool TMirexServer::StartServer() { return postAndWait(cmStartServer, 1000); }

bool TMirexServer::EnableServer() {
    core::Trace("TMirexServer.EnableServer");
    commandDone().reset();
    post(cmEnableServer);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool result = false;
    if (!commandDone().wait(5000, result)) {
        core::Trace("#### Enable server result not ready_________");
        return false;
    }
    core::Trace(std::string("TMirexServer.EnableServer result = ") + boolText(result));
    return result;
}

bool TMirexServer::StopServer() {
    commandDone().reset();
    post(cmStopServer);
    return false;
}

bool TMirexServer::StopServerNow() { return postAndWait(cmStopServer, 90000); }

bool TMirexServer::SetLogDirectory(const std::string& LogDir) {
    return postAndWait(cmSetLogDirectory, 1000, LogDir);
}

bool TMirexServer::SetCompilerDirectory(const std::string& CompilerDir) {
    return postAndWait(cmSetCompilerDirectory, 1000, CompilerDir);
}

void TMirexServer::OnDeviceChange() {
    core::Trace("TMirexServer.OnDeviceChange PostThreadMessage wm_MyDeviceChange");
    post(cmDeviceChange);
}

int TMirexServer::SetStartedMethod(TMirexServerMessage ServerStarted) {
    std::lock_guard l(ServerDLL->lock);
    if (!ServerDLL->FLoaded || !ServerDLL->slots->register_start_hook) return 0;
    return ServerDLL->slots->register_start_hook(ServerStarted);
}

int TMirexServer::SetStoppedMethod(TMirexServerMessage ServerStopped) {
    std::lock_guard l(ServerDLL->lock);
    if (!ServerDLL->FLoaded || !ServerDLL->slots->register_stop_hook) return 0;
    return ServerDLL->slots->register_stop_hook(ServerStopped);
}

int TMirexServer::SetOrvanePlusMode(int value) {
    std::lock_guard l(ServerDLL->lock);
    ServerDLL->FPlusModeValue = value;
    if (ServerDLL->FLoaded && ServerDLL->slots->set_orvane_plus_mode)
        return ServerDLL->slots->set_orvane_plus_mode(value);
    return 0;
}

// ---- properties -------------------------------------------------------------

#define QEL_LOCKED std::lock_guard l_(ServerDLL->lock)

bool TMirexServer::EnforceSecurityOnStartup() const { QEL_LOCKED; return ServerDLL->FEnforceSecurity != 0; }
void TMirexServer::SetEnforceSecurityOnStartup(bool v) { QEL_LOCKED; ServerDLL->FEnforceSecurity = v; }
bool TMirexServer::SupportIPOnStartup() const { QEL_LOCKED; return ServerDLL->FSupportIP != 0; }
void TMirexServer::SetSupportIPOnStartup(bool v) { QEL_LOCKED; ServerDLL->FSupportIP = v; }
bool TMirexServer::IPV6ServiceEnabled() const { QEL_LOCKED; return ServerDLL->FIPV6ServiceEnabled != 0; }
void TMirexServer::SetIPV6ServiceEnabled(bool v) { QEL_LOCKED; ServerDLL->FIPV6ServiceEnabled = v; }
std::uint32_t TMirexServer::ipPort() const { QEL_LOCKED; return ServerDLL->FIpPort; }
void TMirexServer::SetIpPort(std::uint32_t v) { QEL_LOCKED; ServerDLL->FIpPort = v; }
std::string TMirexServer::DLLFilename() const { QEL_LOCKED; return ServerDLL->FDLLFilename; }
void TMirexServer::SetDLLFilename(const std::string& v) { QEL_LOCKED; ServerDLL->FDLLFilename = v; }
std::string TMirexServer::WorkingDirectory() const { QEL_LOCKED; return ServerDLL->FWorkingDirectory; }
void TMirexServer::SetWorkingDirectory(const std::string& v) { QEL_LOCKED; ServerDLL->FWorkingDirectory = v; }

std::string TMirexServer::ApplicationDirectory() const {
    QEL_LOCKED;
    if (ServerDLL->FLoaded && ServerDLL->slots->get_app_directory) {
        const char* t = ServerDLL->slots->get_app_directory();
        ServerDLL->FApplicationDirectory = t ? t : "";
    }
    return ServerDLL->FApplicationDirectory;
}

void TMirexServer::SetApplicationDirectory(const std::string& v) {
    QEL_LOCKED;
    ServerDLL->FApplicationDirectory = v;
    if (ServerDLL->FLoaded && ServerDLL->slots->set_app_directory) ServerDLL->slots->set_app_directory(v.c_str());
}

std::string TMirexServer::ipBindAddress() const {
    QEL_LOCKED;
    if (ServerDLL->FLoaded && ServerDLL->slots->get_ip_bind_address) {
        char buf[100] = {};
        ServerDLL->slots->get_ip_bind_address(buf, sizeof buf);
        buf[sizeof buf - 1] = 0;
        return buf;
    }
    return ServerDLL->FIPBindAddress;
}

void TMirexServer::SetIpBindAddress(const std::string& v) {
    commandDone().reset();
    post(cmSetBindAddress, v);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool TMirexServer::TasksSupported() const {
    QEL_LOCKED;
    if (!ServerDLL->everHadGetTasks) return false;
    if (ServerDLL->FLoaded && ServerDLL->slots->get_tasks_supported)
        ServerDLL->FTasksSupported = ServerDLL->slots->get_tasks_supported();
    return ServerDLL->FTasksSupported != 0;
}

void TMirexServer::SetTasksSupported(bool v) {
    QEL_LOCKED;
    if (!ServerDLL->everHadSetTasks) return;
    const std::int32_t mask = v ? -1 : 0;
    if (ServerDLL->FLoaded && ServerDLL->slots->set_tasks_supported)
        ServerDLL->slots->set_tasks_supported(mask);
    else
        ServerDLL->FTasksSupported = mask;
}

std::string TMirexServer::version() const {
    QEL_LOCKED;
    const char* t = ServerDLL->FLoaded && ServerDLL->slots->get_version ? ServerDLL->slots->get_version() : nullptr;
    return t ? t : "";
}

std::string TMirexServer::buildDate() const {
    QEL_LOCKED;
    const char* t =
        ServerDLL->FLoaded && ServerDLL->slots->get_build_date ? ServerDLL->slots->get_build_date() : nullptr;
    return t ? t : "";
}

std::string TMirexServer::startError() const { return ServerDLL->StartError(); }

bool TMirexServer::ServerRunning() const { return ServerDLL->ServerIsStarted(); }

void TMirexServer::SetOnServerStopped(TNotifyEvent e) {
    FOnServerStopped = e;
    QEL_LOCKED;
    ServerDLL->FOnServerStopped = std::move(e);
}

#undef QEL_LOCKED

}  // namespace quorvel
