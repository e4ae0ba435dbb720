// Data requests and server values: value-name syntax and matching, names
// written with subscripts, time stamps by data-type code, JSON into stored
// bytes, and the request's options and comparisons.
#include "qel/json/json.h"
#include "qel/messaging/data/request.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Mirex::Broker;
using Mirex::DataSources::Request;
using Qel::SharedPtr;

namespace {

std::string utf8(const StrUni& s) { return s.to_utf8().to_string(); }

TEST(ValueNameSyntax, AcceptedAndRefused) {
  struct Case {
    const char* text;
    const char* name;
    std::vector<uint32> subscripts;
    const char* error;  // null: accepted
  } cases[] = {
      {"Temp(2,3)", "Temp", {2, 3}, nullptr},
      {"Temp", "Temp", {}, nullptr},
      {"Temp(2 ,3)", "Temp", {2, 3}, nullptr},
      {"Temp( 2, 3)", "Temp", {2, 3}, nullptr},
      {"Temp(7)tail", "Temp", {7}, nullptr},    // text after ")" is ignored
      {"Temp(4,5", "Temp", {4}, nullptr},       // a number still being read at the end is dropped
      {"Temp(", "Temp", {}, nullptr},
      {"Batt Volt(1)", "Batt Volt", {1}, nullptr},
      {"(3)", "", {3}, nullptr},
      {"T(4294967295)", "T", {4294967295u}, nullptr},
      {"Temp(2 )", nullptr, {}, "invalid column name syntax"},
      {"Temp(,2)", nullptr, {}, "invalid value name syntax"},
      {"Temp()", nullptr, {}, "invalid value name syntax"},
      {"Temp(x)", nullptr, {}, "invalid value name syntax"},
      {"Temp(2x)", nullptr, {}, "invalid column name syntax"},
      {"Temp(2 3)", nullptr, {}, "invalid column name syntax"},
      {"Temp(1,)", nullptr, {}, "invalid value name syntax"},
      {"T(4294967296)", nullptr, {}, "invalid column name syntax"},
  };
  for (auto& c : cases) {
    ValueName name;
    if (c.error) {
      try {
        name.parse(StrUni(c.text));
        ADD_FAILURE() << c.text;
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.error) << c.text;
      }
      continue;
    }
    name.parse(StrUni(c.text));
    EXPECT_EQ(utf8(name.name), c.name) << c.text;
    EXPECT_EQ(name.subscripts, c.subscripts) << c.text;
  }
}

// A record of values over one buffer.
struct Record {
  Mirex::DataSources::record_values values;
  std::vector<uint8> bytes = std::vector<uint8>(64);
  void add(const char* name, std::vector<uint32> subscripts, bool is_string = false) {
    SharedPtr<ValueDesc> desc(new ValueDesc(StrUni(name), is_string ? type_ascii : type_ieee4, subscripts));
    values.push_back(SharedPtr<Value>(new Value(desc, bytes.data(), 4, is_string)));
  }
};

TEST(ValueNameSyntax, MatchingAndSelection) {
  Record r;
  r.add("Batt", {});
  r.add("Temp", {1});
  r.add("Temp", {2});
  r.add("Temp", {3});
  r.add("Msg", {2, 10}, true);  // a string: the last subscript indexes characters
  r.add("temp", {4});
  struct Case {
    const char* name;
    size_t value;
    bool matches;
  } matches[] = {
      {"Batt", 0, true},  {"Batt(1)", 0, false},  // no subscripts never match a name that has some
      {"Temp", 2, true},  {"Temp(2)", 2, true},   {"Temp(3)", 2, false}, {"Temp(2,1)", 2, false},
      {"Msg(2)", 4, true}, {"Msg(2,10)", 4, false}, {"TEMP(4)", 5, false},
  };
  for (auto& m : matches) EXPECT_EQ(ValueName(StrUni(m.name)).matches(*r.values[m.value]), m.matches) << m.name;

  struct Select {
    const char* column;
    uint32 first, end;
  } selects[] = {
      {"", 0, 6},        {"Batt", 0, 1},   {"Temp", 1, 4},   // the whole array
      {"Temp(2)", 2, 3}, {"Msg(2)", 4, 5}, {"Nothing", 6, 6}, {"temp", 5, 6},
      {"Batt(9)", 0, 1},  // a value without subscripts is found by its name alone
  };
  for (auto& s : selects) {
    Request request(nullptr, u"Station:Table.Temp");
    request.select_values(r.values, StrUni(s.column));
    EXPECT_EQ(request.get_first_value(), s.first) << s.column;
    EXPECT_EQ(request.get_end_value(), s.end) << s.column;
  }
  r.values.push_back(SharedPtr<Value>());
  Request request(nullptr, u"x");
  EXPECT_THROW(request.select_values(r.values, u"Gone"), Qel::SharedPtrException<Value>);
  Value bare(SharedPtr<ValueDesc>(), nullptr, 0);
  EXPECT_THROW(bare.get_type(), Qel::SharedPtrException<ValueDesc>);
}

