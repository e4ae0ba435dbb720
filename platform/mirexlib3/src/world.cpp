#include "world.h"
#include "handlers_station.h"
#include "json_path.h"
#include "qel/platform/codepage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qel::mirex {

using json = nlohmann::json;

namespace {

constexpr std::size_t kMaxWorldFile = 16u << 20;
constexpr std::size_t kMaxDevices = 100000;
constexpr std::uint32_t kTrellanRouterType = 45;

Bytes log_ctrl(bool to_disc, std::uint32_t bales, std::uint32_t size) {
    Writer w;
    w.boolean(to_disc).u32(bales).u32(size);
    return w.take();
}

}  // namespace

Bytes from_hex(const std::string& hex) {
    if (hex.size() % 2) throw std::runtime_error("hex value has an odd number of digits");
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto digit = [](char c) {
            const int value = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c));
            if (value < 0) throw std::runtime_error("hex value holds a character that is not a hex digit");
            return value;
        };
        out.push_back(std::uint8_t(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    return out;
}

namespace {

std::string to_hex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto c : b) {
        s.push_back(d[c >> 4]);
        s.push_back(d[c & 15]);
    }
    return s;
}

std::uint32_t as_u32(const json& v, const char* what) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 0xFFFFFFFFll)
        throw std::runtime_error(std::string(what) + " must be a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(v.get<std::int64_t>());
}

Bytes setting_from_json(std::uint32_t id, const json& v) {
    Writer w;
    std::string where = "setting " + std::to_string(id);
    if (v.is_object() && v.contains("hex")) return from_hex(v.at("hex").get<std::string>());
    switch (setting_kind(id)) {
        case SettingKind::Bool:
            if (!v.is_boolean()) throw std::runtime_error(where + " must be true or false");
            w.boolean(v.get<bool>());
            break;
        case SettingKind::LogCtrl:
            if (!v.is_object())
                throw std::runtime_error(where + " must be an object with toDisc, baleCnt, baleSize");
            w.boolean(v.value("toDisc", true))
                .u32(as_u32(v.value("baleCnt", json(5)), where.c_str()))
                .u32(as_u32(v.value("baleSize", json(1200000)), where.c_str()));
            break;
        case SettingKind::U16: {
            std::uint32_t n = as_u32(v, where.c_str());
            if (n > 0xFFFF) throw std::runtime_error(where + " must be below 65536");
            w.u16(std::uint16_t(n));
            break;
        }
        case SettingKind::U32:
            w.u32(as_u32(v, where.c_str()));
            break;
        case SettingKind::I64:
            if (!v.is_number_integer()) throw std::runtime_error(where + " must be a whole number");
            w.i64(v.get<std::int64_t>());
            break;
        case SettingKind::Str:
            if (!v.is_string()) throw std::runtime_error(where + " must be a text");
            w.astr(v.get<std::string>());
            break;
        case SettingKind::WStr:
            if (!v.is_string()) throw std::runtime_error(where + " must be a text");
            w.wstr(v.get<std::string>());
            break;
        case SettingKind::StrList:
            if (!v.is_array()) throw std::runtime_error(where + " must be a list of texts");
            w.u32(std::uint32_t(v.size()));
            for (auto& s : v) {
                if (!s.is_string()) throw std::runtime_error(where + " must be a list of texts");
                w.astr(s.get<std::string>());
            }
            break;
        case SettingKind::Byte:
            if (v.is_string() && v.get<std::string>().size() == 1)
                w.u8(std::uint8_t(v.get<std::string>()[0]));
            else if (v.is_number_integer() && as_u32(v, where.c_str()) < 256)
                w.u8(std::uint8_t(v.get<int>()));
            else
                throw std::runtime_error(where + " must be one character");
            break;
        case SettingKind::Opaque:
            throw std::runtime_error(where + " must be given as {\"hex\": \"...\"}");
        case SettingKind::Unknown:
            throw std::runtime_error("there is no server setting " + std::to_string(id));
    }
    return w.take();
}

json setting_to_json(std::uint32_t id, const Bytes& b) {
    try {
        Reader r(b);
        json v;
        switch (setting_kind(id)) {
            case SettingKind::Bool:
                v = r.boolean();
                break;
            case SettingKind::LogCtrl: {
                bool d = r.boolean();
                std::uint32_t c = r.u32();
                std::uint32_t s = r.u32();
                v = json{{"toDisc", d}, {"baleCnt", c}, {"baleSize", s}};
                break;
            }
            case SettingKind::U16:
                v = r.u16();
                break;
            case SettingKind::U32:
                v = r.u32();
                break;
            case SettingKind::I64:
                v = r.i64();
                break;
            case SettingKind::Str:
                v = r.astr();
                break;
            case SettingKind::WStr:
                v = r.wstr();
                break;
            case SettingKind::StrList: {
                v = json::array();
                std::uint32_t n = r.u32();
                for (std::uint32_t i = 0; i < n; ++i) v.push_back(r.astr());
                break;
            }
            case SettingKind::Byte: {
                // A byte past ASCII is no text of its own: kept as its number.
                const std::uint8_t byte = r.u8();
                v = byte < 0x80 ? json(std::string(1, char(byte))) : json(byte);
                break;
            }
            default:
                return json{{"hex", to_hex(b)}};
        }
        if (r.at_end()) return v;
    } catch (const Malformed&) {
    }
    return json{{"hex", to_hex(b)}};
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0 || std::size_t(size) > kMaxWorldFile)
        throw std::runtime_error(path + " is larger than 16 MiB");
    in.seekg(0);
    std::string text(std::size_t(size), '\0');
    in.read(text.data(), size);
    return text;
}

