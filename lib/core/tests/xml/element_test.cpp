#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <stdexcept>

#include "qel/xml/document_arena.h"
#include "qel/xml/element.h"
#include "qel/xml/pool_allocator.h"
#include "xml_test_util.h"

using Qel::Xml::Element;
using Qel::Xml::ElementPtr;
using namespace xmltest;

namespace {

std::vector<std::string> attribute_names(const Element& e) {
  std::vector<std::string> names;
  for (const auto& [name, value] : e.attributes()) names.push_back(narrow(name));
  return names;
}

}  // namespace

TEST(XmlElementTree, AttributesKeepFirstSpellingAndSortWithoutCase) {
  Element e(u("root"));
  e.set_attr_wstr(u("Mode"), u("a"));
  e.set_attr_wstr(u("mode"), u("b"));
  ASSERT_EQ(e.attributes().size(), 1u);
  EXPECT_EQ(narrow(e.attributes().begin()->first), "Mode");
  EXPECT_EQ(narrow(e.get_attr_wstr(u("MODE"))), "b");
  EXPECT_TRUE(e.has_attribute(u("mODe")));

  Element f(u("f"));
  for (const char* n : {"z", "B", "a"}) f.set_attr_wstr(u(n), u("1"));
  EXPECT_EQ(attribute_names(f), (std::vector<std::string>{"a", "B", "z"}));
  EXPECT_EQ(write(f), R"(<f a="1" B="1" z="1" />)");

  // reading an absent attribute adds it empty
  EXPECT_EQ(narrow(f.get_attr_wstr(u("missing"))), "");
  EXPECT_TRUE(f.has_attribute(u("MISSING")));
  f.remove_attribute(u("Missing"));
  EXPECT_FALSE(f.has_attribute(u("missing")));
}

TEST(XmlElementTree, FindElemCreatesOrRefuses) {
  Element root(u("r"));
  ElementPtr first = root.add_element(u("item"), u("0"));
  EXPECT_EQ(first->get_parent(), &root);
  EXPECT_EQ(error_of([&] { root.find_elem(u("item"), 2, false); }),
            "Specified element does not exist");
  EXPECT_EQ(root.size(), 1u);
  ElementPtr third = root.find_elem(u("ITEM"), 2, true);
  EXPECT_EQ(root.size(), 3u);
  EXPECT_EQ(third.get_rep(), root.children().back().get_rep());
  EXPECT_EQ(root.find_elem(u("item"), 0).get_rep(), first.get_rep());
  EXPECT_TRUE(root.find_elem_iter(u("item"), 3) == root.end());
  EXPECT_THROW(root.add_element(ElementPtr()), Qel::SharedPtrException<Element>);
  EXPECT_EQ(root.size(), 3u);
}

TEST(XmlElementTree, NamespacesTurnNamesIntoPrefixedNames) {
  Element root(u("root"));
  root.set_attr_wstr(u("xmlns:c"), u("urn:x"));
  ElementPtr row = root.add_element(u("c:row"));
  ElementPtr plain = root.add_element(u("item"));
  ElementPtr prefixed = root.add_element(u("p:item"));
  EXPECT_EQ(root.find_elem(u("row"), 0, false, u("urn:x")).get_rep(), row.get_rep());
  EXPECT_EQ(root.find_elem(u("p:item")).get_rep(), prefixed.get_rep());
  // a namespace nobody declares drops the prefix
  EXPECT_EQ(root.find_elem(u("p:item"), 0, false, u("urn:none")).get_rep(), plain.get_rep());
  EXPECT_EQ(narrow(row->qualified_name(u("x:col"), u("urn:x"))), "c:col");
  EXPECT_EQ(narrow(row->get_namespace_uri(u("c:row"))), "urn:x");
  EXPECT_EQ(narrow(row->get_namespace_uri(u("row"))), "");
  row->set_attr_wstr(u("c:width"), u("4"));
  EXPECT_TRUE(row->has_attribute(u("width"), u("urn:x")));
}

TEST(XmlElementTree, EqualityIgnoresCaseAndChildText) {
  Element a(u("Root")), b(u("root"));
  a.set_attr_wstr(u("k"), u("Value"));
  b.set_attr_wstr(u("K"), u("VALUE"));
  a.add_element(u("c"), u("Text"));
  b.add_element(u("C"), u("text"));
  EXPECT_TRUE(a == b);
  b.find_elem(u("c"))->set_cdata_wstr(u("other"));
  EXPECT_FALSE(a == b);
  b.find_elem(u("c"))->set_cdata_wstr(u("text"));
  a.set_cdata_wstr(u("ignored beside children"));
  EXPECT_TRUE(a == b);
  b.add_element(u("d"));
  EXPECT_FALSE(a == b);
}

