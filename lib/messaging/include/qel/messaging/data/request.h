// One request for logger data on behalf of a data sink: the value it names
// (a URI), where in the table's records the data start and in what order
// they arrive. The expression language makes one request per value an
// expression uses and applies its query-range options to it.
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/lgr_date.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/messaging/data/broker_value.h"

#include <vector>

namespace Mirex::DataSources {

class Request;
class SourceBase;  // the data source serving a request; outside this library

// The receiver of a request's data.
class SinkBase : public Qel::InstanceValidator {
public:
  ~SinkBase() override = default;
  // A data source has taken the request (set_state with a source).
  virtual void on_request_source(Request* request, SourceBase* source) {}
};

using record_values = std::vector<Qel::SharedPtr<Broker::Value>>;

// True for the order options 1 to 4.
bool is_valid_order_option(int64 option);

class Request {
public:
  enum start_option_type : uint32 {
    start_at_record = 1,
    start_at_time = 2,
    start_at_newest = 3,
    start_after_newest = 4,
    start_relative_to_newest = 5,
    start_at_offset_from_newest = 6,
    start_date_range = 7,
  };
  enum order_option_type : uint32 {
    order_collected = 1,
    order_logged_with_holes = 2,
    order_logged_without_holes = 3,
    order_real_time = 4,
  };
  // State 0 has not started; 5 still takes option changes.
  enum : uint32 { state_not_started = 0, state_accepts_options = 5 };

  Request(SinkBase* sink, const StrUni& uri);
  // A copy starts with no selected values, no shared object and the second
  // flag set.
  Request(const Request& other);
  // Keeps its own report offset and shared object.
  Request& operator=(const Request& other);
  virtual ~Request() = default;

  // Each throws std::invalid_argument "request already started" once
  // started, and does nothing once the options are set.
  void set_start_at_record(uint32 file_mark, uint32 record_no, const Qel::LgrDate& stamp);
  void set_start_at_time(const Qel::LgrDate& time);
  void set_start_at_newest();
  void set_start_after_newest();
  void set_start_relative_to_newest(int64 interval);
  void set_start_at_offset_from_newest(uint32 count);
  void set_date_range(const Qel::LgrDate& start, const Qel::LgrDate& end);
  void set_order_option(uint32 option);
  // Throws "Request already started" once started; options_set does not matter.
  void set_flag(bool flag);

  void set_state(SourceBase* source, uint32 state);
  bool same_request(const Request& other) const;
  bool same_start(const Request& other) const;
  void copy_options(const Request& other);
  // The station part of the uri: the text before its first ":", without a
  // leading double quote.
  StrUni source_name() const;
  // Picks the record's values that form the named column (all of them for
  // an empty name); none found leaves both indices at the record's size.
  void select_values(const record_values& values, const StrUni& column_name);
  // The first value that the name picks, or values.size(); throws
  // Qel::SharedPtrException for a null value or description.
  static size_t find_value(const record_values& values, const Broker::ValueName& name);

  SinkBase* get_sink() const { return sink_; }
  SourceBase* get_source() const { return source_; }
  uint32 get_state() const { return state_; }
  const StrUni& get_uri() const { return uri_; }
  uint32 get_start_option() const { return start_option_; }
  uint32 get_order_option() const { return order_option_; }
  uint32 get_file_mark() const { return file_mark_; }
  uint32 get_record_no() const { return record_no_; }
  const Qel::LgrDate& get_start_time() const { return start_time_; }
  const Qel::LgrDate& get_end_time() const { return end_time_; }
  int64 get_interval() const { return interval_; }
  uint32 get_offset() const { return offset_; }
  int64 get_report_offset() const { return report_offset_; }
  void set_report_offset(int64 offset) { report_offset_ = offset; }
  uint32 get_first_value() const { return first_value_; }
  uint32 get_end_value() const { return end_value_; }
  uint32 get_count() const { return count_; }
  bool get_options_set() const { return options_set_; }
  void set_options_set(bool set) { options_set_ = set; }
  bool get_flag() const { return flag_; }
  const StrUni& get_second_name() const { return second_name_; }
  void set_second_name(const StrUni& name) { second_name_ = name; }

private:
  // False when the options are already set; throws once started.
  bool may_change_options() const;
  // The start and order options with their parameters.
  void copy_start_options(const Request& other);

  SinkBase* sink_;
  SourceBase* source_ = nullptr;
  uint32 state_ = state_not_started;
  StrUni uri_;
  uint32 start_option_ = start_at_newest;
  uint32 order_option_ = order_real_time;
  uint32 file_mark_ = 0;
  uint32 record_no_ = 0;
  Qel::LgrDate start_time_;
  Qel::LgrDate end_time_;
  int64 interval_ = 0;
  uint32 offset_ = 0;
  int64 report_offset_ = 0;
  uint32 first_value_ = 0;
  uint32 end_value_ = 0;
  uint32 count_ = 1024;
  bool options_set_ = false;
  Qel::SharedPtr<Qel::InstanceValidator> shared_;
  bool flag_ = false;
  bool second_flag_ = true;
  bool third_flag_ = false;
  StrUni second_name_;
  uint32 last_ = 0;
};

}  // namespace Mirex::DataSources
