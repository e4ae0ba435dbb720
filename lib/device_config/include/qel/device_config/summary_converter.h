// Converting a configuration summary to another major configuration
// version of the same device type: every setting the target version still
// knows is copied by its text form; a few device types rewrite particular
// settings on the way.
#pragma once

#include "qel/device_config/config_summary.h"

#include <cstdint>

namespace Qel::Devorra {

class SummaryConverterBase {
public:
  explicit SummaryConverterBase(uint8_t target_major_ = 0) : target_major(target_major_) {}
  virtual ~SummaryConverterBase() = default;

  // A new summary of target_major (owned by the caller); the source is not
  // changed.
  virtual ConfigSummary* convert(ConfigSummary& source);
  // Copies by text (translation off).
  virtual void convert_setting(Setting& destination, Setting& source);
  virtual void finish_conversion() {}

  uint8_t target_major;
};

// Converts with the converter of the source's device type and versions;
// other combinations throw "There is no conversion defined between major
// version <source> and major version <target> for this device."
ConfigSummary* convert_summary(ConfigSummary& source, uint8_t target_major);

}  // namespace Qel::Devorra
