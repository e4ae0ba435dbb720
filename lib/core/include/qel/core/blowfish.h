// The Blowfish block cipher in electronic-codebook mode, and the stored
// form of passwords.
#pragma once

#include "qel/core/strings.h"

#include <memory>

namespace Qel {

class BlowfishCipher {
public:
  BlowfishCipher();
  BlowfishCipher(const void* key, uint32 key_length);
  ~BlowfishCipher();
  BlowfishCipher(const BlowfishCipher&) = delete;
  BlowfishCipher& operator=(const BlowfishCipher&) = delete;

  // Builds the key schedule; the key is used cyclically. Keys of 1 to 56
  // bytes are accepted, others throw std::invalid_argument.
  void set_key(const void* key, uint32 key_length);
  bool has_key() const;

  // One 64-bit block as two halves (left is the first half).
  void encrypt_block(uint32& left, uint32& right) const;
  void decrypt_block(uint32& left, uint32& right) const;

  // out is replaced by the data enciphered in blocks of 8 bytes, the last
  // one completed with zeros. Each half is read least significant byte
  // first; with big_endian, most significant byte first (the byte order of
  // the published test vectors).
  void encrypt(StrBin& out, const void* data, uint32 length, bool big_endian = false) const;
  void decrypt(StrBin& out, const void* data, uint32 length, bool big_endian = false) const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Where the password key is configured, and its default.
inline constexpr const char* password_key_path = "SOFTWARE\\Tarvell";
inline constexpr const char* password_key_value = "PasswordKey";
inline constexpr const char* default_password_key = "T7QX4M2K";

// The installation's password key: the registry value (current user first,
// then the machine) when set and usable, else the default.
StrAsc read_password_key();

// The process-wide cipher of stored passwords, keyed on first use with
// read_password_key().
BlowfishCipher& password_cipher();
// Re-keys the process-wide cipher (set-up and tests).
void set_password_key(const StrAsc& key);

// The stored form: the UTF-8 bytes enciphered and written as lower-case
// hexadecimal digits.
StrAsc& encode_password(StrAsc& out, const StrUni& password);
// The password (UTF-8) from its stored form; characters other than
// hexadecimal digits are skipped.
StrAsc& decode_password(StrAsc& out, const StrAsc& stored);

}  // namespace Qel
