#include "quorvel/ui/ServerLogin.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelEncryption.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/codepage.h"
#include "qel/platform/files.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {

namespace {

bool LoginIsHexDigit(char c) { return qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c)) >= 0; }

// A host as the list keeps it: an IPv6 address in square brackets.
std::string LoginListHost(const TServerAddress& a) {
    return a.kind == atIPV6 ? "[" + a.host + "]" : a.host;
}

// The server an address names, with a name that reads back as itself. A
// host holding brackets or colons of its own (an unclosed "[", a "]" inside)
// reads back as another host, so the name is read again until it no longer
// changes; nothing when it does not settle or names a port above 65535.
std::optional<TServer> LoginSettledServer(TServerAddress address) {
    for (int pass = 0; pass < 4 && !address.portTooLarge; ++pass) {
        TServer server;
        server.SetHost(LoginListHost(address));
        server.SetIpPort(address.port.value_or(kDefaultServerPort));
        // An empty name is read as localhost.
        const std::string& name = server.serverName();
        address = ParseServerAddress(name.empty() ? std::string_view("localhost") : std::string_view(name));
        if (!address.portTooLarge && LoginListHost(address) == server.Host() &&
            address.port.value_or(kDefaultServerPort) == server.ipPort())
            return server;
    }
    return std::nullopt;
}

}  // namespace

TServerAddress ParseServerAddress(std::string_view text) {
    enum class St { Start, Bracketed, AfterBracket, Port, Plain, PlainPort, Ipv6Rest, Done };
    TServerAddress out;
    std::string portText;
    St st = St::Start;
    std::size_t i = 0;
    while (i < text.size() && st != St::Done) {
        const char c = text[i];
        switch (st) {
        case St::Start:
            if (c == '[') {
                st = St::Bracketed;
                ++i;
            } else {
                st = St::Plain;   // handled there, not consumed here
            }
            break;
        case St::Bracketed:
            if (c == ']') {
                out.kind = atIPV6;
                st = St::AfterBracket;
            } else {
                out.host += c;
            }
            ++i;
            break;
        case St::AfterBracket:
            if (c == ':') st = St::Port, ++i;
            else st = St::Done;
            break;
        case St::Port:
            if (c >= '0' && c <= '9') portText += c, ++i;
            else st = St::Done;
            break;
        case St::Plain:
            if (c == ':') st = St::PlainPort;
            else if (c == ' ') st = St::Done;
            else out.host += c;
            if (st != St::Done) ++i;
            break;
        case St::PlainPort:
            if (c >= '0' && c <= '9') {
                portText += c;
                ++i;
            } else if (c == ':') {
                out.host += ":" + portText + ":";
                portText.clear();
                st = St::Ipv6Rest;
                ++i;
            } else {
                st = St::Done;
            }
            break;
        case St::Ipv6Rest:
            if (c == ':' || LoginIsHexDigit(c)) {
                out.host += c;
                out.kind = atIPV6;
                ++i;
            } else {
                st = St::Done;
            }
            break;
        case St::Done: break;
        }
    }
    if (!portText.empty()) {
        // Bounded before conversion: no port has more than five digits.
        const auto first = portText.find_first_not_of('0');
        const std::string digits = first == std::string::npos ? "0" : portText.substr(first);
        if (digits.size() > 5 || std::stol(digits) > 65535) out.portTooLarge = true;
        else out.port = static_cast<std::int32_t>(std::stol(digits));
    }
    return out;
}

// ---- TServer --------------------------------------------------------------------------

void TServer::SetHost(const std::string& host) {
    FHost = host;
    Rename();
}

void TServer::SetIpPort(std::int32_t port) {
    FIPPort = port;
    Rename();
}

void TServer::Rename() {
    FserverName = FIPPort == kDefaultServerPort ? FHost : FHost + ":" + std::to_string(FIPPort);
}

// ---- stored passwords -----------------------------------------------------------------

std::string EncodeStoredPassword(const std::string& password) {
    static const char kDigits[] = "0123456789ABCDEF";
    const std::string data = EncryptString(password);
    std::string hex;
    hex.reserve(data.size() * 2);
    for (unsigned char b : data) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::optional<std::string> DecodeStoredPassword(std::string_view hex) {
    if (hex.empty() || hex.size() % 16 != 0 || !std::all_of(hex.begin(), hex.end(), LoginIsHexDigit))
        return std::nullopt;
    std::string data(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] =
            static_cast<char>(qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(hex[2 * i])) * 16 +
                              qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(hex[2 * i + 1])));
    return DecryptString(data);
}

// ---- the login file -------------------------------------------------------------------

void TLoginServers::Notice(const std::string& text) const {
    if (OnNotice) OnNotice(text);
}

