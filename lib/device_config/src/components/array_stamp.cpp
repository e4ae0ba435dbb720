#include "qel/device_config/components/array_stamp.h"
#include "qel/core/strings.h"

#include "../text_util.h"
#include "qel/core/float_text.h"
#include "qel/xml/element.h"

#include <ostream>
#include <stdexcept>

namespace Qel::Devorra::SettingComp {

// Float array.

CompHandle MdFloatArrayDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new MdFloatArray(self));
}

void MdFloatArray::read(MessageHandle& message) {
  Message& m = *message.operator->();
  std::vector<uint32_t> new_dims;
  uint64_t count = 1;
  while (true) {
    const uint32_t d = m.read_uint4();
    if (d == 0) break;
    new_dims.push_back(d);
    count *= d;
    // Bounded before anything is allocated: the values must be in the message.
    if (new_dims.size() > MdFloatArrayDesc::max_dims || count > MdFloatArrayDesc::max_values ||
        count * 4 > m.bytes_left())
      throw Stream::ReadException();
  }
  if (count * 4 > m.bytes_left()) throw Stream::ReadException();
  std::vector<float> new_values(static_cast<size_t>(count));
  for (float& v : new_values) v = m.read_float();
  dims = std::move(new_dims);
  values = std::move(new_values);
}

void MdFloatArray::write(MessageHandle& message) {
  Message& m = *message.operator->();
  for (uint32_t d : dims) m.write_uint4(d);
  m.write_uint4(0);
  for (float v : values) m.write_float(v);
}

void MdFloatArray::format(std::ostream& out, bool) {
  if (values.empty()) {
    // An array with a dimension of 0 is written as brackets, so that it reads back.
    out << std::string(dims.size(), '[') << std::string(dims.size(), ']');
    return;
  }
  if (dims.empty()) {
    for (float v : values) {
      out << ' ';
      Qel::float_to_stream(out, v, 7);
    }
    return;
  }
  std::vector<uint32_t> counters(dims);
  size_t opening = dims.size();
  for (size_t i = 0; i < values.size(); ++i) {
    if (opening > 0) {
      if (i != 0) out << "\r\n";
      for (size_t k = 0; k < opening; ++k) out << '[';
    } else {
      out << ' ';
    }
    Qel::float_to_stream(out, values[i], 7);
    opening = 0;
    for (size_t level = dims.size(); level-- > 0;) {
      if (counters[level] > 0) --counters[level];
      if (counters[level] > 0) break;
      out << ']';
      counters[level] = dims[level];
      ++opening;
    }
  }
}

void MdFloatArray::input(std::istream& in, bool) {
  constexpr int eof = std::char_traits<char>::eof();
  const auto syntax = [] { throw std::invalid_argument("array syntax error"); };
  std::streambuf* b = in.rdbuf();
  if (!Detail::skip_space(in) || b->sbumpc() != '[') syntax();
  std::vector<uint32_t> new_dims{0};
  std::vector<uint32_t> counts{0};  // elements of the open array at each depth
  std::vector<bool> first_at_depth{true};
  std::vector<float> new_values;
  size_t depth = 1;  // open arrays
  bool after_nested = false;
  while (true) {
    const int c = b->sgetc();
    if (c == eof) syntax();
    if (std::isspace(c)) {
      b->sbumpc();
      continue;
    }
    if (c == '[') {
      b->sbumpc();
      ++counts[depth - 1];
      if (depth >= new_dims.size()) {
        if (new_dims.size() >= MdFloatArrayDesc::max_dims) syntax();
        new_dims.push_back(0);
        first_at_depth.push_back(true);
      }
      if (counts.size() <= depth) counts.push_back(0);
      counts[depth] = 0;
      ++depth;
      after_nested = false;
      continue;
    }
    if (c == ']') {
      b->sbumpc();
      const size_t level = depth - 1;
      if (first_at_depth[level]) {
        new_dims[level] = counts[level];
        first_at_depth[level] = false;
      }
      --depth;
      if (depth == 0) break;
      after_nested = true;
      continue;
    }
    if (after_nested) syntax();
    std::string number;
    while (true) {
      const int d = b->sgetc();
      // A number runs up to white space or "]"; a "[" inside it makes it
      // unreadable.
      if (d == eof || std::isspace(d) || d == ']') break;
      if (number.size() > 64) syntax();
      number += char(d);
      b->sbumpc();
    }
    if (depth != new_dims.size()) throw std::invalid_argument("dimensions conflict");
    if (new_values.size() >= MdFloatArrayDesc::max_values) throw std::invalid_argument("array dimensions conflict");
    new_values.push_back(float(Qel::str_to_double(number.c_str(), std::locale::classic(), true)));
    ++counts[depth - 1];
  }
  uint64_t product = 1;
  for (uint32_t d : new_dims) product *= d;
  if (product != new_values.size()) throw std::invalid_argument("array dimensions conflict");
  dims = std::move(new_dims);
  values = std::move(new_values);
  changed = true;
}

