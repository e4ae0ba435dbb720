#include "qel/device_config/address_text.h"

#include "qel/messaging/socket_connection.h"
#include "qel/platform/host_names.h"

#include <string>
#include <vector>

namespace Qel::Devorra {

StrAsc ip_address_to_string(uint32_t address) {
  const std::string text = std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
                           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
  return StrAsc(text);
}

uint32_t ip_address_to_uint4(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  return qel::platform::ipv4_from_text(text);
}

StrAsc get_host_name() { return StrAsc(qel::platform::host_name()); }

StrAsc get_host_full_name() {
  const std::string name = qel::platform::host_name();
  return StrAsc(name.empty() ? std::string() : qel::platform::canonical_host_name(name));
}

void get_host_addresses(std::list<StrAsc>& addresses, bool ipv4_only) {
  addresses.clear();
  const std::string name = qel::platform::host_name();
  if (name.empty()) return;
  std::vector<Qel::SocketAddress> found;
  Qel::SocketAddress::resolve(found, name, 0);
  for (const auto& address : found) {
    if (ipv4_only && !address.endpoint().is_ipv4()) continue;
    std::string text = address.get_address();
    text = text.substr(0, text.find('%'));
    addresses.push_back(StrAsc(text));
  }
}

}  // namespace Qel::Devorra
