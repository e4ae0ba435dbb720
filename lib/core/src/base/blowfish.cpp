#include "qel/core/blowfish.h"

#include "qel/core/utils.h"

#include <mbedtls/blowfish.h>

#include <qel/platform/codepage.h>
#include <qel/platform/os.h>
#include <qel/platform/registry.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Qel {

struct BlowfishCipher::State {
  mbedtls_blowfish_context context;
  bool keyed = false;
  State() { mbedtls_blowfish_init(&context); }
  ~State() { mbedtls_blowfish_free(&context); }
};

BlowfishCipher::BlowfishCipher() : state_(std::make_unique<State>()) {}

BlowfishCipher::BlowfishCipher(const void* key, uint32 key_length) : BlowfishCipher() {
  set_key(key, key_length);
}

BlowfishCipher::~BlowfishCipher() = default;

void BlowfishCipher::set_key(const void* key, uint32 key_length) {
  constexpr uint32 max_bytes = MBEDTLS_BLOWFISH_MAX_KEY_BITS / 8;
  constexpr uint32 min_bytes = MBEDTLS_BLOWFISH_MIN_KEY_BITS / 8;
  if (key == nullptr || key_length == 0 || key_length > max_bytes)
    throw std::invalid_argument("Blowfish key must hold 1 to 56 bytes");
  // A key used cyclically gives the same schedule when it is repeated, so
  // a short key is repeated up to the shortest length the library takes.
  std::string bytes(static_cast<const char*>(key), key_length);
  while (bytes.size() < min_bytes) bytes.append(static_cast<const char*>(key), key_length);
  if (mbedtls_blowfish_setkey(&state_->context, reinterpret_cast<const unsigned char*>(bytes.data()),
                              unsigned(bytes.size() * 8)) != 0)
    throw std::invalid_argument("Blowfish key must hold 1 to 56 bytes");
  state_->keyed = true;
}

bool BlowfishCipher::has_key() const { return state_->keyed; }

namespace {

void crypt(mbedtls_blowfish_context* context, bool keyed, int mode, uint32& left, uint32& right) {
  if (!keyed) throw std::logic_error("Blowfish cipher used before its key was set");
  uint8 block[8];
  qel::platform::write_be32(block, left);
  qel::platform::write_be32(block + 4, right);
  mbedtls_blowfish_crypt_ecb(context, mode, block, block);
  left = qel::platform::read_be32(block);
  right = qel::platform::read_be32(block + 4);
}

uint32 load_le(const uint8* b) {
  return uint32(b[0]) | (uint32(b[1]) << 8) | (uint32(b[2]) << 16) | (uint32(b[3]) << 24);
}

void store_le(uint8* b, uint32 v) {
  b[0] = uint8(v);
  b[1] = uint8(v >> 8);
  b[2] = uint8(v >> 16);
  b[3] = uint8(v >> 24);
}

}  // namespace

void BlowfishCipher::encrypt_block(uint32& left, uint32& right) const {
  crypt(&state_->context, state_->keyed, MBEDTLS_BLOWFISH_ENCRYPT, left, right);
}

void BlowfishCipher::decrypt_block(uint32& left, uint32& right) const {
  crypt(&state_->context, state_->keyed, MBEDTLS_BLOWFISH_DECRYPT, left, right);
}

namespace {

template <class Block>
void run_blocks(StrBin& out, const void* data, uint32 length, bool big_endian, Block block) {
  out.clear();
  const auto* bytes = static_cast<const uint8*>(data);
  out.reserve(length + 8);
  for (uint32 at = 0; at < length; at += 8) {
    uint8 chunk[8] = {};
    std::memcpy(chunk, bytes + at, length - at < 8 ? length - at : 8);
    uint32 left = big_endian ? qel::platform::read_be32(chunk) : load_le(chunk);
    uint32 right = big_endian ? qel::platform::read_be32(chunk + 4) : load_le(chunk + 4);
    block(left, right);
    if (big_endian) {
      qel::platform::write_be32(chunk, left);
      qel::platform::write_be32(chunk + 4, right);
    } else {
      store_le(chunk, left);
      store_le(chunk + 4, right);
    }
    out.append(chunk, 8);
  }
}

}  // namespace

void BlowfishCipher::encrypt(StrBin& out, const void* data, uint32 length, bool big_endian) const {
  run_blocks(out, data, length, big_endian, [this](uint32& l, uint32& r) { encrypt_block(l, r); });
}

void BlowfishCipher::decrypt(StrBin& out, const void* data, uint32 length, bool big_endian) const {
  run_blocks(out, data, length, big_endian, [this](uint32& l, uint32& r) { decrypt_block(l, r); });
}

// ---------------------------------------------------------- stored passwords

namespace {

bool usable_key(const std::string& key) { return !key.empty() && key.size() <= MBEDTLS_BLOWFISH_MAX_KEY_BITS / 8; }

std::mutex& cipher_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

StrAsc read_password_key() {
  using qel::platform::Registry;
  using qel::platform::RegistryRoot;
  for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
    const auto value = Registry::read_string(root, password_key_path, password_key_value);
    if (value && usable_key(*value)) return StrAsc(*value);
  }
  return StrAsc(default_password_key);
}

BlowfishCipher& password_cipher() {
  static BlowfishCipher cipher;
  std::lock_guard<std::mutex> guard(cipher_lock());
  if (!cipher.has_key()) {
    const StrAsc key = read_password_key();
    cipher.set_key(key.storage(), key.length());
  }
  return cipher;
}

void set_password_key(const StrAsc& key) {
  BlowfishCipher& cipher = password_cipher();
  std::lock_guard<std::mutex> guard(cipher_lock());
  cipher.set_key(key.storage(), key.length());
}

StrAsc& encode_password(StrAsc& out, const StrUni& password) {
  StrAsc utf8;
  password.to_utf8(utf8);
  StrBin enciphered;
  password_cipher().encrypt(enciphered, utf8.storage(), utf8.length(), false);
  out.clear();
  out.append_hex(enciphered.storage(), enciphered.length(), false);
  return out;
}

StrAsc& decode_password(StrAsc& out, const StrAsc& stored) {
  StrBin bytes;
  int pending = -1;
  for (uint32 i = 0; i < stored.length(); ++i) {
    const char c = stored.storage()[i];
    const int v = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c));
    if (v < 0) continue;
    if (pending < 0) {
      pending = v;
    } else {
      bytes.append(uint8(pending * 16 + v));
      pending = -1;
    }
  }
  StrBin plain;
  password_cipher().decrypt(plain, bytes.storage(), bytes.length(), false);
  uint32 n = 0;
  while (n < plain.length() && plain.storage()[n] != 0) ++n;
  out.assign_elements(reinterpret_cast<const char*>(plain.storage()), n);
  return out;
}

}  // namespace Qel
