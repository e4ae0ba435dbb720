#include "qel/expression/data_binding.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qel/expression/factory.h"

namespace Qel::Expression {

namespace {

using Mirex::DataSources::Request;

// The variable's data request, kept in its binding slot.
struct RequestBinding : VariableBinding {
  explicit RequestBinding(DataRequestPtr request_) : request(std::move(request_)) {}
  DataRequestPtr request;
};

std::u16string to_u16(const StrUni& text) { return std::u16string(text.c_str(), text.length()); }

void check_order_option(std::int64_t option) {
  if (!Mirex::DataSources::is_valid_order_option(option))
    throw std::invalid_argument("Invalid order option specified");
}

// Rewrites every item of the text that names a variable of the handler
// (whole items only, so a name inside another name is left alone).
template <class Replace>
StrUni replace_variable_items(const ExpressionHandler& handler, const StrUni& text, Replace replace) {
  const std::u16string source = to_u16(text);
  std::vector<LexItem> items;
  ExpressionHandler::scan(items, source);
  std::u16string result;
  std::size_t copied = 0;
  for (const LexItem& item : items) {
    const auto found = handler.variables().find(item.text);
    if (found == handler.variables().end()) continue;
    const auto* variable = dynamic_cast<const Variable*>(found->second.get());
    if (variable == nullptr) continue;
    result.append(source, copied, item.position - copied);
    result += replace(*variable, item.text);
    copied = item.position + item.text.size();
  }
  result.append(source, copied, std::u16string::npos);
  return StrUni(std::u16string_view(result));
}

}  // namespace

void make_data_requests(Qel::SharedPtr<ExpressionHandler>& holder, Mirex::DataSources::SinkBase* sink,
                        StrUni& expression, DataRequestList& requests, const StrUni& prefix,
                        TokenFactory* factory, std::int32_t order_option) {
  holder = Qel::SharedPtr<ExpressionHandler>(new ExpressionHandler(factory));
  ExpressionHandler& handler = *holder;
  handler.tokenize(to_u16(expression));
  while (handler.has_directive()) handler.evaluate();
  check_order_option(order_option);
  requests.clear();
  const std::u16string prefix16 = to_u16(prefix);
  if (!prefix16.empty())
    expression = replace_variable_items(handler, expression,
                                        [&](const Variable&, const std::u16string& name) { return prefix16 + name; });
  for (const auto& [name, token] : handler.variables()) {
    const auto variable = std::dynamic_pointer_cast<Variable>(token);
    if (!variable) continue;
    DataRequestPtr request(new Request(sink, StrUni(std::u16string_view(prefix16 + variable->get_name()))));
    request->set_order_option(static_cast<uint32>(order_option));
    apply_query_options(handler, *request);
    variable->set_binding(std::make_shared<RequestBinding>(request));
    requests.push_back(request);
  }
}

void apply_query_options(const ExpressionHandler& handler, Request& request) {
  const QueryOptions& options = handler.options();
  if (!options.options_set || request.get_options_set()) return;
  check_order_option(options.order_option);
  switch (options.start_option) {
    case 1: request.set_start_at_record(options.start_file_mark, options.start_record_no, Qel::LgrDate(0)); break;
    case 2: request.set_start_at_time(Qel::LgrDate(options.start_time)); break;
    case 3: request.set_start_at_newest(); break;
    case 4: request.set_start_after_newest(); break;
    case 5:
      request.set_start_relative_to_newest(
          static_cast<int64>(0ULL - static_cast<std::uint64_t>(options.interval)));  // wraps at the end of the range
      break;
    case 6: request.set_start_at_offset_from_newest(options.offset); break;
    default: break;
  }
  request.set_report_offset(options.report_offset);
  request.set_order_option(static_cast<uint32>(options.order_option));
  request.set_options_set(true);
}

DataRequestPtr data_request_of(const Variable& variable) {
  const auto* binding = dynamic_cast<const RequestBinding*>(variable.get_binding().get());
  return binding ? binding->request : DataRequestPtr();
}

void on_data_record(ExpressionHandler& handler, const DataRecord& record, const Request& request) {
  const std::size_t first = request.get_first_value();
  const std::size_t end = request.get_end_value();
  const std::size_t count = record.values.size();
  if (first >= end || first >= count || end - 1 >= count) return;
  for (const auto& [name, token] : handler.variables()) {
    auto* variable = dynamic_cast<Variable*>(token.get());
    if (variable == nullptr || data_request_of(*variable).get_rep() != &request) continue;
    set_variable_from_value(*variable, *record.values[first], record.stamp);
    return;
  }
}

void set_variable_from_value(Variable& variable, const Mirex::Broker::Value& value, const Qel::LgrDate& stamp) {
  using namespace Mirex::Broker;
  const TimeStamp time_stamp = stamp.get_nanoseconds();
  switch (value.get_type()) {
    case type_ascii:
    case type_asciiz: {
      const char* bytes = reinterpret_cast<const char*>(value.get_storage());
      const std::size_t length = bytes ? value.get_length() : 0;
      variable.set_value_string(std::string(bytes, std::find(bytes, bytes + length, '\0')), time_stamp);
      return;
    }
    case type_sec:
    case type_usec:
    case type_nsec:
    case type_nsec_lsf:
    case type_lgr_date_lsf:
    case type_lgr_date: {
      const auto* date = dynamic_cast<const VStamp*>(&value);
      if (date == nullptr) throw BadValueCast();
      variable.set_date(date->get_value().get_nanoseconds(), time_stamp);
      return;
    }
    case type_int8:
    case type_int8_lsf: {
      const auto* integer = dynamic_cast<const VInt8*>(&value);
      if (integer == nullptr) throw BadValueCast();
      auto bits = static_cast<std::uint64_t>(integer->get_value());
      if (value.get_type() == type_int8) bits = __builtin_bswap64(bits);
      variable.set_value_int8(static_cast<std::int64_t>(bits), time_stamp);
      return;
    }
    default: {
      double number = 0;
      if (value.get_double(number)) variable.set_value_double(number, time_stamp);
      return;
    }
  }
}

void substitute_values(const ExpressionHandler& handler, StrUni& text) {
  text = replace_variable_items(handler, text, [](const Variable& variable, const std::u16string&) {
    const std::string formatted = variable.to_text();
    return to_u16(StrUni(formatted.c_str()));
  });
}

void format_program(const ExpressionHandler& handler, std::ostream& out) {
  for (const TokenPtr& token : handler.program()) {
    if (!token) throw Qel::SharedPtrException<Token>();
    token->format(out);
    out << ' ';
  }
}

}  // namespace Qel::Expression
