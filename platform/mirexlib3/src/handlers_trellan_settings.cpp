// Named settings of a Trellan node, read (503 -> 504) and written
// (505 -> 506) through a router session. Names and values are byte-counted
// texts. Outcomes: 1 done; 2 a setting name the node does not have (the
// value of 506 is the 1-based position of the first such pair, nothing is
// stored); 3 no node at that address (0 and 4095 included); 4 the node is
// unreachable; 5 a value the node does not take: longer than a setting text
// may be (kMaxTextSetting bytes, so that nothing acknowledged can make the
// state file too large to start from) or not UTF-8 (the value of 506 is the
// position of the first such pair, nothing is stored). A get with no names lists every setting, in name order;
// names the node does not have are left out of the list. A set stores the
// texts and keeps them in the state file before it acknowledges.
#include "trellan.h"

namespace qel::mirex {

namespace {

using namespace trellan;

constexpr std::uint32_t kGetSettings = 503;
constexpr std::uint32_t kGetSettingsAck = 504;
constexpr std::uint32_t kSetSettings = 505;
constexpr std::uint32_t kSetSettingsAck = 506;

enum : std::uint32_t { kDone = 1, kNoSuchSetting = 2, kNoNode = 3, kUnreachable = 4, kBadValue = 5 };

std::uint32_t outcome_of(Reach r) {
    return r == Reach::Unknown ? kNoNode : r == Reach::Unreachable ? kUnreachable : kDone;
}

void get_settings(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    std::uint32_t count = bounded_count(c.body, 4);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(c.body.astr());
    TrellanNode* node = nullptr;
    std::uint32_t outcome = c.forced_outcome ? *c.forced_outcome : outcome_of(reach(c.engine, address, node));
    Writer pairs;
    std::uint32_t listed = 0;
    if (outcome == kDone && node) {
        auto add = [&](const std::string& name, const std::string& value) {
            pairs.astr(name).astr(value);
            ++listed;
        };
        if (names.empty())
            for (auto& [name, value] : node->settings) add(name, value);
        for (auto& name : names) {
            auto it = node->settings.find(name);
            if (it != node->settings.end()) add(it->first, it->second);
        }
    }
    Writer w;
    w.u32(transaction).u32(outcome).u32(listed).raw(pairs.take());
    c.reply(kGetSettingsAck, w);
}

void set_settings(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    std::uint32_t count = bounded_count(c.body, 8);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = c.body.astr();
        pairs.emplace_back(std::move(name), c.body.astr());
    }
    TrellanNode* node = nullptr;
    std::uint32_t outcome = outcome_of(reach(c.engine, address, node));
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; outcome == kDone && i < pairs.size(); ++i)
        if (!node->settings.count(pairs[i].first)) {
            outcome = kNoSuchSetting;
            value = i + 1;
        } else if (pairs[i].second.size() > kMaxTextSetting || !is_utf8(pairs[i].second)) {
            outcome = kBadValue;
            value = i + 1;
        }
    if (c.forced_outcome) {
        outcome = *c.forced_outcome;
        value = 0;
    }
    if (outcome == kDone && !pairs.empty()) {
        // Stored before it is acknowledged; a change that cannot be saved
        // is undone and answered as an unrecognised failure.
        const std::uint16_t node_address = address;
        bool stored = c.engine.commit([&](World& w) {
            if (TrellanNode* n = w.trellan_node(node_address))
                for (auto& [name, text] : pairs) n->settings[name] = text;
        });
        if (!stored) outcome = 0;
    }
    Writer w;
    w.u32(transaction).u32(outcome).u32(value);
    c.reply(kSetSettingsAck, w);
}

}  // namespace

void register_trellan_settings_handlers(Engine& e) {
    e.add_handler(kGetSettings, {get_settings, true, false, false});
    e.add_handler(kSetSettings, {set_settings, true, false, false});
}

}  // namespace qel::mirex
