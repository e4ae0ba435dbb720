// Text components: free text limited in length and by a pattern ("string"),
// one of the texts the description lists ("choice"), an address between two
// lengths ("url-address") and a wireless network name ("ssid"). All travel
// in a message as text ended by a NUL byte. Lengths count bytes of UTF-8.
#pragma once

#include "qel/device_config/components/comp_base.h"

#include <deque>
#include <memory>
#include <regex>

namespace Qel::Devorra::SettingComp {

class StringCompDesc : public DescBase {
public:
  StringCompDesc() { type_code = type_string; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;
  bool is_password() override { return password; }
  virtual bool get_password() { return password; }
  virtual bool get_needs_confirm() { return password && password_needs_confirm; }
  virtual bool get_browse() { return browse; }

  // Whether the text fits the length and the pattern. The pattern is
  // compiled on first use; a pattern that does not compile throws then.
  bool is_valid(const std::string& text);

  uint32_t length = 0;
  std::string validate;
  bool multi_line = false;
  bool password = false;
  bool password_needs_confirm = true;
  bool browse = false;

private:
  std::shared_ptr<std::regex> pattern_;
};

struct ChoiceItem {
  std::string name;
  std::string value;
  uint8_t min_minor = 0;
};

class ChoiceCompDesc : public StringCompDesc {
public:
  ChoiceCompDesc() { type_code = type_choice; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;
  virtual void format_value(std::ostream& out, const std::string& text, bool translate);
  virtual void input_value(std::istream& in, std::string& text, bool translate);

  bool accept_current_value = false;
  std::deque<ChoiceItem> items;
};

class StringComp : public CompBase {
public:
  explicit StringComp(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  void format(std::wostream& out, bool translate) override;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  uint8_t get_uint1() override;
  void set_uint1(uint8_t v) override;
  int16_t get_int2() override;
  void set_int2(int16_t v) override;
  uint16_t get_uint2() override;
  void set_uint2(uint16_t v) override;
  int32_t get_int4() override;
  void set_int4(int32_t v) override;
  void set_uint4(uint32_t v) override;
  float get_float() override;
  void set_float(float v) override;
  double get_double() override;
  void set_double(double v) override;
  std::string get_str() override { return value; }
  void set_str(const std::string& text, bool check = false) override;
  void copy(CompBase& other) override;

  std::string value;
  Qel::SharedPtr<StringCompDesc> desc;

private:
  int64_t number_in(int64_t low, int64_t high);
};

class ChoiceComp : public StringComp {
public:
  explicit ChoiceComp(const DescHandle& description);
  using StringComp::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  void set_int4(int32_t index) override;

  Qel::SharedPtr<ChoiceCompDesc> choice_desc;
};

class UrlAddressDesc : public DescBase {
public:
  UrlAddressDesc() { type_code = type_url_address; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;

  uint32_t max_length = 255;
  uint32_t min_length = 0;
};

class UrlAddress : public CompBase {
public:
  explicit UrlAddress(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  void set_str(const std::string& text, bool check = false) override;
  void copy(CompBase& other) override;
  virtual const std::string& get_address() const { return value; }

  std::string value;
  Qel::SharedPtr<UrlAddressDesc> desc;
};

class CompSsidDesc : public DescBase {
public:
  static constexpr uint32_t max_length = 32;
  CompSsidDesc() { type_code = type_ssid; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;

  uint16_t pick = 0;
  uint32_t ssid_pos = 0;
  uint32_t dbm_pos = 0;
  uint32_t encrypted_pos = 0;
};

class CompSsid : public CompBase {
public:
  explicit CompSsid(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  std::string get_str() override { return value; }
  void set_str(const std::string& text, bool check = false) override;
  void copy(CompBase& other) override;

  std::string value;
  Qel::SharedPtr<CompSsidDesc> desc;
};

}  // namespace Qel::Devorra::SettingComp
