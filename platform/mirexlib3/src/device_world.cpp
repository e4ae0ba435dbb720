#include "device_world.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qel::mirex {

using json = nlohmann::json;

namespace {

struct Range {
    std::uint32_t lo, hi;
};

bool in(std::initializer_list<Range> ranges, std::uint32_t v) {
    for (auto r : ranges)
        if (v >= r.lo && v <= r.hi) return true;
    return false;
}

bool is_trellan_logger(std::uint32_t t) {
    return t == 37 || in({{40, 44}, {52, 52}, {54, 54}, {60, 60}, {63, 67}}, t);
}

bool is_table_based(std::uint32_t t) {
    return in({{6, 8}, {19, 19}, {21, 22}, {32, 34}, {40, 44}, {52, 54}, {60, 60}, {63, 67}}, t);
}

}  // namespace

bool has_inlocs_table(std::uint32_t t) { return in({{6, 6}, {19, 19}, {21, 22}, {32, 34}, {40, 42}, {65, 65}}, t); }

namespace {

const std::map<std::uint32_t, const char*>& device_layouts() {
    static const std::map<std::uint32_t, const char*> m = {
        {1, "bquu"},       {2, "u"},       {3, "u"},       {4, "u"},      {5, "bquuuu"},  {6, "a"},
        {10, "b"},         {11, "u"},      {12, "B"},      {13, "uaqa"},  {14, "iii"},    {15, "a"},
        {16, "w"},         {18, "b"},      {19, "u[W]"},   {20, "i"},     {21, "u"},      {22, "b"},
        {24, "u[ua]"},     {25, "W"},      {28, "b"},      {30, "a"},     {31, "u"},      {32, "u"},
        {33, "a"},         {34, "u"},      {35, "u"},      {36, "b"},     {37, "u"},      {38, "u[wW]"},
        {39, "b"},         {40, "b"},      {41, "b"},      {42, "b"},     {47, "W"},      {48, "a"},
        {49, "a"},         {50, "b"},      {51, "b"},      {52, "u"},     {53, "u"},      {54, "u"},
        {55, "w"},         {56, "b"},      {57, "b"},      {58, "u"},     {59, "a"},      {60, "u"},
        {61, "u"},         {62, "u"},      {63, "b"},      {64, "ua"},    {65, "a"},      {66, "a"},
        {67, "b"},         {68, "b"},      {69, "u"},      {70, "u"},     {71, "w"},      {72, "b"},
        {73, "B"},         {74, "w"},      {75, "B"},      {76, "u"},     {77, "a"},      {78, "u"},
        {79, "w"},         {80, "b"},      {81, "u"},      {82, "w"},     {83, "u"},      {84, "b"},
        {85, "u"},         {86, "W"},      {87, "a"},      {88, "b"},     {89, "a"},      {90, "W"},
        {102, "b"},        {103, "u"},     {104, "a"},     {105, "a"},    {106, "a"},     {107, "a"},
        {108, "a"},        {109, "w"},     {110, "u[ww]"}, {111, "u"},    {112, "q"},     {113, "u"},
        {114, "u[aabub]"}, {115, "u[wa]"}, {116, "a"},     {117, "b"},    {118, "b"},     {119, "w"},
        {120, "b"},        {121, "u"},     {122, "b"},     {123, "u[a]"}, {124, "u[ab]"}, {125, "b"},
        {126, "u"},        {127, "a"},     {128, "a"},     {129, "b"},    {130, "a"},
    };
    return m;
}

const std::map<std::uint32_t, const char*>& area_layouts() {
    static const std::map<std::uint32_t, const char*> m = {
        {1, "u[W]"}, {2, "b"},  {3, "u"},      {6, "u"},  {8, "u"},  {9, "b"},  {10, "u"}, {11, "u"},
        {12, "u"},   {13, "u"}, {14, "u[wW]"}, {15, "b"}, {16, "u"}, {17, "a"}, {18, "u"}, {19, "u"},
        {20, "u"},   {21, "a"}, {22, "b"},     {23, "u"}, {24, "u"}, {25, "b"}, {26, "u"}, {27, "u"},
        {28, "u"},   {30, "u"}, {31, "u"},     {32, "u"}, {33, "u"}, {34, "u"}, {36, "a"},
    };
    return m;
}

// Walks one value of a layout; each field goes to fn(letter). Returns
// false when the bytes do not hold exactly one value.
template <class Fn>
void walk_layout(const char* layout, Fn&& fn) {
    std::string l = layout;
    std::size_t open = l.find('[');
    std::string head = open == std::string::npos ? l : l.substr(0, open);
    for (char c : head) fn(c, false);
    if (open == std::string::npos) return;
    std::string group = l.substr(open + 1, l.size() - open - 2);
    std::uint32_t n = fn('#', true);  // the index just read
    for (std::uint32_t k = 0; k < n; ++k)
        for (char c : group) fn(c, false);
}

json read_field(Reader& r, char c) {
    switch (c) {
        case 'b':
            return r.boolean();
        case 'B':
            return r.u8();
        case 'w':
            return r.u16();
        case 'u':
            return r.u32();
        case 'i':
            return std::int32_t(r.u32());
        case 'q':
            return r.i64();
        case 'a':
            return r.astr();
        case 'W':
            return r.wstr();
    }
    throw std::runtime_error("bad layout");
}

void write_field(Writer& w, char c, const json& v) {
    auto whole = [&](std::int64_t lo, std::int64_t hi) {
        if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
            throw std::runtime_error("a field must be a whole number from " + std::to_string(lo) + " to " +
                                     std::to_string(hi));
        return v.get<std::int64_t>();
    };
    switch (c) {
        case 'b':
            if (!v.is_boolean()) throw std::runtime_error("a field must be true or false");
            w.boolean(v.get<bool>());
            return;
        case 'B':
            w.u8(std::uint8_t(whole(0, 255)));
            return;
        case 'w':
            w.u16(std::uint16_t(whole(0, 65535)));
            return;
        case 'u':
            w.u32(std::uint32_t(whole(0, 0xFFFFFFFFll)));
            return;
        case 'i':
            w.u32(std::uint32_t(std::int32_t(whole(-2147483648ll, 2147483647ll))));
            return;
        case 'q':
            if (!v.is_number_integer()) throw std::runtime_error("a field must be a whole number");
            w.i64(v.get<std::int64_t>());
            return;
        case 'a':
        case 'W':
            if (!v.is_string()) throw std::runtime_error("a field must be a text");
            c == 'a' ? w.astr(v.get<std::string>()) : w.wstr(v.get<std::string>());
            return;
    }
    throw std::runtime_error("bad layout");
}

constexpr std::uint32_t kMaxGroupEntries = 4096;

}  // namespace

