// The world file's "serverComputer" object (see options_world.h).
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "options_world.h"
#include "qel/platform/codepage.h"

namespace qel::mirex {

using json = nlohmann::json;

namespace {

[[noreturn]] void bad(const std::string& what) { throw std::runtime_error("serverComputer: " + what); }

const json& array_at(const json& j, const char* key) {
    const json& a = j.at(key);
    if (!a.is_array()) bad(std::string("\"") + key + "\" must be a list");
    return a;
}

std::uint32_t number(const json& j, const char* key, std::uint32_t fallback,
                     std::uint32_t max = 0xFFFFFFFFu) {
    if (!j.contains(key)) return fallback;
    const json& v = j.at(key);
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max)
        bad(std::string("\"") + key + "\" must be a number from 0 to " + std::to_string(max));
    return v.get<std::uint32_t>();
}

Bytes hex_bytes(const std::string& hex) {
    if (hex.size() % 2) bad("\"" + hex + "\" has an odd number of hex digits");
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto digit = [&](char c) -> int {
            const int value = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c));
            if (value < 0) bad("\"" + hex + "\" holds a character that is not a hex digit");
            return value;
        };
        out.push_back(std::uint8_t(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    return out;
}

// A parameter's value bytes: "text" (AsciiString), "bool", "u16" or raw "hex".
Bytes parameter_value(const json& p) {
    Writer w;
    if (p.contains("text"))
        w.astr(p.at("text").get<std::string>());
    else if (p.contains("bool"))
        w.boolean(p.at("bool").get<bool>());
    else if (p.contains("u16"))
        w.u16(std::uint16_t(number(p, "u16", 0, 0xFFFF)));
    else if (p.contains("hex"))
        return hex_bytes(p.at("hex").get<std::string>());
    return w.take();
}

}  // namespace

void load_server_computer_json(ServerComputer& sc, const void* p) {
    const json& j = *static_cast<const json*>(p);
    if (!j.is_object()) bad("must be an object");
    if (j.contains("ports")) {
        sc.ports.clear();
        for (auto& e : array_at(j, "ports")) {
            std::string name = e.at("name").get<std::string>();
            sc.ports.push_back({name, e.value("friendlyName", name)});
        }
    }
    if (j.contains("tapiLines")) {
        sc.tapi_lines.clear();
        for (auto& e : array_at(j, "tapiLines")) sc.tapi_lines.push_back(e.get<std::string>());
    }
    if (j.contains("countries")) {
        sc.countries.clear();
        for (auto& e : array_at(j, "countries"))
            sc.countries.push_back({number(e, "code", 0), e.at("name").get<std::string>()});
    }
    if (j.contains("location")) {
        const json& l = j.at("location");
        sc.location = {number(l, "code", 0), l.value("name", std::string())};
        sc.area_code = l.value("areaCode", std::string());
    }
    if (j.contains("modems")) {
        sc.modems.clear();
        for (auto& e : array_at(j, "modems")) {
            if (sc.modems.size() == kMaxModems) bad("more than " + std::to_string(kMaxModems) + " modems");
            sc.modems.push_back({e.at("name").get<std::string>(), e.value("reset", std::string()),
                                 e.value("init", std::string()), e.value("custom", false),
                                 e.value("inUse", false)});
        }
    }
    if (j.contains("udpResponders")) {
        sc.responders.clear();
        for (auto& e : array_at(j, "udpResponders")) {
            UdpResponder r;
            r.ip_address = e.value("ip", std::string());
            r.device_type = std::uint16_t(number(e, "deviceType", 0, 0xFFFF));
            r.major = std::uint8_t(number(e, "major", 0, 255));
            r.minor = std::uint8_t(number(e, "minor", 0, 255));
            r.config_port = std::uint16_t(number(e, "configPort", 6785, 0xFFFF));
            if (e.contains("parameters"))
                for (auto& prm : array_at(e, "parameters"))
                    r.parameters.emplace_back(number(prm, "id", 0), parameter_value(prm));
            sc.responders.push_back(std::move(r));
        }
    }
    if (j.contains("neighbours")) {
        sc.neighbours.clear();
        for (auto& [port, list] : j.at("neighbours").items())
            for (auto& a : list) {
                if (!a.is_number_unsigned() || a.get<std::uint64_t>() > 0xFFFF)
                    bad("neighbour addresses of \"" + port + "\" must be numbers from 0 to 65535");
                sc.neighbours[port].push_back(a.get<std::uint16_t>());
            }
    }
    if (j.contains("protocols")) {
        sc.protocols.clear();
        for (auto& [device, e] : j.at("protocols").items()) {
            ProtocolAnswer a;
            if (e.contains("statuses"))
                for (auto& s : array_at(e, "statuses")) a.statuses.push_back(s.get<std::uint32_t>());
            a.outcome = number(e, "outcome", 1);
            a.protocol = number(e, "protocol", 0);
            a.address = std::uint16_t(number(e, "address", 0, 0xFFFF));
            a.model = number(e, "model", 0);
            a.hold = e.value("hold", false);
            sc.protocols[device] = a;
        }
    }
}

}  // namespace qel::mirex
