// Values that the maker's programs keep per application and version under
// the maker's registry root "SOFTWARE\Tarvell".
#pragma once

#include "qel/core/strings.h"

#include <exception>

namespace Qel::Win32 {

enum class RegistryRoot { local_machine, current_user };
inline constexpr RegistryRoot hkey_local_machine = RegistryRoot::local_machine;
inline constexpr RegistryRoot hkey_current_user = RegistryRoot::current_user;

extern const char* const registry_root;  // "SOFTWARE\Tarvell"

class RegistryManager {
public:
  class InvalidVersion : public std::exception {
  public:
    const char* what() const noexcept override { return "Invalid version number specified"; }
  };

  // The version text must give at least two numbers (the version key is
  // "<major>.<minor>"); fewer throws InvalidVersion.
  RegistryManager(const StrAsc& application_name, const StrAsc& version_text);
  virtual ~RegistryManager() = default;

  // Reads leave the output unchanged when no key or value is found. Strings
  // of more than 260 bytes are not read.
  const char* read_string(StrAsc& out, const char* value_name, RegistryRoot root) const;
  uint32 read_dword(uint32& out, const char* value_name, RegistryRoot root) const;
  bool read_bool(bool& value, const char* value_name, RegistryRoot root) const;
  // "WorkDir" of the local machine, else the default folder <user data
  // folder>/Tarvell/<application>/<version key>/ (the user data folder of
  // qel::platform::user_data_folder, e.g. ~/.local/share); always ends with
  // a separator.
  const char* get_work_dir(StrAsc& out) const;
  void write_string(const StrAsc& value, const char* value_name, RegistryRoot root) const;
  void write_dword(uint32 value, const char* value_name, RegistryRoot root) const;
  void write_bool(bool value, const char* value_name, RegistryRoot root) const;
  void set_host(const StrAsc& host) { host_ = host; }
  const StrAsc& get_version_key() const { return version_key_; }
  // The first of the candidate key paths that exists; empty when none.
  StrAsc find_key(RegistryRoot root) const;

private:
  StrAsc with_host(StrAsc path) const;
  StrAsc application_;
  StrAsc version_key_;
  StrAsc host_;
};

const char* read_registry_value(StrAsc& out, const char* value_name, RegistryRoot root);
bool read_registry_dword(uint32& out, const char* value_name, RegistryRoot root);
bool write_registry_dword(uint32 value, const char* value_name, RegistryRoot root);
bool write_registry_string(const StrAsc& value, const char* value_name, const char* key_path,
                           RegistryRoot root);
// The work folder of an application (RegistryManager::get_work_dir).
const char* read_work_dir(StrAsc& out, const StrAsc& application_name,
                          const StrAsc& version_text);
StrAsc read_work_dir(const StrAsc& application_name, const StrAsc& version_text);

}  // namespace Qel::Win32
