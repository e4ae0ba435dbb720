#include "netmap_files_fuzz.h"

#include "quorvel/netmap/QelUSBDrivers.h"
#include "quorvel/netmap/SettingsDef.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quorvel::fuzz {

namespace {

void files_require(bool holds) {
    if (!holds) std::abort();
}

// A library folder of this process's own under the temporary folder.
struct FilesFuzzFolder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("netmap-files-fuzz-" + std::to_string(::getpid()));
    FilesFuzzFolder() { std::filesystem::create_directories(dir); }
    ~FilesFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

int netmap_files_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        settingsdef::TSettingsLibrary library;
        library.OnError = [](const std::string&) {};   // a reason for each text refused
        library.LoadFromText(text);
        const std::size_t held = library.SettingDefinitions().size() + library.OrvaneSettingDefinitions().size() +
                                 library.CollectAreaSettingDefinitions().size();
        files_require(held <= text.size());
        return 0;
    }
    static FilesFuzzFolder folder;
    std::ofstream(folder.dir / "usb-drivers.xml", std::ios::binary | std::ios::trunc).write(text.data(),
                                                                                           std::streamsize(text.size()));
    TUSBDrivers drivers(folder.dir.string());
    files_require(drivers.Entries().size() <= text.size());
    for (const TUSBEntry& e : drivers.Entries()) {
        if (e.inf_file.empty()) continue;
        const std::filesystem::path inf(e.inf_file);
        files_require(!inf.is_absolute());
        for (const auto& part : inf.lexically_normal()) files_require(part != "..");
    }
    return 0;
}

}  // namespace quorvel::fuzz
