// Test hooks of the stand-in's Trellan routers: the network each router
// sees and the changes a live network goes through. Routers are named as
// the server lists them (after their Trellan port device, or "__global__").
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <string>

namespace qel::mirex {

struct StandInTrellanNode {
    std::uint16_t address = 0;
    std::uint16_t via = 0;           // equal to address: a neighbour of the router
    std::uint32_t response_ms = 0;
    std::string station;             // network-map device at the node; empty for none
};

struct StandInTrellanLink {
    std::uint16_t address1 = 0;
    std::uint32_t device1 = 0;       // object id; 0 for none
    bool router1 = false;
    std::uint16_t address2 = 0;
    std::uint32_t device2 = 0;
    bool router2 = false;
    std::uint32_t response_ms = 0;
};

// A node joins (or changes in) the router's network; it shows in the next
// node list (502). False for an unknown router or an address outside 1-4094.
bool add_trellan_node(StandInServer& server, const std::string& router, const StandInTrellanNode& node);
// The node leaves with its links; it is missing from the next node list.
bool remove_trellan_node(StandInServer& server, const std::string& router, std::uint16_t address);
// A link is added (1), deleted (2) or changed (3) in the router's network
// and announced to the sessions enumerating its links (509).
bool change_trellan_link(StandInServer& server, const std::string& router, std::uint16_t change,
                         const StandInTrellanLink& link);
// The station's Trellan address (device setting 55) changes: its node moves
// to the new address in every network that has it, and the sessions
// enumerating the device's settings hear of it (305).
bool set_station_address(StandInServer& server, const std::string& device, std::uint16_t address);
// The server drops the router: 511 on its link enumerations, 179/194 with
// code 2 to the router enumerations, then 3 (reason 3) on its sessions.
bool drop_trellan_router(StandInServer& server, const std::string& router);

} // namespace qel::mirex
