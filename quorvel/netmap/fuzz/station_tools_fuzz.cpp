#include "station_tools_fuzz.h"

#include "quorvel/netmap/StationTools.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/os.h"

#include <cstdlib>
#include <filesystem>

namespace quorvel::fuzz {

namespace {

// Reply types the station proxy reads beyond their leading fields.
constexpr std::uint32_t kReplies[] = {256, 208, 278, 274, 234, 236, 305, 231, 1043};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int station_tools_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static qel::platform::HeadlessLoop loop;
    static qel::platform::ScopedMainLoop scope(loop);
    const std::size_t kind = data[0] % (std::size(kReplies) + 1);
    TStationTools tools;
    tools.OnError = [](void*, std::int32_t code, const std::string&) { check(code >= 0 && code <= 5); };
    if (kind == 0) {
        TQelMsg* m = TQelMsg::createMsg(105);
        m->Write(data + 1, size - 1);
        m->rewind();
        tools.NetworkMapNotification(m);
        check(tools.Stations().empty());   // no server: no proxy is made
        m->release();
        return 0;
    }
    // A station proxy on a router without a transport: what it sends goes
    // nowhere, what it reads comes from the input.
    TQelMsgRouter router;
    TQelOrvaneProxy server;
    server.openSession(&router);
    TStationProxy proxy(&server, &tools, 1, TOrvaneDevice::IntToDevType(7), "Fuzz");
    const auto target = std::filesystem::temp_directory_path() /
                        ("qel-station-fuzz-" + std::to_string(qel::platform::process_id()) + ".bin");
    proxy.FReceivingFileName = target.string();
    TQelMsg* m = TQelMsg::createMsg(kReplies[kind - 1]);
    m->Write(data + 1, size - 1);
    m->rewind();
    proxy.onMessage(m);
    check(m->Position() <= m->Size());
    m->release();
    tools.dldFile.reset();
    std::error_code ec;
    std::filesystem::remove(target, ec);
    return 0;
}

}  // namespace quorvel::fuzz
