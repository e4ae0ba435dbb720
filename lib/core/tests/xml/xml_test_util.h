// Helpers of the XML, JSON and HTML tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "qel/xml/element.h"

namespace xmltest {

inline StrUni u(const char* utf8) { return StrUni(utf8, true); }

inline std::string narrow(const StrUni& text) { return text.to_utf8().to_string(); }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void parse(Qel::Xml::Element& root, const std::string& text) {
  std::istringstream in(text);
  root.input(in);
}

inline std::string write(Qel::Xml::Element& root, bool indent = true, bool crlf = false,
                         bool header = false) {
  std::ostringstream out;
  root.output(out, indent, 0, crlf, header);
  return out.str();
}

// The message of the exception that f throws, or "no exception".
template <typename F> std::string error_of(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no exception";
}

}  // namespace xmltest
