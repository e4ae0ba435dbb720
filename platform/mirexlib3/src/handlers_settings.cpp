// Server settings: get (with notifications of later changes) and set.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kGetSettings = 101;
constexpr std::uint32_t kSettingsNotification = 102;
constexpr std::uint32_t kSetSettings = 103;
constexpr std::uint32_t kSetSettingsAck = 123;

// Outcomes of one setting. Clients read any outcome above 4 as an unknown
// failure; kNotStored says the server could not store the change and kept
// the value it had.
enum : std::uint32_t { kSet = 0, kUnknownId = 1, kBadValue = 2, kReadOnly = 3, kLocked = 4, kNotStored = 5 };

void get_settings(Context& c) {
    c.session->settings_subscribed = true;
    Writer w;
    w.raw(c.engine.settings_body({}));
    c.reply(kSettingsNotification, w);
}

void set_settings(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t count = c.body.u32();
    if (count > c.body.left() / 8) throw Malformed("setting count beyond the body");
    struct Entry {
        std::uint32_t id;
        Bytes value;
    };
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = c.body.u32();
        std::uint32_t len = c.body.u32();
        entries.push_back({id, c.body.raw(len)});
    }
    std::vector<std::uint32_t> outcomes;
    std::vector<std::uint32_t> changed;
    for (auto& e : entries) {
        std::uint32_t outcome = kSet;
        if (c.forced_outcome)
            outcome = *c.forced_outcome;
        else if (network_locked_by_other(c.engine, c.link.id, c.session_number))
            outcome = kLocked;
        else if (setting_kind(e.id) == SettingKind::Unknown)
            outcome = kUnknownId;
        else if (setting_read_only(e.id))
            outcome = kReadOnly;
        else if (!setting_value_valid(e.id, e.value))
            outcome = kBadValue;  // also a value larger than its kind allows
        if (outcome == kSet) changed.push_back(e.id);
        outcomes.push_back(outcome);
    }
    // Stored before it is acknowledged; a change that cannot be stored is
    // not made.
    bool stored = changed.empty() || c.engine.commit([&](World& w) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (outcomes[i] == kSet) w.set_setting(entries[i].id, entries[i].value);
    });
    Writer ack;
    ack.u32(transaction).u32(count);
    for (std::size_t i = 0; i < entries.size(); ++i)
        ack.u32(entries[i].id).u32(outcomes[i] == kSet && !stored ? kNotStored : outcomes[i]);
    c.reply(kSetSettingsAck, ack);
    if (stored && !changed.empty()) c.engine.settings_changed(changed);
}

}  // namespace

void register_settings_handlers(Engine& e) {
    e.add_handler(kGetSettings, {get_settings, false, false, false});
    e.add_handler(kSetSettings, {set_settings, true, false, false});
}

}  // namespace qel::mirex
