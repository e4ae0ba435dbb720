// A hierarchical key/value store in place of the Windows registry.
//
// Key paths use backslashes ("SOFTWARE\\Tarvell\\Quorvel"); key and value
// names compare without case (ASCII letters) and keep the case they were
// first written with.
// Values are strings or 32-bit numbers.
//
// LocalMachine keys live in <config dir>/registry, where the config dir is
// $QEL_CONFIG_DIR or else <folder of the running program>/../etc; the file is
// read-only when it cannot be written. CurrentUser keys live in
// $XDG_CONFIG_HOME/qel/registry (or ~/.config/qel/registry), mode 0600.
// Every write rewrites its file atomically. A missing or unreadable file
// reads as empty and is never replaced except by a write call. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

class Registry {
public:
    static std::optional<std::string> read_string(RegistryRoot root, std::string_view key_path,
                                                  std::string_view value_name);
    // A string value is not read as a number, nor a number as a string.
    static std::optional<std::uint32_t> read_dword(RegistryRoot root, std::string_view key_path,
                                                   std::string_view value_name);
    // Writes create missing keys. They return false when the store cannot
    // be written or the path is empty or malformed.
    static bool write_string(RegistryRoot root, std::string_view key_path,
                             std::string_view value_name, std::string_view value);
    static bool write_dword(RegistryRoot root, std::string_view key_path,
                            std::string_view value_name, std::uint32_t value);
    // Return whether something was removed.
    static bool delete_value(RegistryRoot root, std::string_view key_path,
                             std::string_view value_name);
    // Removes the key with all its subkeys and values.
    static bool delete_key(RegistryRoot root, std::string_view key_path);
    static bool key_exists(RegistryRoot root, std::string_view key_path);
    // Names in the case first written, in case-insensitive order.
    static std::vector<std::string> subkeys(RegistryRoot root, std::string_view key_path);
    static std::vector<std::string> value_names(RegistryRoot root, std::string_view key_path);

    // Redirects the two stores to the given files (tests); an empty name
    // restores the default location of that store. Drops cached contents.
    static void set_store_files(std::string machine_file, std::string user_file);
};

}  // namespace qel::platform
