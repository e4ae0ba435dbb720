#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "qel/json/json.h"
#include "qel/xml/document_arena.h"
#include "qel/xml/pool_allocator.h"
#include "xml_test_util.h"

using namespace Qel::Json;
using xmltest::error_of;

namespace {

ValuePtr read(const std::string& text) {
  std::istringstream in(text);
  uint32_t row = 0, column = 0;
  return read_document(in, &row, &column);
}

std::string write(const ValueBase& value, bool pretty = false) {
  std::ostringstream out;
  value.format(out, pretty, 0);
  return out.str();
}

std::string round_trip(const std::string& text) { return write(*read(text)); }

}  // namespace

TEST(Json, ReadAndWriteTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "[]"},
      {" { } ", "{}"},
      {"[1,2,]", "[1,2]"},
      {R"({"a":1,})", R"({"a": 1})"},
      {R"({"a": 1, "b": [true, null]})", R"({"a": 1,"b": [true,null]})"},
      {"[1},2}]", "[1,2]"},
      {R"({"a":1,"A":2})", R"({"a": 1,"A": 2})"},
      {R"(["\"q\" \\ \/"])", R"(["\"q\" \\ /"])"},
      {R"({"x\"y": 1})", R"({"x\"y": 1})"},
      {R"(["\u00E9", "é"])", R"(["\u00e9","\u00e9"])"},
      {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
      {R"(["it\'s"])", R"(["it's"])"},
      {R"(["a\nb\t\r\f\b"])", R"(["a\nb\t\r\f\b"])"},
      {"[1.5E+3, +007, 0.1, 1e20, -.5, 123456789012345678]",
       "[1500,7,0.1,1e+20,-0.5,1.23456789012346e+17]"},
      {"[[[]],{\"k\":{}}]", "[[[]],{\"k\": {}}]"},
      {"{\"n\":null }", "{\"n\": null}"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of([&] { throw std::runtime_error(round_trip(text)); }), expected) << text;
  }
}

TEST(JsonMemory, ADroppedTreesNodesServeTheNextAndGoBackWhenIdle) {
  using Qel::Xml::Detail::pool_retained_bytes;
  std::string text = "[";
  for (int n = 0; n < 40000; ++n) {
    text += (n > 0 ? "," : "") + std::string(R"({"id": )") + std::to_string(n) + R"(, "v": [1, 2, 3], "s": "x"})";
  }
  text += "]";
  Qel::Xml::release_spare_memory();
  const std::string written = write(*read(text));  // read and dropped: some 280,000 list and property nodes
  const std::size_t kept = pool_retained_bytes();
  EXPECT_GT(kept, text.size());
  {
    // the next tree takes the kept nodes and reads whole over them
    ValuePtr next = read(text);
    EXPECT_LT(pool_retained_bytes(), kept / 4);
    EXPECT_EQ(write(*next), written);
  }
  Qel::Xml::release_spare_memory();
  EXPECT_EQ(pool_retained_bytes(), 0u);
}

TEST(Json, ErrorsCarryTheirPosition) {
  const std::pair<const char*, const char*> cases[] = {
      {"[1x]", "(1, 4): invalid character within the integer portion of a number"},
      {"null", "(1, 2): invalid null syntax"},
      {"true", "(1, 5): invalid boolean syntax"},
      {"[tru]", "(1, 6): invalid boolean syntax"},
      {"5", "(1, 2): syntax error parsing a number"},
      {"[-x]", "(1, 4): invalid character following the numeric sign"},
      {"[1.x]", "(1, 5): invalid character within the fractional part of a number"},
      {"[1ex]", "(1, 5): invalid character within the exponent of a number"},
      {"[1e+x]", "(1, 6): invalid character within a number exponent"},
      {R"(["\x"])", "(1, 5): invalid escape sequence in a string"},
      {R"(["\u12g4"])", "(1, 8): invalid unicode sequence in a string"},
      {R"(["abc)", "(1, 6): improperly terminated string value"},
      {"[1 2]", "(1, 5): invalid character following array values"},
      {"[:]", "(1, 3): invalid character between array values"},
      {"[", "(1, 2): invalid array syntax"},
      {R"({"a" 1})", "(1, 7): error before value: a"},
      {R"({"a": x})", "(1, 8): invalid value type for: a"},
      {"{1}", "(1, 3): value name not found"},
      {R"({"a":"b" x})", "(1, 11): invalid post-value termination"},
      {R"({"a":"b")", "(1, 9): premature end of object input"},
      {R"({"a)", "(1, 4): a value name was not terminated"},
      {"[\n  1x]", "(2, 5): invalid character within the integer portion of a number"},
      {"[1] x", "(1, 6): unexpected text after the value"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of([&] { read(text); }), std::string("JSON Parsing Exception at ") + expected)
        << text;
  }
  // without counters the message has no position
  std::istringstream in("[x]");
  Array array;
  EXPECT_EQ(error_of([&] { array.parse(in, 0); }),
            "JSON Parsing Exception: invalid character between array values");
}

