// The XML and JSON readers scan the stream buffer's bytes in place where it
// has them; whatever buffer the stream has must give the same result.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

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

// ---- the in-place reader against the byte-by-byte reader

namespace {

// Every unit of a wide text, so that no conversion can hide a difference.
void append_units(std::string& out, const StrUni& text) {
  out.append(reinterpret_cast<const char*>(text.storage()), size_t(text.length()) * 2);
}

// The tree with everything the reader sets: letter case, parent links, the
// CDATA flag and the text of elements that have children.
void dump_tree(const Qel::Xml::Element& e, const Qel::Xml::Element* parent, std::string& out) {
  out += '<';
  append_units(out, e.get_name());
  if (e.get_parent() != parent) out += " !parent";
  if (e.get_cdata_section()) out += " !section";
  for (const auto& [name, value] : e.attributes()) {
    out += ' ';
    append_units(out, name);
    out += '=';
    append_units(out, value);
  }
  out += '>';
  append_units(out, e.get_cdata());
  for (const auto& child : e.children()) dump_tree(*child, &e, out);
  out += "</>";
}

// The error, stream state, tree (also what a failed reading left) and the
// bytes left unread.
std::string read_everything(std::streambuf* sb, bool by_bytes) {
  std::istream in(sb);
  Qel::Xml::Element root;
  std::string out = error_of([&] {
    if (by_bytes) Qel::Xml::Detail::read_tree_by_bytes(root, in);
    else root.input(in);
  });
  out += "|state " + std::to_string(int(in.rdstate())) + "|";
  dump_tree(root, nullptr, out);
  in.clear();
  out += "|rest:";
  out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return out;
}

// Documents full of what the reader treats specially, well formed or not.
class TrickyDocuments {
public:
  explicit TrickyDocuments(uint32_t seed) : rng_(seed) {}

  std::string document() {
    std::string d;
    if (chance(10)) d += "\xEF\xBB\xBF";
    if (chance(3)) d += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    if (chance(5)) d += "<!-- before -->\n";
    d += element(0);
    if (chance(4)) d += pick({"\n", "<b/>", "tail", "\n<!-- after -->"});
    return d;
  }

  // The document changed at one place: cut, a byte replaced, dropped or added.
  std::string mutated(const std::string& d) {
    if (d.empty()) return "<";
    const size_t at = rng_() % d.size();
    const char bytes[] = {'<', '>', '/', '"', '\'', '=', '&', ' ', '\n', 'x', '\xC3', '!', ';', '?'};
    const char b = bytes[rng_() % sizeof bytes];
    switch (rng_() % 4) {
      case 0: return d.substr(0, at);
      case 1: return d.substr(0, at) + b + d.substr(at + 1);
      case 2: return d.substr(0, at) + d.substr(at + 1);
      default: return d.substr(0, at) + b + d.substr(at);
    }
  }

private:
  bool chance(uint32_t one_in) { return rng_() % one_in == 0; }
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + rng_() % choices.size());
  }

  std::string element(int depth) {
    const std::string name =
        pick({"a", "B", "rec", "p:item", "\xC3\xA9t", "x<y", "a=b", "r\xFFw", "value"});
    std::string s = "<" + name;
    for (uint32_t n = rng_() % 4; n > 0; --n) {
      s += pick({" ", "\n  ", "\t", ""});
      s += pick({"id", "Id", "name", "units", "x", "=", "p:k", "\xC3\xA9", "\"q"});
      s += pick({"=", " = ", "=\n", " ", "=="});
      const std::string value = pick({"1", "deg C", "R&amp;D", "&bogus;", "&#65;&#x42;", "it's",
                                      "&#x110000;", "two\nlines", "a&lt;b", "", "&quot;x&QUOT;",
                                      "2026-12-16T04:05:00 and more"});
      s += chance(4) ? "'" + value + "'" : chance(12) ? value : "\"" + value + "\"";
    }
    if (chance(5)) return s + pick({"/>", " />", "/ >", "/x>", "/"});
    s += pick({">", " >", "\n>"});
    for (uint32_t n = depth < 5 ? rng_() % 4 : 0; n > 0; --n) {
      s += text();
      if (chance(8)) s += pick({"<!-- c -->", "<![CDATA[x<y]]>", "<?pi x?>", "<![CDATA[]]>",
                                "<!DOCTYPE a>", "< b/>", "<>"});
      else s += element(depth + 1);
    }
    s += text();
    std::string end = name;
    if (chance(6)) end = pick({"A", "REC", "value ", "P:ITEM", "\xC3\x89T", "other"});
    return s + "</" + end + pick({">", " >", "\n>", " x>", ""});
  }

  std::string text() {
    return pick({"", "", "\n  ", "12.5", "R&amp;D &lt;lab&gt;", "&bogus;", "caf\xC3\xA9", "\r\n", "&#233;", "x]]>y",
                 "a&b", "&#0;", "R&amp;D &lt;lab&gt; reading 1234 of the day",
                 "sixteen bytes or more &Lt; then caf\xC3\xA9 &aPoS;", "&lt ;", "&QuOt;&gt&#x263A;"});
  }

  std::mt19937 rng_;
};

}  // namespace

