// What the stand-in simulates of the server computer beside the network
// map: serial ports, TAPI lines, dialling countries and the current
// location, the modem database, the loggers that answer a UDP search, the
// Trellan neighbours a port device finds and the protocol each logger
// speaks. World key "serverComputer" (see the README).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec.h"

namespace qel::mirex {

struct ComPort {
    std::string name;
    std::string friendly_name;
};

struct Country {
    std::uint32_t code = 0;
    std::string name;
};

struct Modem {
    std::string name;
    std::string reset;
    std::string init;
    bool custom = false;
    bool in_use = false;  // refuses deletion (outcome 3)
};

// One answer to a UDP search (966).
struct UdpResponder {
    std::string ip_address;
    std::uint16_t device_type = 0;
    std::uint8_t major = 0, minor = 0;
    std::uint16_t config_port = 6785;
    // Parameters as they travel: id and the value bytes.
    std::vector<std::pair<std::uint32_t, Bytes>> parameters;
};

// How the protocol identification of a device ends (1006).
struct ProtocolAnswer {
    std::vector<std::uint32_t> statuses;  // 1004 notifications first
    std::uint32_t outcome = 1;
    std::uint32_t protocol = 0;
    std::uint16_t address = 0;
    std::uint32_t model = 0;
    bool hold = false;  // runs until the client stops it (1005)
};

struct ServerComputer {
    std::vector<ComPort> ports{{"COM1", "Communications Port (COM1)"},
                               {"COM2", "Communications Port (COM2)"}};
    std::vector<std::string> tapi_lines{"Standard 56000 bps Modem"};
    std::vector<Country> countries{{1, "United States of America"}, {44, "United Kingdom"}, {49, "Germany"}};
    Country location{1, "United States of America"};
    std::string area_code = "435";
    std::vector<Modem> modems{{"<default modem>", "ATZ", "AT&F", false, false},
                              {"Hayes Compatible", "ATZ", "ATE0V1", false, false}};
    std::vector<UdpResponder> responders;
    // Port device name -> Trellan addresses its neighbour search finds.
    std::map<std::string, std::vector<std::uint16_t>> neighbours;
    // Device name -> how its protocol identification ends (default: outcome 1, protocol 0).
    std::map<std::string, ProtocolAnswer> protocols;
    std::uint32_t port_list_requests = 0;  // 190s served (not in the world file)
    // Open searches and enumerations (not in the world file).
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>
        udp_searches;  // (link, session) -> transaction
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>
        tapi_watchers;  // (link, session) -> transaction
};

// Bounds of what a client can make the modem database hold.
constexpr std::size_t kMaxModems = 1000;
constexpr std::size_t kMaxModemName = 256;
constexpr std::size_t kMaxModemString = 1024;

void load_server_computer_json(ServerComputer& sc, const void* json_object);

// Drops the entries of sessions that are gone (searches and enumerations
// end with their session).
template <class Engine, class Map>
void forget_closed_sessions(Engine& e, Map& by_session) {
    Map live;
    e.for_each_session([&](auto& l, auto& s) {
        auto it = by_session.find({l.id, s.number});
        if (it != by_session.end()) live.insert(*it);
    });
    by_session.swap(live);
}

// The body of one UDP search answer (966).
Bytes udp_answer_body(std::uint32_t transaction, const UdpResponder& r);

}  // namespace qel::mirex
