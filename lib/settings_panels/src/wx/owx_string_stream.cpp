#include "qel/settings_panels/wx/owx_string_stream.h"

#include "qel/core/strings.h"
#include "qel/settings_panels/wx/wx_text.h"

std::streamsize OwxStringStreamBuffer::xsputn(const char* bytes, std::streamsize count) {
  StrUni staging;
  staging.append_utf8(bytes, uint32(count));
  text += Qel::Panels::to_wx(std::u16string(staging.c_str(), staging.length()));
  return count;
}

OwxStringStreamBuffer::int_type OwxStringStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  text += wxUniChar(static_cast<wxUint32>(static_cast<unsigned char>(traits_type::to_char_type(c))));
  return c;
}
