// Small text helpers shared by the device-configuration sources.
#pragma once

#include "qel/core/strings.h"

#include <istream>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Qel::Xml {
class Element;
}

namespace Qel::Devorra::Detail {

std::string utf8(const StrUni& text);
// "&", "<", ">" and the double quote as entities.
std::string html_escape(std::string_view text);
// The rest of the current line; the line feed is consumed, carriage returns dropped.
std::string read_line(std::istream& in);
// Everything up to the end of the stream.
std::string read_all(std::istream& in);
std::string trim(std::string_view text);
std::string trim_right(std::string_view text);
// Writes UTF-8 text to a wide stream.
void write_wide(std::wostream& out, std::string_view text);
// folder, a back slash unless it already ends in one (or is empty and
// separator_when_empty is false), then name.
std::string join_path(const std::string& folder, const std::string& name);
// A boolean attribute when present, else the default.
bool attr_bool(Xml::Element& element, const char* name, bool absent);
// The attribute's text in UTF-8 ("" when absent; adds nothing).
std::string attr_text(Xml::Element& element, const char* name);
// The user's default locale (code page -1), the classic one when it fails.
std::locale user_locale();
// Cuts UTF-8 text to at most max_bytes bytes at a character boundary.
std::string cut_utf8(std::string_view text, size_t max_bytes);

// Puts a locale on a stream for the life of the object.
template <class Stream>
class LocaleScope {
public:
  LocaleScope(Stream& stream, const std::locale& locale) : stream_(stream), old_(stream.imbue(locale)) {}
  ~LocaleScope() { stream_.imbue(old_); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

private:
  Stream& stream_;
  std::locale old_;
};

}  // namespace Qel::Devorra::Detail

namespace Qel::Devorra::Detail {

enum class Extract { ok, failed, overflow };
// Reads a decimal integer (white space before it skipped, optional sign)
// without regard to the stream's locale; the character after the number
// stays in the stream. A failure sets the stream's fail flag.
Extract extract_int(std::istream& in, int64_t& out);
// The same for a decimal floating-point number, also "nan", "inf", "-inf"
// in any case.
Extract extract_double(std::istream& in, double& out);
// Skips white space; false at the end of the stream.
bool skip_space(std::istream& in);

}  // namespace Qel::Devorra::Detail
