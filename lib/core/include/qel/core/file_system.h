// File-system entries, drive roots and read-only file mappings.
//
// Paths are UTF-8; "\" is taken as a separator as well as "/". Entries are
// examined without following symbolic links: a link is an entry of its own,
// never the folder or file it points to.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/strings.h"

#include <list>
#include <vector>

namespace Qel::Win32 {

class FileSystemObject {
public:
  static constexpr uint32 flag_root = 0x001;
  static constexpr uint32 flag_directory = 0x002;
  static constexpr uint32 flag_read_only = 0x004;
  static constexpr uint32 flag_hidden = 0x008;
  static constexpr uint32 flag_symlink = 0x200;

  FileSystemObject() = default;
  explicit FileSystemObject(const char* path) { read(path); }
  FileSystemObject(const FileSystemObject&) = default;
  FileSystemObject& operator=(const FileSystemObject&) = default;
  virtual ~FileSystemObject() = default;

  void read(const char* path);
  StrAsc& get_complete_name(StrAsc& out) const;
  // Entries of this folder whose names match the pattern ("*" and "?";
  // "*.*" matches every name), "." and ".." included.
  void get_children(std::list<FileSystemObject>& children, const char* pattern) const;
  StrAsc& get_drive_root(StrAsc& out) const;
  void get_disk_space(uint64& total, uint64& free) const;

  bool get_exists() const { return exists; }
  // True also for a symbolic link that leads to a folder (is_symlink tells).
  bool is_directory() const { return (flags & flag_directory) != 0; }
  bool is_root() const { return (flags & flag_root) != 0; }
  bool is_read_only() const { return (flags & flag_read_only) != 0; }
  bool is_symlink() const { return (flags & flag_symlink) != 0; }
  const StrAsc& get_name() const { return name; }
  const StrAsc& get_directory() const { return directory; }
  uint32 get_flags() const { return flags; }
  uint64 get_size() const { return size; }
  const LgrDate& get_last_write_time() const { return last_write_time; }

  bool exists = false;
  StrAsc name;
  StrAsc directory;
  uint32 flags = 0;
  LgrDate creation_time;
  LgrDate last_access_time;
  LgrDate last_write_time;
  uint64 size = 0;

private:
  void take_status(const char* full_path);
};

class DriveInfo {
public:
  explicit DriveInfo(const char* root);
  const char* get_type_name() const;
  void get_space(uint64& total, uint64& free) const;
  StrAsc root;
  int drive_type;
};
void list_drives(std::list<DriveInfo>& drives);

class ReadOnlyFileMapping {
public:
  // Throws OsException "file open failed".
  explicit ReadOnlyFileMapping(const char* file_name);
  ReadOnlyFileMapping(const ReadOnlyFileMapping&) = delete;
  ReadOnlyFileMapping& operator=(const ReadOnlyFileMapping&) = delete;
  ~ReadOnlyFileMapping();

  uint64 get_file_size() const { return size_; }
  // Length 0 maps to the end of the file. Throws OsException "open_view failure".
  const void* open_view(uint32 offset_low, uint32 offset_high, uint32 length);
  void close_view(const void* start);

private:
  struct View {
    const void* start;
    void* base;
    size_t length;
  };
  int file_;
  uint64 size_;
  std::vector<View> views_;
};

}  // namespace Qel::Win32