void MdFloatArray::copy(CompBase& other) {
  MdFloatArray& o = dynamic_cast<MdFloatArray&>(other);
  dims = o.dims;
  values = o.values;
}

// Time stamp.

CompHandle TimeStampDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new TimeStamp(self));
}

void TimeStampDesc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  const std::string text = Detail::attr_text(element, "representation");
  if (Qel::same_ignoring_case(text, "sec"))
    representation = rep_sec;
  else if (Qel::same_ignoring_case(text, "nsec"))
    representation = rep_nsec;
  else throw std::invalid_argument("invalid time stamp representation specified");
}

TimeStamp::TimeStamp(const DescHandle& description) : CompBase(description), desc(description) {}

namespace {

// The seconds a device keeps: toward zero for whole seconds, and with the
// nanoseconds within the second (never negative) for the two-number form, so
// that seconds * 10^9 + nanoseconds gives the stamp back also before 1990.
int64_t seconds_of(const Qel::LgrDate& stamp, int32_t representation) {
  if (representation == TimeStampDesc::rep_nsec) return stamp.get_sec();
  return stamp.get_nanoseconds() / Qel::LgrDate::nsec_per_sec;
}

}  // namespace

void TimeStamp::check_range(int64_t nanoseconds) const {
  // Stamps whose seconds do not fit the device's 32 bits are refused.
  if (!std::in_range<int32_t>(seconds_of(Qel::LgrDate(nanoseconds), desc->representation)))
    throw std::out_of_range(get_name());
}

void TimeStamp::set_int8(int64_t v) {
  check_range(v);
  stamp = Qel::LgrDate(v);
  changed = true;
}

void TimeStamp::read(MessageHandle& message) {
  Message& m = *message.operator->();
  const int64_t s = m.read_int4();
  int64_t n = 0;
  if (desc->representation == TimeStampDesc::rep_nsec) n = m.read_int4();
  stamp = Qel::LgrDate(s * Qel::LgrDate::nsec_per_sec + n);
}

void TimeStamp::write(MessageHandle& message) {
  Message& m = *message.operator->();
  check_range(stamp.get_nanoseconds());
  m.write_int4(int32_t(seconds_of(stamp, desc->representation)));
  if (desc->representation == TimeStampDesc::rep_nsec) m.write_uint4(stamp.nsec());
}

void TimeStamp::format(std::ostream& out, bool translate) {
  if (translate) {
    stamp.format(out, "%Y-%m-%dT%H:%M:%S%x");
    return;
  }
  out << seconds_of(stamp, desc->representation);
  if (desc->representation == TimeStampDesc::rep_nsec) out << ' ' << stamp.nsec();
}

void TimeStamp::input(std::istream& in, bool translate) {
  if (translate) {
    const Qel::LgrDate read = Qel::LgrDate::from_str(Detail::read_line(in).c_str());
    set_int8(read.get_nanoseconds());
    return;
  }
  int64_t s = 0;
  int64_t n = 0;
  if (Detail::extract_int(in, s) != Detail::Extract::ok || !std::in_range<int32_t>(s))
    throw std::invalid_argument(get_name());
  if (desc->representation == TimeStampDesc::rep_nsec) {
    if (Detail::extract_int(in, n) != Detail::Extract::ok || n < 0 || n > int64_t(0xFFFFFFFFu))
      throw std::invalid_argument(get_name());
  }
  set_int8(s * Qel::LgrDate::nsec_per_sec + n);
}

void TimeStamp::copy(CompBase& other) { stamp = dynamic_cast<TimeStamp&>(other).stamp; }

}  // namespace Qel::Devorra::SettingComp