// Appends the key under which same_name finds a device (two names are the
// same exactly when their keys are equal) and returns its hash. A name of
// ASCII alone, the usual one, is folded here byte by byte, as the code
// page folds ASCII.
std::uint32_t append_folded(std::string& out, std::string_view name) {
    const std::size_t from = out.size();
    bool ascii = true;
    for (char c : name) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        out.resize(from + name.size());
        char* to = out.data() + from;
        for (char c : name) *to++ = (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
    } else {
        out += qel::platform::codepage::fold_case(name);
    }
    const std::size_t h = std::hash<std::string_view>{}(std::string_view(out).substr(from));
    return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
}

std::uint32_t id_hash(std::uint32_t id) { return std::uint32_t((id * 0x9E3779B97F4A7C15ull) >> 32); }

// Every entry of an open-addressing table placed again in a table of size
// slots (a power of two).
template <class Slot, class Hash>
void rehash(std::vector<Slot>& slots, std::size_t size, Hash hash) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(size, Slot{});
    const std::size_t mask = size - 1;
    for (const Slot& slot : old)
        if (slot.at != 0) {
            std::size_t i = hash(slot) & mask;
            while (slots[i].at != 0) i = (i + 1) & mask;
            slots[i] = slot;
        }
}

// Slots for count entries at most half full (a power of two).
std::size_t table_size(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count + 2) size *= 2;
    return size;
}

}  // namespace

Bytes bytes_from_hex(const std::string& hex) { return from_hex(hex); }

std::string bytes_to_hex(const Bytes& bytes) { return to_hex(bytes); }

// The suite's one case-blind rule, so that "Östra" and "östra" are one
// station here as they are in Quorvel.
bool same_name(const std::string& a, const std::string& b) { return qel::platform::codepage::same_ignoring_case(a, b); }

SettingKind setting_kind(std::uint32_t id) {
    switch (id) {
        case 1:
        case 7:
        case 8:
        case 12:
        case 16:
        case 19:
        case 28:
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 44:
        case 45:
        case 48:
        case 54:
        case 65:
            return SettingKind::Bool;
        case 2:
        case 3:
        case 4:
        case 5:
        case 15:
            return SettingKind::LogCtrl;
        case 6:
        case 11:
        case 13:
            return SettingKind::U16;
        case 9:
        case 10:
        case 18:
        case 22:
        case 23:
        case 38:
        case 39:
        case 42:
        case 49:
        case 50:
        case 55:
        case 56:
        case 58:
        case 59:
        case 60:
        case 61:
        case 62:
        case 69:
            return SettingKind::U32;
        case 17:
        case 64:
            return SettingKind::I64;
        case 14:
        case 21:
        case 24:
        case 25:
        case 27:
        case 52:
        case 66:
        case 67:
            return SettingKind::Str;
        case 20:
            return SettingKind::StrList;
        case 26:
            return SettingKind::Byte;
        case 68:
            return SettingKind::WStr;
        default:
            return id >= 1 && id <= 69 ? SettingKind::Opaque : SettingKind::Unknown;
    }
}

bool setting_read_only(std::uint32_t id) {
    return id == 24 || id == 25;  // working and application folders
}

std::size_t setting_max_size(std::uint32_t id) {
    switch (setting_kind(id)) {
        case SettingKind::Unknown:
            return 0;
        case SettingKind::Bool:
        case SettingKind::Byte:
            return 1;
        case SettingKind::LogCtrl:
            return 9;
        case SettingKind::U16:
            return 2;
        case SettingKind::U32:
            return 4;
        case SettingKind::I64:
            return 8;
        case SettingKind::Str:
        case SettingKind::WStr:
            return kMaxTextSetting;
        case SettingKind::StrList:
        case SettingKind::Opaque:
            return kMaxListSetting;
    }
    return 0;
}

bool setting_value_valid(std::uint32_t id, const Bytes& value) {
    if (value.size() > setting_max_size(id)) return false;
    try {
        Reader r(value);
        switch (setting_kind(id)) {
            case SettingKind::Unknown:
                return false;
            case SettingKind::Opaque:
                return true;
            case SettingKind::Bool:
            case SettingKind::Byte:
                r.u8();
                break;
            case SettingKind::LogCtrl:
                r.u8();
                r.u32();
                r.u32();
                break;
            case SettingKind::U16:
                r.u16();
                break;
            case SettingKind::U32:
                r.u32();
                break;
            case SettingKind::I64:
                r.i64();
                break;
            case SettingKind::Str:
                if (!is_utf8(r.astr())) return false;
                break;
            case SettingKind::WStr:
                r.wstr();
                break;
            case SettingKind::StrList: {
                std::uint32_t n = r.u32();
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!is_utf8(r.astr())) return false;
                break;
            }
        }
        return r.at_end();
    } catch (const Malformed&) {
        return false;
    }
}

std::uint32_t pack_version(const std::string& text) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::string rest = text;
    std::uint32_t last = 0;
    bool exhausted = false;
    for (int i = 0; i < 4; ++i) {
        if (!exhausted) {
            auto dot = rest.find('.');
            std::string piece = dot == std::string::npos ? rest : rest.substr(0, dot);
            if (dot == std::string::npos)
                exhausted = true;
            else
                rest = rest.substr(dot + 1);
            last = 0;
            for (char c : piece) {
                if (c < '0' || c > '9') break;
                last = last * 10 + std::uint32_t(c - '0');
            }
        }
        parts[i] = last;
    }
    return (parts[0] << 12) | (parts[1] << 8) | (parts[2] << 4) | parts[3];
}

