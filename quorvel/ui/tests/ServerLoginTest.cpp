// The login dialog's server list and login file, and the address parser.
#include "quorvel/ui/ServerLogin.h"

#include "send_fuzz.h"

#include "quorvel/client/QelEncryption.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quorvel::TLoginServers;
using quorvel::TServerAddress;

struct LoginDir {
    fs::path dir;
    LoginDir() {
        dir = fs::temp_directory_path() / ("qlogin-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~LoginDir() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

std::string LoginSlurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ServerAddress, ParsesHostPortAndKind) {
    struct Case {
        const char* text;
        const char* host;
        int port;   // -1: none
        quorvel::TAddresstype kind;
        bool tooLarge;
    };
    const Case cases[] = {
        {"server1:6790", "server1", 6790, quorvel::atIPV4, false},
        {"[fe80::1]:7000", "fe80::1", 7000, quorvel::atIPV6, false},
        {"fe80::1", "fe80::1", -1, quorvel::atIPV6, false},
        {"fe80:ab::1", "fe80", -1, quorvel::atIPV4, false},
        {"myhost", "myhost", -1, quorvel::atIPV4, false},
        {"my host:7000", "my", -1, quorvel::atIPV4, false},
        {"[::1]x:5", "::1", -1, quorvel::atIPV6, false},
        {"host:65535", "host", 65535, quorvel::atIPV4, false},
        {"host:65536", "host", -1, quorvel::atIPV4, true},
        {"host:00000000000000000000080", "host", 80, quorvel::atIPV4, false},
        {"host:99999999999999999999999", "host", -1, quorvel::atIPV4, true},
    };
    for (const Case& c : cases) {
        const TServerAddress a = quorvel::ParseServerAddress(c.text);
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port.value_or(-1), c.port) << c.text;
        EXPECT_EQ(a.kind, c.kind) << c.text;
        EXPECT_EQ(a.portTooLarge, c.tooLarge) << c.text;
    }
}

TEST(LoginFile, WritesTheFirstTenServersWithNamesAndCredentials) {
    TLoginServers list;
    list.Servers.clear();
    for (int i = 0; i < 11; ++i) list.setServerInfo("host" + std::to_string(i), 6789, "", "");
    list.setServerInfo("myhost", 7000, "ann", "secret");
    list.Servers.front().remember = true;
    list.setServerInfo("myhost", 6789, "bob", "pw");
    list.setServerInfo("[fe80::1]", 7000, "", "");
    const std::string text = list.LoginFileText();
    // The layout: root "login", one "server" per entry, credentials only when remembered.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<login>\n  <server name=\"[fe80::1]:7000\" />\n"
                         "  <server name=\"myhost\" />\n  <server name=\"myhost:7000\">\n    <username>ann</username>\n"
                         "    <password>",
                         0),
              0u)
        << text;
    std::size_t servers = 0;
    for (std::size_t at = text.find("<server "); at != std::string::npos; at = text.find("<server ", at + 1)) ++servers;
    EXPECT_EQ(servers, 10u);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("host0\""), std::string::npos);   // the eleventh and beyond are not written

    TLoginServers back;
    back.loadLoginText(text, "login.xml");
    ASSERT_EQ(back.Servers.size(), 10u);
    EXPECT_EQ(back.Servers[0].Host(), "[fe80::1]");
    EXPECT_EQ(back.Servers[0].ipPort(), 7000);
    EXPECT_FALSE(back.Servers[1].remember);
    EXPECT_EQ(back.Servers[1].userName, "");
    EXPECT_TRUE(back.Servers[2].remember);
    EXPECT_EQ(back.Servers[2].userName, "ann");
    EXPECT_EQ(back.Servers[2].password, "secret");
    EXPECT_FALSE(back.AutoLogin);
}

