#include "qel/platform/registry.h"
#include "registry_fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using namespace qel::platform;
namespace fs = std::filesystem;

namespace {

constexpr auto HKLM = RegistryRoot::LocalMachine;
constexpr auto HKCU = RegistryRoot::CurrentUser;

struct RegistryTest : ::testing::Test {
    fs::path dir;
    fs::path machine, user;

    void SetUp() override {
        char tmpl[] = "/tmp/qel-registry-test-XXXXXX";
        dir = ::mkdtemp(tmpl);
        machine = dir / "etc" / "registry";
        user = dir / "home" / "qel" / "registry";
        Registry::set_store_files(machine, user);
    }
    void TearDown() override {
        Registry::set_store_files("", "");
        fs::remove_all(dir);
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(RegistryTest, RoundTripIgnoresCaseAndKeepsFirstSpelling) {
    EXPECT_TRUE(Registry::write_string(HKCU, "SOFTWARE\\Tarvell\\Quorvel", "WorkDir", "C:\\Data"));
    EXPECT_TRUE(Registry::write_dword(HKCU, "software\\TARVELL\\quorvel", "Port", 6789));
    EXPECT_TRUE(Registry::write_string(HKCU, "SOFTWARE\\tarvell\\Quorvel", "WORKDIR", "/srv/data"));

    EXPECT_EQ(Registry::read_string(HKCU, "Software\\Tarvell\\QUORVEL", "workdir"), "/srv/data");
    EXPECT_EQ(Registry::read_dword(HKCU, "SOFTWARE\\Tarvell\\Quorvel", "PORT"), 6789u);
    EXPECT_EQ(Registry::subkeys(HKCU, "software"), std::vector<std::string>{"Tarvell"});
    EXPECT_EQ(Registry::value_names(HKCU, "SOFTWARE\\Tarvell\\Quorvel"),
              (std::vector<std::string>{"Port", "WorkDir"}));
    // A number is not a string and the roots are separate.
    EXPECT_EQ(Registry::read_string(HKCU, "SOFTWARE\\Tarvell\\Quorvel", "Port"), std::nullopt);
    EXPECT_EQ(Registry::read_dword(HKCU, "SOFTWARE\\Tarvell\\Quorvel", "WorkDir"), std::nullopt);
    EXPECT_EQ(Registry::read_string(HKLM, "SOFTWARE\\Tarvell\\Quorvel", "WorkDir"), std::nullopt);
    EXPECT_TRUE(Registry::key_exists(HKCU, "SOFTWARE\\TARVELL"));
    EXPECT_FALSE(Registry::key_exists(HKCU, "SOFTWARE\\Other"));
    EXPECT_FALSE(Registry::write_string(HKCU, "", "x", "y"));
    EXPECT_FALSE(Registry::write_string(HKCU, "\\\\", "x", "y"));
}

TEST_F(RegistryTest, DeleteValuesAndWholeKeys) {
    Registry::write_string(HKCU, "A\\B\\C", "v", "1");
    Registry::write_string(HKCU, "A\\B", "w", "2");
    Registry::write_string(HKCU, "A\\D", "x", "3");
    EXPECT_TRUE(Registry::delete_value(HKCU, "a\\b", "W"));
    EXPECT_FALSE(Registry::delete_value(HKCU, "a\\b", "W"));
    EXPECT_TRUE(Registry::key_exists(HKCU, "A\\B"));
    EXPECT_TRUE(Registry::delete_key(HKCU, "a\\B"));
    EXPECT_FALSE(Registry::key_exists(HKCU, "A\\B\\C"));
    EXPECT_FALSE(Registry::delete_key(HKCU, "A\\B"));
    EXPECT_EQ(Registry::subkeys(HKCU, "A"), std::vector<std::string>{"D"});
    EXPECT_TRUE(Registry::subkeys(HKCU, "missing").empty());
}

TEST_F(RegistryTest, ValuesPersistWithAwkwardBytesAndPrivateMode) {
    const std::string awkward = std::string("a b%c\n\"d\"\t\\e ü ", 17) + '\0' + "z";
    ASSERT_TRUE(Registry::write_string(HKCU, "Key With Space\\Sub", "name with %", awkward));
    ASSERT_TRUE(Registry::write_string(HKCU, "Key With Space\\Sub", "", ""));
    ASSERT_TRUE(Registry::write_dword(HKCU, "Key With Space", "max", 0xFFFFFFFFu));
    EXPECT_EQ(mode_of(user), 0600u);
    EXPECT_EQ(mode_of(user.parent_path()), 0700u);

    Registry::set_store_files(machine, user);  // drop what is cached
    EXPECT_EQ(Registry::read_string(HKCU, "key with space\\sub", "NAME WITH %"), awkward);
    EXPECT_EQ(Registry::read_string(HKCU, "key with space\\sub", ""), "");
    EXPECT_EQ(Registry::read_dword(HKCU, "key with space", "max"), 0xFFFFFFFFu);
}

TEST_F(RegistryTest, SeesChangesWrittenByAnotherProcess) {
    EXPECT_EQ(Registry::read_dword(HKLM, "SOFTWARE\\Tarvell", "Port"), std::nullopt);
    spit(machine,
         "qel-registry 1\n"
         "key SOFTWARE\\Tarvell\n"
         "dword Port 6789\n"
         "str Install%20Dir /opt/qel%25x\n"
         "key SOFTWARE\\Tarvell\\Empty\n");
    EXPECT_EQ(Registry::read_dword(HKLM, "software\\tarvell", "port"), 6789u);
    EXPECT_EQ(Registry::read_string(HKLM, "software\\tarvell", "install dir"), "/opt/qel%x");
    EXPECT_EQ(Registry::subkeys(HKLM, "SOFTWARE\\Tarvell"), std::vector<std::string>{"Empty"});
}

TEST_F(RegistryTest, CorruptFileReadsEmptyAndIsKeptAsideOnWrite) {
    const char* bad[] = {
        "not a registry\n",
        "qel-registry 1\ndword Orphan 1\n",              // value before any key
        "qel-registry 1\nkey K\ndword N 4294967296\n",    // out of range
        "qel-registry 1\nkey K\nstr N %4\n",              // cut escape
        "qel-registry 1\nkey K\nbogus\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        spit(user, text);
        EXPECT_FALSE(Registry::key_exists(HKCU, "K"));
        EXPECT_TRUE(Registry::subkeys(HKCU, "").empty());
        EXPECT_EQ(slurp(user), text);  // reading never rewrites
    }
    ASSERT_TRUE(Registry::write_dword(HKCU, "K", "N", 1));
    EXPECT_EQ(slurp(fs::path(user.string() + ".bad")), bad[4]);
    EXPECT_EQ(Registry::read_dword(HKCU, "K", "N"), 1u);
}

TEST_F(RegistryTest, UnwritableStoreRefusesWrites) {
    spit(dir / "file", "x");
    Registry::set_store_files((dir / "file" / "registry").string(), user);
    EXPECT_FALSE(Registry::write_dword(HKLM, "K", "N", 1));
    EXPECT_FALSE(Registry::key_exists(HKLM, "K"));
}

TEST_F(RegistryTest, DefaultLocationsFollowTheEnvironment) {
    const fs::path xdg = dir / "xdg";
    const fs::path conf = dir / "conf";
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    ::setenv("QEL_CONFIG_DIR", conf.c_str(), 1);
    Registry::set_store_files("", "");
    EXPECT_TRUE(Registry::write_dword(HKCU, "K", "N", 1));
    EXPECT_TRUE(Registry::write_dword(HKLM, "K", "N", 2));
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("QEL_CONFIG_DIR");
    EXPECT_TRUE(fs::exists(xdg / "qel" / "registry"));
    EXPECT_EQ(mode_of(xdg / "qel" / "registry"), 0600u);
    EXPECT_TRUE(fs::exists(conf / "registry"));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (std::uint32_t i = 0; i < 10; ++i)
                Registry::write_dword(HKCU, "K\\T" + std::to_string(t), "v" + std::to_string(i), i);
        });
    for (auto& t : threads) t.join();
    Registry::set_store_files(machine, user);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(Registry::value_names(HKCU, "K\\T" + std::to_string(t)).size(), 10u);
}

}  // namespace

TEST(RegistryFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(QEL_REGISTRY_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::registry_file_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
