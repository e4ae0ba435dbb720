#include "collect_fuzz.h"

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/DataTables.h"
#include "quorvel/collect/FileManager.h"
#include "quorvel/collect/RemoteFileDialog.h"
#include "quorvel/collect/StatField.h"
#include "quorvel/collect/StatisticTools.h"
#include "quorvel/collect/StatusSummaryDefs.h"

#include "quorvel/client/QelPoster.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorvel::fuzz {

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// The next part of the input: a 2-byte big-endian length, then that many bytes.
TQelStream part(const std::uint8_t*& data, std::size_t& size) {
    if (size < 2) {
        size = 0;
        return TQelStream();
    }
    std::size_t n = std::min<std::size_t>((std::size_t(data[0]) << 8) | data[1], size - 2);
    TQelStream out(data + 2, n);
    data += 2 + n;
    size -= 2 + n;
    return out;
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
    switch (kind % 16) {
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
    case 4: {  // 401: tables and change codes
        TQelStream m(data, size);
        std::vector<std::pair<std::string, std::int32_t>> tables;
        ReadTableChanges(m, tables);
        require(tables.size() <= size / 8);
        break;
    }
    case 5:    // 431 definition, 406 acknowledgement, 407 records of one table
    case 6: {  // the same with the collector's text values
        TTable table(nullptr, "T", 1);
        TQelStream def = part(data, size);
        TQelStream ack = part(data, size);
        table.StoreDefinition(def);
        table.ReadAdviseAck(ack);
        require(table.FieldList.size() <= 3 + def.Size() / 36 + ack.Size() / 24);
        std::uint64_t names = 0;
        for (auto& f : table.FieldList) {
            const std::string e = f->ExpandArray();
            names += std::uint64_t(std::count(e.begin(), e.end(), '\n'));
        }
        require(names <= (1u << 16) * table.FieldList.size());
        TQelStream recs(data, size);
        const std::uint32_t count = recs.readUInt31();
        if (table.StoreRecords(recs, count))
            for (auto& f : table.FieldList)
                for (auto& [index, d] : f->FDataList) {
                    require(d.ValueList.size() == count);
                    if (kind % 16 == 6 && count) {
                        try {
                            f->GetStrDataValue(index, 0);
                        } catch (const std::invalid_argument&) {
                        }
                    }
                }
        break;
    }
    case 7: {  // a statistics acknowledgement's field list, then records
        if (size < 1) return 0;
        stats::TTable table(nullptr, "W_std");
        table.FSendDescription = data[0] & 1;
        const bool extended = data[0] & 2;
        ++data, --size;
        TQelStream ack = part(data, size);
        stats::ReadFieldList(table, ack, extended, std::vector<std::string>(35, "c"));
        require(table.statFields.size() <= ack.Size() / 24);
        TQelStream recs(data, size);
        while (recs.Remaining() > 0 && stats::ReadRecord(table, recs)) {
            for (auto& f : table.statFields) f->ToString();
        }
        break;
    }
    case 8: {  // 1011: a variable's values
        if (size < 1) return 0;
        TQelStream m(data + 1, size - 1);
        std::vector<TQelVariant> values;
        if (ReadVariableValues(m, data[0], values)) require(values.size() <= std::max<std::size_t>(size, 1u << 16));
        break;
    }
    case 9: {  // element names
        std::string_view text(reinterpret_cast<const char*>(data), size);
        std::string name, index;
        ParseArray(text, name, index);
        require(name.size() + index.size() <= size + 1);
        break;
    }
    case 10: {  // 291: a logger's file listing after transaction and outcome
        TQelStream m(data, size);
        std::vector<std::string> devices;
        std::vector<std::unique_ptr<filemanager::TFile>> files;
        std::string running, powerup;
        filemanager::TStation::ReadFileList(m, devices, files, running, powerup);
        require(m.Position() <= m.Size() && files.size() <= size / 8);
        break;
    }
    case 11: {  // 910: a folder listing's elements on the server computer
        TQelStream m(data, size);
        std::vector<TElementRecord> elements;
        TRemoteFileModel::ReadElements(m, elements);
        require(m.Position() <= m.Size() && elements.size() <= size / 12);
        break;
    }
    case 12: {  // a status summary definition file
        summary::TStatusFieldsMap map;
        const bool ok = map.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
        require(ok || (map.DeviceCount() == 0 && !map.LastError().empty()));
        for (std::int32_t code = 0; code <= 67; ++code) (void)map.getDevice(static_cast<TOvsDevType>(code));
        break;
    }
    }
    return 0;
}

}  // namespace quorvel::fuzz
