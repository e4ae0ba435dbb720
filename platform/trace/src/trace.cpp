#include "qel/platform/trace.h"
#include "qel/platform/shm.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qel::platform {

namespace {

std::string base_dir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/qel";
    return "/tmp/qel-" + std::to_string(::geteuid());
}

bool private_dir(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool make_sockaddr(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// The writer trusts a folder once it has seen it private to the user.
std::mutex g_trust_mutex;
std::string g_trusted_dir;

bool trusted_debug_dir(const std::string& dir) {
    std::lock_guard lock(g_trust_mutex);
    if (dir == g_trusted_dir) return true;
    if (!private_dir(dir.substr(0, dir.rfind('/'))) || !private_dir(dir)) return false;
    g_trusted_dir = dir;
    return true;
}

int sender_socket() {
    static const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return fd;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.';
}

bool is_value_end(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '&' ||
           c == ')' || c == ']' || c == '}';
}

bool secret_name(std::string_view name) {
    static const char* words[] = {"password", "passwd",     "passphrase", "pwd",       "secret",
                                  "digest",   "token",      "key",        "hash",      "credential"};
    const std::string l = lower(name);
    for (const char* w : words)
        if (l.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string redact_secrets(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // "scheme://user:password@": hide the password.
        if (s.compare(i, 3, "://") == 0) {
            const std::size_t user = i + 3;
            std::size_t j = user;
            while (j < s.size() && s[j] != '@' && s[j] != '/' && !is_value_end(s[j])) ++j;
            const std::size_t colon = s.find(':', user);
            if (j < s.size() && s[j] == '@' && colon < j) {
                out.append(s.substr(i, colon + 1 - i));
                out += "***@";
                i = j + 1;
                continue;
            }
        }
        if (!is_name_char(s[i])) {
            out += s[i++];
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && is_name_char(s[end])) ++end;
        const std::string_view name = s.substr(i, end - i);
        out.append(name);
        i = end;
        if (!secret_name(name)) continue;
        std::size_t k = i;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (k >= s.size() || (s[k] != '=' && s[k] != ':')) continue;
        ++k;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        out.append(s.substr(i, k - i));
        std::size_t v = k;
        if (v < s.size() && (s[v] == '"' || s[v] == '\'')) {
            const std::size_t close = s.find(s[v], v + 1);
            v = close == std::string_view::npos ? s.size() : close + 1;
        } else {
            while (v < s.size() && !is_value_end(s[v])) ++v;
        }
        if (v > k) out += "***";
        i = v;
    }
    return out;
}

std::string trace_socket_path(std::string_view channel) {
    if (channel.empty()) return {};
    std::string path = base_dir() + "/debug/" + escape_object_name(lower(channel));
    sockaddr_un addr;
    return make_sockaddr(path, addr) ? path : std::string();
}

bool trace_write(std::string_view channel, std::string_view line) {
    const std::string path = trace_socket_path(channel);
    sockaddr_un addr;
    if (!make_sockaddr(path, addr)) return false;
    const int fd = sender_socket();
    if (fd < 0) return false;
    if (!trusted_debug_dir(path.substr(0, path.rfind('/')))) return false;
    if (line.size() > kMaxTraceLine) {
        std::size_t cut = kMaxTraceLine;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line = line.substr(0, cut);
    }
    const std::string text = redact_secrets(line);
    return ::sendto(fd, text.data(), text.size(), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&addr), sizeof addr) >= 0;
}

namespace {

// The last answers of trace_reader_present, one a channel. Opening or
// closing a reader here moves the generation on, which voids them all.
struct PresenceEntry {
    std::string channel;  // lower case
    bool present = false;
    std::chrono::steady_clock::time_point checked;
    std::uint64_t generation = 0;
};
std::mutex g_presence_mutex;
std::vector<PresenceEntry> g_presence;
std::atomic<std::uint64_t> g_reader_generation{1};

bool same_channel(std::string_view lower_name, std::string_view channel) {
    if (lower_name.size() != channel.size()) return false;
    for (std::size_t i = 0; i < channel.size(); ++i) {
        char c = channel[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_name[i]) return false;
    }
    return true;
}

bool probe_reader(std::string_view channel) {
    const std::string path = trace_socket_path(channel);
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

bool trace_reader_present(std::string_view channel) {
    return trace_reader_present(channel, std::chrono::steady_clock::now());
}

bool trace_reader_present(std::string_view channel, std::chrono::steady_clock::time_point now) {
    if (channel.empty()) return false;
    const std::uint64_t generation = g_reader_generation.load(std::memory_order_acquire);
    std::lock_guard lock(g_presence_mutex);
    PresenceEntry* entry = nullptr;
    for (auto& e : g_presence)
        if (same_channel(e.channel, channel)) entry = &e;
    if (!entry) {
        if (g_presence.size() >= 64) g_presence.erase(g_presence.begin());  // names come from code, few
        g_presence.push_back({lower(channel), false, {}, 0});
        entry = &g_presence.back();
    } else if (entry->generation == generation && now >= entry->checked &&
               now - entry->checked < std::chrono::milliseconds(kReaderCheckMs)) {
        return entry->present;
    }
    entry->present = probe_reader(channel);
    entry->checked = now;
    entry->generation = generation;
    return entry->present;
}

std::unique_ptr<TraceReader> TraceReader::open(std::string_view channel, std::string* error) {
    auto fail = [error](std::string text) -> std::unique_ptr<TraceReader> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (channel.empty()) return fail("no channel name");
    const std::string runtime = InstanceLock::runtime_dir(error);
    if (runtime.empty()) return nullptr;
    const std::string dir = runtime + "/debug";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + dir + ": " + std::strerror(errno));
    if (!private_dir(dir)) return fail(dir + " is not a private folder of this user");
    const std::string path = trace_socket_path(channel);
    sockaddr_un addr;
    if (!make_sockaddr(path, addr)) return fail("channel name too long");

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            ::close(fd);
            return fail(path + " exists and is not a socket");
        }
        // A reader that is still there accepts a connect; a dead one's
        // socket refuses it and can go.
        const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool alive =
            probe >= 0 &&
            ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) ::close(probe);
        if (alive) {
            ::close(fd);
            return fail("channel already has a reader");
        }
        ::unlink(path.c_str());
    }
    const mode_t old_mask = ::umask(0177);
    const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (rc != 0) {
        const std::string text = "bind " + path + ": " + std::strerror(errno);
        ::close(fd);
        return fail(text);
    }
    ::chmod(path.c_str(), 0600);
    g_reader_generation.fetch_add(1, std::memory_order_acq_rel);
    return std::unique_ptr<TraceReader>(new TraceReader(fd, path));
}

TraceReader::~TraceReader() {
    ::unlink(path_.c_str());
    ::close(fd_);
    g_reader_generation.fetch_add(1, std::memory_order_acq_rel);
}

bool TraceReader::receive(std::string& line, int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[kMaxTraceLine + 1024];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) return false;
    line.assign(buf, static_cast<std::size_t>(n));
    return true;
}

}  // namespace qel::platform