TEST(XmlElementTree, ChildOutlivesParentAsDetachedTree) {
  ElementPtr kept;
  {
    Element root(u("r"));
    kept = root.add_element(u("c"));
    kept->add_element(u("g"));
  }
  EXPECT_EQ(kept->get_parent(), nullptr);
  EXPECT_EQ(kept->size(), 1u);
}

struct ReadCase {
  const char* text;
  const char* expected;  // the tree written back without indentation
};

TEST(XmlReader, ReadsWhatTheToolsWrite) {
  const ReadCase cases[] = {
      {R"(<a x="1" y='2'>t</a>)", R"(<a x="1" y="2">t</a>)"},
      {"<a/>", "<a />"},
      {"<a />", "<a />"},
      {"\xEF\xBB\xBF<a/>", "<a />"},
      {"<?xml version=\"1.0\"?>\n<!-- c -->\n<a><!-- inner --><b/></a>", "<a><b /></a>"},
      {"<a  k = \"v\" ></A>", R"(<a k="v" />)"},
      {"<a>&lt;&#65;&#x42;&AMP;</a>", "<a>&lt;AB&amp;</a>"},
      {"<a><![CDATA[x<y]]></a>", "<a><![CDATA[x<y]]></a>"},
      {"<a>first<b/>last</a>", "<a><b /></a>"},
      {"<a>\xC3\xA9</a>", "<a>&#233;</a>"},
      {"<a v=\"&quot;'&#9;\"/>", R"(<a v="&quot;&apos;&#9;" />)"},
      {"<a>x</a>trailing bytes are not read", "<a>x</a>"},
  };
  for (const auto& c : cases) {
    Element root;
    parse(root, c.text);
    EXPECT_EQ(write(root, false), c.expected) << c.text;
  }
  Element root;
  parse(root, "<a><![CDATA[x<y]]></a>");
  EXPECT_TRUE(root.get_cdata_section());
  EXPECT_EQ(narrow(root.get_cdata()), "x<y");
}

TEST(XmlReader, ErrorsCarryLineAndColumn) {
  for (const auto& [text, expected] : xml_error_cases) {
    Element root;
    EXPECT_EQ(error_of([&] { parse(root, text); }), expected) << text;
  }
  Element root;
  try {
    parse(root, "<a>\n</b>");
    FAIL();
  } catch (const Qel::Xml::ParsingError& e) {
    EXPECT_EQ(e.get_line(), 1);
    EXPECT_EQ(e.get_column(), 4);
  }
}

TEST(XmlReader, DeepNestingIsBounded) {
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<e>";
  for (int i = 0; i < 1000; ++i) deep += "</e>";
  Element root;
  parse(root, deep);
  Element again;
  parse(again, write(root));
  EXPECT_TRUE(root == again);

  std::string too_deep;
  for (int i = 0; i < 5000; ++i) too_deep += "<e>";
  EXPECT_NE(error_of([&] { parse(root, too_deep); }).find("Element nesting too deep"),
            std::string::npos);
}

TEST(XmlText, CharactersBeyondTheBasicPlaneSurviveWholeAndUnwritableOnesAreRefused) {
  Element root(u("a"));
  root.set_cdata_wstr(u("\xF0\x9F\x98\x80"));  // U+1F600
  ASSERT_EQ(root.get_cdata().length(), 2u);
  EXPECT_EQ(write(root), "<a>&#128512;</a>");
  Element back;
  parse(back, "<a>&#x1F600;&#128512;</a>");
  EXPECT_EQ(narrow(back.get_cdata()), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  parse(back, write(root));
  EXPECT_TRUE(back == root);

  const char16_t unwritable[] = {0x0001, 0x001F, 0xD800, 0xDC00, 0xFFFE, 0xFFFF};
  for (char16_t c : unwritable) {
    Element bad(u("a"));
    bad.set_attr_wstr(u("v"), StrUni(&c, 1));
    std::ostringstream out;
    EXPECT_THROW(bad.output(out, false, 0, false, false), Qel::MsgExcept) << int(c);
  }
}

// Texts are widened into the element's strings in place: every length
// around the strings' own storage and the conversion's blocks, and texts
// whose ASCII start is already in place when a character beyond ASCII turns
// up, come out whole and terminated.
TEST(XmlText, TextsOfEveryLengthAndMixComeOutWholeAndTerminated) {
  const std::u16string ascii600(600, u'x');
  std::string mixed600(600, 'x');
  mixed600.replace(550, 1, "\xC3\xA9");
  std::u16string mixed600_units(600, u'x');
  mixed600_units[550] = u'\u00e9';
  const struct {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"a", u"a"},
      {"0123456789abcde", u"0123456789abcde"},
      {"0123456789abcdef", u"0123456789abcdef"},
      {"0123456789abcdefg", u"0123456789abcdefg"},
      {std::string(600, 'x'), ascii600},
      {"caf\xC3\xA9", u"caf\u00e9"},
      {"R&amp;D caf\xC3\xA9 &lt;x&gt;", u"R&D caf\u00e9 <x>"},
      {"ab&#233;\xC3\xA9", u"ab\u00e9\u00e9"},
      {mixed600, mixed600_units},
      {"0123456789abcdefghij&amp;k", u"0123456789abcdefghij&k"},
  };
  for (const auto& c : cases) {
    Element root;
    parse(root, "<a v=\"" + c.bytes + "\"><b w='" + c.bytes + "'>" + c.bytes + "</b></a>");
    const Element& b = *root.children().front();
    const StrUni* texts[] = {&root.get_attr_wstr(u("v")), &b.attributes().begin()->second, &b.get_cdata()};
    for (const StrUni* text : texts) {
      EXPECT_EQ(std::u16string(text->storage(), text->length()), c.units) << c.bytes;
      EXPECT_EQ(text->c_str()[text->length()], u'\0') << c.bytes;
    }
  }
}

namespace {

// decode_entities by its rule, a piece at a time: the bytes between
// references through the strings' own UTF-8 conversion, reference names
// compared by the library's case-blind comparison. What was decoded before a
// reference in error stays in the text.
StrUni decode_by_the_rule(const std::string& bytes, std::string& error) {
  StrUni out;
  size_t run = 0;
  while (run < bytes.size()) {
    const size_t amp = std::min(bytes.find('&', run), bytes.size());
    if (amp > run) out.append_utf8(bytes.data() + run, uint32_t(amp - run));
    if (amp == bytes.size()) break;
    const size_t end = std::min(bytes.find(';', amp + 1), bytes.size());
    const std::string name = bytes.substr(amp + 1, end - amp - 1);
    uint32_t cp = 0;
    if (!name.empty() && name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      for (size_t i = hex ? 2 : 1; i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i])) &&
                                   (hex || std::isdigit(static_cast<unsigned char>(name[i])));
           ++i) {
        cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + uint32_t(std::stoi(name.substr(i, 1), nullptr, 16)), 0x110000);
      }
    } else {
      const std::pair<const char*, uint32_t> words[] = {
          {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
      cp = 0x110000;
      for (const auto& [word, value] : words)
        if (Qel::same_ignoring_case(std::string_view(name), std::string_view(word))) cp = value;
    }
    if (cp > 0x10FFFF) {
      error = "invalid XML entity";
      return out;
    }
    if (cp > 0xFFFF) {
      out.append(char16_t(0xD800 | ((cp - 0x10000) >> 10)));
      out.append(char16_t(0xDC00 | ((cp - 0x10000) & 0x3FF)));
    } else {
      out.append(char16_t(cp));
    }
    run = end + 1;
  }
  return out;
}

}  // namespace

