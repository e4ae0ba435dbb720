#include "qel/core/registry_manager.h"

#include "qel/core/version_number.h"
#include "qel/platform/os.h"
#include "qel/platform/registry.h"

#include <string>

namespace Qel::Win32 {

const char* const registry_root = "SOFTWARE\\Tarvell";

namespace {

constexpr size_t longest_string = 260;

qel::platform::RegistryRoot platform_root(RegistryRoot root) {
  return root == RegistryRoot::local_machine ? qel::platform::RegistryRoot::LocalMachine
                                             : qel::platform::RegistryRoot::CurrentUser;
}

// A string value as read by the ANSI reader: up to the first zero byte;
// none when it is too long. A number reads as its four bytes.
bool read_text(StrAsc& out, RegistryRoot root, const char* key, const char* name) {
  using qel::platform::Registry;
  if (auto text = Registry::read_string(platform_root(root), key, name)) {
    if (text->size() > longest_string) return false;
    out = StrAsc(text->substr(0, text->find('\0')));
    return true;
  }
  return false;
}

}  // namespace

RegistryManager::RegistryManager(const StrAsc& application_name, const StrAsc& version_text)
    : application_(application_name), host_("localhost") {
  const VersionNumber version(version_text);
  if (version.size() < 2) throw InvalidVersion();
  version_key_ = StrAsc(std::to_string(version[0]) + "." + std::to_string(version[1]));
}

StrAsc RegistryManager::with_host(StrAsc path) const {
  if (host_ != "localhost") {
    path += "\\";
    path += host_;
  }
  return path;
}

StrAsc RegistryManager::find_key(RegistryRoot root) const {
  const StrAsc base(registry_root);
  StrAsc candidates[4];
  candidates[0] = base + "\\" + application_ + "\\" + version_key_;
  candidates[1] = base + " Demo\\" + application_ + "\\" + version_key_;
  candidates[2] = base + "\\" + application_;
  candidates[3] = base + " Demo\\" + application_;
  for (int i = version_key_.empty() ? 2 : 0; i < 4; ++i) {
    const StrAsc path = with_host(candidates[i]);
    if (qel::platform::Registry::key_exists(platform_root(root), path.c_str())) return path;
  }
  return StrAsc();
}

const char* RegistryManager::read_string(StrAsc& out, const char* value_name,
                                         RegistryRoot root) const {
  const StrAsc key = find_key(root);
  if (!key.empty()) read_text(out, root, key.c_str(), value_name);
  return out.c_str();
}

uint32 RegistryManager::read_dword(uint32& out, const char* value_name, RegistryRoot root) const {
  const StrAsc key = find_key(root);
  if (key.empty()) return out;
  if (auto value =
          qel::platform::Registry::read_dword(platform_root(root), key.c_str(), value_name))
    out = *value;
  return out;
}

bool RegistryManager::read_bool(bool& value, const char* value_name, RegistryRoot root) const {
  uint32 number = value ? 1 : 0;
  read_dword(number, value_name, root);
  value = number != 0;
  return value;
}

const char* RegistryManager::get_work_dir(StrAsc& out) const {
  out = "";
  read_string(out, "WorkDir", RegistryRoot::local_machine);
  if (out.empty()) {
    // The user's data folder, never the home folder itself.
    const std::string data = qel::platform::user_data_folder();
    out = data.empty() ? "/tmp/" : data.c_str();
    out += "Tarvell/";
    out += application_;
    out += "/";
    if (!version_key_.empty()) {
      out += version_key_;
      out += "/";
    }
  } else if (out.last() != '\\' && out.last() != '/') {
    out += out.view().find('/') != std::string_view::npos ? "/" : "\\";
  }
  return out.c_str();
}

void RegistryManager::write_string(const StrAsc& value, const char* value_name,
                                   RegistryRoot root) const {
  const StrAsc key =
      with_host(StrAsc(registry_root) + "\\" + application_ + "\\" + version_key_);
  write_registry_string(value, value_name, key.c_str(), root);
}

void RegistryManager::write_dword(uint32 value, const char* value_name, RegistryRoot root) const {
  const StrAsc key =
      with_host(StrAsc(registry_root) + "\\" + application_ + "\\" + version_key_);
  qel::platform::Registry::write_dword(platform_root(root), key.c_str(), value_name, value);
}

void RegistryManager::write_bool(bool value, const char* value_name, RegistryRoot root) const {
  write_dword(value ? 1 : 0, value_name, root);
}

const char* read_registry_value(StrAsc& out, const char* value_name, RegistryRoot root) {
  read_text(out, root, registry_root, value_name);
  return out.c_str();
}

bool read_registry_dword(uint32& out, const char* value_name, RegistryRoot root) {
  auto value = qel::platform::Registry::read_dword(platform_root(root), registry_root, value_name);
  if (!value) return false;
  out = *value;
  return true;
}

bool write_registry_dword(uint32 value, const char* value_name, RegistryRoot root) {
  return qel::platform::Registry::write_dword(platform_root(root), registry_root, value_name,
                                              value);
}

bool write_registry_string(const StrAsc& value, const char* value_name, const char* key_path,
                           RegistryRoot root) {
  return qel::platform::Registry::write_string(platform_root(root), key_path, value_name,
                                               value.view());
}

const char* read_work_dir(StrAsc& out, const StrAsc& application_name,
                          const StrAsc& version_text) {
  return RegistryManager(application_name, version_text).get_work_dir(out);
}

StrAsc read_work_dir(const StrAsc& application_name, const StrAsc& version_text) {
  StrAsc out;
  read_work_dir(out, application_name, version_text);
  return out;
}

}  // namespace Qel::Win32
