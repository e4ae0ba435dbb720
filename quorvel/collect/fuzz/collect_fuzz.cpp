#include "collect_fuzz.h"

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/StatField.h"

#include "quorvel/client/QelPoster.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorvel::fuzz {

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

TQelMsg* message(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
    TQelMsg* m = TQelMsg::createMsg(type);
    m->Write(data, size);
    m->rewind();
    return m;
}

}  // namespace

int collect_readers_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t kind = data[0];
    ++data, --size;
    switch (kind % 4) {
    case 0: {
        std::string_view text(reinterpret_cast<const char*>(data), size);
        auto items = stats::EnumerationTexts(text);
        require(items.size() <= std::size_t(std::count(text.begin(), text.end(), '=')));
        break;
    }
    case 1: {
        TQelStream m(data, size);
        TCollectArea area("A", 1);
        TCollectAreaManager::ReadAreaSettings(m, area);
        require(m.Position() <= m.Size());
        require(area.FTablesWritten.size() <= size / 4 && area.FInlocIds.size() <= size / 6);
        break;
    }
    case 2: {
        // No server session: every logger is reported and skipped.
        TCollectAreaManager areas;
        TDataCollector collector;
        int errors = 0;
        areas.OnError = [&](void*, std::int32_t, const std::string&) { ++errors; };
        collector.OnError = areas.OnError;
        TQelMsg* m = message(105, data, size);
        areas.NetworkMapNotification(m);
        require(areas.LoggerList().empty());
        m->rewind();
        collector.NetworkMapNotification(m);
        require(collector.GetStations().empty());
        m->release();
        break;
    }
    case 3: {
        if (size < 2) return 0;
        stats::TField f("f", data[0], "f", data[1] & 1 ? "interval" : "", data[1]);
        TQelStream m(data + 2, size - 2);
        f.ReadValue(m);
        f.ToString();
        break;
    }
    }
    return 0;
}

}  // namespace quorvel::fuzz