bool is_logger_type(std::uint32_t t) {
    return in({{1, 8}, {18, 22}, {32, 34}, {40, 44}, {52, 58}, {60, 60}, {63, 67}}, t);
}

bool is_array_based_type(std::uint32_t t) { return in({{1, 5}, {10, 10}, {18, 18}, {20, 20}}, t); }

bool is_root_level_type(std::uint32_t t) { return in({{11, 11}, {23, 23}, {38, 38}, {57, 59}, {61, 62}}, t); }

const char* device_setting_layout(std::uint32_t id) {
    auto it = device_layouts().find(id);
    return it == device_layouts().end() ? "" : it->second;
}

const char* area_setting_layout(std::uint32_t id) {
    auto it = area_layouts().find(id);
    return it == area_layouts().end() ? "" : it->second;
}

bool device_setting_read_only(std::uint32_t id) { return id == 13 || id == 89; }

const std::vector<std::uint32_t>& device_setting_ids() {
    static const std::vector<std::uint32_t> ids = [] {
        std::vector<std::uint32_t> v;
        for (auto& [id, l] : device_layouts()) v.push_back(id);
        return v;
    }();
    return ids;
}

namespace {

// Exactly one value of the layout, with no text field over max_text bytes
// and every 8-bit text whole UTF-8.
bool layout_value_fits(const char* layout, const Bytes& value, std::size_t max_text) {
    if (!*layout) return false;
    try {
        Reader r(value);
        std::uint32_t last = 0;
        walk_layout(layout, [&](char c, bool index) -> std::uint32_t {
            if (index) {
                if (last > kMaxGroupEntries || last > r.left()) throw Malformed("group too long");
                return last;
            }
            const std::size_t start = r.pos();
            json v = read_field(r, c);
            if ((c == 'a' || c == 'W') && r.pos() - start - 4 > max_text) throw Malformed("text too long");
            if (c == 'a' && !is_utf8(v.get_ref<const std::string&>())) throw Malformed("text not UTF-8");
            if (c == 'u') last = v.get<std::uint32_t>();
            return 0;
        });
        return r.at_end();
    } catch (const Malformed&) {
        return false;
    }
}

}  // namespace

bool layout_value_valid(const char* layout, const Bytes& value) {
    return layout_value_fits(layout, value, value.size());
}

bool layout_value_storable(const char* layout, const Bytes& value) {
    return value.size() <= kMaxListSetting && layout_value_fits(layout, value, kMaxTextSetting);
}

std::string layout_to_json(const char* layout, const Bytes& value) {
    if (!layout_value_valid(layout, value)) throw std::runtime_error("value does not fit its layout");
    Reader r(value);
    json out = json::array();
    std::uint32_t last = 0;
    walk_layout(layout, [&](char c, bool index) -> std::uint32_t {
        if (index) return last;
        out.push_back(read_field(r, c));
        if (c == 'u') last = out.back().get<std::uint32_t>();
        return 0;
    });
    return out.dump();
}

