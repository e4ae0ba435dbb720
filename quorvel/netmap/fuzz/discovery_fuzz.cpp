#include "discovery_fuzz.h"

#include "quorvel/netmap/ModemSettings.h"
#include "quorvel/netmap/QelDeviceOptions.h"
#include "quorvel/netmap/QelUDP.h"
#include "quorvel/netmap/TrellanTool.h"

#include <cstdlib>

namespace quorvel::fuzz {

namespace {

// No reader makes more entries than its body has bytes.
void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int discovery_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TQelMsg* m = TQelMsg::createMsg(1);
    m->Write(data + 1, size - 1);
    m->rewind();
    TQelDeviceOptions options;
    TDeviceOptionsSingleton& s = options.Shared();
    switch (data[0] % 9) {
    case 0: s.ListComPortsAck(1, 1, m); Check(s.ComPortNames().size() <= size / 4); break;
    case 1: s.EnumerateCountriesAck(1, 1, m); Check(s.Countries().size() <= size / 8); break;
    case 2: s.ModemEnumerateAck(1, m); Check(s.ModemNames().size() <= size / 4); break;
    case 3: s.GetCurrentLocaleAck(1, m); Check(s.AreaCode().size() <= size); break;
    case 4: s.EnumerateTAPILinesLineAddedNotification(1, m); break;
    case 5: {
        TModemSettings ms;
        ms.ModemEnumerateAck(1, m);
        Check(ms.ModemCount() <= static_cast<int>(size / 4));
        break;
    }
    case 6: {
        TUDPInfo info;
        info.Read(m);
        Check(info.Parameters.size() <= size / 8);
        break;
    }
    case 7: Check(TLink::ReadList(m).size() <= size / TLink::kWireSize); break;
    default: {
        TTrellanTool tool;
        tool.SettingsNotification(m);
        break;
    }
    }
    m->release();
    return 0;
}

}  // namespace quorvel::fuzz