TEST(ServerValues, FormatName) {
  struct Case {
    std::vector<uint32> subscripts;
    bool is_string;
    const char* full;   // open "(", item "", separator ",", close ")"
    const char* brackets;  // short form "[", "]"
  } cases[] = {
      {{1, 2}, false, "x(1,2)", "x[1][2]"},
      {{4, 7}, true, "x(4)", "x[4]"},
      {{4}, true, "x", "x"},
      {{}, false, "x", "x"},
      {{5}, false, "x(5)", "x[5]"},
  };
  for (auto& c : cases) {
    Value v(SharedPtr<ValueDesc>(new ValueDesc(u"x", type_ascii, c.subscripts)), nullptr, 0, c.is_string);
    std::ostringstream full, brackets, bare;
    v.format_name(full, true, "(", "", ",", ")");
    v.format_name(brackets, true, "[", "]");
    v.format_name(bare, false, "(", ")");
    EXPECT_EQ(full.str(), c.full);
    EXPECT_EQ(brackets.str(), c.brackets);
    EXPECT_EQ(bare.str(), "x");
    std::wostringstream wide;
    v.format_name(wide, true, L"[", L"]");
    EXPECT_EQ(wide.str(), std::wstring(c.brackets, c.brackets + std::strlen(c.brackets)));
  }
  // The wide name is written to a narrow stream as UTF-8.
  Value accented(SharedPtr<ValueDesc>(new ValueDesc(u"Temp\u00e9", type_ieee4)), nullptr, 0);
  std::ostringstream out;
  accented.format_name(out, true, "(", ")");
  EXPECT_EQ(out.str(), "Temp\xc3\xa9");
}

TEST(ServerValues, TimeStampsByDataTypeCode) {
  struct Case {
    uint32 type;
    const char* bytes;  // 2020-01-02 03:04:05.123456789 as stored
    int64 resolution_ns;
  } cases[] = {
      {12, "386E C025", 1000000000},
      {13, "561B FDF0 A559", 10000},  // 10-microsecond units
      {14, "386E C025 075B CD15", 1},
      {23, "25C0 6E38 15CD 5B07", 1},
      {28, "15FF 3A88 6FA5 230D", 1},
      {29, "0D23 A56F 883A FF15", 1},
  };
  const Qel::LgrDate date(Qel::LgrDate(2020, 1, 2, 3, 4, 5).get_nanoseconds() + 123456789);
  for (auto& c : cases) {
    std::vector<uint8> stored(8, 0xEE), expected;
    for (const char* p = c.bytes; *p; ++p)
      if (*p != ' ') {
        expected.push_back(uint8(std::stoi(std::string(p, 2), nullptr, 16)));
        ++p;
      }
    Value v(SharedPtr<ValueDesc>(new ValueDesc(u"t", c.type)), stored.data(), 8);
    v.set_stamp(date);
    EXPECT_EQ(std::vector<uint8>(stored.begin(), stored.begin() + expected.size()), expected) << c.type;
    const int64 back = v.get_stamp().get_nanoseconds();
    EXPECT_EQ(back, date.get_nanoseconds() / c.resolution_ns * c.resolution_ns) << c.type;
    v.clear_stamp();
    EXPECT_EQ(v.get_stamp().get_nanoseconds(), 0) << c.type;
    EXPECT_EQ(std::count(stored.begin(), stored.begin() + expected.size(), 0), long(expected.size())) << c.type;
  }
  uint8 one[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Value(SharedPtr<ValueDesc>(new ValueDesc(u"t", 29)), one, 8).get_stamp().get_nanoseconds(), 1);
  EXPECT_EQ(Value(SharedPtr<ValueDesc>(new ValueDesc(u"t", 11)), one, 8).get_stamp().get_nanoseconds(), 0);
  EXPECT_THROW(Value(SharedPtr<ValueDesc>(new ValueDesc(u"t", 29)), one, 4).get_stamp(), std::out_of_range);
}