World World::built_in() {
    World w;  // no accounts: with security on they come from a world file
    auto b = [](bool v) { return Bytes{std::uint8_t(v ? 255 : 0)}; };
    auto u32 = [](std::uint32_t v) {
        Writer x;
        x.u32(v);
        return x.take();
    };
    auto u16 = [](std::uint16_t v) {
        Writer x;
        x.u16(v);
        return x.take();
    };
    w.settings[1] = b(true);
    for (std::uint32_t id : {2u, 3u, 4u, 5u, 15u}) w.settings[id] = log_ctrl(true, 5, 1200000);
    w.settings[6] = u16(4094);
    w.settings[7] = b(true);
    w.settings[8] = b(false);
    w.settings[9] = u32(0);
    w.settings[11] = u16(4094);
    w.settings[12] = b(false);
    w.settings[13] = u16(6785);
    w.settings[16] = b(false);
    {
        Writer x;
        x.i64(0);
        w.settings[17] = x.take();
    }
    w.settings[18] = u32(86400000);
    w.settings[19] = b(false);
    w.settings[20] = u32(0);
    {
        Writer x;
        x.astr("");
        w.settings[21] = x.take();
    }
    w.settings[22] = u32(5);
    w.settings[23] = u32(60000);
    w.set_directories("", "");
    w.settings[26] = Bytes{'\\'};
    w.settings[28] = b(false);

    std::uint32_t com = w.add_device(11, "ComPort_1", "");
    w.set_com_port_id(com, "COM1");
    w.add_device(18, "Riverside", "ComPort_1");
    w.add_device(20, "Hilltop", "ComPort_1");
    w.add_device(23, "IPPort_1", "");
    w.add_device(32, "Weir", "IPPort_1");
    w.add_device(36, "TrellanPort_1", "");
    w.add_device(45, "Router_1", "TrellanPort_1");
    std::uint32_t north = w.add_device(37, "North_Field", "Router_1");
    std::uint32_t south = w.add_device(37, "South_Field", "Router_1");
    TrellanNode& n = w.trellan_nodes[north];
    n.response_time = 120;
    // Both stations are radios configured through their Trellan settings
    // (model "SIM-EMU", whose description the settings editor's library
    // holds): the editor's session emulates the configuration protocol on
    // the named settings, so a station of the built-in world can be edited.
    n.settings = {{"StationName", "North_Field"}, {"SerialNumber", "1042"}, {"VerifyInterval", "300"},
                  {"Model", "SIM-EMU"},           {"TrelCtrlCodes", " 1 5 11 20 "}, {"Power", "5"}};
    n.ports = {"ComMe", "RF407"};
    TrellanNode& s = w.trellan_nodes[south];
    s.response_time = 350;
    s.settings = {{"StationName", "South_Field"}, {"SerialNumber", "1057"}, {"VerifyInterval", "300"},
                  {"Model", "SIM-EMU"},           {"TrelCtrlCodes", " 1 5 11 20 "}, {"Power", "7"},
                  {"Beacon", "30"}};
    s.ports = {"ComMe", "RF407", "CS I/O"};
    return w;
}

namespace {

// One device of a plain device list, as the streamed reading takes it.
struct DeviceRow {
    std::string name, parent;
    std::uint32_t type = 0, id = 0;
    bool has_id = false;
};

// A world or state file read in one pass: everything but the top-level
// "devices" list becomes a JSON tree as a plain parse makes it (a repeated
// key keeps its last value); that list becomes rows, without a tree of it.
// It gives up (read() is false) on anything it cannot take as the whole
// reading would: a fault in the text, a second "devices", a list that is
// not an array of objects whose members are "type" and "id" (whole numbers
// from 0 to 4294967295), "name" and "parent" (texts), each at most once,
// "type" and "name" given. The caller then reads the text whole.
class StreamedFile final : public nlohmann::json_sax<json> {
public:
    json root;
    bool has_devices = false;
    std::vector<DeviceRow> rows;

    bool read(const std::string& text) { return json::sax_parse(text, this) && stack_.empty(); }

