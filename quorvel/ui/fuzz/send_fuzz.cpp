#include "send_fuzz.h"

#include "quorvel/ui/ServerLogin.h"

#include <cstdlib>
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

}  // namespace quorvel::fuzz
