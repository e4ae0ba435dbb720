// Logon: the plain logon of older servers and the challenge logon, whose
// digest is MD5 over the client's 4 nonce bytes as sent, the 4 challenge
// bytes as sent and the password as UTF-16 units, high byte first.
#include <mbedtls/md5.h>
#include <mbedtls/version.h>

#include <random>

#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kLogon = 124;
constexpr std::uint32_t kLogonAck = 125;
constexpr std::uint32_t kAnnounceAccessLevel = 189;
constexpr std::uint32_t kLogonExStart = 927;
constexpr std::uint32_t kLogonExChallenge = 928;
constexpr std::uint32_t kLogonExResponse = 929;
constexpr std::uint32_t kLogonExAck = 930;

bool challenge_supported(const World& w) { return pack_version(w.version) >= pack_version("1.3.13.1"); }

bool equal_in_constant_time(const std::string& a, const std::string& b) {
    unsigned diff = a.size() != b.size() ? 1u : 0u;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        diff |= unsigned(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}

void md5(const std::uint8_t* data, std::size_t n, std::uint8_t out[16]) {
#if MBEDTLS_VERSION_NUMBER >= 0x03000000
    mbedtls_md5(data, n, out);
#else
    mbedtls_md5_ret(data, n, out);
#endif
}

// Marks the session logged on (or off) and answers with the acknowledgement
// and, on success, the access level.
void finish_logon(Context& c, std::uint32_t ack_type, std::uint32_t transaction, bool ok,
                  const std::string& name, const std::string& application = std::string()) {
    Session& s = *c.session;
    s.application = ok ? application : std::string();
    const Account* acc = c.engine.world().find_account(name);
    s.logged_on = ok;
    if (ok) c.link.logged_on = true;  // the link is no longer closed for want of a logon
    s.account = ok ? name : std::string();
    s.access_level = ok && acc ? acc->level : 5000;
    s.admin = ok && acc && acc->admin;
    Writer w;
    w.u32(transaction).boolean(ok).boolean(s.admin);
    c.reply(ack_type, w);
    if (ok) {
        Writer a;
        a.u32(s.access_level);
        c.reply(kAnnounceAccessLevel, a);
    }
}

void logon(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::string password = c.body.wstr();
    std::string application = c.body.wstr();
    const World& w = c.engine.world();
    bool ok = true;
    if (w.security) {
        const Account* acc = w.find_account(name);
        // A server that offers the challenge logon never takes a password
        // in the clear while security is on.
        ok = acc && !challenge_supported(w) && equal_in_constant_time(password, acc->password);
    }
    if (c.forced_outcome && *c.forced_outcome != 0) ok = false;
    finish_logon(c, kLogonAck, transaction, ok, name, application);
}

void logon_ex_start(Context& c) {
    if (!challenge_supported(c.engine.world())) {
        c.engine.reject(c.link, c.session_number, kRejectUnsupported, c.type, nullptr, 0);
        return;
    }
    Challenge ch;
    ch.transaction = c.body.u32();
    ch.account = c.body.wstr();
    ch.application = c.body.wstr();
    std::random_device rd;
    std::uint32_t token = rd();
    for (int i = 0; i < 4; ++i) ch.token[i] = std::uint8_t(token >> (8 * i));
    Bytes extra(16);
    for (auto& b : extra) b = std::uint8_t(rd());
    c.session->challenge = ch;
    Writer w;
    w.u32(ch.transaction).raw(ch.token, 4).counted(extra);
    c.reply(kLogonExChallenge, w);
}

void logon_ex_response(Context& c) {
    if (!challenge_supported(c.engine.world())) {
        c.engine.reject(c.link, c.session_number, kRejectUnsupported, c.type, nullptr, 0);
        return;
    }
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    Bytes nonce = c.body.raw(4);
    Bytes digest = c.body.counted();
    std::optional<Challenge> ch = std::move(c.session->challenge);
    c.session->challenge.reset();  // one answer per challenge
    const World& w = c.engine.world();
    bool ok = ch && same_name(ch->account, name) && digest.size() == 16;
    if (ok && w.security) {
        const Account* acc = w.find_account(name);
        ok = acc != nullptr;
        if (ok) {
            Bytes input(nonce);
            input.insert(input.end(), ch->token, ch->token + 4);
            for (char16_t u : utf8_to_utf16(acc->password)) {
                input.push_back(std::uint8_t(u >> 8));
                input.push_back(std::uint8_t(u));
            }
            std::uint8_t expect[16];
            md5(input.data(), input.size(), expect);
            unsigned diff = 0;
            for (int i = 0; i < 16; ++i) diff |= unsigned(expect[i] ^ digest[std::size_t(i)]);
            ok = diff == 0;
        }
    }
    if (c.forced_outcome && *c.forced_outcome != 0) ok = false;
    finish_logon(c, kLogonExAck, transaction, ok, name, ok && ch ? ch->application : std::string());
}

}  // namespace

void register_logon_handlers(Engine& e) {
    e.add_handler(kLogon, {logon, true, true, true});
    e.add_handler(kLogonExStart, {logon_ex_start, false, true, true});
    e.add_handler(kLogonExResponse, {logon_ex_response, true, true, false});
}

}  // namespace qel::mirex