// The decoder takes ASCII text in one pass and anything else run by run:
// both give what the rule gives, also where it fails part way, and also
// behind text already in the output.
TEST(XmlText, DecodedReferencesFollowTheRuleWhateverTheText) {
  const char* pieces[] = {
      "a", "Z", " ", "12.5", "\n", "\xC3\xA9", "\xFF", "\xE2\x82", "&amp;", "&AMP;", "&Lt;", "&gT;", "&apos;", "&QuOt;",
      "&#65;", "&#x42;", "&#X1F600;", "&#128512;", "&#x110000;", "&#99999999;", "&#;", "&#x;", "&#12ab;", "&bogus;",
      "&;", "&", ";", "&l\xC3\xA9;", "&\xC4\xB1t;", "&lt", "&#x41", "&quo\xC5\xBF;",
      // names that match but for a byte whose bit 5 alone differs from a
      // capital's, or but for their length; runs long enough to be taken
      // sixteen bytes at a time
      "&lt ;", "&Am\x10;", "&apo\xD3;", "&QUOT\x20;", "&gt\x01;", "&am;", "&quotx;",
      "a run of plain text longer than sixteen bytes", "\xC3\xA9 and then a run of sixteen or more"};
  std::mt19937 rng(20261218);
  for (int n = 0; n < 20000; ++n) {
    std::string bytes;
    for (uint32_t k = rng() % 8; k > 0; --k) bytes += pieces[rng() % std::size(pieces)];
    if (rng() % 8 == 0) bytes += std::string(20 + rng() % 40, 'x');
    std::string expected_error = "no exception";
    const StrUni expected = decode_by_the_rule(bytes, expected_error);
    for (const char* before : {"", "kept "}) {
      StrUni out(u(before));
      const std::string error = error_of([&] { Qel::Xml::decode_entities(out, bytes.data(), uint32_t(bytes.size())); });
      EXPECT_EQ(error, expected_error) << bytes;
      StrUni whole(u(before));
      whole.append(expected);
      ASSERT_EQ(std::u16string(out.storage(), out.length()), std::u16string(whole.storage(), whole.length())) << bytes;
      EXPECT_EQ(out.c_str()[out.length()], u'\0') << bytes;
    }
  }
}

