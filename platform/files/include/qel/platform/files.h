// Whole files written so that a reader sees the old file or the new one,
// never half of either, and the checks around them that need the operating
// system: is this the same file, a folder only its owner may enter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qel::platform {

// A file written under a temporary name in the target's own folder
// (temporary_name(path)) and renamed over the target only by commit(). Until
// then the previous file stays as it was; a file destroyed without commit()
// takes its temporary file with it.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file with these permissions (before the umask).
    bool open(const std::string& path, unsigned mode = 0666);
    bool write(std::string_view bytes);
    // Flushes the data to disc, renames the file into place and flushes the
    // folder. False, with the previous file kept, when it cannot be written or renamed.
    bool commit();
    // Off: commit renames without flushing the file and its folder to disc
    // first; a process that dies before commit still leaves the previous
    // file whole, but a power cut may lose the new one. For bulk outputs
    // that can be made again from their input.
    void set_durable(bool on) { durable_ = on; }
    // Why the last call failed, e.g. "cannot write prog.bin.tmp: File too large".
    const std::string& error() const { return error_; }

    static std::string temporary_name(const std::string& path) { return path + ".tmp"; }

private:
    bool fail(const std::string& what, int err);
    void discard();

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    bool durable_ = true;
    std::string error_;
};

// Writes bytes as the whole new content of path (see AtomicFile).
bool write_file_atomically(const std::string& path, std::string_view bytes, unsigned mode, std::string* error);

// True when both names lead to one existing file (same device and inode).
bool same_file(const std::string& a, const std::string& b);

// Creates the folder and its missing parents; a folder created here gets
// mode 0700. True when the folder exists afterwards.
bool create_private_directories(const std::string& path, std::string* error);

// Creates a new folder of mode 0700 inside parent, named prefix followed by
// six random characters, and returns its path; empty, with error set, when
// none can be created. Nobody else can have placed names inside it.
std::string create_private_temporary_directory(const std::string& parent, const std::string& prefix,
                                               std::string* error);

// Limits an existing file to its owner (mode 0600); true when done.
bool restrict_to_owner(const std::string& path);

// Removes a file if it exists; true unless it exists and stays.
bool remove_file(const std::string& path);

} // namespace qel::platform
