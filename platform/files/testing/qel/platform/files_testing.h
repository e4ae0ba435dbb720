// For tests of code that writes files: make writes fail as on a full disc,
// leave no descriptor free, and read a file's permission bits.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace qel::platform::testing {

// Lowers the process's file-size limit for the life of the object: writes
// beyond it fail with EFBIG (the signal it raises is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// Lowers the process's limit of open descriptors to the lowest free one for
// the life of the object: no descriptor can be opened (EMFILE) until one
// below it is closed.
class NoFreeDescriptors {
public:
    NoFreeDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest_free < 0)
            return;
        ::close(lowest_free);
        rlimit lim = old_;
        lim.rlim_cur = rlim_t(lowest_free);
        lowered_ = ::setrlimit(RLIMIT_NOFILE, &lim) == 0;
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;
    bool lowered() const { return lowered_; }

private:
    rlimit old_{};
    bool lowered_ = false;
};

// The permission bits of a file or folder (0 when it does not exist).
inline unsigned mode_of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace qel::platform::testing
