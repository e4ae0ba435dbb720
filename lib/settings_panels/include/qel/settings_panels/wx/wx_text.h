// Conversions between the library's texts and the toolkit's strings.
#pragma once

#include <wx/string.h>

#include <string>

namespace Qel::Panels {

inline wxString to_wx(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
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
