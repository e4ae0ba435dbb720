#include "quorvel/client/QelEncryption.h"

#include "quorvel/client/QelDebug.h"

#include <mbedtls/blowfish.h>

#include <qel/platform/registry.h>

#include <stdexcept>

namespace quorvel {

namespace {

using qel::platform::Registry;
using qel::platform::RegistryRoot;

bool UsableKey(const std::string& key) {
    return key.size() >= MBEDTLS_BLOWFISH_MIN_KEY_BITS / 8 && key.size() <= MBEDTLS_BLOWFISH_MAX_KEY_BITS / 8;
}

// mbed TLS reads and writes the halves big-endian; ours are little-endian.
void SwapHalves(std::uint8_t b[8]) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
    std::swap(b[4], b[7]);
    std::swap(b[5], b[6]);
}

}  // namespace

std::string StoredPasswordKey() {
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        auto value = Registry::read_string(root, StoredPasswordKeyPath, StoredPasswordKeyValue);
        if (!value) continue;
        if (UsableKey(*value)) return *value;
        DebugTrace("QelEncryption: the configured stored-password key is unusable (needs 4 to 56 bytes)");
    }
    return DefaultStoredPasswordKey;
}

struct TQelCipher::State {
    mbedtls_blowfish_context ctx;
    State() { mbedtls_blowfish_init(&ctx); }
    ~State() { mbedtls_blowfish_free(&ctx); }
};

TQelCipher::TQelCipher(std::string_view key) : state_(std::make_unique<State>()) {
    std::string k(key);
    if (!UsableKey(k) ||
        mbedtls_blowfish_setkey(&state_->ctx, reinterpret_cast<const unsigned char*>(k.data()),
                                static_cast<unsigned>(k.size() * 8)) != 0)
        throw std::invalid_argument("cipher key must hold 4 to 56 bytes");
}

TQelCipher::~TQelCipher() = default;

void TQelCipher::EncipherBlock(std::uint8_t block[8]) const {
    SwapHalves(block);
    mbedtls_blowfish_crypt_ecb(&state_->ctx, MBEDTLS_BLOWFISH_ENCRYPT, block, block);
    SwapHalves(block);
}

void TQelCipher::DecipherBlock(std::uint8_t block[8]) const {
    SwapHalves(block);
    mbedtls_blowfish_crypt_ecb(&state_->ctx, MBEDTLS_BLOWFISH_DECRYPT, block, block);
    SwapHalves(block);
}

std::string TQelCipher::EncryptString(std::string_view text) const {
    std::size_t blocks = text.empty() ? 1 : (text.size() + 7) / 8;
    std::string data(text);
    data.resize(blocks * 8, '\0');
    for (std::size_t i = 0; i < blocks; ++i)
        EncipherBlock(reinterpret_cast<std::uint8_t*>(data.data() + i * 8));
    return data;
}

std::string TQelCipher::DecryptString(std::string_view data) const {
    std::string text(data);
    for (std::size_t i = 0; i + 8 <= text.size(); i += 8)
        DecipherBlock(reinterpret_cast<std::uint8_t*>(text.data() + i));
    std::size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 32) ++end;
    text.resize(end);
    return text;
}

namespace {

// Set up once, on first use, from the configured key.
const TQelCipher& ProcessCipher() {
    static const std::unique_ptr<TQelCipher> cipher = [] {
        DebugTraceChannel("Trace", "QelEncryption_Initialization_begin");
        auto c = std::make_unique<TQelCipher>(StoredPasswordKey());
        DebugTraceChannel("Trace", "QelEncryption_Initialization_end");
        return c;
    }();
    return *cipher;
}

}  // namespace

std::string EncryptString(std::string_view text) { return ProcessCipher().EncryptString(text); }
std::string DecryptString(std::string_view data) { return ProcessCipher().DecryptString(data); }

}  // namespace quorvel
