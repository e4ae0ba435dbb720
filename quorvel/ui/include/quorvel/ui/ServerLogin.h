// The server login dialog without widgets: the remembered servers, the
// login file they are kept in and the server-address parser.
//
// The login file is XML: root "login" (attribute automatic="true" when
// automatic log-in is on), one "server" element per remembered server (at
// most ten, the current one first) with attribute "name" and, when the
// user asked to remember them, the elements "username" and "password"
// (the password enciphered with the stored-password key and written as
// upper-case hexadecimal). The file is written with mode 0600 through a
// temporary file and rename.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum TAddresstype { atIPV4, atIPV6 };

inline constexpr std::int32_t kDefaultServerPort = 6789;

// What the address parser found in a server text.
struct TServerAddress {
    std::string host;                 // an IPv6 host without its brackets
    std::optional<std::int32_t> port; // none when the text gave none
    TAddresstype kind = atIPV4;
    bool portTooLarge = false;        // a port above 65535 was given
};

// "server1:6790", "[fe80::1]:7000", "fe80::1" (IPv6 without a port),
// "fe80:ab::1" (stops after "fe80").
TServerAddress ParseServerAddress(std::string_view text);

class TServer {
public:
    const std::string& serverName() const { return FserverName; }
    const std::string& Host() const { return FHost; }
    std::int32_t ipPort() const { return FIPPort; }
    void SetHost(const std::string& host);
    void SetIpPort(std::int32_t port);

    std::string userName;
    std::string password;   // UTF-8, in clear only while in memory
    bool remember = false;

private:
    void Rename();
    std::string FserverName = "localhost";
    std::string FHost = "localhost";
    std::int32_t FIPPort = kDefaultServerPort;
};

// The dialog's server list and its login file.
class TLoginServers {
public:
    static constexpr std::size_t kMaxWritten = 10;
    static constexpr std::size_t kMaxFileSize = 1u << 20;

    std::vector<TServer> Servers;   // the first is the current server
    bool AutoLogin = false;
    bool ForceLocalHost = false;
    std::int32_t defaultLocalhostPort = kDefaultServerPort;
    std::string LoginFilename;

    // A problem worth telling the user without stopping (a file that does
    // not load, a password that does not decode, a save that failed).
    std::function<void(const std::string&)> OnNotice;

    // Replaces the list with the file's servers (a missing file is no
    // error) and applies the localhost rules.
    void loadLoginInfo(const std::string& fileName);
    // The same from the file's text (fileName only names it in messages).
    void loadLoginText(std::string_view xml, const std::string& fileName);
    // The document of the first ten servers.
    std::string LoginFileText() const;
    // Writes the login file; false (traced and noticed) when it failed.
    bool writeLoginInfo() const;

    // Moves the server with exactly this host and port to the front (or
    // adds one) and sets its credentials.
    void setServerInfo(const std::string& host, std::int32_t port, const std::string& user,
                       const std::string& password);
    // The entry whose server name equals text, letters in any case; -1 when none.
    int Find(std::string_view text) const;
    // OK of the dialog: the entered server goes to the front. False, with
    // the reason, for an empty text or a port above 65535.
    bool TakeEnteredServer(const std::string& text, const std::string& user, const std::string& password,
                           bool remember, std::string* error);

    const TServer* Current() const { return Servers.empty() ? nullptr : &Servers.front(); }

private:
    void ApplyLocalhostRules();
    void Notice(const std::string& text) const;
};

// The password element's text: enciphered, two upper-case hexadecimal
// digits per byte. Decoding gives nothing for a text that is not whole
// enciphered blocks.
std::string EncodeStoredPassword(const std::string& password);
std::optional<std::string> DecodeStoredPassword(std::string_view hex);

}  // namespace quorvel
