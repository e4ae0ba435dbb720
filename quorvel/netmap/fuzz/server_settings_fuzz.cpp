#include "server_settings_fuzz.h"

#include "quorvel/netmap/ServerSettings.h"

#include <cstdlib>

namespace quorvel::fuzz {

int server_settings_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t kind = data[0] % 5;
    TQelMsg* m = TQelMsg::createMsg(102);
    m->Write(data + 1, size - 1);
    m->rewind();
    TServerSettings s;
    std::size_t text = 0;
    s.OnSnapShotRestored = [&](void*, std::uint32_t, const std::string& f, const std::string& e) {
        text = f.size() + e.size();
    };
    switch (kind) {
    case 0:
        s.SettingsNotification(m);
        // Texts never outgrow the bytes they came from (CR LF added per path).
        if (s.AutoBackupExtraPaths().size() > 2 * size || s.WorkingDir().size() > size) std::abort();
        break;
    case 1: s.SetSettingsAck(1, m); break;
    case 2: s.LockNetworkStoppedNotification(1, data[0] / 5 % 6, m); break;
    case 3: s.CreateBackupFileAck(1, 1, m); break;
    default:
        s.RestoreSnapshotAck(1, 1 + data[0] / 5 % 2, m);
        if (text > 3 * size) std::abort();
        break;
    }
    m->release();
    return 0;
}

}  // namespace quorvel::fuzz
