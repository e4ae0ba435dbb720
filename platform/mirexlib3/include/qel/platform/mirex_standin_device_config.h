// Test hooks of the stand-in's simulated configurable devices (world key
// "deviceConfig"). Devices are named as in the network map; a name that
// simulates no device is ignored (reads give nothing).
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel::mirex {

// Another settings client holds the device: set settings answers 144
// outcome 3 while locked.
void set_device_config_locked(StandInServer& server, const std::string& device, bool locked);
// Set settings answers this outcome for the identifier (2-5) from now on;
// 0 takes the hook away.
void set_device_config_entry_outcome(StandInServer& server, const std::string& device, std::uint16_t id,
                                     std::uint8_t outcome);
// The device's security code (0: none); commands with another code are
// answered with outcome 2.
void set_device_config_security_code(StandInServer& server, const std::string& device, std::uint16_t code);
// The next count commands to the device draw no answer (523 outcome 4).
void drop_device_config_replies(StandInServer& server, const std::string& device, std::uint32_t count);
// The device's stored (committed) value of a setting.
std::optional<std::vector<std::uint8_t>> device_config_value(StandInServer& server, const std::string& device,
                                                             std::uint16_t id);
// How many values a session has sent and not yet committed or cancelled.
std::size_t device_config_pending(StandInServer& server, const std::string& device);

} // namespace qel::mirex