TEST(Json, NestingIsBounded) {
  const std::string deep = std::string(400, '[') + std::string(400, ']');
  EXPECT_EQ(round_trip(deep), deep);
  const std::string too_deep = std::string(100000, '[');
  EXPECT_NE(error_of([&] { read(too_deep); }).find("nesting too deep"), std::string::npos);
  const std::string objects = std::string(100000, '{');
  EXPECT_NE(error_of([&] { read(objects); }).find("value name not found"), std::string::npos);
}

TEST(Json, PrettyOutputAndSpecialNumbers) {
  EXPECT_EQ(write(*read(R"({"a": 1, "b": [true, null]})"), true),
            "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}");
  EXPECT_EQ(write(Array(), true), "[\n]");
  Array specials;
  specials.push_back(ValuePtr(new Number(std::nan(""))));
  specials.push_back(ValuePtr(new Number(-INFINITY)));
  specials.push_back(ValuePtr());
  EXPECT_EQ(write(specials), R"(["NAN","-INF",null])");
  ValuePtr back = read(R"(["NAN"])");
  auto& array = dynamic_cast<Array&>(*back);
  EXPECT_EQ((*array.begin())->get_type(), ValueBase::type_string);
}

TEST(Json, ObjectPropertiesAndCopies) {
  Object o;
  o["Name"] = ValuePtr(new String(StrAsc("x")));
  o.set_property(StrAsc("name"), ValuePtr(new Number(2)), false);
  o.set_property(StrAsc("count"), ValuePtr(new Number(3)));
  o.set_property(StrAsc("COUNT"), ValuePtr(new Number(4)));
  EXPECT_EQ(write(o), R"({"Name": "x","name": 2,"count": 4})");
  EXPECT_EQ(o.at(StrAsc("NAME"))->get_type(), ValueBase::type_string);
  EXPECT_EQ(error_of([&] { o.at(StrAsc("none")); }), "property does not exist");
  o.erase(StrAsc("name"));
  EXPECT_EQ(write(o), R"({"name": 2,"count": 4})");

  std::unique_ptr<ValueBase> copy(o.clone());
  EXPECT_EQ(write(*copy), write(o));
  o[StrAsc("missing")];
  EXPECT_THROW(std::unique_ptr<ValueBase>(o.clone()), Qel::SharedPtrException<ValueBase>);
}

TEST(Json, FormatStringEscapes) {
  const char16_t text[] = {0, 8, 9, 10, 12, 13, '"', '\\', 1, 0x7F, 0xE9, 0xD83D, '/', 'A'};
  StrUni wide_text;
  wide_text.append(text, 14);
  std::ostringstream out;
  format_string(out, wide_text);
  EXPECT_EQ(out.str(), R"(\u0000\b\t\n\f\r\"\\\u0001\u007f\u00e9\ud83d/A)");
  std::wostringstream wide;
  format_string(wide, wide_text);
  EXPECT_EQ(wide.str(), LR"(\u0000\b\t\n\f\r\"\\\u0001\u007f\u00e9\ud83d/A)");
}

TEST(Json, DatesFromDateOrStringProperties) {
  Object o;
  const Qel::LgrDate when(2026, 12, 16, 4, 5, 6);
  o[StrAsc("d")] = ValuePtr(new Date(when));
  o[StrAsc("s")] = ValuePtr(new String(StrAsc("2026-12-16T04:05:06")));
  o[StrAsc("n")] = ValuePtr(new Number(1));
  o[StrAsc("null")];
  EXPECT_TRUE(o.get_date(StrAsc("D")) == when);
  EXPECT_TRUE(o.get_date(StrAsc("s")) == when);
  EXPECT_THROW(o.get_date(StrAsc("n")), std::bad_cast);
  EXPECT_THROW(o.get_date(StrAsc("null")), Qel::SharedPtrException<Date>);
  EXPECT_EQ(error_of([&] { o.get_date(StrAsc("none")); }), "property does not exist");
  EXPECT_EQ(write(*o.at(StrAsc("d"))).substr(0, 20), "\"2026-12-16T04:05:06");
}

// ---- the reader over every kind of stream buffer
//
// The reader takes characters straight from the buffer's get area where it
// has one and one at a time otherwise; both ways must give the same values,
// errors, positions, stream states and unread bytes.

namespace {

// Hands out the text in chunks of `chunk` bytes as its get area, or (chunk
// 0) one character at a time without any get area.
class JsonChunkSource : public std::streambuf {
public:
  JsonChunkSource(std::string text, size_t chunk) : text_(std::move(text)), chunk_(chunk) {}

protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (taken_ == text_.size()) return traits_type::eof();
    if (chunk_ == 0) return traits_type::to_int_type(text_[taken_]);
    char* at = text_.data() + taken_;
    taken_ += std::min(chunk_, text_.size() - taken_);
    setg(at, at, text_.data() + taken_);
    return traits_type::to_int_type(*at);
  }
  int_type uflow() override {
    if (chunk_ != 0) return std::streambuf::uflow();
    if (taken_ == text_.size()) return traits_type::eof();
    return traits_type::to_int_type(text_[taken_++]);
  }

private:
  std::string text_;
  size_t chunk_;
  size_t taken_ = 0;
};