void TLoginServers::loadLoginInfo(const std::string& fileName) {
    LoginFilename = fileName;
    Servers.clear();
    std::error_code ec;
    if (!fileName.empty() && std::filesystem::is_regular_file(fileName, ec)) {
        const auto size = std::filesystem::file_size(fileName, ec);
        std::string text;
        if (!ec && size <= kMaxFileSize) {
            std::ifstream in(fileName, std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        if (ec || size > kMaxFileSize) {
            const std::string details = fileName + ". The file is larger than a login file can be.";
            DebugTrace("XPObjModel Error: Error loading " + details);
            Notice("Error loading " + details);
        } else {
            loadLoginText(text, fileName);
            LoginFilename = fileName;
            return;
        }
    }
    ApplyLocalhostRules();
}

void TLoginServers::loadLoginText(std::string_view xml, const std::string& fileName) {
    LoginFilename = fileName;
    Servers.clear();
    AutoLogin = false;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        const std::string details = fileName + ". " + parsed.description() + " at offset " +
                                    std::to_string(parsed.offset);
        DebugTrace("XPObjModel Error: Error loading " + details);
        Notice("Error loading " + details);
    }
    // A document that failed part-way keeps what was read before the fault.
    const pugi::xml_node root = doc.document_element();
    if (root) {
        AutoLogin = std::string_view(root.attribute("automatic").value()) == "true";
        for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element || std::string_view(node.name()) != "server") continue;
            std::string name = node.attribute("name").value();
            if (name.empty()) name = "localhost";
            const TServerAddress address = ParseServerAddress(name);
            if (address.portTooLarge) {
                Notice("The server \"" + name + "\" in " + fileName + " names a port above 65535 and was left out.");
                continue;
            }
            std::optional<TServer> settled = LoginSettledServer(address);
            if (!settled) {
                Notice("The server \"" + name + "\" in " + fileName + " is no server address and was left out.");
                continue;
            }
            TServer server = std::move(*settled);
            if (pugi::xml_node user = node.child("username")) {
                server.remember = true;
                server.userName = user.text().get();
            }
            if (pugi::xml_node pass = node.child("password")) {
                server.remember = true;
                if (auto clear = DecodeStoredPassword(pass.text().get())) {
                    server.password = *clear;
                } else {
                    Notice("The stored password of the server \"" + server.serverName() +
                           "\" could not be read. Please enter it again.");
                }
            }
            Servers.push_back(std::move(server));
        }
    }
    ApplyLocalhostRules();
}

void TLoginServers::ApplyLocalhostRules() {
    auto local = std::find_if(Servers.begin(), Servers.end(),
                              [](const TServer& s) { return text::same(s.Host(), "localhost"); });
    if (Servers.empty() || (ForceLocalHost && local == Servers.end())) {
        TServer server;
        server.SetHost("localhost");
        server.SetIpPort(defaultLocalhostPort);
        Servers.insert(Servers.begin(), std::move(server));
        AutoLogin = false;
    } else if (ForceLocalHost && local != Servers.begin()) {
        TServer moved = std::move(*local);
        Servers.erase(local);
        Servers.insert(Servers.begin(), std::move(moved));
        AutoLogin = false;
    }
}

std::string TLoginServers::LoginFileText() const {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("login");
    if (AutoLogin) root.append_attribute("automatic") = "true";
    for (std::size_t i = 0; i < Servers.size() && i < kMaxWritten; ++i) {
        const TServer& s = Servers[i];
        pugi::xml_node node = root.append_child("server");
        node.append_attribute("name") = s.serverName().c_str();
        if (!s.remember) continue;
        node.append_child("username").text() = s.userName.c_str();
        node.append_child("password").text() = EncodeStoredPassword(s.password).c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

bool TLoginServers::writeLoginInfo() const {
    std::string error;
    const std::filesystem::path path(LoginFilename);
    bool ok = !LoginFilename.empty();
    if (!ok) error = "no login file name";
    if (ok && path.has_parent_path())
        ok = qel::platform::create_private_directories(path.parent_path().string(), &error);
    if (ok) ok = qel::platform::write_file_atomically(LoginFilename, LoginFileText(), 0600, &error);
    if (!ok) {
        DebugTrace("QELSecurityDialog: the login file " + LoginFilename + " was not saved: " + error);
        Notice("The list of servers could not be saved to " + LoginFilename + ": " + error);
    }
    return ok;
}

void TLoginServers::setServerInfo(const std::string& host, std::int32_t port, const std::string& user,
                                  const std::string& password) {
    auto it = std::find_if(Servers.begin(), Servers.end(),
                           [&](const TServer& s) { return s.Host() == host && s.ipPort() == port; });
    TServer server;
    if (it != Servers.end()) {
        server = std::move(*it);
        Servers.erase(it);
    } else {
        server.SetHost(host);
        server.SetIpPort(port);
    }
    server.userName = user;
    server.password = password;
    Servers.insert(Servers.begin(), std::move(server));
}

int TLoginServers::Find(std::string_view text) const {
    for (std::size_t i = 0; i < Servers.size(); ++i)
        if (text::same(Servers[i].serverName(), text)) return static_cast<int>(i);
    return -1;
}

bool TLoginServers::TakeEnteredServer(const std::string& text, const std::string& user, const std::string& password,
                                      bool remember, std::string* error) {
    if (text.empty()) {
        if (error) *error = GetTranslatedString("STR_EnterServerName", "QelSecurityDialogForm", "Enter a Server Name");
        return false;
    }
    const TServerAddress address = ParseServerAddress(text);
    if (address.portTooLarge) {
        if (error) *error = "The port of the server address must be a number from 0 to 65535.";
        return false;
    }
    const std::optional<TServer> settled = LoginSettledServer(address);
    if (!settled) {
        if (error) *error = "\"" + text + "\" is no server address.";
        return false;
    }
    TServer server;
    const int found = Find(text);
    if (found >= 0) {
        server = std::move(Servers[static_cast<std::size_t>(found)]);
        Servers.erase(Servers.begin() + found);
    }
    server.SetHost(settled->Host());
    server.SetIpPort(settled->ipPort());
    server.userName = user;
    server.password = password;
    server.remember = remember;
    Servers.insert(Servers.begin(), std::move(server));
    return true;
}

}  // namespace quorvel