TEST(XmlArenaReader, ReadsAsTheByteReaderOverEveryKindOfBuffer) {
  std::vector<std::string> documents;
  for (const char* folder : {"tests/xml/corpus", "tests/xml/fuzz_corpus/xml", "tests/xml/data"})
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      documents.push_back(read_file(entry.path().string()));
  for (const auto& [text, expected] : xml_error_cases) documents.emplace_back(text);
  // end tags whose bytes, widened one by one, would spell the start tag's
  // units; names around eight bytes; names equal but for case
  for (const char* text : {"<\xC3\x83\xC2\xA9>x</\xC3\xA9>", "<\xC3\xA9>x</\xC3\x83\xC2\xA9>",
                           "<abcdefgh>x</abcdefgh>", "<abcdefghi>x</abcdefghi>", "<abcdefgh>x</abcdefgi>",
                           "<Value>x</vALUE>", "<caf\xC3\xA9>x</CAF\xC3\x89>"})
    documents.emplace_back(std::string("<r>") + text + "<more/></r>");
  // references whose ';' lies beyond their text, close behind it
  for (const char* text : {"<a>x&lt</a><b>;</b>", "<a>R&amp;D &lt</a>;", "<a v='&amp'/><b>;;</b>",
                           "<a>&gt</a><b>&lt;&Amp</b><c>x;y</c>", "<a>sixteen bytes &l</a>;<b>t;</b>"})
    documents.emplace_back(std::string("<r>") + text + "<more/></r>");
  // names remembered from element to element: long names that share their
  // first eight bytes and their length, attributes in and out of order,
  // repeated, more of them than are remembered, and more names than the
  // reader keeps converted
  documents.emplace_back(
      "<r><longname_a1 attribute_one='1' attribute_two='2'/><longname_a2 attribute_one='1' attribute_twx='2'/>"
      "<longname_a1 attribute_two='2' attribute_one='1'/><longname_a1 b='1' a='2' b='3'>t</longname_a1>"
      "<longname_a1 a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9' j='10'/>"
      "<longname_a1 a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' j='9' i='10'/>"
      "<longname_a2><longname_a1 A='x'/><longname_a1 a='y'/></longname_a2></r>");
  {
    std::string many = "<r>";
    for (int n = 0; n < 300; ++n) {
      const std::string name = "n" + std::to_string(n % 97) + (n % 3 == 0 ? "_and_a_longer_tail" : "");
      many += "<" + name + " k" + std::to_string(n % 11) + "='" + std::to_string(n) + "' k" + std::to_string(n % 7) +
              "='v'>" + std::to_string(n) + "</" + name + ">";
    }
    documents.push_back(many + "</r>");
  }
  {
    // attributes out of 150 names (more than the reader keeps converted),
    // in orders that repeat, change and reverse, with repeated names and
    // names equal but for case: what the reader remembers of their order
    // must never outlive the names it was learnt for
    std::mt19937 rng(20261218);
    std::string shuffled = "<r>";
    for (int n = 0; n < 1500; ++n) {
      shuffled += n % 5 == 0 ? "<e" : "<rec";
      const uint32_t base = rng() % 150;
      for (uint32_t k = 0, count = 2 + rng() % 4; k < count; ++k) {
        uint32_t which = rng() % 3 == 0 ? rng() % 150 : (base + (n % 2 == 0 ? k : count - k)) % 150;
        std::string name = "a" + std::to_string(which);
        if (rng() % 16 == 0) name = "A" + std::to_string(which);
        shuffled += " " + name + "='" + std::to_string(k) + "'";
      }
      shuffled += "/>";
    }
    documents.push_back(shuffled + "</r>");
  }
  TrickyDocuments tricky(20261216);
  while (documents.size() < 1206) documents.push_back(tricky.document());
  for (size_t i = 0; documents.size() < 5106; ++i) documents.push_back(tricky.mutated(documents[i]));

  for (const std::string& text : documents) {
    auto compare = [&](const char* kind, auto make_buffer) {
      auto fast = make_buffer();
      auto bytes = make_buffer();
      ASSERT_EQ(read_everything(&*fast, false), read_everything(&*bytes, true))
          << kind << " reading: " << text;
    };
    compare("in memory", [&] { return std::make_unique<std::stringbuf>(text); });
    compare("seven-byte buffer", [&] { return std::make_unique<ChunkedSource>(text, 7); });
    compare("64-byte buffer", [&] { return std::make_unique<ChunkedSource>(text, 64); });
  }
}

