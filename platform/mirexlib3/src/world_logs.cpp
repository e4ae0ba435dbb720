// The world file's "serverLogs" object (see logs_world.h).
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "logs_world.h"
#include "qel/platform/codepage.h"

namespace qel::mirex {

using json = nlohmann::json;

namespace {

Bytes hex_bytes(const std::string& hex) {
    auto digit = [](char c) { return qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c)); };
    if (hex.size() % 2)
        throw std::runtime_error("serverLogs: bytes \"" + hex + "\" have an odd number of digits");
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            throw std::runtime_error("serverLogs: bytes \"" + hex +
                                     "\" hold a character that is not a hex digit");
        out.push_back(std::uint8_t(hi * 16 + lo));
    }
    return out;
}

const json& object_at(const json& j, const char* key) {
    const json& o = j.at(key);
    if (!o.is_object())
        throw std::runtime_error(std::string("serverLogs: \"") + key + "\" must be an object");
    return o;
}

}  // namespace

void ServerLogs::add_event(std::uint32_t log, LogRecord r) {
    auto& list = events[log];
    if (r.text.size() > kMaxMessage) r.text.resize(kMaxMessage);
    list.push_back(std::move(r));
    if (list.size() > kMaxRecordsPerLog)
        list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - kMaxRecordsPerLog));
}

std::string log_record_text(const std::string& station, std::uint32_t type, const std::string& text) {
    return "\"" + station + "\",\"" + std::to_string(type) + "\"," + text;
}

void load_server_logs_json(ServerLogs& logs, const void* p) {
    const json& j = *static_cast<const json*>(p);
    if (!j.is_object()) throw std::runtime_error("\"serverLogs\" must be an object");
    if (j.contains("events")) {
        for (auto& [key, list] : object_at(j, "events").items()) {
            std::uint32_t id = 0;
            if (key == "1" || key == "2" || key == "3")
                id = std::uint32_t(key[0] - '0');
            else
                throw std::runtime_error("serverLogs: event log \"" + key + "\" is not 1, 2 or 3");
            for (auto& r : list)
                logs.add_event(id, {r.value("time", std::int64_t(0)),
                                    log_record_text(r.value("station", std::string()), r.value("type", 0u),
                                                    r.value("text", std::string()))});
        }
    }
    if (j.contains("lowLevel")) {
        for (auto& [device, list] : object_at(j, "lowLevel").items())
            for (auto& r : list)
                logs.low_level[device].push_back({r.value("time", std::int64_t(0)),
                                                  r.value("received", false),
                                                  hex_bytes(r.value("bytes", std::string()))});
    }
    if (j.contains("linkMessages")) {
        for (auto& [device, list] : object_at(j, "linkMessages").items())
            for (auto& r : list)
                logs.link_messages[device].push_back({r.value("text", std::string()),
                                                      r.value("time", std::int64_t(0)), r.value("kind", 0u),
                                                      r.value("message", std::string())});
    }
}

}  // namespace qel::mirex
