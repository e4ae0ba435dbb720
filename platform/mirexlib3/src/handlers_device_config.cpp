// The device-configuration commands 15-19 that a client sends to a Trellan
// node inside 522 (TrelCtrl command), answered by the simulated
// configurable devices of the world (device_config_world.h) with 143-147.
// Every body field is big-endian:
//   15 get settings: code, [first id (bit 15: after that id), [end id]]
//      -> 143: outcome, device type, major, minor, more, then entries
//      (id, value header: bit 15 continued, bit 14 read-only, bits 0-13
//      length, bytes) up to a page of 998 bytes; a value that does not fit
//      goes out in part, the rest by 17.
//   16 set settings: code, whole values (id, length, bytes) or the first
//      piece of a long one (id, bit 15 | length, bytes) -> 144: outcome,
//      then per entry id and outcome (1 kept, 2 unknown, 4 read-only,
//      others by hook). Locked (hook): outcome 3.
//   17 get fragment: code, id, offset -> 145: outcome, header (bit 15
//      more, bits 0-14 length), bytes.
//   18 set fragment: code, id, offset, header, bytes -> 146: outcome.
//   19 control: code, control code -> 147: 1 committed (stored in the
//      state file first; 8, the device's internal error, when it cannot
//      be), 3 nothing to commit, 4 cancelled (2, 5), 5 defaults taken (3), 6 answer to 4,
//      1 networks refreshed (6: the next of the device's network lists),
//      7 unknown. A measured setting ("readings") moves on to its next
//      reading each time 15 reports it, so that polls see it change.
// A wrong security code (when the device has one) answers outcome 2.
// Commands of other types, and commands to nodes that simulate no device,
// are left to the TrelCtrl handler.
#include "trellan.h"

