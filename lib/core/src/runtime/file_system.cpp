#include "qel/core/file_system.h"

#include "qel/core/exceptions.h"
#include "qel/core/file_utils.h"
#include "qel/platform/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

namespace Qel::Win32 {

namespace {

LgrDate local_date(const timespec& when) {
  std::tm local{};
  const std::time_t seconds = when.tv_sec;
  localtime_r(&seconds, &local);
  return LgrDate(local.tm_year + 1900, uint32(local.tm_mon + 1), uint32(local.tm_mday),
                 uint32(local.tm_hour), uint32(local.tm_min), uint32(local.tm_sec),
                 uint32(when.tv_nsec / 1000000) * 1000000u);
}

// An absolute path with "." and ".." resolved by text (links are not read).
std::string full_path(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    const std::string folder = qel::platform::current_folder();
    absolute = (folder.empty() ? std::string("/") : folder) + "/" + absolute;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

bool ends_with_separator(const StrAsc& text) { return text.last() == '/' || text.last() == '\\'; }

}  // namespace

void FileSystemObject::read(const char* path) {
  flags = 0;
  std::string native = native_path(path == nullptr ? "" : path);
  if (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.empty()) {
    exists = false;
    return;
  }
  const std::string full = full_path(native);
  if (full == "/") {
    name = "/";
    directory = "/";
    flags = flag_root | flag_directory;
    exists = true;
    take_status(full.c_str());
    return;
  }
  const size_t slash = full.rfind('/');
  name = StrAsc(full.substr(slash + 1));
  directory = StrAsc(full.substr(0, slash + 1));
  take_status(full.c_str());
}

void FileSystemObject::take_status(const char* full) {
  struct stat status {};
  if (lstat(full, &status) != 0) {
    exists = false;
    return;
  }
  exists = true;
  if (S_ISDIR(status.st_mode)) flags |= flag_directory;
  if (S_ISLNK(status.st_mode)) {
    // A link that leads to a folder is a folder, as a junction is; the link
    // flag tells the walks that must not pass through it.
    flags |= flag_symlink;
    struct stat target {};
    if (stat(full, &target) == 0 && S_ISDIR(target.st_mode)) flags |= flag_directory;
  }
  if ((status.st_mode & S_IWUSR) == 0 && !S_ISLNK(status.st_mode)) flags |= flag_read_only;
  if (name.length() > 1 && name.c_str()[0] == '.' && name != "..") flags |= flag_hidden;
  creation_time = local_date(status.st_ctim);
  last_access_time = local_date(status.st_atim);
  last_write_time = local_date(status.st_mtim);
  size = uint64(status.st_size);
}

StrAsc& FileSystemObject::get_complete_name(StrAsc& out) const {
  out = directory;
  if (is_root()) return out;
  if (out.empty() || !ends_with_separator(out)) out += '/';
  out += name;
  return out;
}

void FileSystemObject::get_children(std::list<FileSystemObject>& children,
                                    const char* pattern) const {
  children.clear();
  if (!exists || !(is_root() || is_directory())) return;
  StrAsc folder;
  get_complete_name(folder);
  std::string match = pattern == nullptr ? "*" : pattern;
  if (match == "*.*") match = "*";
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  StrAsc child_directory = folder;
  while (dirent* entry = readdir(listing)) {
    // Names match without regard to case, as the tools' folders are searched
    // on their home system: "*.str" finds UPPER.STR as well.
    if (fnmatch(match.c_str(), entry->d_name, FNM_CASEFOLD) != 0) continue;
    FileSystemObject child;
    child.directory = child_directory;
    child.name = entry->d_name;
    StrAsc complete;
    child.get_complete_name(complete);
    child.take_status(complete.c_str());
    children.push_back(child);
  }
  closedir(listing);
  // Listed in name order, ignoring case, as the tools' original file system
  // lists a folder: callers that take the first match rely on it.
  children.sort([](const FileSystemObject& a, const FileSystemObject& b) {
    return a.name.compare(b.name, false) < 0;
  });
}

StrAsc& FileSystemObject::get_drive_root(StrAsc& out) const {
  out = exists ? "/" : "";
  return out;
}

void FileSystemObject::get_disk_space(uint64& total, uint64& free) const {
  StrAsc complete;
  get_complete_name(complete);
  DriveInfo drive(complete.c_str());
  drive.get_space(total, free);
}

DriveInfo::DriveInfo(const char* root_path) : root(root_path == nullptr ? "" : root_path) {
  struct stat status {};
  drive_type = (!root.empty() && stat(native_path(root.c_str()).c_str(), &status) == 0) ? 1 : 6;
}

const char* DriveInfo::get_type_name() const {
  static const char* const names[] = {"unknown",   "fixed", "removable", "remote",
                                      "cdrom",     "ramdisk", "no root"};
  return drive_type >= 0 && drive_type <= 6 ? names[drive_type] : "unknown";
}

void DriveInfo::get_space(uint64& total, uint64& free) const {
  total = 0;
  free = 0;
  struct statvfs volume {};
  if (root.empty() || statvfs(native_path(root.c_str()).c_str(), &volume) != 0) return;
  total = uint64(volume.f_blocks) * volume.f_frsize;
  free = uint64(volume.f_bavail) * volume.f_frsize;
}

void list_drives(std::list<DriveInfo>& drives) {
  drives.clear();
  drives.emplace_back("/");
}

ReadOnlyFileMapping::ReadOnlyFileMapping(const char* file_name) : file_(-1), size_(0) {
  file_ = ::open(native_path(file_name).c_str(), O_RDONLY | O_CLOEXEC);
  if (file_ < 0) throw OsException("file open failed");
  struct stat status {};
  if (fstat(file_, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int error = errno != 0 ? errno : EINVAL;
    ::close(file_);
    file_ = -1;
    throw OsException(uint32(error), "file open failed");
  }
  size_ = uint64(status.st_size);
}

ReadOnlyFileMapping::~ReadOnlyFileMapping() {
  for (const View& view : views_) munmap(view.base, view.length);
  if (file_ >= 0) ::close(file_);
}

const void* ReadOnlyFileMapping::open_view(uint32 offset_low, uint32 offset_high, uint32 length) {
  const uint64 offset = (uint64(offset_high) << 32) | offset_low;
  if (offset > size_) throw OsException(uint32(EINVAL), "open_view failure");
  const uint64 wanted = length == 0 ? size_ - offset : length;
  if (offset + wanted > size_) throw OsException(uint32(EINVAL), "open_view failure");
  static const uint64 page = uint64(qel::platform::page_size());
  const uint64 aligned = offset - offset % page;
  const size_t map_length = size_t(wanted + (offset - aligned));
  if (map_length == 0) {
    // An empty view: a valid, distinct address that maps nothing.
    static const char empty = 0;
    views_.push_back(View{&empty, nullptr, 0});
    return &empty;
  }
  void* base = mmap(nullptr, map_length, PROT_READ, MAP_PRIVATE, file_, off_t(aligned));
  if (base == MAP_FAILED) throw OsException("open_view failure");
  const void* start = static_cast<const char*>(base) + (offset - aligned);
  views_.push_back(View{start, base, map_length});
  return start;
}

void ReadOnlyFileMapping::close_view(const void* start) {
  for (auto it = views_.begin(); it != views_.end(); ++it) {
    if (it->start == start) {
      if (it->base != nullptr) munmap(it->base, it->length);
      views_.erase(it);
      return;
    }
  }
}

}  // namespace Qel::Win32
