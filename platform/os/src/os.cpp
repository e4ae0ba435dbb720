#include "qel/platform/os.h"

#include <dlfcn.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace qel::platform {

std::string program_path() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

std::string program_folder() {
    std::string path = program_path();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    path.erase(slash + 1);
    return path;
}

std::string user_data_folder() {
    std::string folder;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        folder = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folder = home;
        if (folder.back() != '/') folder += '/';
        folder += ".local/share";
    } else {
        return {};
    }
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string module_path(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) != 0 && info.dli_fname && *info.dli_fname) return info.dli_fname;
    return program_path();
}

int process_id() { return static_cast<int>(::getpid()); }

std::string current_folder() {
    std::vector<char> buffer(4096);
    return ::getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::uint64_t available_virtual_memory() {
    rlimit limit{};
    std::uint64_t total = std::uint64_t(1) << 47;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) total = std::uint64_t(limit.rlim_cur);
    std::uint64_t used = 0;
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (statm >> pages) used = pages * std::uint64_t(page_size());
    return used < total ? total - used : 0;
}

bool random_bytes(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedLibrary::open(const std::string& path) {
    close();
    error_.clear();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = ::dlerror();
        error_ = text ? text : "the library could not be loaded";
    }
    return handle_ != nullptr;
}

void SharedLibrary::close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace qel::platform