namespace qel::mirex {

namespace {

using namespace trellan;

enum : std::uint8_t { kGet = 15, kSet = 16, kGetFragment = 17, kSetFragment = 18, kControl = 19 };
enum : std::uint8_t { kOk = 1, kBadCode = 2, kLocked = 3, kFailed = 3, kReadOnly = 4, kInternalError = 8 };

constexpr std::size_t kPage = kMaxBody;
constexpr std::size_t kFragment = 960;
constexpr std::uint16_t kMore = 0x8000;

// The value a session sees: its own pending one over the stored one.
const Bytes& current(const ConfigDevice& d, std::uint16_t id, const ConfigValue& v) {
    auto p = d.pending.find(id);
    return p != d.pending.end() ? p->second : v.value;
}

// A measured setting moves on to its next reading once it was reported,
// unless a session has sent a value of its own.
void next_reading(ConfigDevice& d, std::uint16_t id, ConfigValue& v) {
    if (v.readings.empty() || d.pending.count(id)) return;
    v.value = v.readings[v.next_reading];
    v.next_reading = (v.next_reading + 1) % v.readings.size();
}

void get_settings(ConfigDevice& d, Reader& body, Writer& out) {
    std::uint32_t first = 0, end = 0x10000;
    if (body.left() >= 2) {
        std::uint16_t f = body.u16();
        first = f & kMore ? (f & 0x7FFFu) + 1 : f;
        if (body.left() >= 2) end = body.u16();
    }
    out.u8(kOk).u16(d.device_type).u8(d.major).u8(d.minor);
    std::size_t more_at = out.size();
    out.u8(0);
    bool more = false;
    for (auto it = d.values.lower_bound(std::uint16_t(std::min<std::uint32_t>(first, 0xFFFF)));
         it != d.values.end() && it->first >= first; ++it) {
        if (it->first >= end) break;
        const Bytes& value = current(d, it->first, it->second);
        std::size_t room = kPage - out.size();
        std::uint16_t flags = it->second.read_only ? 0x4000 : 0;
        if (room >= 4 + value.size() && value.size() <= 0x3FFF) {
            out.u16(it->first).u16(std::uint16_t(flags | value.size())).raw(value);
            next_reading(d, it->first, it->second);
            continue;
        }
        // A long value starts in this page when it has the page to itself
        // or a fair part of one; the rest comes by 17.
        if (room >= 4 + 64 && (value.size() > kFragment || out.size() == 7)) {
            std::size_t part = room - 4;
            out.u16(it->first).u16(std::uint16_t(kMore | flags | part)).raw(value.data(), part);
            auto next = std::next(it);
            more = next != d.values.end() && next->first < end;
            break;
        }
        more = true;
        break;
    }
    if (more) {
        Bytes b = out.take();
        b[more_at] = 1;
        out.raw(b);
    }
}

void set_settings(ConfigDevice& d, Reader& body, Writer& out) {
    if (d.locked) {
        out.u8(kLocked);
        return;
    }
    out.u8(kOk);
    while (body.left() >= 4) {
        std::uint16_t id = body.u16();
        std::uint16_t header = body.u16();
        bool piece = header & kMore;
        std::size_t length = piece ? header & 0x7FFF : header;
        Bytes value = body.raw(std::min(length, body.left()));
        auto it = d.values.find(id);
        std::uint8_t outcome = kOk;
        if (it == d.values.end())
            outcome = 2;
        else if (it->second.read_only)
            outcome = kReadOnly;
        else if (value.size() != length)
            outcome = 3;
        if (auto forced = d.entry_outcomes.find(id); forced != d.entry_outcomes.end())
            outcome = forced->second;
        if (outcome == kOk) {
            if (piece)
                d.assembling.emplace(id, std::move(value));
            else
                d.pending[id] = std::move(value);
        }
        out.u16(id).u8(outcome);
    }
}

void get_fragment(ConfigDevice& d, Reader& body, Writer& out) {
    std::uint16_t id = body.u16();
    std::uint32_t offset = body.u32();
    auto it = d.values.find(id);
    if (it == d.values.end() || offset > current(d, id, it->second).size()) {
        out.u8(kFailed);
        return;
    }
    const Bytes& value = current(d, id, it->second);
    std::size_t part = std::min(kFragment, value.size() - offset);
    bool more = offset + part < value.size();
    out.u8(kOk).u16(std::uint16_t((more ? kMore : 0) | part)).raw(value.data() + offset, part);
}

void set_fragment(ConfigDevice& d, Reader& body, Writer& out) {
    std::uint16_t id = body.u16();
    std::uint32_t offset = body.u32();
    std::uint16_t header = body.u16();
    std::size_t length = header & 0x7FFF;
    if (!d.assembling || d.assembling->first != id || d.assembling->second.size() != offset ||
        body.left() < length || offset + length > (1u << 16)) {
        d.assembling.reset();
        out.u8(kFailed);
        return;
    }
    Bytes piece = body.raw(length);
    Bytes& value = d.assembling->second;
    value.insert(value.end(), piece.begin(), piece.end());
    if (!(header & kMore)) {
        d.pending[id] = std::move(value);
        d.assembling.reset();
    }
    out.u8(kOk);
}

void control(Engine& e, std::uint16_t address, ConfigDevice& d, Reader& body, Writer& out) {
    std::uint8_t code = body.u8();
    switch (code) {
        case 1: {
            if (d.pending.empty()) {
                out.u8(3);
                return;
            }
            // Stored before it is acknowledged; a commit that cannot be
            // stored keeps the session's values pending and reports the
            // device's internal error.
            const bool stored = e.commit([address](World& w) {
                auto found = w.config_devices.find(address);
                if (found == w.config_devices.end()) return;
                ConfigDevice& device = found->second;
                for (auto& [id, value] : device.pending) device.values[id].value = value;
                device.pending.clear();
                device.assembling.reset();
            });
            out.u8(stored ? 1 : kInternalError);
            return;
        }
        case 2:
        case 5:
            d.pending.clear();
            d.assembling.reset();
            out.u8(4);
            return;
        case 3:
            for (auto& [id, v] : d.values)
                if (v.default_value && !v.read_only) d.pending[id] = *v.default_value;
            out.u8(5);
            return;
        case 4:
            out.u8(6);
            return;
        case 6:
            if (d.networks) {
                const auto& lists = d.networks->second;
                d.values[d.networks->first].value = lists[d.next_networks];
                d.next_networks = (d.next_networks + 1) % lists.size();
            }
            out.u8(1);
            return;
        default:
            out.u8(7);
    }
}

}  // namespace

DeviceConfigAnswer trellan::answer_device_config(Engine& e, std::uint16_t address, std::uint8_t type,
                                                 Reader body, Writer& out) {
    auto found = e.world().config_devices.find(address);
    if (found == e.world().config_devices.end() || type < kGet || type > kControl)
        return DeviceConfigAnswer::NotServed;
    ConfigDevice& d = found->second;
    if (d.drop_replies > 0) {
        --d.drop_replies;
        return DeviceConfigAnswer::Dropped;
    }
    // A command too short for its fields is a failure the device reports.
    Writer w;
    try {
        std::uint16_t code = body.u16();
        if (d.security_code != 0 && code != d.security_code) {
            w.u8(kBadCode);
        } else {
            switch (type) {
                case kGet:
                    get_settings(d, body, w);
                    break;
                case kSet:
                    set_settings(d, body, w);
                    break;
                case kGetFragment:
                    get_fragment(d, body, w);
                    break;
                case kSetFragment:
                    set_fragment(d, body, w);
                    break;
                default:
                    control(e, address, d, body, w);
                    break;
            }
        }
    } catch (const Malformed&) {
        w = Writer();
        w.u8(kFailed);
    }
    out.raw(w.bytes());
    return DeviceConfigAnswer::Answered;
}

}  // namespace qel::mirex