Qel::Json::ValuePtr json(const char* text) {
  std::istringstream in(std::string(text) + " ");  // a number ends at the character after it
  return Qel::Json::read_document(in);
}

TEST(ServerValues, JsonIntoStoredBytes) {
  struct Case {
    uint32 type;
    const char* json;
    std::vector<uint8> stored;  // empty: refused
    const char* error;
  } cases[] = {
      {1, "200.9", {0xC8}, nullptr},
      {4, "-1.7", {0xFF}, nullptr},
      {2, "258", {0x01, 0x02}, nullptr},
      {21, "258", {0x02, 0x01}, nullptr},
      {6, "-2", {0xFF, 0xFF, 0xFF, 0xFE}, nullptr},
      {20, "\"  16\"", {0x10, 0, 0, 0}, nullptr},
      {3, "\"1e3\"", {0, 0, 0x03, 0xE8}, nullptr},
      {10, "true", {0xFF}, nullptr},
      {30, "true", {0xFF, 0xFF}, nullptr},
      {31, "false", {0, 0, 0, 0}, nullptr},
      {10, "1", {0x01}, nullptr},
      {32, "-3", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}, nullptr},
      {33, "\"5\"", {5, 0, 0, 0, 0, 0, 0, 0}, nullptr},
      {9, "1.5", {0x3F, 0xC0, 0, 0}, nullptr},
      {24, "\"1.5\"", {0, 0, 0xC0, 0x3F}, nullptr},
      {18, "-2", {0xC0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
      {17, "\"10100001\"", {0xA1}, nullptr},
      {17, "\"11\"", {0xC0}, nullptr},
      {17, "true", {0xFF}, nullptr},
      {11, "\"ab\"", {'a', 'b', 0, 0}, nullptr},
      {29, "\"1990-01-01 00:00:01\"", {0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00}, nullptr},
      {1, "true", {}, "cannot convert json value to numeric"},
      {3, "\"many\"", {}, "cannot convert json value to numeric"},
      {18, "false", {}, "cannot convert json value to numeric"},
      {17, "3", {}, "cannot convert json value to numeric"},
      {7, "1", {}, "cannot convert json value to numeric"},
      {6, "1e300", {}, "cannot convert json value to numeric"},
      {11, "5", {}, "invalid value data type"},
      {14, "true", {}, "invalid value data type"},
      {99, "1", {}, "invalid value data type"},
  };
  for (auto& c : cases) {
    std::vector<uint8> stored(8, 0xEE);
    Value v(SharedPtr<ValueDesc>(new ValueDesc(u"v", c.type)), stored.data(), c.type == 11 ? 4 : 8);
    auto value = json(c.json);
    if (c.error) {
      try {
        v.set_json(*value);
        ADD_FAILURE() << c.type << " " << c.json;
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.error) << c.type << " " << c.json;
      }
      EXPECT_EQ(stored, std::vector<uint8>(8, 0xEE)) << c.type << " " << c.json;
      continue;
    }
    v.set_json(*value);
    EXPECT_EQ(std::vector<uint8>(stored.begin(), stored.begin() + c.stored.size()), c.stored)
        << c.type << " " << c.json;
  }
  // Storage too short for the type is refused, never overrun.
  uint8 one = 0;
  Value small(SharedPtr<ValueDesc>(new ValueDesc(u"v", 18)), &one, 1);
  EXPECT_THROW(small.set_json(*json("1")), std::out_of_range);
}

TEST(ServerValues, StringValuesAsText) {
  const char bytes[] = "say \"hi\"\r\nnow\0hidden";
  std::vector<uint8> stored(bytes, bytes + sizeof bytes);
  Value v(SharedPtr<ValueDesc>(new ValueDesc(u"s", type_ascii, {20})), stored.data(), uint32(stored.size()), true);
  std::ostringstream plain, safe, as_json;
  v.write_text(plain);
  v.write_text(safe, true);
  v.write_json_text(as_json);
  EXPECT_EQ(plain.str(), "say \"hi\"\r\nnow");
  EXPECT_EQ(safe.str(), "say 'hi'  now");
  EXPECT_EQ(as_json.str(), "\"say \\\"hi\\\"\\r\\nnow\"");
  std::wostringstream wide;
  v.write_text(wide, true);
  EXPECT_EQ(wide.str(), L"say 'hi'  now");
  // Without a zero byte the text ends with the value.
  Value cut(SharedPtr<ValueDesc>(new ValueDesc(u"s", type_ascii)), stored.data(), 3, true);
  std::ostringstream three;
  cut.write_text(three);
  EXPECT_EQ(three.str(), "say");
}

