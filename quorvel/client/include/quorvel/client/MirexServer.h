// Runs the communications-server library inside this process, on a server
// thread of its own: load, configure, start (paused), enable, stop, free.
// Outcomes and the library's own events reach handlers on the main thread.
#pragma once

#include "qel/platform/os.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {

class TMirexServer;

using TMirexServerMessage = void (*)();
using TNotifyEvent = std::function<void(void* Sender)>;
using TStartServerPausedEvent =
    std::function<void(bool StartServerResult, const std::string& ServerStartError)>;
using TStopServerEvent = std::function<void(bool StopServerResult)>;
using TMirexErrorEvent = std::function<void(std::uint32_t ErrorCode, const std::string& ErrorText)>;

// The process-wide binding of the server library and the settings passed to
// it before a start.
class TServerDLL {
public:
    static std::shared_ptr<TServerDLL> Shared();

    bool FLoaded = false;
    std::string FDLLFilename;
    std::int32_t FEnforceSecurity = 0;
    std::int32_t FSupportIP = 1;
    std::string FWorkingDirectory;
    std::uint32_t FIpPort = 6789;
    std::string FIPBindAddress = "Localhost";
    std::string FLogDirectory;
    std::string FCompilerDirectory;
    std::string FApplicationDirectory;
    std::int32_t FPlusModeValue = 0;
    std::int32_t FTasksSupported = -1;
    std::int32_t FIPV6ServiceEnabled = 0;
    TNotifyEvent FOnServerStopped;

    // Entry points (nullptr when not exported).
    struct Slots;
    std::unique_ptr<Slots> slots;

    TServerDLL();
    ~TServerDLL();
    bool Load();
    void Free();
    bool ServerIsStarted();
    bool StartServerPaused();
    bool StartServer();
    bool StopServer();
    bool EnableAutomation();
    std::string StartError();

    void AddSubscriber(TMirexServer* s);
    void RemoveSubscriber(TMirexServer* s);
    void DoOnError(std::uint32_t code, const std::string& text);

    // Guards everything above between the server thread and callers.
    std::recursive_mutex lock;
    bool everLoaded = false;
    bool everHadGetTasks = false;
    bool everHadSetTasks = false;

private:
    bool configure(bool paused);
    qel::platform::SharedLibrary MirexLibHandle;
    std::vector<TMirexServer*> FSubscribers;
};

class TMirexServer {
public:
    TMirexServer();
    ~TMirexServer();
    TMirexServer(const TMirexServer&) = delete;
    TMirexServer& operator=(const TMirexServer&) = delete;

    // ---- properties (stored in the shared binding) --------------------------
    bool EnforceSecurityOnStartup() const;
    void SetEnforceSecurityOnStartup(bool v);
    bool SupportIPOnStartup() const;
    void SetSupportIPOnStartup(bool v);
    bool IPV6ServiceEnabled() const;
    void SetIPV6ServiceEnabled(bool v);
    std::uint32_t ipPort() const;
    void SetIpPort(std::uint32_t v);
    std::string DLLFilename() const;
    void SetDLLFilename(const std::string& v);
    std::string WorkingDirectory() const;
    void SetWorkingDirectory(const std::string& v);
    std::string ApplicationDirectory() const;
    void SetApplicationDirectory(const std::string& v);
    std::string ipBindAddress() const;
    void SetIpBindAddress(const std::string& v);
    bool TasksSupported() const;
    void SetTasksSupported(bool v);
    std::string version() const;
    std::string buildDate() const;
    std::string startError() const;
    bool ServerRunning() const;

    // ---- events (all run on the main thread) ---------------------------------
    TNotifyEvent OnServerStopped() const { return FOnServerStopped; }
    void SetOnServerStopped(TNotifyEvent e);
    TMirexErrorEvent OnError;
    TStartServerPausedEvent OnStartServerPaused;
    TStopServerEvent OnStopServer;

    // ---- operations ----------------------------------------------------------
    void StartServerPaused();
    bool StartServer();
    bool EnableServer();
    bool StopServer();
    bool StopServerNow();
    bool SetLogDirectory(const std::string& LogDir);
    bool SetCompilerDirectory(const std::string& CompilerDir);
    void OnDeviceChange();
    int SetStartedMethod(TMirexServerMessage ServerStarted);
    int SetStoppedMethod(TMirexServerMessage ServerStopped);
    int SetOrvanePlusMode(int value);

    // Commands of the server thread.
    enum : std::uint32_t {
        cmStartServer = 2287,
        cmStartServerPaused = 2288,
        cmStopServer = 2289,
        cmEnableServer = 2290,
        cmSetLogDirectory = 2291,
        cmSetBindAddress = 2292,
        cmSetCompilerDirectory = 2293,
        cmDeviceChange = 2296,
    };

    // Posts to the main thread unless this component is gone by then.
    void postToMain(std::function<void(TMirexServer&)> fn);

private:
    struct Command {
        std::uint32_t code;
        std::string text;
    };
    void post(std::uint32_t code, std::string text = {});
    bool postAndWait(std::uint32_t code, std::uint32_t timeoutMs, std::string text = {});
    void threadMain();
    void handle(const Command& c);
    bool stopOnThread();

    std::shared_ptr<TServerDLL> ServerDLL;
    TNotifyEvent FOnServerStopped;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    std::mutex queueLock;
    std::condition_variable queueCv;
    std::deque<Command> queue;
    std::atomic<bool> terminated{false};
    bool StartServerPausedResult = false;
    std::thread FMirexServerThread;
};

}  // namespace quorvel
