// Version numbers: numeric components and the text that follows them.
#pragma once

#include "qel/core/strings.h"

#include <iosfwd>
#include <vector>

namespace Qel {

class VersionNumber : public std::vector<uint32> {
public:
  VersionNumber() = default;
  VersionNumber(const char* text) { parse(text); }
  VersionNumber(const StrAsc& text) { parse(text.c_str()); }
  VersionNumber(const StrUni& text);

  // Replaces the components and the suffix. Punctuation with no digits
  // before it throws std::invalid_argument "invalid version string".
  void parse(const char* text);

  const StrAsc& get_suffix() const { return suffix_; }
  const std::vector<uint32>& get_components() const { return *this; }

  // Components joined by "."; zero_fill writes every component after the
  // first at least two digits wide. The suffix is not written.
  std::ostream& format(std::ostream& out, bool zero_fill = false) const;
  std::wostream& format(std::wostream& out, bool zero_fill = false) const;

  // Ordered by the components alone; a prefix orders first.
  friend bool operator<(const VersionNumber& a, const VersionNumber& b) { return a.compare(b) < 0; }
  friend bool operator>(const VersionNumber& a, const VersionNumber& b) { return a.compare(b) > 0; }
  friend bool operator<=(const VersionNumber& a, const VersionNumber& b) { return a.compare(b) <= 0; }
  friend bool operator>=(const VersionNumber& a, const VersionNumber& b) { return a.compare(b) >= 0; }
  friend bool operator==(const VersionNumber& a, const VersionNumber& b) { return a.compare(b) == 0; }
  friend bool operator!=(const VersionNumber& a, const VersionNumber& b) { return a.compare(b) != 0; }
  int compare(const VersionNumber& other) const;

private:
  StrAsc suffix_;
};

std::ostream& operator<<(std::ostream& out, const VersionNumber& version);
std::wostream& operator<<(std::wostream& out, const VersionNumber& version);

}  // namespace Qel
