// Test hooks over the logger tables and the status data broker.
#include "engine.h"
#include "logger_tables.h"
#include "qel/platform/mirex_standin.h"

namespace qel::mirex {

bool StandInServer::set_statistic(const std::string& device, const std::string& statistic, double value) {
    bool ok = false;
    engine_->call([&] { ok = qel::mirex::set_statistic(*engine_, device, statistic, value); });
    return ok;
}

std::size_t StandInServer::raise_broker_exception(const std::string& device, std::uint32_t code) {
    std::size_t told = 0;
    engine_->call([&] {
        const Device* d = engine_->world().find_device(device);
        if (!d) return;
        const std::uint32_t id = d->id;
        engine_->for_each_session([&](Link& l, Session& s) {
            if (!s.broker || s.broker->status || !s.device || s.device->device != id) return;
            Writer w;
            w.u32(code);
            engine_->send(l, s.number, 427, w.bytes());
            ++told;
        });
    });
    return told;
}

}  // namespace qel::mirex
