// Building command bodies and reading the leading fields of replies, shared
// by the device, Trellan-router and data-broker proxies.
#pragma once

#include "quorvel/client/ProxyReplyKinds.h"

#include <cstdint>
#include <string_view>

namespace quorvel::wire {

struct U31 {
    std::uint32_t v;
    void put(TQelStream& s) const { s.appendUInt31(v); }
};
struct W2 {
    std::uint16_t v;
    void put(TQelStream& s) const { s.appendUint2(v); }
};
struct I8 {
    std::int64_t v;
    void put(TQelStream& s) const { s.appendInt8(v); }
};
struct B1 {
    bool v;
    void put(TQelStream& s) const { s.appendBool(v); }
};
struct Chr {
    char v;
    void put(TQelStream& s) const { s.appendAscii(v); }
};
struct Byte {
    std::uint8_t v;
    void put(TQelStream& s) const { s.appendByte(v); }
};
struct Uni {
    std::u16string_view v;
    void put(TQelStream& s) const { s.appendUnicodeString(v); }
};
struct Asc {
    std::string_view v;
    void put(TQelStream& s) const { s.appendAsciiString(v); }
};
// Every byte of a caller's stream, whatever its position, with no count.
struct Raw {
    const TQelStream& v;
    void put(TQelStream& s) const {
        if (v.Size()) s.Write(v.Memory(), v.Size());
    }
};
// Every byte of a caller's stream as a counted byte array.
struct Arr {
    const TQelStream& v;
    void put(TQelStream& s) const {
        s.appendByteArray(v.Memory(), static_cast<std::uint32_t>(v.Size()));
    }
};

template <class... F>
TQelMsg* build(std::uint32_t type, const F&... fields) {
    TQelMsg* m = TQelMsg::createMsg(type);
    (fields.put(*m), ...);
    return m;
}

// Leading fields of each kind of reply; each calls h with what it read.
template <class H>
void decodeDEF(TQelMsg* m, H h) {
    std::uint32_t t, r;
    ReadTransResp(m, t, r);
    h(t, r);
}
template <class H>
void decodeDEFMSG(TQelMsg* m, H h) {
    std::uint32_t t, r;
    ReadTransResp(m, t, r);
    h(t, r, m);
}
// Transaction and response code; the rest of the body is passed over.
template <class H>
void decodeDEFSKIP(TQelMsg* m, H h) {
    std::uint32_t t, r;
    ReadTransResp(m, t, r);
    m->SetPosition(m->Size());
    h(t, r);
}
template <class H>
void decodeTRANS(TQelMsg* m, H h) {
    h(m->readUInt4(true));
}
template <class H>
void decodeTRANSMSG(TQelMsg* m, H h) {
    const std::uint32_t t = m->readUInt4(true);
    h(t, m);
}
// The transaction number read as a signed 32-bit value.
template <class H>
void decodeI4TRANSMSG(TQelMsg* m, H h) {
    const std::int32_t t = m->readInt4(true);
    h(static_cast<std::uint32_t>(t), m);
}
// Transaction number, then a signed 16-bit code widened to 32 bits.
template <class H>
void decodeI2DEFMSG(TQelMsg* m, H h) {
    const std::uint32_t t = m->readUInt4(true);
    const std::int16_t code = m->readInt2();
    h(t, static_cast<std::uint32_t>(static_cast<std::int32_t>(code)), m);
}
template <class H>
void decodeANN(TQelMsg* m, H h) {
    h(m->readUInt4(true));
}

}  // namespace quorvel::wire

// The reply table of a proxy is an X-macro list of (Name, Kind, Type): each
// reply has a doName handler that fires OnName, and onMessage decodes the
// reply's leading fields by its Kind and calls the handler. Define
// QEL_PROXY_CLASS as the proxy's class before using the first macro:
//   #define QEL_PROXY_CLASS TQelOrvaneDeviceProxy
//   QEL_DEVICE_REPLIES(QEL_PROXY_DEFINE_HANDLER)
//   ... switch (msg->msgType) { QEL_DEVICE_REPLIES(QEL_PROXY_DISPATCH_CASE) ... }
//   #undef QEL_PROXY_CLASS
// A list with entries of type 0 (replies that no message type selects)
// dispatches with QEL_PROXY_DISPATCH_IF (inside a function that has `type`).
// decode<Kind> is looked up where the macro is used (the readers above, or a
// proxy's own).
#define QEL_PROXY_DEFINE_HANDLER(Name, Kind, Type)       \
    void QEL_PROXY_CLASS::do##Name(QEL_PRM_##Kind) {     \
        if (On##Name) On##Name(QEL_ARG_##Kind);          \
    }
#define QEL_PROXY_DISPATCH_CASE(Name, Kind, Type)                                 \
    case Type:                                                                   \
        decode##Kind(msg, [this](auto... a) { this->do##Name(a...); }); \
        return true;
#define QEL_PROXY_DISPATCH_IF(Name, Kind, Type)                                   \
    if (Type != 0 && type == Type) {                                             \
        decode##Kind(msg, [this](auto... a) { this->do##Name(a...); }); \
        return true;                                                             \
    }