TEST(XmlWriter, CdataThatCannotSurviveASectionIsWrittenEscaped) {
  for (const char* text : {"a&b", "x]]>y"}) {
    Element root(u("a"));
    root.set_cdata_wstr(u(text));
    root.set_cdata_section(true);
    Element back;
    parse(back, write(root));
    EXPECT_EQ(narrow(back.get_cdata()), text);
  }
}

TEST(XmlWriter, MatchesGoldenFiles) {
  Element config(u("config"));
  config.set_attr_wstr(u("version"), u("2"));
  config.set_attr_wstr(u("Name"), u("Station <1> & \"two\""));
  ElementPtr server = config.add_element(u("server"));
  server->set_attr_wstr(u("port"), u("6789"));
  server->add_element(u("host"), u("localhost"));
  server->add_element(u("empty"));
  ElementPtr note = config.add_element(u("note"), u("caf\xC3\xA9\ttab"));
  ElementPtr script = config.add_element(u("script"), u("if a<b then"));
  script->set_cdata_section(true);

  EXPECT_EQ(write(config, true, false, true), read_file("tests/xml/data/config_lf.xml"));
  EXPECT_EQ(write(config, true, true, false), read_file("tests/xml/data/config_crlf.xml"));
  EXPECT_EQ(write(config, false), read_file("tests/xml/data/config_flat.xml"));
}

TEST(XmlRoundTrip, CorpusReadsWritesAndReadsToTheSameTree) {
  int documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator("tests/xml/corpus")) {
    const std::string text = read_file(entry.path().string());
    Element first;
    parse(first, text);
    for (bool indent : {false, true}) {
      const std::string written = write(first, indent, indent, indent);
      Element second;
      parse(second, written);
      EXPECT_TRUE(first == second) << entry.path() << "\n" << written;
      // text between children moves the end tags of indented output, the
      // flat form no longer changes
      if (!indent) {
        EXPECT_EQ(write(second, false), written) << entry.path();
      }
    }
    ++documents;
  }
  EXPECT_GT(documents, 0);
}

TEST(XmlNodePool, FreedNodesAreHandedOutAgainBySize) {
  using namespace Qel::Xml::Detail;
  void* a = pool_allocate(40);
  pool_free(a, 40);
  void* b = pool_allocate(48);  // the same size class
  EXPECT_EQ(a, b);
  void* big = pool_allocate(4096);  // beyond the classes: the heap
  pool_free(big, 4096);
  pool_free(b, 48);
}

namespace {

// A document of `records` elements with attributes, children and text;
// `tag` makes the texts of one document differ from another's.
std::string records_document(int records, const std::string& tag) {
  std::string d = "<summary>";
  for (int n = 0; n < records; ++n) {
    d += "<record id=\"" + std::to_string(n) + "\" station=\"" + tag + "\"><value>" + tag +
         std::to_string(n) + "</value></record>";
  }
  return d + "</summary>";
}

}  // namespace

TEST(XmlDocumentMemory, ADroppedDocumentsChunksServeTheNextOneAndGoBackWhenIdle) {
  using Qel::Xml::Detail::arena_cached_bytes;
  Qel::Xml::release_spare_memory();
  const std::string first = records_document(20000, "first"), second = records_document(20000, "second");
  {
    Element root;
    parse(root, first);
  }
  const std::size_t kept = arena_cached_bytes();
  EXPECT_GT(kept, first.size());
  {
    // A document of the same shape takes every kept chunk again, and reads
    // whole over the first one's memory.
    Element root;
    parse(root, second);
    EXPECT_EQ(arena_cached_bytes(), 0u);
    Element expected;  // read on fresh memory: the cache is empty
    parse(expected, second);
    EXPECT_EQ(write(root, false), write(expected, false));
  }
  // A small document dropped later leaves only its own chunks kept.
  {
    Element root;
    parse(root, records_document(3, "small"));
  }
  EXPECT_GT(arena_cached_bytes(), 0u);
  EXPECT_LT(arena_cached_bytes(), kept / 4);
  Qel::Xml::release_spare_memory();
  EXPECT_EQ(arena_cached_bytes(), 0u);
}

