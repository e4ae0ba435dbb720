#include "qel/settings_panels/editor_values.h"

#include "qel/core/file_utils.h"
#include "qel/core/float_text.h"
#include "qel/settings_panels/spin_rules.h"

#include <cstdio>
#include <limits>
#include <sstream>

namespace PanelSettingsEditor2 {

using Qel::Devorra::SettingComp::CompBase;
namespace SC = Qel::Devorra::SettingComp;

namespace {

class DecimalPoint : public std::numpunct<char> {
public:
  explicit DecimalPoint(char point) : point(point) {}

protected:
  char do_decimal_point() const override { return point; }
  std::string do_grouping() const override { return {}; }

private:
  char point;
};

bool is_unsigned_wide(CompBase& comp) {
  const int32_t type = comp.get_comp_type();
  return type == SC::type_uint4 || type == SC::type_bitfield;
}

}  // namespace

IntegerRange integer_range(CompBase& comp) {
  IntegerRange range;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  comp.format_min(out);
  range.minimum = Qel::Panels::leading_int64(out.str());
  out.str("");
  comp.format_max(out);
  range.maximum = Qel::Panels::leading_int64(out.str());
  return range;
}

int64_t integer_value(CompBase& comp) {
  if (is_unsigned_wide(comp)) return int64_t(comp.get_uint4());
  return comp.get_int4();
}

void store_integer(CompBase& comp, int64_t value) {
  if (is_unsigned_wide(comp)) {
    if (value < 0 || value > int64_t(std::numeric_limits<uint32_t>::max())) throw std::out_of_range(comp.get_name());
    comp.set_uint4(uint32_t(value));
  } else {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      throw std::out_of_range(comp.get_name());
    comp.set_int4(int32_t(value));
  }
}

std::locale user_number_locale() {
  char point = '.';
  try {
    point = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::exception&) {
    // An unknown locale in the environment: the classic point.
  }
  return std::locale(std::locale::classic(), new DecimalPoint(point));
}

std::string float_text(CompBase& comp, const std::locale& locale) {
  std::ostringstream out;
  out.imbue(locale);
  Qel::float_to_stream(out, comp.get_double(), uint32_t(comp.get_desc()->get_digits()));
  return out.str();
}

double float_from_text(const std::string& text, const std::locale& locale) {
  return Qel::str_to_double(text.c_str(), locale, false);
}

bool read_file_bounded(const std::string& path, std::size_t limit, std::string& out, bool& truncated) {
  std::FILE* file = Qel::open_file(path.c_str(), "rb");
  if (!file) return false;
  out.clear();
  truncated = false;
  char buffer[4096];
  while (out.size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - out.size());
    const size_t got = std::fread(buffer, 1, want, file);
    out.append(buffer, got);
    if (got < want) break;
  }
  if (out.size() == limit) truncated = std::fgetc(file) != EOF;
  std::fclose(file);
  return true;
}

Qel::LgrDate at_time_of_day(const Qel::LgrDate& day, int64_t tod) {
  Qel::LgrDate midnight = day;
  midnight.set_time(0, 0, 0, 0);
  return Qel::LgrDate(midnight.get_nanoseconds() + tod);
}

int64_t time_of_day(const Qel::LgrDate& stamp) {
  Qel::LgrDate midnight = stamp;
  midnight.set_time(0, 0, 0, 0);
  return stamp.get_nanoseconds() - midnight.get_nanoseconds();
}

}  // namespace PanelSettingsEditor2
