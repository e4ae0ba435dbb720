// Test hooks of the stand-in's server computer: ports, TAPI lines, modems
// and UDP answers (world key "serverComputer").
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qel::mirex {

struct StandInModem {
    std::string name, reset, init;
    bool custom = false;
};

// The serial ports (name, friendly name) the next 190 lists.
void set_com_ports(StandInServer& server, const std::vector<std::pair<std::string, std::string>>& ports);
// How many port lists (190) were asked for since the start.
std::uint32_t com_port_requests(StandInServer& server);
// Adds (or removes) a TAPI line and tells the sessions enumerating lines.
void change_tapi_line(StandInServer& server, const std::string& line, bool added);
// The modem database as it stands.
std::vector<StandInModem> modems(StandInServer& server);
// Sends one more answer to every running UDP search: parameters as id and
// value bytes.
void udp_answer(StandInServer& server, const std::string& ip, std::uint16_t device_type,
                const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& parameters);

} // namespace qel::mirex
