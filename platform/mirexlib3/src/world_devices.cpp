// The world's devices beyond the map: settings and collect areas per device,
// the relation table, and map edits at an anchor.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "json_path.h"
#include "world.h"

namespace qel::mirex {

using json = nlohmann::json;

namespace {

constexpr std::size_t kMaxAreas = 256;
constexpr std::size_t kMaxRelationCodes = 1024;

std::uint32_t json_u32(const json& v, const std::string& what) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 0xFFFFFFFFll)
        throw std::runtime_error(what + " must be a whole number from 0 to 4294967295");
    return std::uint32_t(v.get<std::int64_t>());
}

std::uint32_t setting_key(const std::string& key) {
    std::uint32_t id = 0;
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error("setting key \"" + key + "\" is not a number");
    id = std::uint32_t(std::stoul(key));
    return id;
}

// Setting values by number; a number this server does not know is an
// error in a world file and, in a state file a newer server wrote, left out.
void load_values(const json& obj, const char* (*layout)(std::uint32_t), std::map<std::uint32_t, Bytes>& into,
                 const std::string& where, bool skip_unknown) {
    if (!obj.is_object())
        throw std::runtime_error(where + ": \"settings\" must be an object keyed by setting number");
    for (auto& [key, value] : obj.items())
        json_at(key, value, [&, &key = key, &value = value] {
            std::uint32_t id = setting_key(key);
            if (!*layout(id)) {
                if (skip_unknown) return;
                throw std::runtime_error(where + ": there is no setting " + key);
            }
            try {
                into[id] = layout_from_json(layout(id), value.dump());
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(where + ", setting " + key + ": " + e.what());
            }
        });
}

json store_values(const std::map<std::uint32_t, Bytes>& values, const char* (*layout)(std::uint32_t)) {
    json out = json::object();
    for (auto& [id, b] : values)
        if (layout_value_valid(layout(id), b))
            out[std::to_string(id)] = json::parse(layout_to_json(layout(id), b));
    return out;
}

std::vector<std::uint32_t> type_list(const json& v, const std::string& what) {
    if (!v.is_array() || v.size() > kMaxRelationCodes)
        throw std::runtime_error(what + " must be a list of device types");
    std::vector<std::uint32_t> out;
    for (auto& t : v) out.push_back(json_u32(t, what));
    return out;
}

}  // namespace

const Device* World::device_by_id(std::uint32_t id) const {
    if (id == 0) return nullptr;
    const std::size_t at = position_of(id);
    return at == devices_.size() ? nullptr : &devices_[at];
}

std::vector<std::uint32_t> World::parent_types(const Device& d) const {
    std::vector<std::uint32_t> out;
    for (const Device* p = parent_of(d); p && out.size() < devices_.size(); p = parent_of(*p))
        out.push_back(p->type);
    return out;
}

DeviceState& World::device_state(const Device& d) {
    auto it = device_states.find(d.id);
    if (it == device_states.end()) {
        it = device_states.emplace(d.id, default_device_state(d.type, parent_types(d))).first;
        seed_trellan_settings(d, it->second);
    }
    return it->second;
}

DeviceState* World::device_state(std::uint32_t device) {
    const Device* d = device_by_id(device);
    return d ? &device_state(*d) : nullptr;
}

CollectArea* World::collect_area(std::uint32_t device, const std::string& area) {
    if (DeviceState* s = device_state(device))
        for (CollectArea& a : s->areas)
            if (same_name(a.name, area)) return &a;
    return nullptr;
}

bool World::in_branch(const Device& root, const Device& d) const {
    std::size_t steps = 0;
    for (const Device* p = &d; p && steps <= devices_.size(); p = parent_of(*p), ++steps)
        if (p->id == root.id) return true;
    return false;
}

std::uint32_t World::add_device_at(std::uint32_t type, const std::string& name, const std::string& anchor,
                                   std::uint32_t code) {
    if (anchor.empty() || code == 1) return add_device(type, name, anchor);
    const Device* a = find_device(anchor);
    if (!a || code > 2) return 0;
    const Device* parent = parent_of(*a);
    std::string parent_name = parent ? parent->name : std::string();
    std::uint32_t anchor_id = a->id;
    std::uint32_t id = add_device(type, name, parent_name);  // as the parent's last child
    if (id == 0) return 0;
    // Move the new record to its place before the anchor or after its subtree.
    std::size_t from = position_of(id);
    Device rec = devices_[from];
    devices_.erase(devices_.begin() + std::ptrdiff_t(from));
    reindex();
    std::size_t ai = position_of(anchor_id);
    std::size_t to = code == 0 ? ai : branch_end(ai);
    devices_.insert(devices_.begin() + std::ptrdiff_t(to), rec);
    reindex();
    return id;
}

