// Simulated configurable devices: Trellan nodes that answer the
// device-configuration commands 15-19 carried in 522 (see
// handlers_device_config.cpp). Each holds its settings' value bytes by
// identifier, the values a configuration session has sent but not yet
// committed, and the test hooks' forced answers.
//
// World file key (every part but "settings" optional):
//   "deviceConfig": {"<device name>": {
//       "deviceType": 901, "major": 2, "minor": 0, "securityCode": 0,
//       "settings": [{"id": 1, "hex": "05FB", "readOnly": false, "default": "0100",
//                     "readings": ["05FC", "05FD"]}],
//       "networks": {"id": 15, "hex": "..." or ["...", "..."]}}}
// The device must be a Trellan node (a device right below a router).
// "readings" are the successive values of a setting the device measures
// (an automatically refreshed one): each read that reports the setting
// moves it on to the next reading, round the list. "networks" is the value
// the networks setting takes when control code 6 asks the device to look
// for networks again; with a list, each look takes the next (new signal
// levels). Committed values of the settings a client can write are kept
// in the state file (World::store_device_config_state_json); the others
// start from the world file again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec.h"

namespace qel::mirex {

struct ConfigValue {
    Bytes value;
    bool read_only = false;
    std::optional<Bytes> default_value;
    std::vector<Bytes> readings;
    std::size_t next_reading = 0;
};

struct ConfigDevice {
    std::uint16_t device_type = 0;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t security_code = 0;  // 0: the device has none
    std::map<std::uint16_t, ConfigValue> values;
    std::optional<std::pair<std::uint16_t, std::vector<Bytes>>> networks;
    std::size_t next_networks = 0;

    // A configuration session's values, sent with 16 and 18, applied by
    // control code 1 and dropped by 2 and 5; reported by 15 and 17 over the
    // stored ones.
    std::map<std::uint16_t, Bytes> pending;
    // A value arriving in pieces (16 with bit 15, then 18): its identifier
    // and the bytes so far.
    std::optional<std::pair<std::uint16_t, Bytes>> assembling;

    // Test hooks: another settings client holds the device (144 outcome 3);
    // forced per-entry outcomes of 144; commands left unanswered.
    bool locked = false;
    std::map<std::uint16_t, std::uint8_t> entry_outcomes;
    std::uint32_t drop_replies = 0;
};

}  // namespace qel::mirex
