#include "qel/messaging/data/request.h"

#include <algorithm>
#include <stdexcept>

namespace Mirex::DataSources {

bool is_valid_order_option(int64 option) { return option >= 1 && option <= 4; }

Request::Request(SinkBase* sink, const StrUni& uri) : sink_(sink), uri_(uri) {}

Request::Request(const Request& other)
    : sink_(other.sink_),
      source_(other.source_),
      state_(other.state_),
      uri_(other.uri_),
      start_option_(other.start_option_),
      order_option_(other.order_option_),
      file_mark_(other.file_mark_),
      record_no_(other.record_no_),
      start_time_(other.start_time_),
      end_time_(other.end_time_),
      interval_(other.interval_),
      offset_(other.offset_),
      report_offset_(other.report_offset_),
      count_(other.count_),
      options_set_(other.options_set_),
      flag_(other.flag_),
      second_flag_(true),
      third_flag_(other.third_flag_),
      second_name_(other.second_name_) {}

Request& Request::operator=(const Request& other) {
  if (this == &other) return *this;
  sink_ = other.sink_;
  source_ = other.source_;
  state_ = other.state_;
  uri_ = other.uri_;
  copy_start_options(other);
  first_value_ = other.first_value_;
  end_value_ = other.end_value_;
  count_ = other.count_;
  options_set_ = other.options_set_;
  flag_ = other.flag_;
  second_flag_ = other.second_flag_;
  third_flag_ = other.third_flag_;
  second_name_ = other.second_name_;
  last_ = 0;
  return *this;
}

bool Request::may_change_options() const {
  if (state_ != state_not_started && state_ != state_accepts_options)
    throw std::invalid_argument("request already started");
  return !options_set_;
}

void Request::set_start_at_record(uint32 file_mark, uint32 record_no, const Qel::LgrDate& stamp) {
  if (!may_change_options()) return;
  start_option_ = start_at_record;
  file_mark_ = file_mark;
  record_no_ = record_no;
  start_time_ = stamp;
}

void Request::set_start_at_time(const Qel::LgrDate& time) {
  if (!may_change_options()) return;
  start_option_ = start_at_time;
  start_time_ = time;
}

void Request::set_start_at_newest() {
  if (may_change_options()) start_option_ = start_at_newest;
}

void Request::set_start_after_newest() {
  if (may_change_options()) start_option_ = start_after_newest;
}

void Request::set_start_relative_to_newest(int64 interval) {
  if (!may_change_options()) return;
  start_option_ = start_relative_to_newest;
  interval_ = interval;
}

void Request::set_start_at_offset_from_newest(uint32 count) {
  if (!may_change_options()) return;
  start_option_ = start_at_offset_from_newest;
  offset_ = count;
}

void Request::set_date_range(const Qel::LgrDate& start, const Qel::LgrDate& end) {
  if (!may_change_options()) return;
  start_option_ = start_date_range;
  start_time_ = start;
  end_time_ = end;
}

void Request::set_order_option(uint32 option) {
  if (may_change_options()) order_option_ = option;
}

void Request::set_flag(bool flag) {
  if (state_ != state_not_started && state_ != state_accepts_options)
    throw std::invalid_argument("Request already started");
  flag_ = flag;
}

void Request::set_state(SourceBase* source, uint32 state) {
  source_ = source;
  state_ = state;
  if (source != nullptr && Qel::InstanceValidator::is_valid<SinkBase>(sink_)) sink_->on_request_source(this, source);
}

bool Request::same_request(const Request& other) const {
  if (sink_ != other.sink_ || start_option_ != other.start_option_ || uri_.compare(other.uri_, true) != 0 ||
      uri_.length() != other.uri_.length() || second_name_.compare(other.second_name_, true) != 0 ||
      second_name_.length() != other.second_name_.length() || first_value_ != other.first_value_ ||
      end_value_ != other.end_value_)
    return false;
  switch (start_option_) {
    case start_at_record: return file_mark_ == other.file_mark_ && record_no_ == other.record_no_;
    case start_at_time: return start_time_ == other.start_time_;
    case start_relative_to_newest: return interval_ == other.interval_;
    case start_at_offset_from_newest: return offset_ == other.offset_;
    case start_date_range: return start_time_ == other.start_time_ && end_time_ == other.end_time_;
    default: return true;
  }
}

bool Request::same_start(const Request& other) const {
  if (start_option_ != other.start_option_ || start_option_ < start_at_record || start_option_ > start_date_range)
    return false;
  const bool same_order = order_option_ == other.order_option_;
  switch (start_option_) {
    case start_at_record:
      if (!same_order || file_mark_ != other.file_mark_ || record_no_ != other.record_no_) return false;
      return start_time_ == Qel::LgrDate() || other.start_time_ == Qel::LgrDate() || start_time_ == other.start_time_;
    case start_at_time: return same_order && start_time_ == other.start_time_;
    case start_relative_to_newest: return same_order && interval_ == other.interval_;
    case start_at_offset_from_newest: return same_order && offset_ == other.offset_;
    case start_date_range: return start_time_ == other.start_time_ && end_time_ == other.end_time_;
    default: return same_order;
  }
}

void Request::copy_start_options(const Request& other) {
  start_option_ = other.start_option_;
  order_option_ = other.order_option_;
  file_mark_ = other.file_mark_;
  record_no_ = other.record_no_;
  start_time_ = other.start_time_;
  end_time_ = other.end_time_;
  interval_ = other.interval_;
  offset_ = other.offset_;
}

void Request::copy_options(const Request& other) {
  copy_start_options(other);
  count_ = other.count_;
  uri_ = other.uri_;
  report_offset_ = other.report_offset_;
}

StrUni Request::source_name() const {
  const char16_t* text = uri_.c_str();
  uint32 length = uri_.length();
  const bool quoted = length > 0 && text[0] == u'"';
  if (quoted) {
    ++text;
    --length;
  }
  for (uint32 i = 0; i < length; ++i)
    if (text[i] == u':') return StrUni(text, i);
  return quoted ? StrUni(text, length) : StrUni();
}

size_t Request::find_value(const record_values& values, const Broker::ValueName& name) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) throw Qel::SharedPtrException<Broker::Value>();
    const Broker::Value& value = *values[i];
    const Broker::ValueDesc& desc = value.get_desc();
    if (desc.name.length() != name.name.length() || desc.name.compare(name.name, true) != 0) continue;
    if (name.subscripts.empty() || desc.subscripts.empty()) return i;
    size_t count = desc.subscripts.size() - (value.is_string() ? 1 : 0);
    if (count == name.subscripts.size() && std::equal(name.subscripts.begin(), name.subscripts.end(), desc.subscripts.begin()))
      return i;
  }
  return values.size();
}

void Request::select_values(const record_values& values, const StrUni& column_name) {
  const uint32 size = uint32(values.size());
  if (column_name.length() == 0) {
    first_value_ = 0;
    end_value_ = size;
    return;
  }
  const Broker::ValueName name(column_name);
  const size_t found = find_value(values, name);
  if (found >= values.size()) {
    first_value_ = end_value_ = size;
    return;
  }
  first_value_ = uint32(found);
  end_value_ = first_value_ + 1;
  if (name.subscripts.empty() && !values[found]->get_desc().subscripts.empty())
    while (end_value_ < size && values[end_value_] && name.matches(*values[end_value_])) ++end_value_;
}

}  // namespace Mirex::DataSources