// ---------------------------------------------------------------------------
// Requests

class Sink : public Mirex::DataSources::SinkBase {
public:
  void on_request_source(Request*, Mirex::DataSources::SourceBase* s) override { source = s; }
  Mirex::DataSources::SourceBase* source = nullptr;
};

TEST(DataRequest, OptionsUntilStartedOrSet) {
  Sink sink;
  Request r(&sink, u"Station:Table.Temp");
  EXPECT_EQ(r.get_start_option(), 3u);
  EXPECT_EQ(r.get_order_option(), 4u);
  EXPECT_EQ(r.get_count(), 1024u);
  const Qel::LgrDate t(5000);
  struct Case {
    std::function<void(Request&)> set;
    uint32 option;
  } setters[] = {
      {[&](Request& q) { q.set_start_at_record(1, 2, t); }, 1},
      {[&](Request& q) { q.set_start_at_time(t); }, 2},
      {[](Request& q) { q.set_start_at_newest(); }, 3},
      {[](Request& q) { q.set_start_after_newest(); }, 4},
      {[](Request& q) { q.set_start_relative_to_newest(-60); }, 5},
      {[](Request& q) { q.set_start_at_offset_from_newest(10); }, 6},
      {[&](Request& q) { q.set_date_range(t, Qel::LgrDate(9000)); }, 7},
  };
  for (auto& c : setters) {
    Request q(&sink, u"a:b");
    q.set_start_after_newest();
    c.set(q);
    EXPECT_EQ(q.get_start_option(), c.option);
    // In state 5 they still take effect; in another started state they
    // throw.
    Request live(&sink, u"a:b");
    live.set_state(nullptr, 5);
    if (c.option == 4)
      live.set_start_at_newest();
    else
      live.set_start_after_newest();
    ASSERT_NE(live.get_start_option(), c.option);
    c.set(live);
    EXPECT_EQ(live.get_start_option(), c.option);
    EXPECT_EQ(live.get_start_time(), q.get_start_time());
    EXPECT_EQ(live.get_end_time(), q.get_end_time());
    EXPECT_EQ(live.get_file_mark(), q.get_file_mark());
    EXPECT_EQ(live.get_record_no(), q.get_record_no());
    EXPECT_EQ(live.get_interval(), q.get_interval());
    EXPECT_EQ(live.get_offset(), q.get_offset());
    live.set_order_option(2);
    EXPECT_EQ(live.get_order_option(), 2u);
    q.set_state(nullptr, 1);
    EXPECT_THROW(c.set(q), std::invalid_argument);
    EXPECT_THROW(q.set_order_option(1), std::invalid_argument);
    // Once the options are set the setters change nothing, and do not throw
    // in state 0.
    Request fixed(&sink, u"a:b");
    fixed.set_options_set(true);
    c.set(fixed);
    fixed.set_order_option(1);
    EXPECT_EQ(fixed.get_start_option(), 3u);
    EXPECT_EQ(fixed.get_order_option(), 4u);
  }
  r.set_start_at_record(1, 2, t);
  EXPECT_EQ(r.get_file_mark(), 1u);
  EXPECT_EQ(r.get_record_no(), 2u);
  EXPECT_EQ(r.get_start_time(), t);
  r.set_order_option(9);  // stored as given; the caller validates
  EXPECT_EQ(r.get_order_option(), 9u);
  EXPECT_FALSE(Mirex::DataSources::is_valid_order_option(9));
  EXPECT_TRUE(Mirex::DataSources::is_valid_order_option(1));
  EXPECT_TRUE(Mirex::DataSources::is_valid_order_option(4));
  EXPECT_FALSE(Mirex::DataSources::is_valid_order_option(0));

  // The flag setter has its own text and ignores options_set.
  r.set_options_set(true);
  r.set_flag(true);
  EXPECT_TRUE(r.get_flag());
  auto* source = reinterpret_cast<Mirex::DataSources::SourceBase*>(&r);
  r.set_state(source, 2);
  EXPECT_EQ(sink.source, source);
  try {
    r.set_flag(false);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Request already started");
  }
  try {
    r.set_start_at_newest();
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "request already started");
  }
}