    bool null() override { return list_ == List::None && place(json(nullptr)); }
    bool boolean(bool v) override { return list_ == List::None && place(json(v)); }
    bool number_integer(number_integer_t v) override { return list_ == List::None && place(json(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        if (list_ == List::None) return place(json(v));
        if (list_ != List::Value || v > 0xFFFFFFFFull) return false;
        if (field_ == kType)
            row_.type = std::uint32_t(v);
        else if (field_ == kId)
            row_.id = std::uint32_t(v), row_.has_id = true;
        else
            return false;
        list_ = List::Device;
        return true;
    }
    bool number_float(number_float_t v, const string_t&) override { return list_ == List::None && place(json(v)); }
    bool string(string_t& v) override {
        if (list_ == List::None) return place(json(std::move(v)));
        if (list_ != List::Value) return false;
        if (field_ == kName)
            row_.name = std::move(v);
        else if (field_ == kParent)
            row_.parent = std::move(v);
        else
            return false;
        list_ = List::Device;
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (list_ == List::None) {
            json* made = place(json(json::value_t::object));
            if (made) stack_.push_back(made);
            return made != nullptr;
        }
        if (list_ != List::List || rows.size() >= kMaxDevices) return false;
        row_ = DeviceRow{};
        seen_ = 0;
        list_ = List::Device;
        return true;
    }
    bool key(string_t& k) override {
        if (list_ == List::Device) {
            field_ = k == "type" ? kType : k == "name" ? kName : k == "parent" ? kParent : k == "id" ? kId : 0;
            if (field_ == 0 || (seen_ & field_) != 0) return false;
            seen_ |= field_;
            list_ = List::Value;
            return true;
        }
        if (list_ != List::None) return false;
        if (stack_.size() == 1 && k == "devices") {
            if (has_devices) return false;
            list_ = List::Start;
            return true;
        }
        member_ = &(*stack_.back())[k];
        return true;
    }
    bool end_object() override {
        if (list_ == List::Device) {
            if ((seen_ & (kType | kName)) != (kType | kName)) return false;
            rows.push_back(std::move(row_));
            list_ = List::List;
            return true;
        }
        if (list_ != List::None) return false;
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (list_ == List::Start) {
            list_ = List::List;
            return true;
        }
        if (list_ != List::None) return false;
        json* made = place(json(json::value_t::array));
        if (made) stack_.push_back(made);
        return made != nullptr;
    }
    bool end_array() override {
        if (list_ == List::List) {
            has_devices = true;
            list_ = List::None;
            return true;
        }
        if (list_ != List::None) return false;
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Where the reading stands in the device list: outside it, right after
    // its key, between its devices, between a device's members, before a
    // member's value.
    enum class List { None, Start, List, Device, Value };
    static constexpr unsigned kType = 1, kName = 2, kParent = 4, kId = 8;

    // Puts a value where the tree stands: the root, the end of a list, or
    // the member whose key came last.
    json* place(json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        if (stack_.back()->is_array()) {
            auto& a = stack_.back()->get_ref<json::array_t&>();
            a.push_back(std::move(v));
            return &a.back();
        }
        *member_ = std::move(v);
        return member_;
    }

    std::vector<json*> stack_;
    json* member_ = nullptr;
    List list_ = List::None;
    DeviceRow row_;
    unsigned field_ = 0, seen_ = 0;
};

}  // namespace

void World::set_directories(const std::string& work, const std::string& app) {
    Writer a, b;
    a.astr(work);
    b.astr(app);
    settings[24] = a.take();
    settings[25] = b.take();
}

void World::load_devices_json(const void* p) {
    const json& arr = *static_cast<const json*>(p);
    if (!arr.is_array()) throw std::runtime_error("\"devices\" must be a list");
    if (arr.size() > kMaxDevices) throw std::runtime_error("too many devices");
    start_device_list(arr.size());
    // Each member is looked up once: a device is an object of a few members,
    // and a large map has many.
    for (std::size_t i = 0; i < arr.size(); ++i) {
        if (!arr[i].is_object()) continue;
        const auto id = arr[i].find("id");
        if (id != arr[i].end())
            json_at(i, arr[i],
                    [&] { json_at("id", *id, [&] { next_id_ = std::max(next_id_, as_u32(*id, "device id") + 1); }); });
    }
    for (std::size_t i = 0; i < arr.size(); ++i)
        json_at(i, arr[i], [&] {
            const json& d = arr[i];
            if (!d.is_object()) throw std::runtime_error("every device needs \"type\" and \"name\"");
            const auto name_at = d.find("name"), type_at = d.find("type");
            if (name_at == d.end() || type_at == d.end())
                throw std::runtime_error("every device needs \"type\" and \"name\"");
            std::string name = name_at->get<std::string>();
            const auto parent_at = d.find("parent");
            std::string parent = parent_at != d.end() ? parent_at->get<std::string>() : std::string();
            std::uint32_t type = as_u32(*type_at, "device type");
            const auto id_at = d.find("id");
            add_loaded_device(type, std::move(name), parent, id_at != d.end() ? as_u32(*id_at, "device id") : 0);
        });
    restore_preorder();
}

void World::start_device_list(std::size_t count) {
    devices_.clear();
    reindex();
    // Room for the whole list at once: no growth of the list or its index
    // while a large map loads.
    devices_.reserve(count);
    reserve_index(count);
    index_.child_rank.reserve(count);
    index_.child_count.reserve(count);
    next_id_ = 1;
}

void World::add_loaded_device(std::uint32_t type, std::string&& name, const std::string& parent, std::uint32_t want,
                              std::size_t parent_at) {
    if (want != 0 && position_of(want) != devices_.size())
        throw std::runtime_error("device id " + std::to_string(want) + " is used twice");
    std::uint32_t saved_next = next_id_;
    if (want != 0) next_id_ = want;
    std::uint32_t got = add_device_record(type, std::move(name), parent, false, parent_at);
    if (want != 0) next_id_ = saved_next;
    if (got == 0) {
        restore_preorder();
        throw std::runtime_error("device \"" + name + "\" has an invalid or duplicate name or an unknown parent \"" +
                                 parent + "\"");
    }
}

void World::load_device_rows(void* p) {
    // The rows are given up to the map: their names move into it.
    auto& rows = *static_cast<std::vector<DeviceRow>*>(p);
    if (rows.size() > kMaxDevices) throw std::runtime_error("too many devices");
    start_device_list(rows.size());
    for (const DeviceRow& r : rows)
        if (r.has_id) next_id_ = std::max(next_id_, r.id + 1);
    // Devices of one parent mostly follow each other: while the parent's
    // name stays the same, its place is known without a look-up by name (a
    // loading map only grows at its end, so the place holds).
    const std::string* last_parent = nullptr;
    std::size_t last_parent_at = devices_.size();
    for (DeviceRow& r : rows) {
        const bool same_parent = last_parent && !r.parent.empty() && r.parent == *last_parent;
        add_loaded_device(r.type, std::move(r.name), r.parent, r.has_id ? r.id : 0,
                          same_parent ? last_parent_at : std::size_t(-1));
        if (!r.parent.empty() && !same_parent) {
            last_parent = &r.parent;
            last_parent_at = position_of(devices_.back().parent);
        }
    }
    restore_preorder();
}

void World::load_settings_json(const void* p, bool drop_invalid) {
    const json& obj = *static_cast<const json*>(p);
    if (!obj.is_object()) throw std::runtime_error("\"settings\" must be an object keyed by setting number");
    for (auto& [key, value] : obj.items()) {
        json_at(key, value, [&, &key = key, &value = value] {
            std::uint32_t id = 0;
            try {
                std::size_t used = 0;
                unsigned long n = std::stoul(key, &used);
                if (used != key.size() || n > 0xFFFFFFFFul) throw std::invalid_argument(key);
                id = std::uint32_t(n);
            } catch (const std::logic_error&) {
                throw std::runtime_error("setting key \"" + key + "\" is not a number");
            }
            if (setting_kind(id) == SettingKind::Unknown) {
                // A setting a newer server keeps: not ours to read.
                if (drop_invalid) return;
                throw std::runtime_error("there is no server setting " + key);
            }
            Bytes b = setting_from_json(id, value);
            if (!setting_value_valid(id, b)) {
                if (drop_invalid) return;
                throw std::runtime_error("setting " + key + " has a value of the wrong form or size");
            }
            settings[id] = std::move(b);
        });
    }
}

void World::load_trellan_nodes_json(const void* p, bool settings_only) {
    const json& obj = *static_cast<const json*>(p);
    if (!obj.is_object()) throw std::runtime_error("\"trellanNodes\" must be an object keyed by device name");
    for (auto& [name_, value_] : obj.items())
        json_at(name_, value_, [&, &name = name_, &value = value_] {
            const Device* d = find_device(name);
            TrellanNode* node = d ? trellan_node(d->id) : nullptr;
            if (!node)
                throw std::runtime_error("trellanNodes: \"" + name +
                                         "\" is not a Trellan router or a device right below one");
            if (!value.is_object()) throw std::runtime_error("trellanNodes: \"" + name + "\" must be an object");
            if (value.contains("settings")) {
                const json& settings = value.at("settings");
                if (!settings.is_object())
                    throw std::runtime_error("trellanNodes: settings of \"" + name + "\" must be an object of texts");
                node->settings.clear();
                json_at("settings", settings, [&] {
                    for (auto& [key, text] : settings.items())
                        json_at(key, text, [&, &key = key, &text = text] {
                            if (!text.is_string())
                                throw std::runtime_error("trellanNodes: setting \"" + key + "\" of \"" + name +
                                                         "\" must be a text");
                            node->settings[key] = text.get<std::string>();
                        });
                });
            }
            if (settings_only) return;
            if (value.contains("responseTime")) node->response_time = as_u32(value.at("responseTime"), "responseTime");
            node->reachable = value.value("reachable", node->reachable);
            if (value.contains("ports")) {
                node->ports.clear();
                for (auto& port : value.at("ports")) node->ports.push_back(port.get<std::string>());
            }
        });
}

TrellanNode* World::trellan_node(std::uint32_t address) {
    const Device* d = device_by_id(address);
    if (!d) return nullptr;
    const Device* p = device_by_id(d->parent);
    bool node = d->type == kTrellanRouterType || (p && p->type == kTrellanRouterType);
    return node ? &trellan_nodes[address] : nullptr;
}

namespace {
constexpr const char* kBadPathPort = "ComPort_Trials";
constexpr const char* kBadPathTrellanPort = "TrellanPort_Trials";
constexpr const char* kSecuredLogger = "Secured_Gate";
constexpr const char* kSilentLogger = "Silent_Quarry";
constexpr const char* kSlowLogger = "Slow_Reservoir";
constexpr const char* kFileControlLogger = "Lakeside";
}  // namespace

void World::add_bad_path_loggers() {
    if (find_device(kBadPathPort)) return;
    const std::uint32_t port = add_device(11, kBadPathPort, "");
    if (!port) return;
    set_com_port_id(port, "COM2");
    // Array-based loggers for the link checks; a table-based one (as Weir)
    // whose tables the Collect tab lists.
    for (const char* logger : {kSecuredLogger, kSilentLogger}) add_device(18, logger, kBadPathPort);
    add_device(32, kSlowLogger, kBadPathPort);
    // And one that behaves, of a type with a file system (an LX104, which
    // talks Trellan: through a Trellan port on the COM port), so that File
    // Control can be tried on its drives.
    if (add_device(36, kBadPathTrellanPort, kBadPathPort)) add_device(44, kFileControlLogger, kBadPathTrellanPort);
}

void World::set_com_port_id(std::uint32_t port, const std::string& com) {
    constexpr std::uint32_t kComPortId = 15;
    const Device* d = device_by_id(port);
    if (!d) return;
    Writer w;
    w.astr(com);
    device_state(*d).settings[kComPortId] = w.take();
}

void World::attach_bad_path_loggers() {
    auto logger = [&](const char* name) -> StationState* {
        const Device* d = find_device(name);
        return d && is_logger_type(d->type) ? &stations[d->id] : nullptr;
    };
    if (StationState* s = logger(kSecuredLogger)) s->security_code = 4321;
    if (StationState* s = logger(kSilentLogger)) s->answers = false;
    if (StationState* s = logger(kSlowLogger)) s->link_baud = 1200;
    // Each runs the program its files show running, so its status and its
    // file control tell the same.
    for (const char* name : {kSecuredLogger, kSilentLogger, kSlowLogger, kFileControlLogger})
        if (logger(name)) station_runs_its_files_program(*this, find_device(name)->id);
}

void World::run_loggers_programs() {
    for (const Device& d : devices_)
        if (is_logger_type(d.type)) station_runs_its_files_program(*this, d.id);
}

World World::from_json_text(const std::string& text, Reading reading) {
    try {
        refuse_deep_json(text);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("world file: ") + e.what());
    }
    StreamedFile streamed;
    if (reading == Reading::Streamed && streamed.read(text)) {
        try {
            return world_from_json(&streamed.root, streamed.has_devices ? &streamed.rows : nullptr);
        } catch (const std::exception&) {
            // Read again whole, for the place of the fault.
        }
    }
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("world file: ") + e.what());
    }
    return world_from_json(&j, nullptr);
}

