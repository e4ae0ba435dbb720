// Network-map edits (add 106, rename 110, delete 112, move 119), batch mode
// (169, 171), device relations (913 and 153) and the default settings of a
// device type chain (185).
//
// While another client holds the network lock (901), every edit is refused
// with 7, the code of "The network map is locked.".
// An edit is checked in the order version (101), name (102), existence
// (103), relations (108), type (109), and acknowledged only with the codes
// its operation knows: add 101 102 108 109, delete 101 103 104, rename 101
// 102 103 104, move 101 102 103 104 (an anchor inside the moved branch, or
// a place where the branch's root may not stand, counts as not found). A done edit first sends the new map (105,
// new version, the edit's transaction as agent transaction) to every
// session that enumerated the map, then its acknowledgement, so that a
// client applying several edits quotes the new version in the next one.
// An edit is stored with its new version before either goes out; one that
// cannot be stored changes nothing and is answered 5 (as a setting change
// is), which no check uses.
// A batch (169 .. 171) in which the map changed ends with one more map.
#include <algorithm>
#include <functional>

#include "engine.h"
#include "handlers_station.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kAddDevice = 106, kAddDeviceAck = 107;
constexpr std::uint32_t kRenameDevice = 110, kRenameDeviceAck = 111;
constexpr std::uint32_t kDeleteBranch = 112, kDeleteBranchAck = 113;
constexpr std::uint32_t kMoveBranch = 119, kMoveBranchAck = 120;
constexpr std::uint32_t kBatchStart = 169, kBatchStartAck = 170;
constexpr std::uint32_t kBatchStop = 171, kBatchStopAck = 172;
constexpr std::uint32_t kDescribeRelations = 153, kDescribeRelationsAck = 154;
constexpr std::uint32_t kDescribeRelationsEx = 913, kDescribeRelationsExAck = 914;
constexpr std::uint32_t kListDefaults = 185, kListDefaultsAck = 186;

enum : std::uint32_t {
    kDone = 0,
    kBadVersion = 101,
    kBadName = 102,
    kUnknownDevice = 103,
    kBeingEdited = 104,
    kCannotAttach = 108,
    kUnknownType = 109,
    kEditNotStored = 5,
    kMapLocked = 7,  // "The network map is locked.": another client holds the network lock
};

constexpr std::size_t kMaxTypeChain = 4096;

void acknowledge(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t outcome) {
    Writer w;
    w.u32(transaction).u32(outcome);
    c.reply(type, w);
}

// Stores the edit (true when it applies) with the next map version, then
// sends the new map (agent transaction `agent`) to the subscribers. The
// outcome: done, `refused` when the edit does not apply, kEditNotStored when it
// could not be saved.
std::uint32_t edit_map(Context& c, std::uint32_t agent, std::uint32_t refused,
                       const std::function<bool(World&)>& edit) {
    bool applied = false;
    const bool stored = c.engine.commit([&](World& w) {
        applied = edit(w);
        if (applied) ++w.netmap_version;
    });
    if (!applied) return refused;
    if (!stored) return kEditNotStored;
    c.engine.announce_netmap(agent);
    return kDone;
}

bool free_name(const World& w, const std::string& name, const Device* self = nullptr) {
    const Device* other = w.find_device(name);
    return World::valid_device_name(name) && name.front() != ' ' && name.back() != ' ' &&
           (!other || other == self);
}

// May a device of the type stand at the anchor with the code?
bool attachable(const World& w, const Device* anchor, std::uint32_t code, std::uint32_t type) {
    if (!anchor) return is_root_level_type(type);
    if (code == 1) return relation_admits(w.relations, anchor->type, type);
    const Device* parent = w.parent_of(*anchor);
    return parent ? relation_admits(w.relations, parent->type, type) : is_root_level_type(type);
}

void add_device(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t version = c.body.u32();
    std::string anchor_name = c.body.wstr();
    std::uint32_t code = c.body.u32();
    std::uint32_t type = c.body.u32();
    std::string name = c.body.wstr();
    World& w = c.engine.world();
    const Device* anchor = anchor_name.empty() ? nullptr : w.find_device(anchor_name);
    std::uint32_t outcome = kDone;
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (network_locked_by_other_link(c.engine, c.link.id))
        outcome = kMapLocked;
    else if (version != w.netmap_version)
        outcome = kBadVersion;
    else if (!free_name(w, name))
        outcome = kBadName;
    else if ((!anchor_name.empty() && !anchor) || code > 2 ||
             (type < kDeviceTypeCount && !attachable(w, anchor, code, type)))
        outcome = kCannotAttach;
    else if (type >= kDeviceTypeCount)
        outcome = kUnknownType;
    else
        outcome = edit_map(c, transaction, kCannotAttach, [&](World& x) {
            const std::uint32_t id = x.add_device_at(type, name, anchor_name, code);
            // A new logger runs the program its files hold, as the status says.
            if (id && is_logger_type(type)) station_runs_its_files_program(x, id);
            return id != 0;
        });
    acknowledge(c, kAddDeviceAck, transaction, outcome);
}

