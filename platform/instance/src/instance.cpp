#include "qel/platform/instance.h"

#include "qel/platform/shm.h"

#include <mbedtls/gcm.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::platform {

namespace {

void instance_set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string instance_errno_text(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A regular file of this user that no one else may read or write.
bool instance_private_file(int fd, const std::string& path, std::string* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        instance_set_error(error, path + " is not a private file of this user");
        return false;
    }
    return true;
}

bool instance_write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool instance_random_bytes(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n > 0)
            got += std::size_t(n);
        else if (errno != EINTR)
            return false;
    }
    return true;
}

constexpr std::size_t kSealKeySize = 32, kSealNonceSize = 12, kSealTagSize = 16;

// The user's sealing key, made on first use. Two processes making it at
// once: O_EXCL lets one write it; the other reads what that one wrote.
bool instance_user_key(unsigned char key[kSealKeySize], std::string* error) {
    const std::string dir = InstanceLock::runtime_dir(error);
    if (dir.empty()) return false;
    const std::string path = dir + "/user-data.key";
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool ok = instance_random_bytes(key, kSealKeySize) &&
                            instance_write_all(fd, reinterpret_cast<const char*>(key), kSealKeySize) &&
                            ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                ::unlink(path.c_str());
                instance_set_error(error, "cannot write " + path);
            }
            return ok;
        }
        if (errno != EEXIST) {
            instance_set_error(error, instance_errno_text("open " + path));
            return false;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            instance_set_error(error, instance_errno_text("open " + path));
            return false;
        }
        if (!instance_private_file(fd, path, error)) {
            ::close(fd);
            return false;
        }
        const ssize_t n = ::pread(fd, key, kSealKeySize, 0);
        ::close(fd);
        if (n == ssize_t(kSealKeySize)) return true;
        // Still being written by the process that made it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    instance_set_error(error, path + " is not a key");
    return false;
}

class InstanceGcm {
public:
    InstanceGcm() { mbedtls_gcm_init(&ctx); }
    ~InstanceGcm() { mbedtls_gcm_free(&ctx); }
    InstanceGcm(const InstanceGcm&) = delete;
    InstanceGcm& operator=(const InstanceGcm&) = delete;
    mbedtls_gcm_context ctx;
};

}  // namespace

struct SingleInstanceGuard::Impl {
    std::unique_ptr<InstanceLock> lock;
    std::unique_ptr<RaiseListener> listener;
    int stop_fd = -1;
    std::thread thread;
    Signal on_signal;

