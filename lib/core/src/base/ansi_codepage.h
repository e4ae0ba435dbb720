// The system ANSI code page as the strings see it.
#pragma once

#include "qel/core/types.h"

#include <string>

namespace Qel::Detail {

// Converts bytes of the ANSI code page to UTF-16; false when a byte has no
// character in the code page (nothing is written then).
bool ansi_decode(const char* bytes, uint32 count, std::u16string& out);

// Appends the code-page bytes of one UTF-16 unit; false when it has none.
bool ansi_encode_unit(char16_t unit, std::string& out);

}  // namespace Qel::Detail
