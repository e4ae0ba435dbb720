#include "qel/platform/shm.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qel::platform {

namespace {

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// The object or folder must be ours and closed to group and others.
bool trusted(const struct stat& st, std::string* error, const std::string& what) {
    if (st.st_uid != ::geteuid()) {
        set_error(error, what + " belongs to another user");
        return false;
    }
    if (st.st_mode & 077) {
        set_error(error, what + " is open to other users");
        return false;
    }
    return true;
}

}  // namespace

std::string escape_object_name(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.') {
            out += ch;
        } else {
            out += '_';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string SharedMemory::system_name(std::string_view name) {
    return "/qel-" + std::to_string(::geteuid()) + "-" + escape_object_name(name);
}

namespace {

bool check_args(std::string_view name, std::size_t size, std::string* error) {
    if (name.empty() || SharedMemory::system_name(name).size() > 250) {
        set_error(error, "shared memory name is empty or too long");
        return false;
    }
    if (size == 0 || size > SharedMemory::kMaxSize) {
        set_error(error, "shared memory size out of range");
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::map(int fd, std::size_t size, std::string* error) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        set_error(error, errno_text("mmap"));
        ::close(fd);
        return nullptr;
    }
    // The descriptor stays open for the owner hold (try_hold).
    return std::unique_ptr<SharedMemory>(new SharedMemory(p, size, fd));
}

std::unique_ptr<SharedMemory> SharedMemory::create(std::string_view name, std::size_t size,
                                                   std::string* error) {
    if (!check_args(name, size, error)) return nullptr;
    const std::string sys = system_name(name);
    const int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        set_error(error, errno_text("shm_open " + sys));
        errno = err;
        return nullptr;
    }
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        set_error(error, errno_text("ftruncate " + sys));
        ::close(fd);
        ::shm_unlink(sys.c_str());
        return nullptr;
    }
    return map(fd, size, error);
}

std::unique_ptr<SharedMemory> SharedMemory::open(std::string_view name, std::size_t size,
                                                 std::string* error) {
    if (!check_args(name, size, error)) return nullptr;
    const std::string sys = system_name(name);
    const int fd = ::shm_open(sys.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        const int err = errno;
        set_error(error, errno_text("shm_open " + sys));
        errno = err;
        return nullptr;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) set_error(error, errno_text("fstat " + sys));
    ok = ok && trusted(st, error, sys);
    if (ok && (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) < size)) {
        set_error(error, sys + " is smaller than expected");
        ok = false;
    }
    if (!ok) {
        ::close(fd);
        errno = EACCES;
        return nullptr;
    }
    return map(fd, size, error);
}

std::unique_ptr<SharedMemory> SharedMemory::open_or_create(std::string_view name,
                                                           std::size_t size, bool* created,
                                                           std::string* error) {
    if (created) *created = false;
    // Two processes may race: retry once when the other one wins the create.
    for (int attempt = 0; attempt < 2; ++attempt) {
        errno = 0;
        if (auto shm = open(name, size, error)) return shm;
        if (errno != ENOENT) return nullptr;
        errno = 0;
        if (auto shm = create(name, size, error)) {
            if (created) *created = true;
            return shm;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool SharedMemory::remove(std::string_view name) {
    return ::shm_unlink(system_name(name).c_str()) == 0;
}

bool SharedMemory::try_hold() {
    if (!held_) held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

SharedMemory::~SharedMemory() {
    ::munmap(data_, size_);
    ::close(fd_);
}

std::string InstanceLock::runtime_dir(std::string* error) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    struct stat xdg_st {};
    // A runtime folder named but missing (a session without a login manager)
    // counts as none; one that is there must be trusted.
    if (xdg && xdg[0] == '/' && ::stat(xdg, &xdg_st) == 0) {
        if (!S_ISDIR(xdg_st.st_mode)) {
            set_error(error, std::string(xdg) + " is not a folder");
            return {};
        }
        if (!trusted(xdg_st, error, xdg)) return {};
        dir = std::string(xdg) + "/qel";
    } else {
        dir = "/tmp/qel-" + std::to_string(::geteuid());
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        set_error(error, errno_text("mkdir " + dir));
        return {};
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        set_error(error, dir + " is not a folder");
        return {};
    }
    if (!trusted(st, error, dir)) return {};
    return dir;
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(std::string_view name, std::string* error) {
    if (name.empty()) {
        set_error(error, "lock name is empty");
        return nullptr;
    }
    const std::string dir = runtime_dir(error);
    if (dir.empty()) return nullptr;
    const std::string path = dir + "/" + escape_object_name(name) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        set_error(error, errno_text("open " + path));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !trusted(st, error, path)) {
        ::close(fd);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        set_error(error, errno == EWOULDBLOCK ? path + " is held by another process"
                                              : errno_text("flock " + path));
        ::close(fd);
        return nullptr;
    }
    // For people looking at the folder: who holds the lock.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] auto n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

namespace {

constexpr char kRaiseRequest[] = "raise\n";

// The socket address of a raise name, or false when the path is too long.
bool raise_address(std::string_view name, sockaddr_un& addr, std::string& path,
                   std::string* error) {
    const std::string dir = InstanceLock::runtime_dir(error);
    if (dir.empty()) return false;
    path = dir + "/" + escape_object_name(name) + ".raise";
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        set_error(error, path + " is too long for a socket");
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::unique_ptr<RaiseListener> RaiseListener::listen(std::string_view name, std::string* error) {
    if (name.empty()) {
        set_error(error, "raise name is empty");
        return nullptr;
    }
    sockaddr_un addr{};
    std::string path;
    if (!raise_address(name, addr, path, error)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_error(error, errno_text("socket"));
        return nullptr;
    }
    // A socket file is left behind only by a holder that died.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        set_error(error, errno_text("listen " + path));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RaiseListener>(new RaiseListener(fd, path));
}

RaiseListener::~RaiseListener() {
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool RaiseListener::take_requests() {
    bool raise = false;
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) break;
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool same_user = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                               cred.uid == ::geteuid();
        // The request is written before the peer connects' call returns to
        // it; wait briefly for it, never for long.
        char buf[sizeof kRaiseRequest] = {};
        timeval tv{0, 200000};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::size_t got = 0;
        while (got < sizeof kRaiseRequest - 1) {
            const ssize_t n = ::recv(c, buf + got, sizeof kRaiseRequest - 1 - got, 0);
            if (n <= 0) break;
            got += std::size_t(n);
        }
        if (same_user && got == sizeof kRaiseRequest - 1 &&
            std::memcmp(buf, kRaiseRequest, got) == 0)
            raise = true;
        ::close(c);
    }
    return raise;
}

bool send_raise_request(std::string_view name, std::string* error) {
    sockaddr_un addr{};
    std::string path;
    if (name.empty() || !raise_address(name, addr, path, error)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_error(error, errno_text("socket"));
        return false;
    }
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                  ssize_t(sizeof kRaiseRequest - 1);
    if (!ok) set_error(error, errno_text("raise " + path));
    ::close(fd);
    return ok;
}

}  // namespace qel::platform