TEST(DataRequest, SameRequestAndSameStart) {
  Sink sink, other_sink;
  const Qel::LgrDate t1(1000), t2(2000);
  struct Case {
    const char* what;
    std::function<void(Request&, Request&)> change;
    bool same_request, same_start;
  } cases[] = {
      {"identical", [](Request&, Request&) {}, true, true},
      {"other uri", [](Request&, Request& b) { b = Request(b.get_sink(), u"S:T.Other"); }, false, true},
      {"other order", [](Request&, Request& b) { b.set_order_option(1); }, true, false},
      {"record, other mark", [](Request& a, Request& b) { a.set_start_at_record(1, 2, {}); b.set_start_at_record(3, 2, {}); }, false, false},
      {"record, one time 0", [&](Request& a, Request& b) { a.set_start_at_record(1, 2, t1); b.set_start_at_record(1, 2, {}); }, true, true},
      {"record, two times", [&](Request& a, Request& b) { a.set_start_at_record(1, 2, t1); b.set_start_at_record(1, 2, t2); }, true, false},
      {"time", [&](Request& a, Request& b) { a.set_start_at_time(t1); b.set_start_at_time(t2); }, false, false},
      {"interval", [](Request& a, Request& b) { a.set_start_relative_to_newest(-5); b.set_start_relative_to_newest(-5); }, true, true},
      {"offset", [](Request& a, Request& b) { a.set_start_at_offset_from_newest(1); b.set_start_at_offset_from_newest(2); }, false, false},
      {"range, other order", [&](Request& a, Request& b) { a.set_date_range(t1, t2); b.set_date_range(t1, t2); b.set_order_option(2); }, true, true},
      {"range", [&](Request& a, Request& b) { a.set_date_range(t1, t2); b.set_date_range(t1, t1); }, false, false},
      {"options differ", [](Request& a, Request&) { a.set_start_after_newest(); }, false, false},
      {"other sink", [&](Request&, Request& b) { b = Request(&other_sink, b.get_uri()); }, false, true},
      {"second name", [](Request&, Request& b) { b.set_second_name(u"x"); }, false, true},
      {"copied options", [&](Request& a, Request& b) { b.set_date_range(t1, t2); a.copy_options(b); }, true, true},
  };
  for (auto& c : cases) {
    Request a(&sink, u"S:T.Temp"), b(&sink, u"S:T.Temp");
    c.change(a, b);
    EXPECT_EQ(a.same_request(b), c.same_request) << c.what;
    EXPECT_EQ(a.same_start(b), c.same_start) << c.what;
  }
}

TEST(DataRequest, CopiesAndSourceName) {
  Sink sink;
  Request a(&sink, u"\"Station:Table.Value\"");
  a.set_start_at_offset_from_newest(7);
  a.set_report_offset(3);
  a.set_options_set(true);
  Record r;
  r.add("x", {});
  r.add("y", {});
  a.select_values(r.values, u"y");
  Request copy(a);
  EXPECT_EQ(copy.get_start_option(), 6u);
  EXPECT_EQ(copy.get_offset(), 7u);
  EXPECT_EQ(copy.get_report_offset(), 3);
  EXPECT_TRUE(copy.get_options_set());
  EXPECT_EQ(copy.get_first_value(), 0u);  // a copy starts with no values selected
  EXPECT_EQ(copy.get_end_value(), 0u);
  Request assigned(&sink, u"other");
  assigned.set_report_offset(11);
  assigned = a;
  EXPECT_EQ(assigned.get_report_offset(), 11);  // kept
  EXPECT_EQ(assigned.get_first_value(), 1u);
  EXPECT_EQ(utf8(assigned.get_uri()), utf8(a.get_uri()));
  Request options(&sink, u"mine");
  options.copy_options(a);
  EXPECT_EQ(options.get_offset(), 7u);
  EXPECT_EQ(options.get_report_offset(), 3);
  EXPECT_FALSE(options.get_options_set());

  struct Case {
    const char16_t* uri;
    const char* source;
  } names[] = {{u"\"Station:Table.Value\"", "Station"}, {u"Table", ""},
               {u"Stn:Tab.Val", "Stn"},                  {u"\"Quoted", "Quoted"},
               {u"", ""},                                {u":x", ""}};
  for (auto& n : names) EXPECT_EQ(utf8(Request(&sink, n.uri).source_name()), n.source) << n.source;
}

}  // namespace
