#include "send_fuzz.h"

#include "quorvel/ui/ProgramSend.h"
#include "quorvel/ui/ServerLogin.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quorvel::fuzz {

int login_file_one_input(const std::uint8_t* data, std::size_t size) {
    TLoginServers servers;
    servers.loadLoginText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    if (servers.Servers.empty()) std::abort();
    // Once written, the list survives further round trips unchanged (the
    // first may still settle names such as an empty host).
    TLoginServers again;
    again.loadLoginText(servers.LoginFileText(), "again.xml");
    const std::string twice = again.LoginFileText();
    TLoginServers third;
    third.loadLoginText(twice, "third.xml");
    if (third.LoginFileText() != twice) std::abort();
    return 0;
}

int server_address_one_input(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TServerAddress a = ParseServerAddress(text);
    if (a.host.size() > text.size() + 2) std::abort();
    if (a.port && (*a.port < 0 || *a.port > 65535)) std::abort();
    if (a.port && a.portTooLarge) std::abort();
    return 0;
}

namespace {

// A folder of this process's own for the program files.
struct SendFuzzFolder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("send-fuzz-" + std::to_string(::getpid()));
    SendFuzzFolder() { std::filesystem::create_directories(dir); }
    ~SendFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

int program_file_one_input(const std::uint8_t* data, std::size_t size) {
    static SendFuzzFolder folder;
    const std::string program = (folder.dir / "prog.qpb").string();
    std::ofstream(program, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                     std::streamsize(size));
    std::string compressedName, error;
    TCompressedProgram result;
    if (CompressProgramFile(program, &compressedName, &result, &error)) {
        if (result.after > result.before) std::abort();
        std::ifstream in(compressedName, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string joined;
        for (const std::string& line : result.lines) joined += line + "\r\n";
        if (written != joined) std::abort();
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "prog.qpb" && name != "prog_str.qpb") std::abort();   // a temporary file left behind
    }
    return 0;
}

}  // namespace quorvel::fuzz
