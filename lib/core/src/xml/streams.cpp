#include "qel/xml/streams.h"

namespace Qel::Xml {

OTextBuff::int_type OTextBuff::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const wchar_t w = traits_type::to_char_type(c);
  Qel::append_wide(target_, &w, 1);
  return c;
}

std::streamsize OTextBuff::xsputn(const wchar_t* s, std::streamsize n) {
  Qel::append_wide(target_, s, uint32_t(n));
  return n;
}

}  // namespace Qel::Xml
