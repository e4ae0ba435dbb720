#include "ansi_codepage.h"

#if QEL_HAVE_CODEPAGE
#include "qel/platform/codepage.h"
#endif

namespace Qel::Detail {

#if QEL_HAVE_CODEPAGE
#else
// Without the platform code page only ASCII converts.
bool ansi_decode(const char* bytes, uint32 count, std::u16string& out) {
  std::u16string result;
  for (uint32 i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80) return false;
    result.push_back(b);
  }
  out += result;
  return true;
}

bool ansi_encode_unit(char16_t unit, std::string& out) {
  if (unit >= 0x80) return false;
  out.push_back(char(unit));
  return true;
}
#endif

}  // namespace Qel::Detail
