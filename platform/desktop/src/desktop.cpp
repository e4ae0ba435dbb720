#include "qel/platform/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace qel::platform {

namespace {

// The desktop's opener and file tool: gio, else xdg-open.
std::string findTool(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (is_executable_file(candidate)) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// A child tied to this process: started with fork and exec, since
// posix_spawn cannot ask for the parent-death signal. Between fork and exec
// the child calls only async-signal-safe functions; everything it needs is
// made before the fork. An exec failure comes back through a pipe.
int spawn_tied(const std::string& path, std::vector<char*>& argv, const SpawnOptions& options) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -errno;
    const pid_t parent = ::getpid();
    const char* folder = options.folder.empty() ? nullptr : options.folder.c_str();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -err;
    }
    if (pid == 0) {
        auto fail = [&](int err) {
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        };
        if (options.new_process_group) ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the line above took effect.
        if (::getppid() != parent) ::_exit(127);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (folder && ::chdir(folder) != 0) fail(errno);
        if (options.discard_output) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null < 0) fail(errno);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO) ::close(null);
        }
        ::execve(path.c_str(), argv.data(), environ);
        fail(errno);
    }
    ::close(report[1]);
    if (options.new_process_group) ::setpgid(pid, pid);  // either side may come first
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof err)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -err;
    }
    return static_cast<int>(pid);
}

}  // namespace

int spawn_process(const std::string& program, const std::vector<std::string>& args,
                  const SpawnOptions& options) {
    if (program.empty()) return -ENOENT;
    const bool viaPath = options.search_path && program.find('/') == std::string::npos;
    if (!viaPath && options.check_program) {
        struct stat st {};
        if (::stat(program.c_str(), &st) != 0) return -errno;
        if (S_ISDIR(st.st_mode)) return -EISDIR;
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    if (options.end_with_parent) {
        std::string path = program;
        if (viaPath) {
            path = findTool(program.c_str());
            if (path.empty()) return -ENOENT;
        }
        return spawn_tied(path, argv, options);
    }

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.new_process_group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    if (options.discard_output) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = 0;
    const int err = viaPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return err == 0 ? static_cast<int>(pid) : -err;
}

bool process_running(int pid) {
    if (pid <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid) return false;
    // Not our child: ask whether it exists at all.
    return ::kill(pid, 0) == 0;
}

int wait_process(int pid) {
    if (pid <= 0) return -1;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

namespace {

int exit_code_of_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

int poll_process_exit(int pid, int& exit_code) {
    exit_code = 0;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return 0;
        if (r == pid) {
            exit_code = exit_code_of_status(status);
            return 1;
        }
        if (errno != EINTR) return -1;
    }
}

int wait_process_exit(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    return exit_code_of_status(status);
}

void kill_process(int pid) {
    if (pid > 0) ::kill(pid, SIGKILL);
}

void kill_process_group(int pid) {
    if (pid > 0) ::kill(-pid, SIGKILL);
}

void reap_process_later(int pid) {
    std::thread([pid] { wait_process_exit(pid); }).detach();
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

int open_with_desktop(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return -ENOENT;
    // An absolute path never reads as an option of the opener.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(path, ec).string();
    if (ec) return -ENOENT;
    if (const std::string gio = findTool("gio"); !gio.empty()) return spawn_process(gio, {"open", "--", target});
    if (const std::string xdg = findTool("xdg-open"); !xdg.empty()) return spawn_process(xdg, {target});
    return -ENOENT;
}

int open_web_address(const std::string& address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return -EINVAL;
    if (const std::string gio = findTool("gio"); !gio.empty()) return spawn_process(gio, {"open", "--", address});
    if (const std::string xdg = findTool("xdg-open"); !xdg.empty()) return spawn_process(xdg, {address});
    return -ENOENT;
}

bool move_to_trash(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    const std::string gio = findTool("gio");
    if (gio.empty()) return false;
    const int pid = spawn_process(gio, {"trash", "--", path}, SpawnOptions{{}, false, false});
    if (pid < 0) return false;
    return wait_process(pid) == 0 && ::lstat(path.c_str(), &st) != 0;
}

}  // namespace qel::platform