TEST(LoginFile, PasswordsAreWholeEncipheredBlocksInUpperCaseHex) {
    const std::string empty = quorvel::EncodeStoredPassword("");
    EXPECT_EQ(empty.size(), 16u);
    const std::string nine = quorvel::EncodeStoredPassword("123456789");
    EXPECT_EQ(nine.size(), 32u);
    EXPECT_EQ(nine.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The bytes are the stored-password cipher's, high nibble first.
    const std::string raw = quorvel::EncryptString("123456789");
    char first[3];
    std::snprintf(first, sizeof first, "%02X", static_cast<unsigned char>(raw[0]));
    EXPECT_EQ(nine.substr(0, 2), first);
    EXPECT_EQ(quorvel::DecodeStoredPassword(nine).value_or("?"), "123456789");
    EXPECT_EQ(quorvel::DecodeStoredPassword(empty).value_or("?"), "");
    for (const char* bad : {"", "0123", "0123456789ABCDE", "0123456789ABCDEG", "0123456789ABCDEF01"})
        EXPECT_FALSE(quorvel::DecodeStoredPassword(bad)) << bad;
}

TEST(LoginFile, ReadsFlagsAndAppliesTheLocalhostRules) {
    std::vector<std::string> notices;
    const auto load = [&](const std::string& xml, bool force) {
        TLoginServers l;
        l.ForceLocalHost = force;
        l.defaultLocalhostPort = 6790;
        l.OnNotice = [&](const std::string& t) { notices.push_back(t); };
        l.loadLoginText(xml, "login.xml");
        return l;
    };
    EXPECT_FALSE(load("<login automatic=\"TRUE\"><server name=\"a\"/></login>", false).AutoLogin);
    EXPECT_TRUE(load("<login automatic=\"true\"><server name=\"a\"/></login>", false).AutoLogin);

    // Forced localhost moves to the front and clears automatic log-in ...
    auto moved = load("<login automatic=\"true\"><server name=\"a\"/><server name=\"LocalHost:7000\"/></login>", true);
    ASSERT_EQ(moved.Servers.size(), 2u);
    EXPECT_EQ(moved.Servers[0].serverName(), "LocalHost:7000");
    EXPECT_FALSE(moved.AutoLogin);
    // ... is kept as read when already first ...
    auto first = load("<login automatic=\"true\"><server/><server name=\"a\"/></login>", true);
    EXPECT_EQ(first.Servers[0].serverName(), "localhost");
    EXPECT_TRUE(first.AutoLogin);
    // ... and is added with the default local port when missing.
    auto added = load("<login automatic=\"true\"><server name=\"a\"/></login>", true);
    ASSERT_EQ(added.Servers.size(), 2u);
    EXPECT_EQ(added.Servers[0].serverName(), "localhost:6790");
    EXPECT_FALSE(added.AutoLogin);
    EXPECT_TRUE(notices.empty());

    // A password that is not whole blocks reads as empty with a notice; a
    // port above 65535 drops its server; the servers after them still load.
    auto odd = load("<login><server name=\"a\"><username>u</username><password>ABC</password></server>"
                    "<server name=\"b:70000\"/><server name=\"c\"/></login>",
                    false);
    ASSERT_EQ(odd.Servers.size(), 2u);
    EXPECT_EQ(odd.Servers[0].password, "");
    EXPECT_TRUE(odd.Servers[0].remember);
    EXPECT_EQ(odd.Servers[1].serverName(), "c");
    EXPECT_EQ(notices.size(), 2u);

    // A broken document keeps the servers read before the fault.
    notices.clear();
    auto broken = load("<login><server name=\"a\"/><server name=\"b\"/><serv", false);
    EXPECT_GE(broken.Servers.size(), 1u);
    EXPECT_EQ(broken.Servers[0].serverName(), "a");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("Error loading login.xml. ", 0), 0u);
}