World World::world_from_json(const void* doc, void* device_rows) {
    const json& j = *static_cast<const json*>(doc);
    World w = built_in();
    try {
        if (!j.is_object()) throw std::runtime_error("the world must be a JSON object");
        w.server_name = j.value("serverName", w.server_name);
        w.version = j.value("version", w.version);
        w.security = j.value("security", w.security);
        w.real_time_clock = j.value("realTimeClock", w.real_time_clock);
        w.bad_path_loggers = j.value("badPathLoggers", false);
        if (j.contains("accounts")) {
            w.accounts.clear();
            for (auto& a : j.at("accounts")) {
                Account acc;
                acc.name = a.at("name").get<std::string>();
                acc.password = a.value("password", std::string());
                acc.level = as_u32(a.value("level", json(5000)), "account level");
                acc.admin = a.value("admin", false);
                w.accounts.push_back(std::move(acc));
            }
        }
        auto part = [&](const char* key, auto&& read) {
            if (j.contains(key)) json_at(key, j.at(key), [&] { read(j.at(key)); });
        };
        part("settings", [&](const json& v) {
            w.settings.clear();
            w.load_settings_json(&v);
        });
        // A world that lists its devices replaces the built-in map, and with
        // it the settings the built-in devices were given (a device of the
        // list that takes a built-in one's id starts from its own defaults).
        if (device_rows || j.contains("devices")) {
            w.device_states.clear();
            w.built_in_map = false;
        }
        if (device_rows) w.load_device_rows(device_rows);
        part("devices", [&](const json& v) { w.load_devices_json(&v); });
        part("netmapVersion", [&](const json& v) { w.netmap_version = as_u32(v, "netmapVersion"); });
        part("trellanNodes", [&](const json& v) { w.load_trellan_nodes_json(&v, false); });
        part("trellanNetworks", [&](const json& v) { w.load_trellan_networks_json(&v); });
        part("deviceSettings", [&](const json& v) { w.load_device_states_json(&v); });
        part("relations", [&](const json& v) { w.load_relations_json(&v); });
        part("serverLogs", [&](const json& v) { load_server_logs_json(w.logs, &v); });
        part("deviceConfig", [&](const json& v) { w.load_device_config_json(&v); });
        part("stations", [&](const json& v) { load_stations_json(w, &v); });
        part("serverComputer", [&](const json& v) { load_server_computer_json(w.computer, &v); });
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("world file: ") + e.what());
    }
    return w;
}

