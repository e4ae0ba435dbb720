// Conversions between the library's texts and the toolkit's strings.
#pragma once

#include <wx/string.h>

#include <string>
#include <type_traits>

class StrAsc;

namespace Qel::Panels {

// UTF-8 text; text that is not UTF-8 is taken in the local character set
// rather than shown empty.
wxString to_wx(const std::string& utf8);
// For a StrAsc only, so that a literal still takes the std::string form.
template <class T>
requires std::is_same_v<T, StrAsc> wxString to_wx(const T& utf8) { return to_wx(utf8.to_string()); }
// UTF-16 text: surrogate pairs become one character.
wxString to_wx(const std::u16string& text);
inline std::string to_utf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}
std::u16string to_u16(const wxString& text);
std::u32string to_u32(const wxString& text);
wxString from_u32(const std::u32string& text);

}  // namespace Qel::Panels