Bytes layout_from_json(const char* layout, const std::string& text) {
    json arr;
    try {
        arr = json::parse(text);
    } catch (const json::exception& e) {
        throw std::runtime_error(e.what());
    }
    if (!*layout) throw std::runtime_error("the setting is not known");
    if (!arr.is_array()) throw std::runtime_error("a setting value must be a list of its fields");
    Writer w;
    std::size_t i = 0;
    std::uint32_t last = 0;
    walk_layout(layout, [&](char c, bool index) -> std::uint32_t {
        if (index) {
            if (last > kMaxGroupEntries) throw std::runtime_error("too many group entries");
            return last;
        }
        if (i >= arr.size()) throw std::runtime_error("a setting value has too few fields");
        write_field(w, c, arr[i]);
        if (c == 'u') last = arr[i].get<std::uint32_t>();
        ++i;
        return 0;
    });
    if (i != arr.size()) throw std::runtime_error("a setting value has too many fields");
    return w.take();
}

namespace {

Bytes default_value(const char* layout, const std::map<char, json>& given = {}) {
    (void)given;
    Writer w;
    walk_layout(layout, [&](char c, bool index) -> std::uint32_t {
        if (index) return 0;
        switch (c) {
            case 'b':
                w.boolean(false);
                break;
            case 'B':
                w.u8(0);
                break;
            case 'w':
                w.u16(0);
                break;
            case 'u':
            case 'i':
                w.u32(0);
                break;
            case 'q':
                w.i64(0);
                break;
            case 'a':
                w.astr("");
                break;
            case 'W':
                w.wstr("");
                break;
        }
        return 0;
    });
    return w.take();
}

Bytes u32v(std::uint32_t v) {
    Writer w;
    w.u32(v);
    return w.take();
}
Bytes boolv(bool v) {
    Writer w;
    w.boolean(v);
    return w.take();
}

Bytes default_area_setting(std::uint32_t id) {
    switch (id) {
        case 2:
        case 9:
        case 22:
        case 25:
            return boolv(true);
        case 6:
        case 10:
        case 11:
        case 16:
        case 27:
            return u32v(2);
        case 8:
        case 19:
        case 24:
        case 28:
            return u32v(1);
        case 17: {
            Writer w;
            w.astr("%a\\%s_%n.dat");
            return w.take();
        }
        default:
            return default_value(area_setting_layout(id));
    }
}

CollectArea make_area(const std::string& name, std::initializer_list<std::uint32_t> ids) {
    CollectArea a;
    a.name = name;
    for (auto id : ids) a.settings[id] = default_area_setting(id);
    return a;
}

}  // namespace

Bytes default_device_setting(std::uint32_t id) {
    switch (id) {
        case 2:
            return u32v(60000);
        case 3:
            return u32v(2048);
        case 22:
            return boolv(true);
        case 70:
            return u32v(9600);
        case 75:
            return Bytes{'+'};
        default:
            return default_value(device_setting_layout(id));
    }
}

DeviceState default_device_state(std::uint32_t t, const std::vector<std::uint32_t>& parents) {
    std::vector<std::uint32_t> ids = {2, 4, 22, 90};
    auto add = [&](std::initializer_list<std::uint32_t> more) { ids.insert(ids.end(), more); };
    if (is_logger_type(t)) {
        add({1,  3,  5,  6,  10, 13, 18, 20, 21, 28, 35, 38,  56,
             57, 58, 59, 60, 61, 62, 67, 68, 81, 84, 89, 129, 70});
        if (is_trellan_logger(t))
            add({55, 130});
        else
            add({12});
        if (is_table_based(t)) add({19, 78});
    }
    switch (t) {
        case 10:
            add({6, 12});
            break;
        case 11:
            add({15, 69, 70, 122, 85});
            break;
        case 23:
            add({88, 102, 103, 127, 128, 15});
            break;
        case 38:
            add({63, 64, 65, 66, 15});
            break;
        case 39:
            add({63, 64, 65, 66});
            break;
        case 26:
            add({12, 39, 40, 41});
            break;
        case 27:
            add({12});
            break;
        case 12:
            add({25, 83, 85});
            break;
        case 25:
            add({24, 36, 37, 63, 64, 65, 66});
            break;
        case 13:
        case 16:
        case 49:
            add({76, 77});
            break;
        case 15:
            add({48, 49, 50, 51, 52});
            break;
        case 36:
        case 50:
            // 79: the computer's own Trellan address on the port's network.
            add({53, 72, 70, 71, 79});
            break;
        case 37:
            add({55});
            break;
        case 45:
            add({54, 55, 71, 79, 86, 109, 130});
            break;
        case 46:
            add({73, 75});
            break;
        case 47:
            add({74, 73, 75});
            break;
        case 59:
            add({82, 110, 115});
            break;
        case 61:
            add({123});
            break;
        case 62:
            add({124});
            break;
        default:
            break;
    }
    if (is_logger_type(t) && std::find(parents.begin(), parents.end(), 45u) != parents.end()) add({55});
    DeviceState s;
    for (auto id : ids) s.settings[id] = default_device_setting(id);
    if (is_array_based_type(t)) {
        std::initializer_list<std::uint32_t> fs = {2, 3, 6, 8, 9, 10, 11, 12, 15, 16, 17, 18, 21, 22, 23};
        s.areas.push_back(make_area("final_storage_1", fs));
        if (t != 2 && t != 3 && t != 5) s.areas.push_back(make_area("final_storage_2", fs));
        if (t == 10) s.areas.push_back(make_area("last_file_mark", fs));
        // The control ports and flags of the small models, polled by live views.
        if (t >= 1 && t <= 5) s.areas.push_back(make_area("ports_and_flags", fs));
        s.ignored.push_back(78);
    } else if (is_table_based(t)) {
        std::initializer_list<std::uint32_t> tb = {1, 2, 15, 16, 17, 19, 20, 21, 22, 24, 25, 26, 27, 28, 30};
        std::vector<const char*> names = {"Hourly", "Public", "Status"};
        // Models that keep their ports and flags in a table of their own.
        if (has_inlocs_table(t)) names.push_back("Inlocs");
        for (const char* name : names) {
            s.areas.push_back(make_area(name, tb));
            Writer tables;  // each table area writes its own table
            tables.u32(1).wstr(name);
            s.areas.back().settings[1] = tables.take();
        }
    }
    return s;
}

