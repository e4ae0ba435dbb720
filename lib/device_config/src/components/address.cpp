#include "qel/device_config/components/address.h"

#include "../text_util.h"
#include "qel/xml/element.h"


#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Qel::Devorra::SettingComp {

namespace {

std::string read_asciiz_text(MessageHandle& message) {
  std::string text;
  message->read_asciiz(text);
  return text;
}


}  // namespace

CompHandle CompIpAddrDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompIpAddr(self));
}

void CompIpAddrDesc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  as_string = Detail::attr_bool(element, "as-string", false);
}

CompHandle CompIpAddr6Desc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompIpAddr6(self));
}

void CompIpAddr6Desc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  as_string = Detail::attr_bool(element, "as-string", false);
  include_net_size = Detail::attr_bool(element, "include-net-size", false);
}

// IPv4.

CompIpAddr::CompIpAddr(const DescHandle& description) : CompBase(description), desc(description) {}

void CompIpAddr::read(MessageHandle& message) {
  if (desc->as_string) {
    std::istringstream in(read_asciiz_text(message));
    input(in, true);
  } else {
    value = message->read_uint4();
  }
}

void CompIpAddr::write(MessageHandle& message) {
  if (desc->as_string) {
    std::ostringstream out;
    format(out, true);
    message->write_asciiz(out.str().c_str());
  } else {
    message->write_uint4(value);
  }
}

void CompIpAddr::format(std::ostream& out, bool translate) {
  if (translate || desc->as_string) {
    out << (value >> 24) << '.' << ((value >> 16) & 0xFF) << '.' << ((value >> 8) & 0xFF) << '.'
        << (value & 0xFF);
  } else {
    out << value;
  }
}

void CompIpAddr::input(std::istream& in, bool translate) {
  if (!(translate || desc->as_string)) {
    int64_t v = 0;
    if (Detail::extract_int(in, v) != Detail::Extract::ok || v < 0 || v > int64_t(0xFFFFFFFFu))
      throw std::invalid_argument(get_name());
    value = uint32_t(v);
    changed = true;
    return;
  }
  // Four numbers and three characters in turn. A text that ends before
  // them all (the empty text too) stands for 0.0.0.0.
  int64_t octets[4] = {};
  char dots[3] = {};
  bool failed = false;
  for (int part = 0; part < 4 && !failed; ++part) {
    if (part > 0) {
      if (!Detail::skip_space(in)) {
        failed = true;
        break;
      }
      dots[part - 1] = char(in.rdbuf()->sbumpc());
    }
    failed = Detail::extract_int(in, octets[part]) != Detail::Extract::ok;
  }
  if (failed && in.eof()) {
    // Marked as a change only when the value changes, so that a cleared
    // address is committed like any other.
    if (value != 0) changed = true;
    value = 0;
    return;
  }
  if (failed) throw std::invalid_argument(get_name());
  uint32_t result = 0;
  for (int part = 0; part < 4; ++part) {
    if (octets[part] < 0 || octets[part] > 255 || (part > 0 && dots[part - 1] != '.'))
      throw std::invalid_argument(get_name());
    result = (result << 8) | uint32_t(octets[part]);
  }
  value = result;
  changed = true;
}

void CompIpAddr::copy(CompBase& other) { value = dynamic_cast<CompIpAddr&>(other).value; }

// IPv6.

CompIpAddr6::CompIpAddr6(const DescHandle& description) : CompBase(description), desc(description) {}

std::array<uint8_t, 16> CompIpAddr6::get_bytes() const {
  std::array<uint8_t, 16> bytes{};
  address.endpoint().ipv6_bytes(bytes.data());
  return bytes;
}

void CompIpAddr6::set_bytes(const uint8_t* bytes) {
  address = Qel::SocketAddress(qel::platform::Endpoint::ipv6(bytes));
}

void CompIpAddr6::read(MessageHandle& message) {
  if (desc->as_string) {
    std::istringstream in(read_asciiz_text(message));
    input(in, false);
    return;
  }
  Message& m = *message.operator->();
  uint8_t bytes[16];
  m.read_bytes(bytes, 16);
  uint8_t size = net_size;
  if (desc->include_net_size) size = m.read_byte();
  set_bytes(bytes);
  net_size = size;
}

void CompIpAddr6::write(MessageHandle& message) {
  if (desc->as_string) {
    std::ostringstream out;
    format(out, false);
    message->write_asciiz(out.str().c_str());
    return;
  }
  Message& m = *message.operator->();
  const auto bytes = get_bytes();
  m.write_bytes(bytes.data(), 16);
  if (desc->include_net_size) m.write_byte(net_size);
}

void CompIpAddr6::format(std::ostream& out, bool) {
  out << address.get_address();
  if (desc->include_net_size) out << '/' << unsigned(net_size);
}

void CompIpAddr6::input(std::istream& in, bool) {
  std::string text;
  std::string size_text;
  bool wrong = false;
  enum { skipping, in_address, in_size } state = skipping;
  std::streambuf* b = in.rdbuf();
  while (b != nullptr && text.size() < 64 && size_text.size() < 8) {
    const int c = b->sgetc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    if (state == skipping) {
      if (std::isspace(c)) {
        b->sbumpc();
        continue;
      }
      state = in_address;
    }
    if (state == in_address) {
      // A dotted IPv4 tail (::ffff:192.0.2.1) belongs to the address: the
      // numeric conversion of format writes one, so it must read back.
      if (std::isxdigit(c) || c == ':' || c == '.') {
        text += char(c);
      } else if (c == '/') {
        if (!desc->include_net_size) wrong = true;
        state = in_size;
      } else {
        break;
      }
      b->sbumpc();
      if (wrong) break;
    } else {
      if (c < '0' || c > '9') break;
      size_text += char(c);
      b->sbumpc();
    }
  }
  if (wrong) throw std::invalid_argument("invalid IPv6 address");
  if (text.empty()) text = "::0";
  std::vector<Qel::SocketAddress> found;
  Qel::SocketAddress::resolve(found, text, 0, false, true);
  if (found.empty() || !found.front().endpoint().is_ipv6()) throw std::invalid_argument("invalid IPv6 address");
  uint8_t size = 64;
  if (desc->include_net_size && !size_text.empty()) {
    if (size_text.size() > 3 || std::stoi(size_text) > 128) throw std::invalid_argument("invalid network size specified");
    size = uint8_t(std::stoi(size_text));
  }
  // Keep the address alone (port 0), as the binary form carries it.
  std::array<uint8_t, 16> found_bytes{};
  found.front().endpoint().ipv6_bytes(found_bytes.data());
  set_bytes(found_bytes.data());
  net_size = size;
  changed = true;
}

void CompIpAddr6::copy(CompBase& other) {
  CompIpAddr6& o = dynamic_cast<CompIpAddr6&>(other);
  address = o.address;
  net_size = o.net_size;
}

}  // namespace Qel::Devorra::SettingComp

namespace Qel::Devorra::SettingComp {

void CompIpAddr6::set_address(const Qel::SocketAddress& value) {
  if (!value.endpoint().is_ipv6()) throw std::invalid_argument("invalid socket address");
  address = value;
  changed = true;
}

}  // namespace Qel::Devorra::SettingComp
