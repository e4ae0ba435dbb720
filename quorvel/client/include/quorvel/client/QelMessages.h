// Readable names of the Mirex message types, for message traces only: no
// decision of the program depends on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quorvel {

class TQelStream;

struct TMsgTypeEntry {
    std::uint32_t msgType;
    const char* name;
};

// Width every name is padded to with blanks.
inline constexpr std::size_t MsgTypeNameWidth = 60;

// The built-in table, in its fixed order.
std::span<const TMsgTypeEntry> MsgTypeTable();

// The blank-padded name of the first entry with that type, or
// "Unknown message" padded the same way.
std::string MsgTypeName(std::uint32_t msgType);

// Whether bodies of this type may carry a password, a logon digest or token,
// or device settings that hold passwords and keys. Traces never show such
// bodies in the clear.
bool MsgTypeCarriesSecret(std::uint32_t msgType);

// The body as a trace shows it: the stream's hex text, or a placeholder with
// the body size for the types that may carry secrets.
std::string MsgTraceBodyText(std::uint32_t msgType, const TQelStream& body);

}  // namespace quorvel