std::vector<Relation> built_in_relations() {
    std::vector<std::uint32_t> classic, trellan;
    for (std::uint32_t t = 1; t < kDeviceTypeCount; ++t)
        if (is_logger_type(t) && !is_root_level_type(t))
            (is_trellan_logger(t) ? trellan : classic).push_back(t);
    trellan.push_back(37);
    auto with = [](std::vector<std::uint32_t> v, std::initializer_list<std::uint32_t> more) {
        v.insert(v.end(), more);
        return v;
    };
    std::map<std::uint32_t, std::vector<RelationSlot>> slots = {
        {11, {{with(classic, {10, 12, 13, 14, 15, 16, 30, 36, 46, 49, 50})}}},
        {23, {{with(classic, {36, 50})}}},
        {38, {{{39}}}},
        {12, {{{25}}}},
        {13, {{{26}}}},
        {49, {{{26}}}},
        {14, {{{27}}}},
        {15, {{{28}}}},
        {16, {{{29}}}},
        {25, {{with(classic, {36, 13, 46})}}},
        // Radio remotes chain as repeaters, so the slot admits runs of them.
        {26, {{with(classic, {36, 26, 50}), 2147483647u, 8}}},
        {27, {{with(classic, {36, 50})}}},
        {28, {{with(classic, {36})}}},
        {29, {{classic}}},
        {39, {{with(classic, {36, 13, 46})}}},
        {30, {{{31}}}},
        {46, {{{47}}}},
        {47, {{with(classic, {36})}}},
        {36, {{with(trellan, {45})}}},
        {50, {{with(trellan, {45})}}},
        {59, {{{45}}}},
        {45, {{trellan}, {{45}, 2147483647u, 8}}},
        {61, {{classic}}},
        {62, {{classic}}},
    };
    std::vector<Relation> table;
    for (std::uint32_t t = 0; t < kDeviceTypeCount; ++t) {
        Relation r;
        r.type = t;
        auto it = slots.find(t);
        if (it != slots.end()) r.slots = it->second;
        if (t == 45) r.disallowed = {11, 23, 36};
        table.push_back(std::move(r));
    }
    return table;
}

Bytes relations_body(const std::vector<Relation>& table) {
    Writer w;
    w.u32(std::uint32_t(table.size()));
    for (auto& r : table) {
        w.u32(r.type).u32(std::uint32_t(r.disallowed.size()));
        for (auto d : r.disallowed) w.u32(d);
        w.u32(std::uint32_t(r.slots.size()));
        for (auto& s : r.slots) {
            w.u32(std::uint32_t(s.types.size()));
            for (auto c : s.types) w.u32(c);
            if (!s.types.empty()) w.u32(s.num_allowed).u32(s.max_depth);
        }
    }
    return w.take();
}

bool relation_admits(const std::vector<Relation>& table, std::uint32_t parent, std::uint32_t child) {
    for (auto& r : table)
        if (r.type == parent)
            for (auto& s : r.slots)
                if (std::find(s.types.begin(), s.types.end(), child) != s.types.end()) return true;
    return false;
}

}  // namespace qel::mirex
