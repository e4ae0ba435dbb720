// Helpers of the XML, JSON and HTML tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "qel/xml/element.h"

namespace xmltest {

// Documents the XML reader refuses, with the error each gives (line and
// column count from 0).
inline const std::pair<const char*, const char*> xml_error_cases[] = {
    {"\xEF\xBB\x41", R"(XML Parsing Error","Invalid character in byte order mark","0","3")"},
    {"x<a/>", R"(XML Parsing Error","Invalid character","0","1")"},
    {"</a>", R"(XML Parsing Error","End tag mismatch","0","4")"},
    {"<a>", R"(XML Parsing Error","Element never started","0","3")"},
    {"<a><b>", R"(XML Parsing Error","Element started but not stopped","0","6")"},
    {"<a>\n  <b>\n  </c>", R"(XML Parsing Error","End tag mismatch","2","6")"},
    {"<a x=1/>", R"(XML Parsing Error","Attribute value improperly quoted","0","6")"},
    {"<a x y=\"1\"/>", R"(XML Parsing Error","No equal sign for an attribute","0","6")"},
    {"<a/ x>", R"(XML Parsing Error","Invalid content in end tag","0","5")"},
    {"<a>&bogus;</a>", R"(XML Parsing Error","invalid XML entity","0","11")"},
    {"<a><!-- c -->text</a>", R"(XML Parsing Error","Invalid character","0","14")"},
    {"<a>&#x110000;</a>", R"(XML Parsing Error","invalid XML entity","0","14")"},
};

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
