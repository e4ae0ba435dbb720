#include "qel/core/version_number.h"

#include "qel/platform/crt.h"

#include <cctype>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <stdexcept>
#include <string>

namespace Qel {

VersionNumber::VersionNumber(const StrUni& text) {
  StrAsc utf8;
  parse(text.to_utf8(utf8).c_str());
}

void VersionNumber::parse(const char* text) {
  clear();
  suffix_.clear();
  if (text == nullptr) return;
  std::string digits;
  auto flush = [&] {
    push_back(qel::platform::crt::strtoul32(digits.c_str(), nullptr, 10));
    digits.clear();
  };
  for (const char* p = text; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (std::isdigit(c)) {
      digits.push_back(char(c));
    } else if (std::isspace(c) || std::ispunct(c)) {
      if (!digits.empty())
        flush();
      else if (std::ispunct(c))
        throw std::invalid_argument("invalid version string");
    } else {
      if (!digits.empty()) flush();
      if (!empty()) {
        suffix_ = p;
        return;
      }
    }
  }
  if (!digits.empty()) flush();
}

int VersionNumber::compare(const VersionNumber& other) const {
  const std::size_t n = size() < other.size() ? size() : other.size();
  for (std::size_t i = 0; i < n; ++i)
    if ((*this)[i] != other[i]) return (*this)[i] < other[i] ? -1 : 1;
  if (size() == other.size()) return 0;
  return size() < other.size() ? -1 : 1;
}

namespace {
template <class Stream>
Stream& write_version(Stream& out, const VersionNumber& version, bool zero_fill) {
  const auto fill = out.fill();
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (i != 0) {
      out << '.';
      if (zero_fill) out << std::setw(2) << std::setfill(typename Stream::char_type('0'));
    }
    out << version[i];
  }
  out.fill(fill);
  return out;
}
}  // namespace

std::ostream& VersionNumber::format(std::ostream& out, bool zero_fill) const {
  return write_version(out, *this, zero_fill);
}

std::wostream& VersionNumber::format(std::wostream& out, bool zero_fill) const {
  return write_version(out, *this, zero_fill);
}

std::ostream& operator<<(std::ostream& out, const VersionNumber& version) { return version.format(out); }
std::wostream& operator<<(std::wostream& out, const VersionNumber& version) { return version.format(out); }

}  // namespace Qel
