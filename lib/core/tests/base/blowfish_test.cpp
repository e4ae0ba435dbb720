#include "qel/core/blowfish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8> hex_bytes(const char* hex) {
  std::vector<uint8> out;
  for (std::size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2)
    out.push_back(uint8(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8> bytes_of(const StrBin& b) { return std::vector<uint8>(b.storage(), b.storage() + b.length()); }

TEST(BlowfishTest, PublishedVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (const auto& c : cases) {
    const auto key = hex_bytes(c.key);
    const auto plain = hex_bytes(c.plain);
    Qel::BlowfishCipher cipher(key.data(), uint32(key.size()));
    StrBin out;
    cipher.encrypt(out, plain.data(), 8, true);
    EXPECT_EQ(bytes_of(out), hex_bytes(c.cipher)) << c.key;
    StrBin back;
    cipher.decrypt(back, out.storage(), out.length(), true);
    EXPECT_EQ(bytes_of(back), plain) << c.key;
  }
}

TEST(BlowfishTest, BlockHalvesAndBufferModes) {
  const auto key = hex_bytes("FEDCBA9876543210");
  Qel::BlowfishCipher cipher(key.data(), 8);
  uint32 left = 0x01234567;
  uint32 right = 0x89ABCDEF;
  cipher.encrypt_block(left, right);
  EXPECT_EQ(left, 0x0ACEAB0Fu);
  EXPECT_EQ(right, 0xC6A0A28Du);
  cipher.decrypt_block(left, right);
  EXPECT_EQ(left, 0x01234567u);

  // Without the byte swap each half is read least significant byte first.
  const auto plain = hex_bytes("67452301EFCDAB89");
  StrBin out;
  cipher.encrypt(out, plain.data(), 8, false);
  EXPECT_EQ(bytes_of(out), hex_bytes("0FABCE0A8DA2A0C6"));

  const uint8 nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  cipher.encrypt(out, nine, 9);
  EXPECT_EQ(out.length(), 16u);
  StrBin back;
  cipher.decrypt(back, out.storage(), 16);
  EXPECT_EQ(bytes_of(back), (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0}));
  cipher.encrypt(out, nine, 0);
  EXPECT_TRUE(out.empty());

  // A short key is used cyclically: "ab" and "abab" key the same cipher.
  Qel::BlowfishCipher short_key("ab", 2);
  Qel::BlowfishCipher repeated("abab", 4);
  StrBin a, b;
  short_key.encrypt(a, nine, 8);
  repeated.encrypt(b, nine, 8);
  EXPECT_EQ(bytes_of(a), bytes_of(b));
  EXPECT_THROW(Qel::BlowfishCipher(nine, 0), std::invalid_argument);
  Qel::BlowfishCipher unkeyed;
  EXPECT_THROW(unkeyed.encrypt_block(left, right), std::logic_error);
}

TEST(StoredPasswordTest, RoundTripAndForm) {
  Qel::set_password_key(StrAsc(Qel::default_password_key));
  struct Case {
    std::u16string password;
    uint32 hex_length;
  };
  const Case cases[] = {{u"", 0}, {u"secret", 16}, {u"exactly8", 16}, {u"p\u00E4sswort \u20AC longer", 48}};
  for (const auto& c : cases) {
    StrAsc stored;
    Qel::encode_password(stored, StrUni(c.password));
    EXPECT_EQ(stored.length(), c.hex_length);
    for (char ch : stored.view()) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'));
    StrAsc decoded;
    Qel::decode_password(decoded, stored);
    EXPECT_EQ(StrUni(decoded).to_u16string(), c.password);
  }

  // The stored form is the block cipher over the UTF-8 bytes, halves read
  // least significant byte first, as lower-case hexadecimal.
  StrAsc stored;
  Qel::encode_password(stored, StrUni(u"abcdefgh"));
  uint32 left = 0x64636261;  // "abcd"
  uint32 right = 0x68676665;  // "efgh"
  Qel::password_cipher().encrypt_block(left, right);
  StrAsc expected;
  const uint8 block[8] = {uint8(left), uint8(left >> 8), uint8(left >> 16), uint8(left >> 24),
                          uint8(right), uint8(right >> 8), uint8(right >> 16), uint8(right >> 24)};
  expected.append_hex(block, 8, false);
  EXPECT_EQ(stored.to_string(), expected.to_string());

  // Decoding skips other characters, reads either case and drops a lone digit.
  std::string noisy;
  for (char ch : stored.view()) noisy += std::string(1, char(std::toupper(ch))) + " ";
  noisy += "7";
  StrAsc decoded;
  Qel::decode_password(decoded, StrAsc(noisy));
  EXPECT_EQ(decoded.to_string(), "abcdefgh");

  // Another key cannot read it back.
  Qel::set_password_key(StrAsc("OTHERKEY"));
  Qel::decode_password(decoded, stored);
  EXPECT_NE(decoded.to_string(), "abcdefgh");
  Qel::set_password_key(StrAsc(Qel::default_password_key));
}

}  // namespace

#include <qel/platform/registry.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(StoredPasswordTest, KeyComesFromTheSetting) {
  using qel::platform::Registry;
  using qel::platform::RegistryRoot;
  const auto folder = std::filesystem::temp_directory_path() / ("qelcore_key_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Registry::set_store_files((folder / "machine").string(), (folder / "user").string());

  EXPECT_EQ(Qel::read_password_key().to_string(), Qel::default_password_key);
  ASSERT_TRUE(Registry::write_string(RegistryRoot::LocalMachine, Qel::password_key_path,
                                     Qel::password_key_value, "MACHINE1"));
  EXPECT_EQ(Qel::read_password_key().to_string(), "MACHINE1");
  ASSERT_TRUE(Registry::write_string(RegistryRoot::CurrentUser, Qel::password_key_path,
                                     Qel::password_key_value, "USERKEY1"));
  EXPECT_EQ(Qel::read_password_key().to_string(), "USERKEY1");
  // An unusable value is passed over.
  ASSERT_TRUE(Registry::write_string(RegistryRoot::CurrentUser, Qel::password_key_path,
                                     Qel::password_key_value, ""));
  EXPECT_EQ(Qel::read_password_key().to_string(), "MACHINE1");

  std::filesystem::remove_all(folder);
  Registry::set_store_files((folder / "gone_machine").string(), (folder / "gone_user").string());
}

}  // namespace
