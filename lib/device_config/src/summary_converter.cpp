// Summary converters by device type and version.
#include "qel/device_config/summary_converter.h"

#include "qel/core/exceptions.h"
#include "qel/core/string_context.h"

#include <memory>
#include <sstream>
#include <string>

namespace Qel::Devorra {

namespace {

const Qel::LocalStringLoader& strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "Unable to locate the source device type", "", false},
      {2, "There is no conversion defined between major version %1% and major version %2% for this device.",
       "%1% is the source major version and %2% is the destination major version", false},
      {3, "The summary is using an incompatible SDC address for this OS", "", false},
      {0, nullptr, nullptr, false}};
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Qel::Devorra::SummaryConverterBase", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart strings_at_start(strings);

std::string text_of(Setting& setting) {
  std::ostringstream out;
  setting.format(out, false);
  return out.str();
}

int32_t int_of(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  int32_t value = 0;
  if (!(in >> value)) throw std::invalid_argument("not a whole number: " + text);
  return value;
}

// One setting whose whole value, a number, moves up past a threshold.
class shift_one_setting : public SummaryConverterBase {
public:
  shift_one_setting(uint16_t id_, int32_t above_, int32_t by_) : id(id_), above(above_), by(by_) {}
  void convert_setting(Setting& destination, Setting& source) override {
    if (source.get_desc()->id != id) return SummaryConverterBase::convert_setting(destination, source);
    int32_t value = int_of(text_of(source));
    if (value > above) value += by;
    destination.input(std::to_string(value), false);
  }
  const uint16_t id;
  const int32_t above;
  const int32_t by;
};

class nx204_two_to_three : public shift_one_setting {
public:
  nx204_two_to_three() : shift_one_setting(3, 2, 3) {}
};

class nx223_two_to_three : public shift_one_setting {
public:
  nx223_two_to_three() : shift_one_setting(2, 3, 2) {}
};

class lx123_four_to_five : public SummaryConverterBase {
public:
  void convert_setting(Setting& destination, Setting& source) override {
    const uint16_t id = source.get_desc()->id;
    if (id != 56 && id != 57) return SummaryConverterBase::convert_setting(destination, source);
    auto from = source.components_begin();
    auto to = destination.components_begin();
    for (bool first = true; from != source.components_end() && to != destination.components_end();
         ++from, ++to, first = false) {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      (*from)->format(out, false);
      std::string text = out.str();
      if (first) {
        int32_t value = int_of(text);
        if (value > 5) value += 3;
        text = std::to_string(value);
      }
      std::istringstream in(text);
      in.imbue(std::locale::classic());
      (*to)->input(in, false);
    }
  }
};

class nx214_eight_to_seven : public SummaryConverterBase {
public:
  nx214_eight_to_seven() : SummaryConverterBase(7) {}
  void convert_setting(Setting& destination, Setting& source) override {
    switch (source.get_desc()->id) {
      case 1: {
        const int32_t value = source.get_comp_int4(0);
        if (value != 7 && value != 8) throw Qel::MsgExcept(strings()[3]);
        destination.set_component_int4(value, 0);
        return;
      }
      case 6:
        source6 = &source;
        destination6 = &destination;
        break;
      case 0:
        source0 = &source;
        destination0 = &destination;
        break;
      default: break;
    }
    SummaryConverterBase::convert_setting(destination, source);
  }
  void finish_conversion() override {
    if (!source6 || !destination6 || !source0 || !destination0) return;
    if (source6->get_comp_int4(0) >= 1 && source0->get_comp_int4(0) == 3) destination0->set_component_int4(4, 0);
  }
  // The settings live in the summaries, which outlive the conversion.
  Setting* source0 = nullptr;
  Setting* destination0 = nullptr;
  Setting* source6 = nullptr;
  Setting* destination6 = nullptr;
};

}  // namespace

ConfigSummary* SummaryConverterBase::convert(ConfigSummary& source) {
  if (!source.library) throw Qel::SharedPtrException<LibraryManager>();
  if (source.library->find_by_device_type(source.device_type) == source.library->end())
    throw Qel::MsgExcept(strings()[1]);
  std::unique_ptr<ConfigSummary> result(new ConfigSummary(source.library, source.device_type, target_major));
  for (const auto& setting : source.settings) {
    auto desc = result->catalog->find_by_id(setting->get_desc()->id);
    if (desc == result->catalog->end()) continue;
    ConfigSummary::SettingHandle converted(new Setting(*desc));
    convert_setting(*converted, *setting);
    result->append_setting(converted);
  }
  finish_conversion();
  return result.release();
}

void SummaryConverterBase::convert_setting(Setting& destination, Setting& source) {
  destination.input(text_of(source), false);
}

ConfigSummary* convert_summary(ConfigSummary& source, uint8_t target_major) {
  const uint16_t type = source.device_type;
  const uint8_t from = source.major_version;
  std::unique_ptr<SummaryConverterBase> converter;
  if (type == 1 && from == 2 && target_major == 3)
    converter.reset(new nx204_two_to_three);
  else if (type == 3 && from == 2 && target_major == 3)
    converter.reset(new nx223_two_to_three);
  else if ((type == 12 || type == 15 || type == 18) && from == 4 && target_major == 5)
    converter.reset(new lx123_four_to_five);
  else if (type == 14 && from == 8 && target_major == 7)
    converter.reset(new nx214_eight_to_seven);
  else if ((type == 14 && from == 7 && target_major == 8) || (type == 22 && from == 0 && target_major == 1) ||
           type == 44 || type == 51)
    converter.reset(new SummaryConverterBase);
  else
    throw Qel::MsgExcept(
        strings().format(2, {StrAsc(std::to_string(from).c_str()), StrAsc(std::to_string(target_major).c_str())}));
  converter->target_major = target_major;
  return converter->convert(source);
}

}  // namespace Qel::Devorra
