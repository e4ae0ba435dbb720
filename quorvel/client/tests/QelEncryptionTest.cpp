#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelEncryption.h"
#include "TestBytes.h"

#include <qel/platform/registry.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quorvel;
using quorvel::testing::Hex;

namespace {

std::string Bytes(const char* hex) {
    auto v = Hex(hex);
    return std::string(v.begin(), v.end());
}

// Published Blowfish vectors, with each 32-bit half of input and output
// written in little-endian byte order (the first four bytes are the left
// half), and vectors of the built-in key.
TEST(QelEncryption, KnownAnswerBlocks) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        // standard 00..00 / 00..00 -> 4EF99745 6198DD78
        {"00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00", "45 97 F9 4E 78 DD 98 61"},
        // standard FF..FF / FF..FF -> 51866FD5 B85ECB8A
        {"FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF", "D5 6F 86 51 8A CB 5E B8"},
        // standard 30 00.. / 10000000 00000001 -> 7D856F9A 613063F2
        {"30 00 00 00 00 00 00 00", "00 00 00 10 01 00 00 00", "9A 6F 85 7D F2 63 30 61"},
        // "K3MW8Z2R" / "password"
        {"4B 33 4D 57 38 5A 32 52", "70 61 73 73 77 6F 72 64", "3B DD D1 FD 9F 22 6D AB"},
        // "K3MW8Z2R" / one block of NULs
        {"4B 33 4D 57 38 5A 32 52", "00 00 00 00 00 00 00 00", "1A 8D 2C 3F 6A 92 10 82"},
    };
    for (const auto& c : cases) {
        TQelCipher cipher(Bytes(c.key));
        auto block = Hex(c.plain);
        cipher.EncipherBlock(block.data());
        EXPECT_EQ(block, Hex(c.cipher)) << c.key << " / " << c.plain;
        cipher.DecipherBlock(block.data());
        EXPECT_EQ(block, Hex(c.plain)) << c.key << " / " << c.plain;
    }
}

TEST(QelEncryption, PaddingAndRoundTrip) {
    TQelCipher cipher(DefaultStoredPasswordKey);
    const struct {
        std::string text;
        std::size_t size;
        std::string back;
    } cases[] = {
        {"", 8, ""},
        {"password", 8, "password"},
        {"password1", 16, "password1"},
        {"\xC3\xA9t\xC3\xA9", 8, "\xC3\xA9t\xC3\xA9"},  // bytes above 127 survive
        {std::string("ab\x01" "cd", 5), 8, "ab"},       // cut before a control byte
    };
    for (const auto& c : cases) {
        std::string data = cipher.EncryptString(c.text);
        EXPECT_EQ(data.size(), c.size) << c.text;
        EXPECT_EQ(cipher.DecryptString(data), c.back) << c.text;
    }
    EXPECT_EQ(cipher.EncryptString("password"), Bytes("3B DD D1 FD 9F 22 6D AB"));
    EXPECT_EQ(cipher.DecryptString(""), "");
    // Bytes after the last whole block stay as they are.
    EXPECT_EQ(cipher.DecryptString(Bytes("3B DD D1 FD 9F 22 6D AB 41 42")), "passwordAB");
    EXPECT_THROW(TQelCipher("abc"), std::invalid_argument);
}

class StoredKeySetting : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qbase-key-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        qel::platform::Registry::set_store_files(dir_ / "machine.reg", dir_ / "user.reg");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Set(qel::platform::RegistryRoot root, const std::string& value) {
        ASSERT_TRUE(qel::platform::Registry::write_string(root, StoredPasswordKeyPath,
                                                          StoredPasswordKeyValue, value));
    }
    std::filesystem::path dir_;
};

TEST_F(StoredKeySetting, UserFirstThenMachineThenBuiltIn) {
    using qel::platform::RegistryRoot;
    EXPECT_EQ(StoredPasswordKey(), "K3MW8Z2R");
    Set(RegistryRoot::LocalMachine, "MACHINE1");
    EXPECT_EQ(StoredPasswordKey(), "MACHINE1");
    Set(RegistryRoot::CurrentUser, "abc");  // too short: not usable
    EXPECT_EQ(StoredPasswordKey(), "MACHINE1");
    Set(RegistryRoot::CurrentUser, "USERKEY2");
    EXPECT_EQ(StoredPasswordKey(), "USERKEY2");
}

TEST_F(StoredKeySetting, ProcessCipherIsSetUpOnceFromTheSetting) {
    std::vector<std::string> lines;
    SetDebugTraceSink([&](std::string_view channel, std::string_view line) {
        lines.push_back(std::string(channel) + "|" + std::string(line));
    });
    std::string data = EncryptString("");
    std::string again = EncryptString("password");
    SetDebugTraceSink(nullptr);
    EXPECT_EQ(data, Bytes("1A 8D 2C 3F 6A 92 10 82"));
    EXPECT_EQ(DecryptString(again), "password");
    EXPECT_EQ(lines, (std::vector<std::string>{"Trace|QelEncryption_Initialization_begin",
                                               "Trace|QelEncryption_Initialization_end"}));
}

}  // namespace