TEST(XmlDocumentMemory, AnArenaCountsWhatItHandsOutAndServesTheHeapOnceSealed) {
  using namespace Qel::Xml::Detail;
  DocumentArena* arena = DocumentArena::create();
  std::size_t expected = 0;
  // small blocks, blocks that need a new chunk and blocks of their own
  const std::size_t sizes[] = {1, 8, 13, 200, 5000, 9000, 40, 60000, 3, 65536, 30000, 17};
  for (int round = 0; round < 20; ++round) {
    for (const std::size_t bytes : sizes) {
      void* p = arena_allocate(arena, bytes);
      std::memset(p, 0xA5, bytes);
      expected += ((bytes + arena_prefix - 1) / arena_prefix) * arena_prefix + arena_prefix;
      EXPECT_EQ(arena_free(p), arena);
      ASSERT_EQ(arena->used(), expected) << bytes;
    }
  }
  arena->seal();
  EXPECT_EQ(arena->used(), expected);
  void* later = arena_allocate(arena, 16);
  EXPECT_EQ(arena_free(later), nullptr);  // from the heap, and freed
  EXPECT_EQ(arena->used(), expected);
  arena->release();
}

TEST(XmlElementTree, NameOrderIsTheOrderOfTheLibraryStrings) {
  const char* names[] = {"", "a", "A", "[", "_", "ab", "aB", "abc", "z", "\xC3\xA9", "\xC3\x89", "\xC3\xA9t",
                         "\xCE\xB1", "\xCE\x91", "1", "Z1",
                         // beyond ASCII after an ASCII start, and letters whose
                         // capitals or small forms look like ASCII ones
                         "a\xC3\xA9", "A\xC3\x89", "ai", "a\xC4\xB1", "aI", "a\xC4\xB0", "s", "\xC5\xBF", "k",
                         "\xE2\x84\xAA", "ab\xC3\xA9z", "AB", "\xEF\xBD\x81", "\xEF\xBC\xA1"};
  Qel::Xml::NameLess less;
  for (const char* x : names) {
    for (const char* y : names) {
      EXPECT_EQ(less(u(x), u(y)), u(x) < u(y)) << x << " / " << y;
      EXPECT_EQ(Element(u(x)) == Element(u(y)), u(x) == u(y)) << x << " / " << y;
    }
  }
}

TEST(XmlAttributeMap, KeepsNamesInOrderAndNodesInPlaceLikeAMap) {
  Qel::Xml::AttributeMap attributes;
  StrUni& first = attributes[u("m")];
  first = u("1");
  for (const char* name : {"z", "a", "M", "b", "y"}) attributes.try_emplace(u(name), u(name));
  // "M" is "m" again: nothing taken, the first spelling and value stay
  ASSERT_EQ(attributes.size(), 5u);
  std::vector<std::string> names;
  for (const auto& [name, value] : attributes) names.push_back(narrow(name));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "m", "y", "z"}));
  EXPECT_EQ(&attributes.find(u("M"))->second, &first);  // the node did not move
  EXPECT_EQ(narrow(first), "1");

  StrUni value(u("kept"));
  auto it = attributes.try_emplace(attributes.end(), u("b"), std::move(value));
  EXPECT_EQ(narrow(it->second), "b");
  EXPECT_EQ(narrow(value), "kept");  // an existing name takes nothing
  EXPECT_EQ(attributes.erase(u("B")), 1u);
  EXPECT_EQ(attributes.find(u("b")), attributes.end());
  EXPECT_EQ(attributes.count(u("y")), 1u);
  EXPECT_THROW(attributes.at(u("b")), std::out_of_range);

  Qel::Xml::AttributeMap copy(attributes);
  Qel::Xml::AttributeMap moved(std::move(attributes));
  ASSERT_EQ(copy.size(), 4u);
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_EQ(&moved.find(u("m"))->second, &first);  // moving keeps the nodes
  EXPECT_NE(&copy.find(u("m"))->second, &first);
  auto c = copy.begin();
  for (auto m = moved.cbegin(); m != moved.cend(); ++m, ++c) {
    EXPECT_EQ(narrow(m->first), narrow(c->first));
    EXPECT_EQ(narrow(m->second), narrow(c->second));
  }
  copy = moved;
  EXPECT_EQ(copy.size(), 4u);
  moved.clear();
  EXPECT_TRUE(moved.empty());
}