World World::from_file(const std::string& path) {
    try {
        return from_json_text(read_file(path));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

std::string World::state_json() const {
    json j;
    j["netmapVersion"] = netmap_version;
    json devs = json::array();
    for (auto& r : records())
        devs.push_back(json{{"type", r.type}, {"id", r.id}, {"name", r.name}, {"parent", r.parent}});
    j["devices"] = devs;
    json s = json::object();
    for (auto& [id, b] : settings)
        if (!setting_read_only(id)) s[std::to_string(id)] = setting_to_json(id, b);
    j["settings"] = s;
    json nodes = json::object();
    // Only what is still a Trellan node (a router or a device right below
    // one): a device given another place or another map keeps no settings.
    for (auto& [address, node] : trellan_nodes)
        if (const Device* d = device_by_id(address)) {
            const Device* parent = parent_of(*d);
            if (d->type == kTrellanRouterType || (parent && parent->type == kTrellanRouterType))
                nodes[d->name] = json{{"settings", node.settings}};
        }
    j["trellanNodes"] = nodes;
    store_device_states_json(&j);
    store_device_config_state_json(&j);
    store_stations_state_json(*this, &j);
    json modems = json::array();
    for (const Modem& m : computer.modems)
        modems.push_back(
            json{{"name", m.name}, {"reset", m.reset}, {"init", m.init}, {"custom", m.custom}, {"inUse", m.in_use}});
    j["modems"] = std::move(modems);
    return j.dump(2);
}

void World::apply_state_json(const std::string& text, Reading reading) {
    refuse_deep_json(text);
    StreamedFile streamed;
    if (reading == Reading::Streamed && streamed.read(text)) {
        try {
            apply_state_from_json(&streamed.root, streamed.has_devices ? &streamed.rows : nullptr);
            return;
        } catch (const std::exception&) {
            // Read again whole, for the place of the fault; nothing changed.
        }
    }
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        throw std::runtime_error("not readable as JSON: " + JsonPathError::plain(e));
    }
    apply_state_from_json(&j, nullptr);
}

void World::apply_state_from_json(const void* doc, void* device_rows) {
    const json& j = *static_cast<const json*>(doc);
    // The state is read into a copy, so that a bad part changes nothing. A
    // state that lists the devices replaces the whole list, which is then
    // left out of the copy rather than copied only to be dropped.
    const bool lists_devices = j.is_object() && (device_rows || j.contains("devices"));
    World copy = lists_devices ? copy_without_devices() : *this;
    try {
        if (!j.is_object()) throw std::runtime_error("the state must be a JSON object");
        // Each part is read where it stands; keys a newer server added are
        // left alone.
        auto part = [&](const char* key, auto&& read) {
            if (j.contains(key)) json_at(key, j.at(key), [&] { read(j.at(key)); });
        };
        part("settings", [&](const json& v) {
            copy.settings.clear();
            // A value an older server took beyond today's bounds is dropped,
            // not the whole state.
            copy.load_settings_json(&v, true);
        });
        if (device_rows) copy.load_device_rows(device_rows);
        part("devices", [&](const json& v) { copy.load_devices_json(&v); });
        part("netmapVersion", [&](const json& v) { copy.netmap_version = as_u32(v, "netmapVersion"); });
        part("trellanNodes", [&](const json& v) { copy.load_trellan_nodes_json(&v, true); });
        part("deviceSettings", [&](const json& v) { copy.load_device_states_json(&v, true); });
        part("deviceConfig", [&](const json& v) { copy.apply_device_config_state_json(&v); });
        part("stations", [&](const json& v) { apply_stations_state_json(copy, &v); });
        part("modems", [&](const json& v) {
            const json modems{{"modems", v}};
            load_server_computer_json(copy.computer, &modems);
        });
    } catch (const json::parse_error& e) {
        throw std::runtime_error("not readable as JSON: " + JsonPathError::plain(e));
    }
    *this = std::move(copy);
}

World World::copy_without_devices() {
    // Set aside while the rest is copied, and put back whatever happens.
    struct SetAside {
        World& world;
        std::vector<Device> devices;
        DeviceIndex index;
        std::uint32_t next_id;
        explicit SetAside(World& w)
            : world(w), devices(std::move(w.devices_)), index(std::move(w.index_)), next_id(w.next_id_) {
            world.devices_.clear();
            world.index_ = DeviceIndex{};
        }
        ~SetAside() {
            world.devices_ = std::move(devices);
            world.index_ = std::move(index);
            world.next_id_ = next_id;
        }
    } aside(*this);
    return *this;
}

const Account* World::find_account(const std::string& name) const {
    for (auto& a : accounts)
        if (same_name(a.name, name)) return &a;
    return nullptr;
}

std::size_t World::position_of(std::uint32_t id) const {
    const auto& slots = index_.by_id;
    if (slots.empty()) return devices_.size();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = id_hash(id) & mask; slots[i].at != 0; i = (i + 1) & mask)
        if (slots[i].id == id) return slots[i].at - 1;
    return devices_.size();
}

