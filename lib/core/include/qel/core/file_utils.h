// Files, folders and paths. Names are UTF-8; "\" and "/" both separate
// folders. Operations that return bool, 0 or null do not throw.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/strings.h"

#include <cstdio>
#include <fstream>

namespace Qel {

// Creates the folder and every missing parent. An empty path does nothing.
// Throws OsException "Unable to create %1% directory" or MsgExcept
// "%1% is not a directory".
void create_nested_dir(const char* path);
void create_file_path_dir(const char* file_path);
bool copy_file(const char* destination, const char* source);
bool move_file(const char* source, const char* destination);
bool remove_file(const char* name);
int remove_file_utf8(const char* name);
// Deletes the folder's contents and, with remove_self, the folder. A
// read-only entry is not deleted and makes the result false (the walk goes
// on; the folder itself then stays). Symbolic links are removed, never
// followed.
bool remove_directory(const char* path, bool remove_self);
bool file_exists(const char* name);
std::FILE* open_file(const char* name, const char* mode);
std::FILE* open_file(const StrUni& name, const StrUni& mode);
int get_file_handle(std::FILE* file);
int file_seek(std::FILE* file, int64 offset, int origin);
int64 file_tell(std::FILE* file);
int64 get_file_length(std::FILE* file);
// Throw OsException "File read error" / "File write error" on a short count.
void fread_checked(void* buffer, uint32 size, uint32 count, std::FILE* file);
void fwrite_checked(const void* buffer, uint32 size, uint32 count, std::FILE* file);
// The offset of the last occurrence of the pattern that ends at or before
// the current position (the file is left there); the file's length (file at
// its end) when there is none; 0 for an empty pattern.
int64 search_file_backwards(std::FILE* file, const uint8* pattern, uint32 length);
uint32 file_crc32(std::FILE* file);
bool set_file_time(const char* name, const LgrDate& time);
uint64 get_disk_free_space(const char* path);
bool backup_file(const char* file_name, const char* extension, bool numbered, bool move);

// A new, already created, empty file in folder (mode 0600); its name goes
// into name. Throws OsException "temporary file creation failed".
const char* make_temp_file_name(const char* folder, StrAsc& name);
// Creates a temporary file as above and opens it with mode.
std::FILE* open_temp_file(const char* folder, StrAsc& name, const char* mode);

void split_file_path(StrAsc* folder, StrAsc* name, const StrAsc& path);
const char* get_path_from_file_path(StrAsc& folder, const char* path);
const char* get_name_from_file_path(StrAsc& name, const char* path);
bool is_reserved_file_name(const char* path);
const char* make_short_file_name(StrAsc& out, const char* name);
const char* get_program_dir(StrAsc& out);
StrAsc get_program_dir();

// The path as the system takes it: every "\" becomes "/".
std::string native_path(const char* path);

// Streams opened under a UTF-8 name.
using ofstream = std::ofstream;
using ifstream = std::ifstream;
void ifstream_open_utf8(std::ifstream& stream, const char* name,
                        std::ios::openmode mode = std::ios::in);
void ofstream_open_utf8(std::ofstream& stream, const char* name,
                        std::ios::openmode mode = std::ios::out);

}  // namespace Qel
