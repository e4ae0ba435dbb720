#include "logs_fuzz.h"

#include "quorvel/netmap/LogMonitor.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <string_view>

namespace quorvel::fuzz {

int logs_reports_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t kind = data[0];
    ++data, --size;
    if (kind % 4 == 3) {
        TQelStream body;
        body.Write(data, size);
        body.rewind();
        std::vector<std::string> lines;
        bool endOfLog = false;
        const bool atEnd = TLowLogDevice::RenderLowLevelLog(body, lines, endOfLog);
        // A record takes at least thirteen bytes; every line is one record.
        if (lines.size() > size / 13) std::abort();
        for (const std::string& l : lines)
            if (l.size() < 20 || (l.compare(0, 3, "R: ") != 0 && l.compare(0, 3, "T: ") != 0)) std::abort();
        if (atEnd && body.Remaining() != 0) std::abort();
        return 0;
    }
    if (kind % 4 == 1) {
        std::uint32_t type = 0;
        std::string time, station, msg;
        const std::string_view line(reinterpret_cast<const char*>(data), size);
        TLogMonitor::ParseMessage(line, type, time, station, msg);
        // Every part comes from the line; nothing is made up.
        if (time.size() > line.size() || station.size() > line.size() || msg.size() > line.size()) std::abort();
        return 0;
    }
    TQelMsg* msg = TQelMsg::createMsg(kind % 4 == 0 ? 116 : 105);
    msg->Write(data, size);
    msg->rewind();
    TLogMonitor mon;
    if (kind % 4 == 0) {
        mon.LogAdviseNotification(1, true, msg);
        // A record takes at least twelve bytes of the body.
        if (mon.RecordCount() > size / 12) std::abort();
        for (std::size_t i = 0; i < mon.RecordCount(); ++i) (void)mon.GetMessage(static_cast<int>(i));
        (void)mon.GetFilteredMessages();
    } else {
        mon.NetworkMapNotification(msg);
        if (mon.DeviceCount() != 0) std::abort();  // no server: no sessions
    }
    msg->release();
    return 0;
}

}  // namespace quorvel::fuzz
