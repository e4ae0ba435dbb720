// Expressions computed over live server data: one data request per
// variable, the expression's query options handed to each request, and the
// values received written into the variables before each evaluation.
// Target qelexpression_binding (links qelexpression and qelmessaging).
#pragma once

#include <ostream>
#include <vector>

#include "qel/core/lgr_date.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/expression/handler.h"
#include "qel/messaging/data/request.h"

namespace Qel::Expression {

using DataRequestPtr = Qel::SharedPtr<Mirex::DataSources::Request>;
using DataRequestList = std::vector<DataRequestPtr>;

// One record delivered for a request: its time stamp and its values, of
// which the request's index range picks the ones it asked for.
struct DataRecord {
  Qel::LgrDate stamp;
  Mirex::DataSources::record_values values;
};

// A value whose class does not match its type code.
class BadValueCast : public std::bad_cast {
 public:
  const char* what() const noexcept override { return "bad cast"; }
};

// Compiles the expression into a new handler (stored in holder), runs its
// directives, and makes one request per variable for the sink, with the
// given order option and then the expression's query options. A non-empty
// prefix goes before each request name and before every use of a variable
// in the caller's text (whole names only: "x + xy" becomes "S.x + S.xy");
// the handler keeps the unprefixed names. Compile and directive errors
// propagate, the holder already holding the handler.
void make_data_requests(Qel::SharedPtr<ExpressionHandler>& holder, Mirex::DataSources::SinkBase* sink,
                        StrUni& expression, DataRequestList& requests, const StrUni& prefix,
                        TokenFactory* factory, std::int32_t order_option);

// Copies the handler's query options into the request and locks them; does
// nothing when no directive set an option or the request is locked already.
void apply_query_options(const ExpressionHandler& handler, Mirex::DataSources::Request& request);

// The data request tied to a variable by make_data_requests, or empty.
DataRequestPtr data_request_of(const Variable& variable);

// Sets the variable that the request feeds from the first value of the
// request's range in the record; a range outside the record's values, or a
// request that feeds no variable of the handler, changes nothing.
void on_data_record(ExpressionHandler& handler, const DataRecord& record,
                    const Mirex::DataSources::Request& request);

// Sets a variable from one server value by its type code: text (11, 16),
// a time stamp (12, 13, 14, 23, 28, 29), a 64-bit integer (32 kept most
// significant byte first, 33 as stored), else the value's double when it
// has one. Throws BadValueCast when the value's class does not fit its code.
void set_variable_from_value(Variable& variable, const Mirex::Broker::Value& value, const Qel::LgrDate& stamp);

// Replaces every use of a variable in the text (whole names, case ignored)
// by its formatted form "(name=value)".
void substitute_values(const ExpressionHandler& handler, StrUni& text);

// Writes the program's tokens in their source form, each followed by a space.
void format_program(const ExpressionHandler& handler, std::ostream& out);

}  // namespace Qel::Expression
