#include "qel/core/file_utils.h"

#include "qel/core/exceptions.h"
#include "qel/core/file_system.h"
#include "qel/core/process.h"
#include "qel/core/string_context.h"
#include "qel/core/utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <vector>

namespace Qel {

namespace {

constexpr uint32 text_read_error = 1;
constexpr uint32 text_write_error = 2;
constexpr uint32 text_create_dir = 4;
constexpr uint32 text_not_directory = 5;
constexpr uint32 text_temp_failed = 6;
constexpr uint32 npos = 0xFFFFFFFFu;

// The last separator ("\\" or "/", both separate folders here) at or before
// position `last`; npos when none.
uint32 last_separator(const StrAsc& text, uint32 last) {
  const size_t found = text.view().find_last_of("\\/", last);
  return found == std::string_view::npos ? npos : uint32(found);
}

}  // namespace

std::string native_path(const char* path) {
  std::string result = path == nullptr ? "" : path;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

// ---------------------------------------------------------------- paths

void split_file_path(StrAsc* folder, StrAsc* name, const StrAsc& path) {
  const uint32 length = path.length();
  const char* p = path.c_str();
  uint32 root = length;
  if (length >= 3 && p[1] == ':' && p[2] == '\\') {
    root = 2;
  } else if (length >= 4 && p[0] == '\\' && p[1] == '\\') {
    const size_t found = path.view().find('\\', 2);
    root = found == std::string_view::npos ? length : uint32(found);
  } else if (length >= 1 && p[0] == '/') {
    root = 0;
  } else if (length >= 2 && p[0] == '~' && p[1] == '/') {
    root = 1;
  }
  uint32 separator = length == 0 ? npos : last_separator(path, length - 1);
  if (separator == npos) separator = length;
  if (separator + 1 == length && length > 0) {
    separator = separator >= 2 ? last_separator(path, separator - 2) : npos;
    if (separator == npos) separator = length;
  }
  StrAsc folder_part;
  StrAsc name_part;
  if (root < separator && separator < length) {
    folder_part = path.sub_str(0, separator);
    name_part = path.sub_str(separator + 1);
  } else if (length > 0 && root < length - 1) {
    folder_part = path.sub_str(0, root + 1);
    name_part = path.sub_str(root + 1);
  } else if (root == length && separator < length) {
    folder_part = path.sub_str(0, separator + 1);
    name_part = path.sub_str(separator + 1);
  } else {
    name_part = path;
  }
  if (folder_part == path) folder_part = "";
  if (folder != nullptr) *folder = folder_part;
  if (name != nullptr) *name = name_part;
}

const char* get_path_from_file_path(StrAsc& folder, const char* path) {
  split_file_path(&folder, nullptr, StrAsc(path == nullptr ? "" : path));
  return folder.c_str();
}

const char* get_name_from_file_path(StrAsc& name, const char* path) {
  split_file_path(nullptr, &name, StrAsc(path == nullptr ? "" : path));
  return name.c_str();
}

bool is_reserved_file_name(const char* path) {
  StrAsc name;
  get_name_from_file_path(name, path);
  const size_t dot = name.view().rfind('.');
  if (dot != std::string_view::npos) name.cut(uint32(dot));
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : devices)
    if (name == device) return true;
  if (name.length() == 4) {
    const char digit = name.c_str()[3];
    const StrAsc stem = name.sub_str(0, 3);
    if (digit >= '1' && digit <= '9' && (stem == "COM" || stem == "LPT")) return true;
  }
  return false;
}

const char* make_short_file_name(StrAsc& out, const char* name) {
  out = name == nullptr ? "" : name;
  const size_t found = out.view().rfind('.');
  uint32 dot = found == std::string_view::npos ? npos : uint32(found);
  if (dot != npos) {
    if (out.length() > dot + 4) out.cut(dot + 4);
    if (dot > 8) {
      out.cut(8, dot - 8);
      dot = 8;
    }
    for (uint32 i = 0; i < dot; ++i)
      if (out[i] == '.') out[i] = '_';
  } else if (out.length() > 8) {
    out.cut(8);
  }
  return out.c_str();
}

const char* get_program_dir(StrAsc& out) {
  StrAsc program;
  get_program_file_name(program);
  return get_path_from_file_path(out, program.c_str());
}

StrAsc get_program_dir() {
  StrAsc out;
  get_program_dir(out);
  return out;
}

// --------------------------------------------------------------- folders

void create_nested_dir(const char* path) {
  if (path == nullptr || *path == 0) return;
  std::list<StrAsc> chain{StrAsc(path)};
  for (;;) {
    StrAsc folder;
    split_file_path(&folder, nullptr, chain.front());
    if (folder.empty() || folder == chain.front()) break;
    chain.push_front(folder);
  }
  for (const StrAsc& entry : chain) {
    Win32::FileSystemObject object(entry.c_str());
    if (!object.exists) {
      if (::mkdir(native_path(entry.c_str()).c_str(), 0777) != 0 && errno != EEXIST) {
        const StrAsc text = utils_strings().format(text_create_dir, {entry});
        throw Win32::OsException(text.c_str());
      }
    } else if (!object.is_directory()) {  // a link to a folder counts as one
      throw MsgExcept(utils_strings().format(text_not_directory, {entry}));
    }
  }
}

void create_file_path_dir(const char* file_path) {
  StrAsc folder;
  get_path_from_file_path(folder, file_path);
  create_nested_dir(folder.c_str());
}

bool remove_directory(const char* path, bool remove_self) {
  Win32::FileSystemObject folder(path);
  if (folder.is_symlink()) return false;  // never walks through a link
  std::list<Win32::FileSystemObject> entries;
  folder.get_children(entries, "*.*");
  bool result = true;
  for (const Win32::FileSystemObject& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    StrAsc complete;
    entry.get_complete_name(complete);
    if (entry.is_directory() && !entry.is_symlink()) {
      if (!remove_directory(complete.c_str(), true)) result = false;
    } else if (entry.is_read_only() || remove_file_utf8(complete.c_str()) != 0) {
      result = false;
    }
  }
  if (!result) return false;
  if (remove_self) return ::rmdir(native_path(path).c_str()) == 0;
  return result;
}

// ----------------------------------------------------------------- files

bool file_exists(const char* name) {
  if (name == nullptr || *name == 0) return false;
  return Win32::FileSystemObject(name).exists;
}

bool copy_file(const char* destination, const char* source) {
  // Copying a file onto itself would empty it before reading it: refuse, as
  // the system's own copy does.
  std::error_code error;
  if (std::filesystem::equivalent(native_path(source), native_path(destination), error))
    return false;
  std::FILE* in = std::fopen(native_path(source).c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(native_path(destination).c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, count, out) != count) ok = false;
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

bool move_file(const char* source, const char* destination) {
  const std::string from = native_path(source);
  const std::string to = native_path(destination);
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  return copy_file(destination, source) && std::remove(from.c_str()) == 0;
}

bool remove_file(const char* name) { return std::remove(native_path(name).c_str()) == 0; }

int remove_file_utf8(const char* name) {
  return ::unlink(native_path(name).c_str()) == 0 ? 0 : -1;
}

std::FILE* open_file(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  return std::fopen(native_path(name).c_str(), mode);
}

std::FILE* open_file(const StrUni& name, const StrUni& mode) {
  return open_file(name.to_utf8().c_str(), mode.to_utf8().c_str());
}

int get_file_handle(std::FILE* file) { return file == nullptr ? -1 : fileno(file); }

int file_seek(std::FILE* file, int64 offset, int origin) {
  return fseeko(file, off_t(offset), origin);
}

int64 file_tell(std::FILE* file) { return int64(ftello(file)); }

int64 get_file_length(std::FILE* file) {
  struct stat status {};
  if (file == nullptr || fstat(fileno(file), &status) != 0) return -1;
  return int64(status.st_size);
}

void fread_checked(void* buffer, uint32 size, uint32 count, std::FILE* file) {
  if (size == 0 || count == 0) return;
  if (std::fread(buffer, size, count, file) < count)
    throw Win32::OsException(utils_strings()[text_read_error].c_str());
}

void fwrite_checked(const void* buffer, uint32 size, uint32 count, std::FILE* file) {
  if (size == 0 || count == 0) return;
  if (std::fwrite(buffer, size, count, file) < count)
    throw Win32::OsException(utils_strings()[text_write_error].c_str());
}

int64 search_file_backwards(std::FILE* file, const uint8* pattern, uint32 length) {
  if (length == 0) return 0;
  const int64 position = file_tell(file);
  constexpr int64 block = 1024;
  // Each window overlaps the previous one by length - 1 bytes, so matches
  // across block borders are found.
  std::vector<uint8> buffer;
  int64 end = position;
  while (end >= int64(length)) {
    const int64 start = std::max<int64>(0, end - block - int64(length) + 1);
    buffer.resize(size_t(end - start));
    if (file_seek(file, start, SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
      break;
    for (int64 i = int64(buffer.size()) - int64(length); i >= 0; --i) {
      if (std::memcmp(buffer.data() + i, pattern, length) == 0) {
        file_seek(file, start + i, SEEK_SET);
        return start + i;
      }
    }
    if (start == 0) break;
    end = start + int64(length) - 1;
  }
  file_seek(file, 0, SEEK_END);
  return file_tell(file);
}

uint32 file_crc32(std::FILE* file) {
  uint8 buffer[128];
  uint32 crc = 0;
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    crc = crc32(buffer, uint32(count), crc);
  return crc;
}

bool set_file_time(const char* name, const LgrDate& time) {
  timespec times[2];
  const std::time_t seconds = std::time_t(time.to_time_t());
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return utimensat(AT_FDCWD, native_path(name).c_str(), times, 0) == 0;
}

uint64 get_disk_free_space(const char* path) {
  struct statvfs volume {};
  std::string native = native_path(path);
  if (native.empty()) native = ".";
  while (statvfs(native.c_str(), &volume) != 0) {
    // Ask the nearest existing folder.
    const size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) native = ".";
    else if (slash == 0) native = "/";
    else native.resize(slash);
    if (native == "." || native == "/") {
      if (statvfs(native.c_str(), &volume) != 0) return 0;
      break;
    }
  }
  return uint64(volume.f_bavail) * volume.f_frsize;
}

bool backup_file(const char* file_name, const char* extension, bool numbered, bool move) {
  const StrAsc base(file_name == nullptr ? "" : file_name);
  StrAsc backup = base;
  backup += ".";
  backup += extension;
  if (numbered) {
    for (uint32 counter = 1; file_exists(backup.c_str()); ++counter) {
      backup = base;
      backup += ".";
      backup += StrAsc(std::to_string(counter));
      backup += ".";
      backup += extension;
    }
  }
  if (move) {
    if (!numbered) remove_file_utf8(backup.c_str());
    return move_file(base.c_str(), backup.c_str());
  }
  return copy_file(backup.c_str(), base.c_str());
}

// --------------------------------------------------------- temporary files

namespace {
int create_temp_file(const char* folder, StrAsc& name) {
  create_nested_dir(folder);
  std::string pattern = native_path(folder);
  if (pattern.empty()) pattern = ".";
  if (pattern.back() != '/') pattern += '/';
  pattern += "QELXXXXXX";
  const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (descriptor < 0) throw Win32::OsException(utils_strings()[text_temp_failed].c_str());
  name = StrAsc(pattern);
  return descriptor;
}
}  // namespace

const char* make_temp_file_name(const char* folder, StrAsc& name) {
  ::close(create_temp_file(folder, name));
  return name.c_str();
}

std::FILE* open_temp_file(const char* folder, StrAsc& name, const char* mode) {
  const int descriptor = create_temp_file(folder, name);
  // The file exists already: open modes that create or truncate it are fine.
  std::FILE* file = fdopen(descriptor, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(descriptor);
    ::unlink(name.c_str());
    throw Win32::OsException(uint32(error), utils_strings()[text_temp_failed].c_str());
  }
  return file;
}

void ifstream_open_utf8(std::ifstream& stream, const char* name, std::ios::openmode mode) {
  stream.open(native_path(name), mode);
}

void ofstream_open_utf8(std::ofstream& stream, const char* name, std::ios::openmode mode) {
  stream.open(native_path(name), mode);
}

}  // namespace Qel