// A value of the kind that c starts, as an enclosing array would make it.
std::unique_ptr<ValueBase> json_value_for(int c) {
  switch (c) {
    case '"': return std::make_unique<String>();
    case '[': return std::make_unique<Array>();
    case '{': return std::make_unique<Object>();
    case 't': case 'f': return std::make_unique<Boolean>();
    case 'n': return std::make_unique<Null>();
    default: return std::make_unique<Number>();
  }
}

// Everything a reading shows: the error, the counters, the value (also what
// a failed reading left of it), the character returned, the stream state
// and the bytes left unread. whole: read_document; otherwise the caller
// takes the first character and hands it to the value it starts.
std::string json_read_everything(std::streambuf* sb, bool whole) {
  std::istream in(sb);
  uint32_t row = 3, column = 5;
  std::string out;
  if (whole) {
    ValuePtr value;
    out = error_of([&] { value = read_document(in, &row, &column); });
    if (value.get_rep() != nullptr) out += "|" + write(*value);
  } else {
    const int first = sb->sbumpc();
    std::unique_ptr<ValueBase> value = json_value_for(first);
    int returned = -1;
    out = error_of([&] { returned = value->parse(in, char(first), &row, &column); });
    out += "|returned " + std::to_string(returned) + "|" + write(*value);
  }
  out += "|at " + std::to_string(row) + "," + std::to_string(column);
  out += "|state " + std::to_string(int(in.rdstate())) + "|rest:";
  in.clear();
  out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return out;
}

// Reads text through every kind of buffer, both ways, and expects the same
// everywhere.
void expect_same_through_every_buffer(const std::string& text) {
  for (const bool whole : {true, false}) {
    std::istringstream memory(text);
    const std::string expected = json_read_everything(memory.rdbuf(), whole);
    for (const size_t chunk : {size_t(0), size_t(1), size_t(3), size_t(64)}) {
      JsonChunkSource source(text, chunk);
      EXPECT_EQ(json_read_everything(&source, whole), expected)
          << "chunk " << chunk << (whole ? " document: " : " value: ") << text;
    }
  }
}

}  // namespace

TEST(JsonReaderBuffers, ValidAndMalformedTextsReadAlikeWhateverTheBuffer) {
  const std::string long_text(150, 'w');
  const std::string record =
      "{\"id\": 12, \"station\": \"Station 4\", \"ok\": true, \"values\": [1.5, -2.25, 1e-3, 7],"
      "\n \"note\": \"R&D \\\"lab\\\" \\u00e9\", \"extra\": null}";
  const std::string texts[] = {
      // read, some with bytes behind the value
      "[\n" + record + ",\n" + record + "\n]\n",
      " {\"" + long_text + "\":\r\n\"" + long_text + "\\n\\t" + long_text + "\"} ",
      "null ,", "null\n\nrest", " \n null]", "true}", "false\n", "-12.5e+3,", "+007 ", ". ",
      "\"text\"rest", "\t\n \"text\"", "[1},2}]x", "{\"a\":{}}}", "[\"\\u00E9\", \"\xC3\xA9\"] ",
      "{\"n\":null }", "[[[]],{\"k\":{}}]\n",
      // refused, one for each fault
      "nul", "nulx", "n", "trux", "t", "fals", "1x", "-x", "1.x", "1ex", "1e+x", "1e+", "12",
      "\"\\x\"", "\"\\u12g4\"", "\"\\u12", "\"abc", "[:]", "[1 2]", "[", "{\"a\" 1}", "{\"a\": x}",
      "{1}", "{\"a\":\"b\" x}", "{\"a\":\"b\"", "{\"a", "{\"a\\q\"}", "[1] x", "", "  ", "x",
      "[\n  1x]", "{\n\"a\":\n[\n\"" + long_text + "\n" + long_text + "\",\n nul]}",
      "[\"" + long_text + "\n" + long_text + "\\q\"]",
      std::string(600, '[') + std::string(600, ']'),
  };
  for (const std::string& text : texts) expect_same_through_every_buffer(text);

  // every document cut short, and with one byte replaced
  const std::string document = "[\n" + record + ",\n" + record + "\n]\n";
  for (size_t n = 0; n < document.size(); ++n) {
    expect_same_through_every_buffer(document.substr(0, n));
    std::string changed = document;
    changed[n] = "x,]}\n\" "[n % 7];
    expect_same_through_every_buffer(changed);
  }
}

TEST(JsonReaderBuffers, FuzzCorpusReadsAlikeWhateverTheBuffer) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("tests/xml/fuzz_corpus/json")) {
    expect_same_through_every_buffer(xmltest::read_file(entry.path().string()));
    ++files;
  }
  EXPECT_GT(files, 0u);
}
