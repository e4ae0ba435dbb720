// The data binding: requests made from an expression, query options handed
// to them, received values written into the variables, and the texts that
// show an expression with its values.
#include <gtest/gtest.h>

#include <sstream>

#include "qel/expression/data_binding.h"
#include "qel/expression/factory.h"
#include "test_support.h"

namespace {

using namespace qel_test;
using Mirex::Broker::Value;
using Mirex::Broker::ValueDesc;
using Mirex::Broker::VInt8;
using Mirex::Broker::VStamp;
using Mirex::DataSources::Request;

constexpr std::int64_t nsec_per_sec = 1000000000;

std::string text_of(const StrUni& text) { return text.to_utf8().to_string(); }

// One record value over bytes owned by the test.
template <class V = Value>
Qel::SharedPtr<Value> value(std::uint32_t type, std::vector<std::uint8_t>& bytes) {
  Qel::SharedPtr<ValueDesc> desc(new ValueDesc(StrUni(u"v"), type));
  return Qel::SharedPtr<Value>(new V(desc, bytes.data(), std::uint32_t(bytes.size())));
}

struct Bound {
  Qel::SharedPtr<ExpressionHandler> handler;
  DataRequestList requests;
  StrUni text;
  Mirex::DataSources::SinkBase sink;

  explicit Bound(const char* expression, const char* prefix = "", std::int32_t order = 4) : text(expression) {
    make_data_requests(handler, &sink, text, requests, StrUni(prefix), nullptr, order);
  }
  std::shared_ptr<Variable> variable(const char16_t* name) { return handler->find_variable(name); }
};

TEST(DataBinding, DirectivesSetTheRequestOptionsAndLockThem) {
  Bound bound("StartAtTime(0, OrderLoggedWithHoles); Temp");
  ASSERT_EQ(bound.requests.size(), 1u);
  Request& request = *bound.requests[0];
  EXPECT_EQ(text_of(request.get_uri()), "Temp");
  EXPECT_EQ(request.get_sink(), &bound.sink);
  EXPECT_EQ(request.get_start_option(), 2u);
  EXPECT_EQ(request.get_start_time().get_nanoseconds(), 0);
  EXPECT_EQ(request.get_order_option(), 2u);
  EXPECT_TRUE(request.get_options_set());
  request.set_start_at_newest();  // locked: nothing changes
  EXPECT_EQ(request.get_start_option(), 2u);
  EXPECT_FALSE(bound.handler->has_directive());
  EXPECT_EQ(data_request_of(*bound.variable(u"temp")).get_rep(), &request);

  // Without directives the given order option stays and nothing is locked.
  Bound plain("a * b", "", 3);
  ASSERT_EQ(plain.requests.size(), 2u);
  EXPECT_EQ(text_of(plain.requests[0]->get_uri()), "a");
  EXPECT_EQ(plain.requests[1]->get_order_option(), 3u);
  EXPECT_FALSE(plain.requests[1]->get_options_set());
}

TEST(DataBinding, ErrorsPropagateWithTheHandlerHeld) {
  Qel::SharedPtr<ExpressionHandler> handler;
  DataRequestList requests;
  Mirex::DataSources::SinkBase sink;
  StrUni text("StartAtTime(t, OrderCollected); Temp");
  EXPECT_EQ(error_of([&] { make_data_requests(handler, &sink, text, requests, StrUni(""), nullptr, 4); }),
            "variable value not set");
  EXPECT_TRUE(handler);
  EXPECT_TRUE(requests.empty());
  text = StrUni("(Temp");
  EXPECT_EQ(error_of([&] { make_data_requests(handler, &sink, text, requests, StrUni(""), nullptr, 4); }),
            "Mismatched parenthesis");
  text = StrUni("Temp");
  EXPECT_EQ(error_of([&] { make_data_requests(handler, &sink, text, requests, StrUni(""), nullptr, 5); }),
            "Invalid order option specified");
}

TEST(DataBinding, PrefixGoesBeforeWholeNamesAndRecordsStillFindTheirVariable) {
  Bound station("Temp * 2", "Station1.");
  EXPECT_EQ(text_of(station.text), "Station1.Temp * 2");
  ASSERT_EQ(station.requests.size(), 1u);
  EXPECT_EQ(text_of(station.requests[0]->get_uri()), "Station1.Temp");
  EXPECT_EQ(postfix(station.handler->program()), "Temp 2 *");

  Bound nested("x + xy + XY", "S.");
  EXPECT_EQ(text_of(nested.text), "S.x + S.xy + S.XY");
  ASSERT_EQ(nested.requests.size(), 2u);

  // A record for the request of x sets x, although the request is prefixed.
  std::vector<std::uint8_t> two{0x40, 0x00, 0, 0, 0, 0, 0, 0};  // IEEE 8-byte 2.0, most significant first
  DataRecord record{Qel::LgrDate(7 * nsec_per_sec), {value(18, two)}};
  Request& for_x = *nested.requests[0];
  for_x.select_values(record.values, StrUni(""));
  on_data_record(*nested.handler, record, for_x);
  EXPECT_EQ(nested.variable(u"x")->get_value_double(), 2.0);
  EXPECT_EQ(nested.variable(u"x")->get_timestamp(), 7 * nsec_per_sec);
  EXPECT_FALSE(nested.variable(u"xy")->has_value());
}

TEST(DataBinding, RecordsOutsideTheRequestRangeChangeNothing) {
  Bound bound("Temp");
  Request& request = *bound.requests[0];
  std::vector<std::uint8_t> bytes{0, 0, 0, 5};
  DataRecord wide{Qel::LgrDate(0), {value(3, bytes), value(3, bytes)}};
  request.select_values(wide.values, StrUni(""));  // values 0 to 2
  DataRecord narrow{Qel::LgrDate(0), {value(3, bytes)}};
  on_data_record(*bound.handler, narrow, request);
  EXPECT_FALSE(bound.variable(u"Temp")->has_value());
  request.select_values(wide.values, StrUni("missing"));  // nothing picked: an empty range
  on_data_record(*bound.handler, wide, request);
  EXPECT_FALSE(bound.variable(u"Temp")->has_value());
  request.select_values(wide.values, StrUni(""));
  on_data_record(*bound.handler, wide, request);
  EXPECT_EQ(bound.variable(u"Temp")->get_value_int8(), 5);
}

TEST(DataBinding, SetsVariablesByTypeCode) {
  const std::int64_t stamp = 3 * nsec_per_sec;
  const struct {
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
    int value_class;  // 0 Value, 1 VInt8, 2 VStamp
    std::uint32_t kind;
    const char* result;  // the value's text, or the error
  } rows[] = {
      {11, {'a', 'b', 'c', 0, 'z'}, 0, kind_string, "abc"},
      {16, {'h', 'i'}, 0, kind_string, "hi"},
      {12, {0, 0, 0, 60}, 2, kind_date, "1990-01-01 00:01:00"},
      {13, {0, 0, 0, 0, 0, 100}, 2, kind_date, "1990-01-01 00:00:00.001"},
      {14, {0, 0, 0, 1, 0, 0, 0, 2}, 2, kind_date, "1990-01-01 00:00:01.000000002"},
      {23, {1, 0, 0, 0, 2, 0, 0, 0}, 2, kind_date, "1990-01-01 00:00:01.000000002"},
      {28, {5, 0, 0, 0, 0, 0, 0, 0}, 2, kind_date, "1990-01-01 00:00:00.000000005"},
      {29, {0, 0, 0, 0, 0, 0, 0, 5}, 2, kind_date, "1990-01-01 00:00:00.000000005"},
      {32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 1, kind_int8, "-2"},
      {33, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, kind_int8, "-2"},
      {32, {0, 0, 0, 0, 0, 0, 0, 1}, 0, kind_double, "bad cast"},
      {29, {0, 0, 0, 0, 0, 0, 0, 5}, 0, kind_double, "bad cast"},
      {33, {1, 0, 0, 0, 0, 0, 0, 0}, 2, kind_double, "bad cast"},
      {18, {0x40, 0x04, 0, 0, 0, 0, 0, 0}, 0, kind_double, "2.5"},
      {25, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 0, kind_double, "2.5"},
      {5, {0xFF, 0xFE}, 0, kind_double, "-2"},
      {17, {0x80}, 0, kind_double, "unchanged"},  // a bit field supplies no double
      {18, {0x40}, 0, kind_double, "unchanged"},  // too short for its type
  };
  for (const auto& row : rows) {
    auto bytes = row.bytes;
    Qel::SharedPtr<Value> v = row.value_class == 1   ? value<VInt8>(row.type, bytes)
                              : row.value_class == 2 ? value<VStamp>(row.type, bytes)
                                                     : value(row.type, bytes);
    Variable variable(u"x");
    const std::string error = error_of([&] { set_variable_from_value(variable, *v, Qel::LgrDate(stamp)); });
    SCOPED_TRACE(testing::Message() << "type " << row.type << " " << row.result);
    if (error != "no exception") {
      EXPECT_EQ(error, row.result);
      EXPECT_FALSE(variable.has_value());
    } else if (std::string(row.result) == "unchanged") {
      EXPECT_FALSE(variable.has_value());
    } else {
      EXPECT_EQ(variable.get_value_kind(), row.kind);
      EXPECT_EQ(variable.get_value_string(), row.result);
      EXPECT_EQ(variable.get_timestamp(), stamp);
    }
  }
}

TEST(DataBinding, QueryOptionsByStartOptionAndOnlyOnce) {
  Mirex::DataSources::SinkBase sink;
  const struct {
    std::int32_t start_option;
    std::uint32_t expected_option;
  } rows[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  for (const auto& row : rows) {
    ExpressionHandler handler;
    QueryOptions& options = handler.options();
    options.options_set = true;
    options.start_option = row.start_option;
    options.order_option = 3;
    options.start_file_mark = 7;
    options.start_record_no = 8;
    options.start_time = 9 * nsec_per_sec;
    options.interval = 60 * nsec_per_sec;
    options.offset = 11;
    options.report_offset = 12;
    Request request(&sink, StrUni("Temp"));
    apply_query_options(handler, request);
    SCOPED_TRACE(row.start_option);
    EXPECT_EQ(request.get_start_option(), row.expected_option);
    EXPECT_EQ(request.get_order_option(), 3u);
    EXPECT_EQ(request.get_report_offset(), 12);
    EXPECT_TRUE(request.get_options_set());
    if (row.start_option == 1) {
      EXPECT_EQ(request.get_file_mark(), 7u);
      EXPECT_EQ(request.get_record_no(), 8u);
      EXPECT_EQ(request.get_start_time().get_nanoseconds(), 0);
    }
    if (row.start_option == 2) {
      EXPECT_EQ(request.get_start_time().get_nanoseconds(), 9 * nsec_per_sec);
    }
    if (row.start_option == 5) {
      EXPECT_EQ(request.get_interval(), -60 * nsec_per_sec);
    }
    if (row.start_option == 6) {
      EXPECT_EQ(request.get_offset(), 11u);
    }

    // Applied once: later options leave the request as it is.
    options.start_option = 3;
    options.order_option = 1;
    options.report_offset = 99;
    apply_query_options(handler, request);
    EXPECT_EQ(request.get_start_option(), row.expected_option);
    EXPECT_EQ(request.get_order_option(), 3u);
    EXPECT_EQ(request.get_report_offset(), 12);
  }
  // No option set: the request keeps its own.
  ExpressionHandler unset;
  Request request(&sink, StrUni("Temp"));
  request.set_order_option(2);
  apply_query_options(unset, request);
  EXPECT_EQ(request.get_order_option(), 2u);
  EXPECT_FALSE(request.get_options_set());
  // A started request refuses, and the refusal reaches the caller.
  unset.options().options_set = true;
  request.set_state(nullptr, 1);
  EXPECT_EQ(error_of([&] { apply_query_options(unset, request); }), "request already started");
}

TEST(DataBinding, ShowsTheExpressionWithItsValues) {
  Bound bound("x + xy * 2");
  bound.variable(u"x")->set_value_int8(2, 0);
  bound.variable(u"xy")->set_value_double(1.5, 0);
  StrUni text("X + xy*2 + xyz");
  substitute_values(*bound.handler, text);
  EXPECT_EQ(text_of(text), "(x=2) + (xy=1.5)*2 + xyz");
  std::ostringstream program;
  format_program(*bound.handler, program);
  EXPECT_EQ(program.str(), "(x=2) (xy=1.5) 2 * + ");
}

}  // namespace