TEST(XmlArenaReader, WhatACallerKeepsOutlivesTheDocument) {
  Qel::Xml::ElementPtr kept;
  Qel::Xml::Element::attributes_type attributes;
  Qel::Xml::Element::children_type taken;
  {
    Qel::Xml::Element root;
    parse(root, R"(<r><c k="v"><g>text</g></c><d a="1" b="2"><e/><f/></d></r>)");
    kept = *root.begin();
    attributes = std::move((*std::next(root.begin()))->attributes());
    taken = std::move((*std::next(root.begin()))->children());
    kept->add_element(u("added"), u("later"));  // after the reading: from the heap
  }
  EXPECT_EQ(kept->get_parent(), nullptr);
  EXPECT_EQ(write(*kept, false), R"(<c k="v"><g>text</g><added>later</added></c>)");
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(narrow(attributes.begin()->second), "1");
  kept = Qel::Xml::ElementPtr();
  attributes[u("c")] = u("3");  // the map still works once its document is gone
  EXPECT_EQ(attributes.size(), 3u);
  // a list taken from an element of the document keeps its nodes
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(narrow(taken.back()->get_name()), "f");
  taken.push_back(Qel::Xml::ElementPtr(new Qel::Xml::Element(u("g"))));
  taken.pop_front();
  EXPECT_EQ(narrow(taken.front()->get_name()), "f");

  // texts too long for their inline storage, moved out of a document that
  // then goes, and a copy of one
  StrUni long_value, long_text, copied;
  {
    Qel::Xml::Element root;
    parse(root, R"(<r><h long="a value longer than sixteen">a text &amp; longer than sixteen</h></r>)");
    long_value = std::move((*root.begin())->attributes().begin()->second);
    long_text = std::move((*root.begin())->get_cdata());
    copied = long_value;
  }
  EXPECT_EQ(narrow(long_value), "a value longer than sixteen");
  EXPECT_EQ(narrow(long_text), "a text & longer than sixteen");
  EXPECT_EQ(narrow(copied), "a value longer than sixteen");
}
