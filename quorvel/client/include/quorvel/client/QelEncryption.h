// Enciphers short texts (the passwords the login file remembers) with the
// Blowfish block cipher. Each 8-byte block is read as two 32-bit words in
// little-endian byte order, the first four bytes being the left half.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

// Where the stored-password key is configured: per user first, then
// machine-wide; the built-in value when neither holds a usable key.
inline constexpr const char* StoredPasswordKeyPath = "SOFTWARE\\Tarvell\\Quorvel\\Security";
inline constexpr const char* StoredPasswordKeyValue = "StoredPasswordKey";
inline constexpr const char* DefaultStoredPasswordKey = "K3MW8Z2R";

// The configured key (4 to 56 bytes are usable; anything else gives the
// built-in key).
std::string StoredPasswordKey();

class TQelCipher {
public:
    // key: 4 to 56 bytes; throws std::invalid_argument otherwise.
    explicit TQelCipher(std::string_view key);
    ~TQelCipher();
    TQelCipher(const TQelCipher&) = delete;
    TQelCipher& operator=(const TQelCipher&) = delete;

    void EncipherBlock(std::uint8_t block[8]) const;
    void DecipherBlock(std::uint8_t block[8]) const;

    // NUL-padded to whole 8-byte blocks (at least one), then enciphered.
    std::string EncryptString(std::string_view text) const;
    // Deciphers every whole block; the text ends before the first byte
    // below 32, which removes the padding.
    std::string DecryptString(std::string_view data) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process-wide cipher, set up once from the configured key.
std::string EncryptString(std::string_view text);
std::string DecryptString(std::string_view data);

}  // namespace quorvel
