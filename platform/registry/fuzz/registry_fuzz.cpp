#include "registry_fuzz.h"

#include "qel/platform/registry.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qel::platform::fuzz {

namespace {

using RegistryEntries = std::map<std::string, std::string>;

// Every value under key (its path and name, then "s" or "d" and the value).
void registry_walk(const std::string& key, int depth, RegistryEntries& out) {
    if (depth > 32 || out.size() > 4096) return;
    for (const std::string& name : Registry::value_names(RegistryRoot::LocalMachine, key)) {
        std::string value;
        if (auto s = Registry::read_string(RegistryRoot::LocalMachine, key, name)) value = "s" + *s;
        else if (auto d = Registry::read_dword(RegistryRoot::LocalMachine, key, name)) value = "d" + std::to_string(*d);
        else value = "?";
        out[key + '\n' + name] = value;
    }
    for (const std::string& sub : Registry::subkeys(RegistryRoot::LocalMachine, key))
        registry_walk(key.empty() ? sub : key + "\\" + sub, depth + 1, out);
}

struct RegistryFuzzFolder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("registry-fuzz-" + std::to_string(::getpid()));
    ~RegistryFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

int registry_file_one_input(const std::uint8_t* data, std::size_t size) {
    static RegistryFuzzFolder folder;
    std::error_code ec;
    std::filesystem::remove_all(folder.dir, ec);
    std::filesystem::create_directories(folder.dir, ec);
    const std::string machine = (folder.dir / "registry").string();
    const std::string user = (folder.dir / "user").string();
    std::ofstream(machine, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Registry::set_store_files(machine, user);

    RegistryEntries before;
    registry_walk("", 0, before);
    const bool compared = before.size() <= 4096;
    const std::string probe = "QelFuzzProbe\\Written";
    if (Registry::write_string(RegistryRoot::LocalMachine, probe, "v", "1")) {
        before[probe + "\nv"] = "s1";
        Registry::set_store_files(machine, user);   // read from the file again
        RegistryEntries after;
        registry_walk("", 0, after);
        if (compared && after.size() <= 4096 && after != before) std::abort();
    }
    Registry::set_store_files("", "");
    return 0;
}

}  // namespace qel::platform::fuzz