std::size_t World::position_of_folded(std::string_view folded, std::uint32_t hash) const {
    const auto& slots = index_.by_name;
    if (slots.empty()) return devices_.size();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask; slots[i].at != 0; i = (i + 1) & mask) {
        if (slots[i].hash != hash) continue;
        const std::size_t at = slots[i].at - 1;
        const std::size_t from = index_.folded_end[at];
        if (std::string_view(index_.folded).substr(from, index_.folded_end[at + 1] - from) == folded) return at;
    }
    return devices_.size();
}

std::uint32_t World::stage_name(std::string_view name) {
    index_.folded.resize(index_.folded_end.back());
    return append_folded(index_.folded, name);
}

std::string_view World::staged_name() const { return std::string_view(index_.folded).substr(index_.folded_end.back()); }

void World::reserve_index(std::size_t count) {
    if (index_.by_id.size() < table_size(count))
        rehash(index_.by_id, table_size(count), [](const DeviceIndex::IdSlot& slot) { return id_hash(slot.id); });
    if (index_.by_name.size() < table_size(count))
        rehash(index_.by_name, table_size(count), [](const DeviceIndex::NameSlot& slot) { return slot.hash; });
    index_.folded_end.reserve(count + 1);
    index_.levels.reserve(count);
    index_.child_rank.reserve(count);
    index_.child_count.reserve(count);
}

// Steps from a device up to the root, by its parents' object ids (a parent
// the map lacks ends the walk one step up).
std::uint32_t World::walked_level(const Device& d) const {
    std::uint32_t level = 0;
    std::uint32_t parent = d.parent;
    while (parent != 0 && level < devices_.size()) {
        ++level;
        std::size_t at = position_of(parent);
        if (at == devices_.size()) break;
        parent = devices_[at].parent;
    }
    return level;
}

std::uint32_t World::level_of(const Device& d) const {
    if (&d >= devices_.data() && &d < devices_.data() + devices_.size() &&
        index_.levels.size() == devices_.size())
        return index_.levels[std::size_t(&d - devices_.data())];
    return walked_level(d);
}

void World::appended() {
    const std::uint32_t at = std::uint32_t(devices_.size() - 1);
    const Device& d = devices_[at];
    // Room for the newcomer: a load reserves it for the whole list at once.
    if (2 * devices_.size() + 2 > index_.by_id.size()) reserve_index(2 * devices_.size());
    {
        const std::size_t mask = index_.by_id.size() - 1;
        std::size_t i = id_hash(d.id) & mask;
        while (index_.by_id[i].at != 0 && index_.by_id[i].id != d.id) i = (i + 1) & mask;
        if (index_.by_id[i].at == 0) index_.by_id[i] = {d.id, at + 1};
    }
    // The name is folded once: add_device_record staged it for its check,
    // which found it free.
    const bool checked = index_.staged;
    const std::uint32_t hash = checked ? index_.staged_hash : stage_name(d.name);
    index_.staged = false;
    if (!checked && position_of_folded(staged_name(), hash) != devices_.size()) {
        index_.repeated_names = true;
    } else {
        const std::size_t mask = index_.by_name.size() - 1;
        std::size_t i = hash & mask;
        while (index_.by_name[i].at != 0) i = (i + 1) & mask;
        index_.by_name[i] = {hash, at + 1};
    }
    index_.folded_end.push_back(std::uint32_t(index_.folded.size()));
    // A parent lies before its children, so its level is known.
    std::uint32_t level = 0;
    std::uint32_t rank = 0;
    if (d.parent != 0) {
        const std::size_t p = position_of(d.parent);
        if (p == devices_.size())
            level = 1;
        else if (p < at)
            level = std::min<std::uint32_t>(index_.levels[p] + 1, std::uint32_t(devices_.size()));
        else
            level = walked_level(d);
        if (p < at) rank = index_.child_count[p]++;
        // A child that joins its parent's branch where the list ends keeps
        // the list in pre-order.
        if (p >= at || !std::binary_search(index_.open_branches.begin(), index_.open_branches.end(), p))
            index_.in_preorder = false;
    }
    index_.levels.push_back(level);
    index_.child_rank.push_back(rank);
    index_.child_count.push_back(0);
    if (d.type == kTrellanRouterType) index_.routers.push_back(at);
    auto& open = index_.open_branches;
    while (!open.empty() && index_.levels[open.back()] >= level) open.pop_back();
    open.push_back(at);
}