TEST(LoginFile, SavedOwnerOnlyAndAFailedSaveIsNoticed) {
    LoginDir d;
    TLoginServers list;
    list.LoginFilename = d.file("sub/login.xml");
    list.TakeEnteredServer("myhost:7000", "ann", "pw", true, nullptr);
    ASSERT_TRUE(list.writeLoginInfo());
    struct stat st {};
    ASSERT_EQ(::stat(list.LoginFilename.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(list.LoginFilename + ".tmp"));

    TLoginServers back;
    back.loadLoginInfo(list.LoginFilename);
    EXPECT_EQ(back.Servers[0].serverName(), "myhost:7000");
    EXPECT_EQ(back.Servers[0].password, "pw");
    // A missing file gives the localhost entry alone.
    back.loadLoginInfo(d.file("none.xml"));
    ASSERT_EQ(back.Servers.size(), 1u);
    EXPECT_EQ(back.Servers[0].serverName(), "localhost");

    if (::geteuid() != 0) {
        std::vector<std::string> notices;
        list.OnNotice = [&](const std::string& t) { notices.push_back(t); };
        fs::permissions(d.dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(list.writeLoginInfo());
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(LoginSlurp(list.LoginFilename).find("pw"), std::string::npos);
    }
}

TEST(LoginFile, EnteredServersGoToTheFront) {
    TLoginServers list;
    list.loadLoginText("<login><server name=\"a\"/><server name=\"B:7000\"/></login>", "x");
    std::string error;
    EXPECT_FALSE(list.TakeEnteredServer("", "u", "p", false, &error));
    EXPECT_EQ(error, "Enter a Server Name");
    EXPECT_FALSE(list.TakeEnteredServer("c:65536", "u", "p", false, &error));
    ASSERT_TRUE(list.TakeEnteredServer("b:7000", "u", "p", true, &error));
    ASSERT_EQ(list.Servers.size(), 2u);   // the matching entry is reused
    EXPECT_EQ(list.Servers[0].serverName(), "b:7000");
    EXPECT_EQ(list.Find("A"), 1);
    ASSERT_TRUE(list.TakeEnteredServer("fe80::1", "", "", false, &error));
    EXPECT_EQ(list.Servers[0].Host(), "[fe80::1]");
    EXPECT_EQ(list.Servers[0].serverName(), "[fe80::1]");
}

TEST(LoginFile, AWrittenNameReadsBackUnchanged) {
    // Hosts with brackets or colons of their own, entered and read from a
    // file: what is written once reads back and is written again alike.
    const std::pair<const char*, const char*> names[] = {
        {"x]y:9::1", "x]y:9::1"},
        {"[:9::::0\xff<b>", "[:9::::0\xff&lt;b&gt;"},
        {"[:9::::0\xff]x:7", "[:9::::0\xff]x:7"},
        {"[fe80::1", "[fe80::1"},
        {":", ":"},
    };
    for (const auto& [entered, attribute] : names) {
        TLoginServers typed;
        typed.Servers.clear();
        std::string error;
        ASSERT_TRUE(typed.TakeEnteredServer(entered, "", "", false, &error)) << entered << ": " << error;
        TLoginServers loaded;
        loaded.loadLoginText(std::string("<login><server name=\"") + attribute + "\"/></login>", "x");
        for (const TLoginServers* list : {&typed, &loaded}) {
            const std::string once = list->LoginFileText();
            TLoginServers back;
            back.loadLoginText(once, "once");
            EXPECT_EQ(back.LoginFileText(), once) << entered;
            EXPECT_EQ(back.Servers.front().serverName(), list->Servers.front().serverName()) << entered;
        }
    }
}

TEST(SendFuzzCorpora, ReplayCleanly) {
    const std::pair<const char*, int (*)(const std::uint8_t*, std::size_t)> corpora[] = {
        {"fuzz/corpus/login", quorvel::fuzz::login_file_one_input},
        {"fuzz/corpus/address", quorvel::fuzz::server_address_one_input},
        {"fuzz/corpus/program", quorvel::fuzz::program_file_one_input},
    };
    for (const auto& [folder, entry] : corpora) {
        int replayed = 0;
        for (const auto& file : fs::directory_iterator(folder)) {
            const std::string bytes = LoginSlurp(file.path().string());
            entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
        EXPECT_GT(replayed, 0) << folder;
    }
}
