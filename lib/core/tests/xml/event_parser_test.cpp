#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "qel/xml/event_parser.h"
#include "xml_test_util.h"

using Qel::Xml::EventParser;
using namespace xmltest;

namespace {

// Every event of a document as "code element{ns} attribute{ns}=value".
std::vector<std::string> events_of(const std::string& text) {
  std::istringstream in(text);
  EventParser parser;
  std::vector<std::string> events;
  for (;;) {
    const int code = parser.next(in);
    std::string e = std::to_string(code) + " " + narrow(parser.get_elem_name());
    if (!parser.get_elem_namespace().empty())
      e += "{" + narrow(parser.get_elem_namespace()) + "}";
    if (!parser.get_attr_name().empty()) {
      e += " " + narrow(parser.get_attr_name());
      if (!parser.get_attr_namespace().empty())
        e += "{" + narrow(parser.get_attr_namespace()) + "}";
    }
    e += "=" + narrow(parser.get_value());
    events.push_back(e);
    if (code == EventParser::end_of_document || events.size() > 100) break;
  }
  return events;
}

using Events = std::vector<std::string>;

}  // namespace

TEST(XmlEventParser, EventSequences) {
  EXPECT_EQ(events_of(R"(<r a="1"><c/></r>)"),
            (Events{"1 r=", "2 r a=1", "1 c=", "3 c=", "4 r="}));
  EXPECT_EQ(events_of(R"(<r xmlns="urn:d" xmlns:p="urn:p"><p:c p:x="1" y="2"/></r>)"),
            (Events{"1 r{urn:d}=", "1 c{urn:p}=", "2 c{urn:p} x{urn:p}=1",
                    "2 c{urn:p} y{urn:d}=2", "3 c{urn:p}=", "4 r{urn:d}="}));
  EXPECT_EQ(events_of(R"(<a xmlns:c = 'urn:c'><c:b/></a>)"),
            (Events{"1 a=", "1 b{urn:c}=", "3 b{urn:c}=", "4 a="}));
  // an inner declaration hides an outer one for its own subtree only
  EXPECT_EQ(events_of(R"(<p:a xmlns:p="urn:1"><p:b xmlns:p="urn:2"/><p:c/></p:a>)"),
            (Events{"1 a{urn:1}=", "1 b{urn:2}=", "3 b{urn:2}=", "1 c{urn:1}=", "3 c{urn:1}=",
                    "4 a{urn:1}="}));
  EXPECT_EQ(events_of("<r>  hi &amp; bye </r>"), (Events{"1 r=", "4 r=hi & bye "}));
  EXPECT_EQ(events_of("<r><c>1</c><d>2</d></R>"),
            (Events{"1 r=", "1 c=", "3 c=1", "1 d=", "3 d=2", "4 r="}));
  EXPECT_EQ(events_of("<?xml version='1.0'?>\n<!-- c --><r>a<![CDATA[<b>]]>c<!-- x -->d</r>"),
            (Events{"1 r=", "4 r=a<b>cd"}));
  EXPECT_EQ(events_of("<r v=\"&#x1F600;\" />"), (Events{"1 r=", "2 r v=\xF0\x9F\x98\x80", "4 r="}));
}

TEST(XmlEventParser, ErrorsCarryTheirPosition) {
  struct ErrorCase {
    const char* text;
    const char* expected;
  };
  const ErrorCase cases[] = {
      {"<abc>x", R"(XML Parsing Error","incomplete tag","0","6")"},
      {"<abc>", R"(XML Parsing Error","incomplete tag","0","5")"},
      {"<r><c></d></r>", R"(XML Parsing Error","wrong element termination name","0","10")"},
      {"<r a", R"(XML Parsing Error","incomplete tag","0","4")"},
      {"<r><!-- open", R"(XML Parsing Error","improper comment encoding","0","12")"},
      {"x", R"(XML Parsing Error","invalid state tag","0","1")"},
      {"<r xmlns:p=urn>", R"(XML Parsing Error","improperly quoted namespace","0","12")"},
      {"<r a=1>", R"(XML Parsing Error","improperly quoted attribute","0","6")"},
      {"<r/x>", R"(XML Parsing Error","improperly terminated element","0","5")"},
      {"<r><![CDATA[x", R"(XML Parsing Error","improperly encoded CDATA","0","13")"},
      {"<r>&nope;</r>", "invalid XML entity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { events_of(c.text); }), c.expected) << c.text;
  }
}

TEST(XmlEventParser, TypedValues) {
  struct ValueCase {
    const char* text;
    std::function<std::string(EventParser&)> read;
    std::string expected;
  };
  auto b = [](EventParser& p) { return std::string(p.parse_bool() ? "true" : "false"); };
  auto i4 = [](EventParser& p) { return std::to_string(p.parse_int4()); };
  auto u2 = [](EventParser& p) { return std::to_string(p.parse_uint2()); };
  const ValueCase cases[] = {
      {"TRUE", b, "true"},   {"2", b, "true"},     {"0", b, "false"},
      {"yes", b, "value conversion error"},        {"-17", i4, "-17"},
      {"65536", u2, "value conversion error"},     {"-1", u2, "value conversion error"},
  };
  for (const auto& c : cases) {
    std::istringstream in("<r v=\"" + std::string(c.text) + "\"/>");
    EventParser parser;
    parser.next(in);
    ASSERT_EQ(parser.next(in), EventParser::attribute);
    EXPECT_EQ(error_of([&] { throw std::runtime_error(c.read(parser)); }), c.expected) << c.text;
  }
}
