// The XML and JSON readers scan the stream buffer's bytes in place where it
// has them; whatever buffer the stream has must give the same result.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "qel/json/json.h"
#include "qel/xml/element.h"
#include "xml_test_util.h"

using namespace xmltest;

namespace {

// Hands out one character at a time and never sets a get area.
class UnbufferedSource : public std::streambuf {
public:
  explicit UnbufferedSource(std::string text) : text_(std::move(text)) {}

protected:
  int_type underflow() override {
    return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof();
  }
  int_type uflow() override {
    return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_++]) : traits_type::eof();
  }

private:
  std::string text_;
  size_t pos_ = 0;
};

// Refills a get area of `size` bytes from the text.
class ChunkedSource : public std::streambuf {
public:
  ChunkedSource(std::string text, size_t size) : text_(std::move(text)), area_(size, '\0') {}

protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const size_t n = std::min(area_.size(), text_.size() - pos_);
    if (n == 0) return traits_type::eof();
    area_.replace(0, n, text_, pos_, n);
    pos_ += n;
    setg(area_.data(), area_.data(), area_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

private:
  std::string text_;
  std::string area_;
  size_t pos_ = 0;
};

// What reading `text` gives through each kind of stream buffer, by name.
using Reader = std::function<std::string(std::istream&)>;
std::vector<std::pair<std::string, std::string>> read_through_each(const std::string& text,
                                                                   const Reader& read) {
  std::vector<std::pair<std::string, std::string>> results;
  auto run = [&](const char* kind, std::streambuf* sb) {
    std::istream in(sb);
    results.emplace_back(kind, error_of([&] { throw std::runtime_error(read(in)); }));
  };
  std::istringstream memory(text);
  run("in memory", memory.rdbuf());
  UnbufferedSource unbuffered(text);
  run("no get area", &unbuffered);
  ChunkedSource one(text, 1);
  run("one-byte buffer", &one);
  ChunkedSource three(text, 3);
  run("three-byte buffer", &three);
  return results;
}

// Checks that every stream buffer gives the in-memory result, and that this
// is `expected` where it is given.
void expect_same_everywhere(const std::string& text, const Reader& read,
                            const char* expected = nullptr) {
  const auto results = read_through_each(text, read);
  if (expected != nullptr) {
    EXPECT_EQ(results.front().second, expected) << text;
  }
  for (const auto& [kind, result] : results) {
    EXPECT_EQ(result, results.front().second) << kind << " reading: " << text;
  }
}

// The tree written back and the bytes left unread after it.
std::string read_xml(std::istream& in) {
  Qel::Xml::Element root;
  root.input(in);
  in.clear();
  const std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return write(root, false) + "|rest:" + rest;
}

std::string read_json(std::istream& in) {
  uint32_t row = 0, column = 0;
  Qel::Json::ValuePtr value = Qel::Json::read_document(in, &row, &column);
  std::ostringstream out;
  value->format(out, false, 0);
  return out.str();
}

const std::string long_text(700, 'z');

}  // namespace

TEST(XmlReaderStreamBuffers, SameTreesAndErrorsWhateverTheBuffer) {
  const std::pair<std::string, const char*> cases[] = {
      // read
      {R"(<a x="1" y='2'>t</a>)", nullptr},
      {"\xEF\xBB\xBF<a/>", nullptr},
      {"<?xml version=\"1.0\"?>\r\n<!-- c\n d -->\r\n<a><!-- inner --><b/></a>", nullptr},
      {"<a  k = \"v\" ></A>", nullptr},
      {"<a>&lt;&#65;&#x42;&AMP;</a>", nullptr},
      {"<a><![CDATA[x<y\n]]></a>", nullptr},
      {"<a>\xC3\xA9</a>", nullptr},
      {"<a v=\"&quot;'&#9;\nline\"/>", nullptr},
      {"<a>x</a>trailing bytes are not read", nullptr},
      {"<root>\n  <item name=\"" + long_text + "\">" + long_text + "&amp;" + long_text +
           "</item>\n  <" + long_text + " k='v'/>\n</root>\n",
       nullptr},
      // refused after runs that span lines and buffer refills
      {"<a v=\"1\n2\n" + long_text + "\">\n<!-- x\ny -->" + long_text + "\n</b>",
       R"(XML Parsing Error","Invalid character","4","6")"},
      {"<a>\r\n<b>" + long_text + "&bogus;</b></a>",
       R"(XML Parsing Error","invalid XML entity","1","711")"},
  };
  for (const auto& [text, expected] : cases) expect_same_everywhere(text, read_xml, expected);
  for (const auto& [text, expected] : xml_error_cases)
    expect_same_everywhere(text, read_xml, expected);
}

TEST(JsonReaderStreamBuffers, SameValuesAndErrorsWhateverTheBuffer) {
  const std::string escapes = R"(\"q\" \\ \/ \u00e9 \ud83d\ude00 \n)";
  const std::pair<std::string, const char*> cases[] = {
      // read
      {R"({"a": 1, "b": [true, null]})", nullptr},
      {R"(["\"q\" \\ \/"])", nullptr},
      {R"(["\u00E9", "é"])", nullptr},
      {"[1.5E+3, +007, 0.1, 1e20, -.5, 123456789012345678]", nullptr},
      {"{\n  \"" + long_text + "\": \"" + long_text + escapes + long_text + "\",\n  \"n\": null\n}",
       nullptr},
      // refused, at a known line and column
      {"[1x]", "JSON Parsing Exception at (1, 4): invalid character within the integer portion of a number"},
      {"[tru]", "JSON Parsing Exception at (1, 6): invalid boolean syntax"},
      {R"(["\u12g4"])", "JSON Parsing Exception at (1, 8): invalid unicode sequence in a string"},
      {R"(["abc)", "JSON Parsing Exception at (1, 6): improperly terminated string value"},
      {R"({"a":"b" x})", "JSON Parsing Exception at (1, 11): invalid post-value termination"},
      {"[\n  1x]", "JSON Parsing Exception at (2, 5): invalid character within the integer portion of a number"},
      {"[1] x", "JSON Parsing Exception at (1, 6): unexpected text after the value"},
      // refused after strings that span lines and buffer refills
      {"[\"" + long_text + "\n" + long_text + "\",\n \"x\n\n" + escapes + "\", 1x]",
       "JSON Parsing Exception at (5, 40): invalid character within the integer portion of a number"},
      {"{\"" + long_text + "\n\": \"" + long_text + "\\q\"}",
       "JSON Parsing Exception at (2, 707): invalid escape sequence in a string"},
  };
  for (const auto& [text, expected] : cases) expect_same_everywhere(text, read_json, expected);
}
