#include "qel/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qel::platform {

namespace {

std::string folder_of(const std::string& path)
{
    auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

void sync_folder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }
}

bool AtomicFile::fail(const std::string& what, int err)
{
    failed_ = true;
    error_ = what + ": " + std::strerror(err);
    discard();
    return false;
}

bool AtomicFile::open(const std::string& path, unsigned mode)
{
    discard();
    path_ = path;
    temp_ = temporary_name(path);
    failed_ = false;
    error_.clear();
    // A temporary file left by an interrupted write goes first, so the new
    // one is created here with the mode asked for.
    if (::unlink(temp_.c_str()) != 0 && errno != ENOENT)
        return fail("cannot remove " + temp_, errno);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode_t(mode));
    if (fd_ < 0)
        return fail("cannot create " + temp_, errno);
    return true;
}

bool AtomicFile::write(std::string_view bytes)
{
    if (fd_ < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write " + temp_, n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    return true;
}

bool AtomicFile::commit()
{
    if (fd_ < 0) {
        if (!failed_)
            error_ = "nothing to commit for " + path_;
        return false;
    }
    if (durable_ && ::fsync(fd_) != 0)
        return fail("cannot write " + temp_, errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        failed_ = true;
        error_ = "cannot write " + temp_ + ": " + std::strerror(err);
        return false;
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        failed_ = true;
        error_ = "cannot replace " + path_ + ": " + std::strerror(err);
        return false;
    }
    // The new file is whole and in place now. Should the folder not flush,
    // a power cut may bring back the previous file, which is whole as well.
    if (durable_)
        sync_folder(folder_of(path_));
    return true;
}

bool write_file_atomically(const std::string& path, std::string_view bytes, unsigned mode, std::string* error)
{
    AtomicFile f;
    bool ok = f.open(path, mode) && f.write(bytes) && f.commit();
    if (!ok && error)
        *error = f.error();
    return ok;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool create_private_directories(const std::string& path, std::string* error)
{
    if (path.empty())
        return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        if (error)
            *error = path + " is not a folder";
        return false;
    }
    std::string parent = folder_of(path);
    if (parent != path && parent != "." && parent != "/" && !create_private_directories(parent, error))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string create_private_temporary_directory(const std::string& parent, const std::string& prefix,
                                               std::string* error)
{
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error)
            *error = "cannot create a folder in " + parent + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
}

bool restrict_to_owner(const std::string& path)
{
    return ::chmod(path.c_str(), 0600) == 0;
}

bool remove_file(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace qel::platform
