// Server settings: get (with notifications of later changes) and set.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kGetSettings = 101;
constexpr std::uint32_t kSettingsNotification = 102;
constexpr std::uint32_t kSetSettings = 103;
constexpr std::uint32_t kSetSettingsAck = 123;

enum : std::uint32_t { kSet = 0, kUnknownId = 1, kBadValue = 2, kReadOnly = 3 };

void get_settings(Context& c)
{
    c.session->settings_subscribed = true;
    Writer w;
    w.raw(c.engine.settings_body({}));
    c.reply(kSettingsNotification, w);
}

void set_settings(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    std::uint32_t count = c.body.u32();
    if (count > c.body.left() / 8)
        throw Malformed("setting count beyond the body");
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
    Writer ack;
    ack.u32(transaction).u32(count);
    std::vector<std::uint32_t> changed;
    for (auto& e : entries) {
        std::uint32_t outcome = kSet;
        if (c.forced_outcome)
            outcome = *c.forced_outcome;
        else if (setting_kind(e.id) == SettingKind::Unknown)
            outcome = kUnknownId;
        else if (setting_read_only(e.id))
            outcome = kReadOnly;
        else if (!setting_value_valid(e.id, e.value))
            outcome = kBadValue;
        if (outcome == kSet) {
            c.engine.world().set_setting(e.id, e.value);
            changed.push_back(e.id);
        }
        ack.u32(e.id).u32(outcome);
    }
    c.reply(kSetSettingsAck, ack);
    if (!changed.empty())
        c.engine.settings_changed(changed);
}

} // namespace

void register_settings_handlers(Engine& e)
{
    e.add_handler(kGetSettings, {get_settings, false, false, false});
    e.add_handler(kSetSettings, {set_settings, true, false, false});
}

} // namespace qel::mirex
