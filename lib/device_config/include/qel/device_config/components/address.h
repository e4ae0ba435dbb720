// Address components: an IPv4 address ("ipaddr") kept as a 32-bit number and
// an IPv6 address with an optional network size ("ipaddr6"), each carried in
// binary or, when the description says "as-string", as text.
#pragma once

#include "qel/device_config/components/comp_base.h"
#include "qel/messaging/socket_connection.h"

#include <array>

namespace Qel::Devorra::SettingComp {

class CompIpAddrDesc : public DescBase {
public:
  CompIpAddrDesc() { type_code = type_ipaddr; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;

  bool as_string = false;
};

class CompIpAddr6Desc : public DescBase {
public:
  CompIpAddr6Desc() { type_code = type_ipaddr6; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;

  bool as_string = false;
  bool include_net_size = false;
};

class CompIpAddr : public CompBase {
public:
  explicit CompIpAddr(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  uint32_t get_uint4() override { return value; }
  void set_uint4(uint32_t v) override {
    value = v;
    changed = true;
  }
  void copy(CompBase& other) override;

  uint32_t value = 0;
  Qel::SharedPtr<CompIpAddrDesc> desc;
};

class CompIpAddr6 : public CompBase {
public:
  explicit CompIpAddr6(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  void copy(CompBase& other) override;

  // The 16 address bytes in network order (zeros for an empty address).
  std::array<uint8_t, 16> get_bytes() const;
  void set_bytes(const uint8_t* bytes);
  // Stores an IPv6 address; another family throws std::invalid_argument
  // "invalid socket address".
  void set_address(const Qel::SocketAddress& value);

  Qel::SocketAddress address;
  uint8_t net_size = 64;
  Qel::SharedPtr<CompIpAddr6Desc> desc;
};

}  // namespace Qel::Devorra::SettingComp