void World::reindex() {
    std::vector<Device> list = std::move(devices_);
    devices_.clear();
    devices_.reserve(list.size());
    index_ = DeviceIndex{};
    reserve_index(list.size());
    for (Device& d : list) {
        devices_.push_back(std::move(d));
        appended();
    }
    // A child listed before its parent (not made by any edit) is leveled by
    // the walk over the whole list.
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].parent != 0 && position_of(devices_[i].parent) >= i &&
            position_of(devices_[i].parent) != devices_.size()) {
            index_.parents_first = false;
            for (std::size_t k = 0; k < devices_.size(); ++k) index_.levels[k] = walked_level(devices_[k]);
            index_.open_branches.clear();
            for (std::uint32_t k = 0; k < devices_.size(); ++k) {
                auto& open = index_.open_branches;
                while (!open.empty() && index_.levels[open.back()] >= index_.levels[k]) open.pop_back();
                open.push_back(k);
            }
            break;
        }
}

std::size_t World::branch_end(std::size_t index) const {
    std::uint32_t level = index_.levels[index];
    std::size_t end = index + 1;
    while (end < devices_.size() && index_.levels[end] > level) ++end;
    return end;
}

std::vector<DeviceRecord> World::records() const {
    std::vector<DeviceRecord> out;
    out.reserve(devices_.size());
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const Device& d = devices_[i];
        const Device* p = device_by_id(d.parent);
        out.push_back({d.type, d.id, d.name, index_.levels[i], p ? p->name : std::string()});
    }
    return out;
}

const Device* World::find_device(const std::string& name) const {
    std::string key;
    const std::uint32_t hash = append_folded(key, name);
    const std::size_t at = position_of_folded(key, hash);
    return at == devices_.size() ? nullptr : &devices_[at];
}

bool World::valid_device_name(const std::string& name) {
    if (name.empty() || name.size() > 1024) return false;
    static constexpr std::string_view kRefused = "\"*/:<>?\\^|";
    for (char c : name)
        if (kRefused.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::uint32_t World::add_device(std::uint32_t type, const std::string& name, const std::string& parent) {
    return add_device_record(type, std::string(name), parent, true);
}

std::uint32_t World::add_device_record(std::uint32_t type, std::string&& name, const std::string& parent,
                                       bool keep_preorder, std::size_t parent_at) {
    if (!valid_device_name(name) || devices_.size() >= kMaxDevices) return 0;
    // Folded once, for the check here and then for the index.
    const std::uint32_t hash = stage_name(name);
    if (position_of_folded(staged_name(), hash) != devices_.size()) return 0;
    Device d;
    d.type = type;
    std::size_t insert_at = devices_.size();
    if (!parent.empty()) {
        const Device* p = parent_at < devices_.size() ? &devices_[parent_at] : find_device(parent);
        if (!p) return 0;
        d.parent = p->id;
        const auto at = std::uint32_t(p - devices_.data());
        // The parent's branch ends where the list does, or the child joins
        // at its end within the list.
        if (keep_preorder &&
            !std::binary_search(index_.open_branches.begin(), index_.open_branches.end(), at))
            insert_at = branch_end(at);
    }
    while (position_of(next_id_) != devices_.size() || next_id_ == 0) ++next_id_;
    d.id = next_id_++;
    // Taken only now: a device refused leaves the caller its name.
    d.name = std::move(name);
    if (insert_at == devices_.size()) {
        devices_.push_back(std::move(d));
        index_.staged = true;
        index_.staged_hash = hash;
        appended();
        return devices_.back().id;
    }
    const std::uint32_t id = d.id;
    devices_.insert(devices_.begin() + std::ptrdiff_t(insert_at), std::move(d));
    reindex();
    return id;
}

void World::restore_preorder() {
    if (index_.in_preorder) return;
    // Each device as the last child of its parent: roots in list order, each
    // followed by its children's branches in list order.
    const std::size_t n = devices_.size();
    std::vector<std::vector<std::uint32_t>> children(n);
    std::vector<std::uint32_t> roots;
    bool in_order = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t p = devices_[i].parent == 0 ? n : position_of(devices_[i].parent);
        if (p < i)
            children[p].push_back(i);
        else
            roots.push_back(i);
    }
    std::vector<std::uint32_t> order;
    order.reserve(n);
    std::vector<std::pair<const std::vector<std::uint32_t>*, std::size_t>> stack{{&roots, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t i = (*list)[next++];
        if (i != order.size()) in_order = false;
        order.push_back(i);
        stack.push_back({&children[i], 0});
    }
    if (in_order) return;
    std::vector<Device> sorted;
    sorted.reserve(n);
    for (std::uint32_t i : order) sorted.push_back(std::move(devices_[i]));
    devices_ = std::move(sorted);
    reindex();
}

bool World::rename_device(const std::string& name, const std::string& new_name) {
    const Device* found = find_device(name);
    if (!found || !valid_device_name(new_name)) return false;
    const Device* other = find_device(new_name);
    if (other && other != found) return false;
    Device& d = devices_[std::size_t(found - devices_.data())];
    for (auto& [router, net] : trellan_networks)  // stations keep following their device
        for (auto& n : net.nodes)
            if (same_name(n.station, d.name)) n.station = new_name;
    d.name = new_name;
    reindex();
    return true;
}

bool World::delete_branch(const std::string& name) {
    const Device* d = find_device(name);
    if (!d) return false;
    std::size_t index = std::size_t(d - devices_.data());
    devices_.erase(devices_.begin() + std::ptrdiff_t(index),
                   devices_.begin() + std::ptrdiff_t(branch_end(index)));
    reindex();
    return true;
}

}  // namespace qel::mirex