    ~Impl() {
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(stop_fd, &one, sizeof one);
            thread.join();
        }
        if (stop_fd >= 0) ::close(stop_fd);
    }

    void run() {
        pollfd fds[2] = {{listener->fd(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        for (;;) {
            const int n = ::poll(fds, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || (fds[1].revents & POLLIN)) return;
            if ((fds[0].revents & POLLIN) && listener->take_requests() && on_signal) on_signal();
        }
    }
};

SingleInstanceGuard::SingleInstanceGuard() : impl_(new Impl) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

std::unique_ptr<SingleInstanceGuard> SingleInstanceGuard::start(std::string_view name, Signal on_signal,
                                                                std::string* error) {
    std::unique_ptr<SingleInstanceGuard> guard(new SingleInstanceGuard);
    std::string why;
    guard->impl_->lock = InstanceLock::acquire(name, &why);
    if (!guard->impl_->lock) {
        if (why.find("held by another") == std::string::npos) {
            instance_set_error(error, why);
            return nullptr;
        }
        guard->signalled_ = send_raise_request(name);
        return guard;
    }
    guard->first_ = true;
    Impl& impl = *guard->impl_;
    impl.listener = RaiseListener::listen(name, error);
    if (!impl.listener) return nullptr;
    impl.stop_fd = ::eventfd(0, EFD_CLOEXEC);
    if (impl.stop_fd < 0) {
        instance_set_error(error, instance_errno_text("eventfd"));
        return nullptr;
    }
    impl.on_signal = std::move(on_signal);
    try {
        impl.thread = std::thread([&impl] { impl.run(); });
    } catch (const std::exception& e) {
        instance_set_error(error, std::string("thread start failed: ") + e.what());
        return nullptr;
    }
    return guard;
}

bool append_private_line(const std::string& path, std::string_view line, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        instance_set_error(error, instance_errno_text("open " + path));
        return false;
    }
    bool ok = instance_private_file(fd, path, error);
    if (ok && !instance_write_all(fd, line.data(), line.size())) {
        instance_set_error(error, instance_errno_text("write " + path));
        ok = false;
    }
    ::close(fd);
    return ok;
}

std::optional<std::string> take_private_file(const std::string& path, std::size_t max_bytes,
                                             std::string* error) {
    const std::string taken = path + ".taken-" + std::to_string(::getpid());
    if (::rename(path.c_str(), taken.c_str()) != 0) {
        if (errno != ENOENT) instance_set_error(error, instance_errno_text("rename " + path));
        return std::nullopt;
    }
    const int fd = ::open(taken.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::optional<std::string> content;
    if (fd < 0) {
        instance_set_error(error, instance_errno_text("open " + taken));
    } else {
        if (instance_private_file(fd, path, error)) {
            struct stat st {};
            ::fstat(fd, &st);
            if (std::size_t(st.st_size) > max_bytes) {
                instance_set_error(error, path + " is larger than " + std::to_string(max_bytes) + " bytes");
            } else {
                std::string text(std::size_t(st.st_size), '\0');
                std::size_t got = 0;
                while (got < text.size()) {
                    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    got += std::size_t(n);
                }
                text.resize(got);
                content = std::move(text);
            }
        }
        ::close(fd);
    }
    ::unlink(taken.c_str());
    return content;
}

bool protect_user_data(std::string_view plain, std::string& sealed, std::string* error) {
    unsigned char key[kSealKeySize];
    if (!instance_user_key(key, error)) return false;
    std::string out(kSealNonceSize + plain.size() + kSealTagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    InstanceGcm gcm;
    const bool ok = instance_random_bytes(bytes, kSealNonceSize) &&
                    mbedtls_gcm_setkey(&gcm.ctx, MBEDTLS_CIPHER_ID_AES, key, kSealKeySize * 8) == 0 &&
                    mbedtls_gcm_crypt_and_tag(&gcm.ctx, MBEDTLS_GCM_ENCRYPT, plain.size(), bytes, kSealNonceSize,
                                              nullptr, 0, reinterpret_cast<const unsigned char*>(plain.data()),
                                              bytes + kSealNonceSize, kSealTagSize,
                                              bytes + kSealNonceSize + plain.size()) == 0;
    std::memset(key, 0, sizeof key);
    if (!ok) {
        instance_set_error(error, "cannot seal the data");
        return false;
    }
    sealed = std::move(out);
    return true;
}

bool unprotect_user_data(std::string_view sealed, std::string& plain, std::string* error) {
    if (sealed.size() < kSealNonceSize + kSealTagSize) {
        instance_set_error(error, "sealed data too short");
        return false;
    }
    unsigned char key[kSealKeySize];
    if (!instance_user_key(key, error)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t length = sealed.size() - kSealNonceSize - kSealTagSize;
    std::string out(length, '\0');
    InstanceGcm gcm;
    const bool ok = mbedtls_gcm_setkey(&gcm.ctx, MBEDTLS_CIPHER_ID_AES, key, kSealKeySize * 8) == 0 &&
                    mbedtls_gcm_auth_decrypt(&gcm.ctx, length, bytes, kSealNonceSize, nullptr, 0,
                                             bytes + kSealNonceSize + length, kSealTagSize,
                                             bytes + kSealNonceSize,
                                             reinterpret_cast<unsigned char*>(out.data())) == 0;
    std::memset(key, 0, sizeof key);
    if (!ok) {
        instance_set_error(error, "the data was not sealed by this user or was altered");
        return false;
    }
    plain = std::move(out);
    return true;
}

}  // namespace qel::platform