bool World::move_branch(const std::string& name, const std::string& anchor, std::uint32_t code) {
    const Device* root = find_device(name);
    const Device* a = find_device(anchor);
    if (!root || !a || code > 2 || in_branch(*root, *a)) return false;
    std::size_t ri = std::size_t(root - devices_.data());
    std::size_t re = branch_end(ri);
    std::vector<Device> branch(devices_.begin() + std::ptrdiff_t(ri), devices_.begin() + std::ptrdiff_t(re));
    std::uint32_t anchor_id = a->id;
    devices_.erase(devices_.begin() + std::ptrdiff_t(ri), devices_.begin() + std::ptrdiff_t(re));
    reindex();
    std::size_t ai = position_of(anchor_id);
    const Device& anc = devices_[ai];
    branch.front().parent = code == 1 ? anc.id : anc.parent;
    std::size_t to = code == 0 ? ai : branch_end(ai);
    devices_.insert(devices_.begin() + std::ptrdiff_t(to), branch.begin(), branch.end());
    reindex();
    return true;
}

void World::load_device_states_json(const void* p, bool from_state) {
    const json& obj = *static_cast<const json*>(p);
    if (!obj.is_object())
        throw std::runtime_error("\"deviceSettings\" must be an object keyed by device name");
    for (auto& [name_, entry_] : obj.items())
        json_at(name_, entry_, [&, &name = name_, &entry = entry_] {
            const Device* d = find_device(name);
            std::string where = "device settings of \"" + name + "\"";
            if (!d) throw std::runtime_error(where + ": there is no such device");
            if (!entry.is_object()) throw std::runtime_error(where + " must be an object");
            DeviceState& s = device_state(*d);
            if (entry.contains("settings"))
                json_at("settings", entry.at("settings"), [&] {
                    load_values(entry.at("settings"), device_setting_layout, s.settings, where, from_state);
                });
            if (entry.contains("ignored"))
                json_at("ignored", entry.at("ignored"),
                        [&] { s.ignored = type_list(entry.at("ignored"), where + ": \"ignored\""); });
            if (!entry.contains("areas")) return;
            const json& areas = entry.at("areas");
            json_at("areas", areas, [&] {
                if (!areas.is_array() || areas.size() > kMaxAreas)
                    throw std::runtime_error(where + ": \"areas\" must be a list of at most 256 areas");
                s.areas.clear();
                for (std::size_t i = 0; i < areas.size(); ++i)
                    json_at(std::to_string(i), areas[i], [&] {
                        const json& a = areas[i];
                        if (!a.is_object() || !a.contains("name") || !a.at("name").is_string())
                            throw std::runtime_error(where + ": every area needs a \"name\"");
                        CollectArea area;
                        area.name = a.at("name").get<std::string>();
                        if (a.contains("persistence"))
                            json_at("persistence", a.at("persistence"),
                                    [&] { area.persistence = json_u32(a.at("persistence"), where + ": persistence"); });
                        if (a.contains("settings"))
                            json_at("settings", a.at("settings"), [&] {
                                load_values(a.at("settings"), area_setting_layout, area.settings,
                                            where + ", area " + area.name, from_state);
                            });
                        s.areas.push_back(std::move(area));
                    });
            });
        });
}

void World::store_device_states_json(void* p) const {
    json& j = *static_cast<json*>(p);
    json out = json::object();
    for (auto& [id, s] : device_states) {
        const Device* d = device_by_id(id);
        if (!d) continue;
        json areas = json::array();
        for (auto& a : s.areas)
            areas.push_back(json{{"name", a.name},
                                 {"persistence", a.persistence},
                                 {"settings", store_values(a.settings, area_setting_layout)}});
        out[d->name] = json{{"settings", store_values(s.settings, device_setting_layout)},
                            {"ignored", s.ignored},
                            {"areas", areas}};
    }
    j["deviceSettings"] = out;
}

void World::load_relations_json(const void* p) {
    const json& arr = *static_cast<const json*>(p);
    if (!arr.is_array() || arr.size() > kMaxRelationCodes)
        throw std::runtime_error("\"relations\" must be a list of device types with their slots");
    std::vector<Relation> table;
    for (auto& e : arr) {
        if (!e.is_object() || !e.contains("type"))
            throw std::runtime_error("every relation needs a \"type\"");
        Relation r;
        r.type = json_u32(e.at("type"), "relation type");
        if (e.contains("disallowed")) r.disallowed = type_list(e.at("disallowed"), "\"disallowed\"");
        if (e.contains("slots")) {
            const json& slots = e.at("slots");
            if (!slots.is_array() || slots.size() > kMaxRelationCodes)
                throw std::runtime_error("\"slots\" must be a list");
            for (auto& s : slots) {
                if (!s.is_object()) throw std::runtime_error("every slot must be an object with \"types\"");
                RelationSlot slot;
                slot.types = type_list(s.value("types", json::array()), "slot \"types\"");
                slot.num_allowed = json_u32(s.value("numAllowed", json(2147483647u)), "numAllowed");
                slot.max_depth = json_u32(s.value("maxDepth", json(1)), "maxDepth");
                r.slots.push_back(std::move(slot));
            }
        }
        table.push_back(std::move(r));
    }
    relations = std::move(table);
}

}  // namespace qel::mirex
