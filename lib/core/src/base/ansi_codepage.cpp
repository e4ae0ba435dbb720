#include "ansi_codepage.h"

#include "qel/platform/codepage.h"

namespace Qel::Detail {

bool ansi_decode(const char* bytes, uint32 count, std::u16string& out) {
  out += qel::platform::codepage::cp1252_to_utf16(std::string_view(bytes, count));
  return true;
}

bool ansi_encode_unit(char16_t unit, std::string& out) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  const auto byte = qel::platform::codepage::unicode_to_cp1252(unit);
  if (!byte) return false;
  out.push_back(char(*byte));
  return true;
}

}  // namespace Qel::Detail
