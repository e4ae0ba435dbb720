// For tests of code that writes files: make writes fail as on a full disc,
// and read a file's permission bits.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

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

// The permission bits of a file or folder (0 when it does not exist).
inline unsigned mode_of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace qel::platform::testing
