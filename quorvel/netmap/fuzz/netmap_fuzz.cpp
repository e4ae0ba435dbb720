#include "netmap_fuzz.h"

#include "quorvel/netmap/QelDeviceSettings.h"

#include "qel/platform/mainloop.h"

#include <cstdlib>
#include <cstring>

namespace quorvel {

// Reaches the report readers of a device without a session.
struct TDevSettingsReaders {
    static bool Live(TDevSettings& s, TQelMsg* m) { return s.ReadBlock(*m, false); }
    static void Ack(TDevSettings& s, TQelMsg* m) { s.SettingsAck(1, m); }
    static void AreaAck(TDevSettings& s, TQelMsg* m) { s.AreaSettingsAck(1, 1, m); }
    static void Status(TDevSettings& s, TQelMsg* m) { s.ReadStatus(m); }
    static void Areas(TDevSettings& s, TQelMsg* m) { s.ReadAreas(*m); }
    static void AreaSettings(TDevSettings& s, TQelMsg* m) { s.ReadAreaSettings(1, m); }
};

namespace fuzz {

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int netmap_reports_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static qel::platform::HeadlessLoop loop;
    static qel::platform::ScopedMainLoop scope(loop);
    const std::uint8_t kind = data[0] % 9;
    TQelMsg* m = TQelMsg::createMsg(kind);
    m->Write(data + 1, size - 1);
    m->rewind();

    TQelDeviceSettings owner;
    TNetMapDevice dev;
    dev.name = "Fuzz";
    dev.DevObjID = 1;
    dev.DeviceType = TOvsDevType(18);
    TDevSettings s(dev, &owner);
    s.AddCollectArea(std::make_unique<TCollectAreaSettings>("final_storage_1", 1, 1));
    const std::size_t held = s.Settings.size();
    switch (kind) {
    case 0: {
        TQelNetworkMap map;
        map.NetworkMapNotification(m);
        if (TNetmapDeviceList* l = map.DeviceList()) check(l->Count() >= 0 && l->Count() <= int(size));
        break;
    }
    case 1: {
        TDeviceRelationMap rel(*m);
        check(rel.Malformed() || rel.SupportedDevices.size() <= size);
        break;
    }
    case 2: check(s.ReadDefaults(*m) || s.Settings.size() == held); break;
    case 3: check(TDevSettingsReaders::Live(s, m) || s.Settings.size() == held); break;
    case 4: TDevSettingsReaders::Ack(s, m); break;
    case 5: TDevSettingsReaders::AreaAck(s, m); break;
    case 6: TDevSettingsReaders::Status(s, m); break;
    case 7: TDevSettingsReaders::Areas(s, m); check(s.CollectAreaCount() <= int(size)); break;
    default: TDevSettingsReaders::AreaSettings(s, m); break;
    }
    m->release();
    return 0;
}

}  // namespace fuzz
}  // namespace quorvel
