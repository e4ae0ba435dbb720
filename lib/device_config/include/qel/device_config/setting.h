// One device setting: its description and its components, one group of
// components per repeat level; the device's binary form, the text form
// (written and read back), the HTML rendering and copies between settings.
#pragma once

#include "qel/device_config/message.h"
#include "qel/device_config/setting_catalog.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>

namespace Qel::Html {
class Tag;
}

namespace Qel::Devorra {

class Setting {
public:
  using components_type = std::deque<SettingComp::CompHandle>;
  using iterator = components_type::iterator;

  explicit Setting(const SettingDescHandle& description);
  Setting(const Setting& other);
  Setting(const Setting& other, uint32_t level);
  Setting& operator=(const Setting&) = delete;
  virtual ~Setting();

  // A new setting of the same description holding a copy of the values.
  Setting* clone() const;

  // Repeat levels.
  void insert_level(int32_t level = -1);
  void remove_level(uint32_t level);
  void clear_levels();
  iterator find_or_add_component(int32_t level, uint32_t index);
  uint32_t components_per_level() const;
  uint32_t get_levels() const;

  // Flags.
  bool has_changed() const;
  void clear_changed();
  void set_read_only(bool flag);
  void set_versions(uint8_t major, uint8_t minor);
  bool has_protected_value() const;

  const SettingDescHandle& get_desc() const { return desc; }
  bool get_read_only() const { return read_only; }
  uint8_t get_major_version() const { return major_version; }
  uint8_t get_minor_version() const { return minor_version; }
  iterator components_begin() { return components.begin(); }
  iterator components_end() { return components.end(); }
  uint32_t size() const { return uint32_t(components.size()); }
  SettingComp::CompHandle get_component(uint32_t index) const;
  // The value of one component (index over all levels): its plain text, as
  // a signed 32-bit number and as a floating-point number.
  std::string get_comp_text(uint32_t index) const;
  int32_t get_comp_int4(uint32_t index) const;
  // Sets the component at index (over all levels) through its integer setter.
  void set_component_int4(int32_t value, uint32_t index);
  double get_comp_float(uint32_t index) const;

  // Binary form: the components' forms one after the other, level by level.
  void read(MessageHandle& message);
  void write(MessageHandle& message);

  // Text forms.
  void format(std::ostream& out, bool translate) const;
  void input(std::istream& in, bool translate);
  void input(const std::string& text, bool translate);
  bool set_to_default();
  void input_component(std::istream& in, uint32_t index, bool translate, int32_t level);
  void format_component(std::ostream& out, uint32_t index, bool translate) const;
  void format_component(std::ostream& out, uint32_t index, bool translate, int32_t level);
  void format_html(Qel::Html::Tag& parent) const;

  // Copies between settings of the same description object.
  void copy(const Setting& other);
  void copy_level(const Setting& other, uint32_t destination_level, uint32_t source_level);

  SettingDescHandle desc;
  bool read_only = false;
  bool changed = false;
  components_type components;
  uint8_t major_version = 0xFF;
  uint8_t minor_version = 0xFF;

private:
  // One level of new components (each given the one made before it).
  components_type make_level() const;
  void prepare(SettingComp::CompBase& component, int32_t level) const;
  void number_levels();
  void copy_components(const Setting& other, uint32_t first, uint32_t end);
};

using SettingHandle = Qel::SharedPtr<Setting>;

}  // namespace Qel::Devorra