void rename_device(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t version = c.body.u32();
    std::string name = c.body.wstr();
    std::string new_name = c.body.wstr();
    World& w = c.engine.world();
    const Device* d = w.find_device(name);
    std::uint32_t outcome = kDone;
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (network_locked_by_other_link(c.engine, c.link.id))
        outcome = kMapLocked;
    else if (version != w.netmap_version)
        outcome = kBadVersion;
    else if (!free_name(w, new_name, d) || new_name == name)
        outcome = kBadName;
    else if (!d)
        outcome = kUnknownDevice;
    else
        // The map of a rename names the rename command as its agent (as a
        // restore names 917), so that clients keep what they hold under the
        // device's object id.
        outcome = edit_map(c, kRenameDevice, kBadName, [&](World& x) { return x.rename_device(name, new_name); });
    acknowledge(c, kRenameDeviceAck, transaction, outcome);
    // The data files that follow the station's name take the new one.
    if (outcome == kDone) rename_expanded_names(c.engine, name, new_name);
}

void delete_branch(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t version = c.body.u32();
    std::string name = c.body.wstr();
    World& w = c.engine.world();
    std::uint32_t outcome = kDone;
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (network_locked_by_other_link(c.engine, c.link.id))
        outcome = kMapLocked;
    else if (version != w.netmap_version)
        outcome = kBadVersion;
    else if (!w.find_device(name))
        outcome = kUnknownDevice;
    else
        outcome = edit_map(c, transaction, kUnknownDevice, [&](World& x) { return x.delete_branch(name); });
    acknowledge(c, kDeleteBranchAck, transaction, outcome);
}

void move_branch(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t version = c.body.u32();
    std::string name = c.body.wstr();
    std::string anchor = c.body.wstr();
    std::uint32_t code = c.body.u32();
    World& w = c.engine.world();
    std::uint32_t outcome = kDone;
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (network_locked_by_other_link(c.engine, c.link.id))
        outcome = kMapLocked;
    else if (version != w.netmap_version)
        outcome = kBadVersion;
    else if (!w.find_device(name))
        outcome = kBadName;
    else if (const Device* at = w.find_device(anchor);
             !at || code > 2 || !attachable(w, at, code, w.find_device(name)->type))
        // The branch's root must be able to stand there, as a new device
        // must (add's 108, which the move acknowledgement does not know).
        outcome = kUnknownDevice;
    else
        outcome =
            edit_map(c, transaction, kUnknownDevice, [&](World& x) { return x.move_branch(name, anchor, code); });
    acknowledge(c, kMoveBranchAck, transaction, outcome);
}

void batch_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    if (!c.forced_outcome && c.session) c.session->batch_version = c.engine.world().netmap_version;
    acknowledge(c, kBatchStartAck, transaction, c.forced_outcome.value_or(0));
}

// A batch that changed the map ends with the map once more (a new version,
// the stop's transaction as agent transaction): the client took the
// notifications during its apply without passing them on.
void batch_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    if (c.session && c.session->batch_version) {
        const bool changed = *c.session->batch_version != c.engine.world().netmap_version;
        c.session->batch_version.reset();
        if (changed) c.engine.netmap_changed(transaction);
    }
    Writer w;
    w.u32(transaction);
    c.reply(kBatchStopAck, w);
}

void describe_relations(Context& c) {
    Writer w;
    w.u32(c.body.u32()).raw(relations_body(c.engine.world().relations));
    c.reply(c.type == kDescribeRelationsEx ? kDescribeRelationsExAck : kDescribeRelationsAck, w);
}

// Defaults of the chain's first type under the rest of the chain: every
// device setting the stand-in knows, with outcome 1 and the value for those
// the type carries and outcome 2 (not supported) for the others.
void list_defaults(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t count = c.body.u32();
    if (count > kMaxTypeChain || count > c.body.left() / 4)
        throw Malformed("type chain count beyond the body");
    std::vector<std::uint32_t> chain;
    for (std::uint32_t i = 0; i < count; ++i) chain.push_back(c.body.u32());
    Writer w;
    w.u32(transaction);
    if (c.forced_outcome || chain.empty() || chain.front() >= kDeviceTypeCount) {
        w.u32(c.forced_outcome.value_or(2)).u32(0);
        c.reply(kListDefaultsAck, w);
        return;
    }
    DeviceState defaults = default_device_state(chain.front(), {chain.begin() + 1, chain.end()});
    const auto& ids = device_setting_ids();
    w.u32(1).u32(std::uint32_t(ids.size()));
    for (auto id : ids) {
        auto it = defaults.settings.find(id);
        if (it == defaults.settings.end()) {
            w.u32(id).u32(2);
            continue;
        }
        w.u32(id).u32(1).counted(it->second);
    }
    c.reply(kListDefaultsAck, w);
}

}  // namespace

void register_netmap_edit_handlers(Engine& e) {
    e.add_handler(kAddDevice, {add_device, true, false, false});
    e.add_handler(kRenameDevice, {rename_device, true, false, false});
    e.add_handler(kDeleteBranch, {delete_branch, true, false, false});
    e.add_handler(kMoveBranch, {move_branch, true, false, false});
    e.add_handler(kBatchStart, {batch_start, true, false, false});
    e.add_handler(kBatchStop, {batch_stop, false, false, false});
    e.add_handler(kDescribeRelations, {describe_relations, false, false, false});
    e.add_handler(kDescribeRelationsEx, {describe_relations, false, false, false});
    e.add_handler(kListDefaults, {list_defaults, true, false, false});
}

}  // namespace qel::mirex
