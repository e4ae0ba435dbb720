// A logger's tables through its data broker and device sessions:
// definitions 430 -> 431, data advise 405 -> 406 then 407 batches (each
// after a continue, 408), formatted advise 433 -> 434 then 435 batches (436
// continues or stops, 437), the data index 413 -> 414, table reset
// 354 -> 355, logger query 310 -> 311 and 313, variables 276 -> 277 and
// 1010 -> 1011. Records come from the scan clock (logger_tables.h).
//
// Outcomes of the stand-in: 1 done; 2 no such table (or column, for
// variables); 3 the column cannot be set; for a set variable, 6 when it
// could not be stored. Set values are kept with the station (state file)
// before 277 answers them.
#include <algorithm>
#include <cstring>

#include "engine.h"
#include "logger_tables.h"
#include "qel/platform/mirex_standin_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kExtDefGet = 430, kExtDefGetAck = 431;
constexpr std::uint32_t kTableAdviseStartAckEx = 439, kTableMonitorNotification = 1018;
constexpr std::uint32_t kAdviseStart = 405, kAdviseStartAck = 406, kAdviseNotification = 407,
                        kAdviseContinue = 408;
constexpr std::uint32_t kDataIndex = 413, kDataIndexAck = 414;
constexpr std::uint32_t kFmtStart = 433, kFmtStartAck = 434, kFmtNotification = 435, kFmtContinue = 436,
                        kFmtStopped = 437;
constexpr std::uint32_t kTableReset = 354, kTableResetAck = 355;
constexpr std::uint32_t kQueryStart = 310, kQueryStatus = 311, kQueryStop = 312, kQueryStopped = 313;
constexpr std::uint32_t kSetVariable = 276, kSetVariableAck = 277;
constexpr std::uint32_t kGetVariable = 1010, kGetVariableAck = 1011;
constexpr std::uint32_t kMaxBatch = 1000;

std::vector<std::uint32_t> read_subscripts(Reader& r) {
    std::uint32_t n = r.u32();
    if (n > r.left() / 4) throw Malformed("subscript count beyond the body");
    std::vector<std::uint32_t> subs(n);
    for (auto& s : subs) s = r.u32();
    return subs;
}

BrokerSession& broker_of(Session& s) {
    if (!s.broker) s.broker = std::make_shared<BrokerSession>();
    return *s.broker;
}

void write_column_def(Writer& w, const LoggerTable& t, const ColumnDef& col) {
    w.wstr(col.name).wstr(col.name).u32(col.type).u32(col.modifying).wstr(col.units).wstr(col.process);
    w.u32(std::uint32_t(col.dims.size()));
    for (auto d : col.dims) w.u32(std::uint32_t(d));
    if (col.dims.empty()) {
        w.u32(0);
    } else {  // one piece over the whole array
        std::uint32_t size = 1;
        for (auto d : col.dims) size *= std::uint32_t(d);
        w.u32(1).u32(size).u32(std::uint32_t(col.dims.size()));
        for (std::size_t i = 0; i < col.dims.size(); ++i) w.u32(1);
    }
    if (col.alias.empty()) {
        w.u32(0);
    } else {
        w.u32(1).wstr(col.alias).u32(std::uint32_t(col.dims.size()));
        for (std::size_t i = 0; i < col.dims.size(); ++i) w.u32(1);
        w.u32(1);
    }
    (void)t;
}

void extended_definition_get(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    Writer w;
    std::uint32_t outcome = c.forced_outcome.value_or(t ? 1 : 2);
    w.u32(transaction).u32(outcome);
    if (t && outcome == 1) {
        w.i64(t->interval_ns).u32(t->size).u32(t->size).u32(std::uint32_t(t->columns.size()));
        for (auto& col : t->columns) write_column_def(w, *t, col);
    }
    reply_when_due(c, kExtDefGetAck, w);
}

// The flat element of a column named by 1-based subscripts (the text of a
// text array by its first subscript); false when out of range.
bool element_of(const ColumnDef& col, const std::vector<std::uint32_t>& subs, std::uint32_t& out) {
    std::vector<std::int32_t> dims = col.dims;
    if (col.type == 11 && !dims.empty()) dims.pop_back();
    if (subs.size() != dims.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < dims.size(); ++i) {
        if (subs[i] < 1 || subs[i] > std::uint32_t(dims[i])) return false;
        out = out * std::uint32_t(dims[i]) + (subs[i] - 1);
    }
    return true;
}

// Reads a column list (count, then name, subscript count, subscripts) into
// the advise's columns, grouped by column in the order they first come.
// False when a column is unknown.
bool read_columns(Reader& r, const LoggerTable& t, BrokerAdvise& a) {
    std::uint32_t count = r.u32();
    if (count == 0) {
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            std::vector<std::uint32_t> all(t.elements(t.columns[i]));
            for (std::uint32_t e = 0; e < all.size(); ++e) all[e] = e;
            a.columns.emplace_back(i, std::move(all));
        }
        return true;
    }
    bool ok = true;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::string name = r.wstr();
        std::vector<std::uint32_t> subs = read_subscripts(r);
        const std::uint32_t n = std::uint32_t(subs.size());
        const ColumnDef* col = t.column(name);
        if (!col) {
            ok = false;
            continue;
        }
        const std::size_t index = std::size_t(col - t.columns.data());
        auto it = std::find_if(a.columns.begin(), a.columns.end(), [&](auto& p) { return p.first == index; });
        if (it == a.columns.end()) {
            a.columns.emplace_back(index, std::vector<std::uint32_t>{});
            it = a.columns.end() - 1;
        }
        if (n == 0) {
            it->second.clear();
            for (std::uint32_t e = 0; e < t.elements(*col); ++e) it->second.push_back(e);
        } else {
            std::uint32_t e = 0;
            if (!element_of(*col, subs, e))
                ok = false;
            else
                it->second.push_back(e);
        }
    }
    return ok;
}

// The extended column description (439): per run of consecutive elements
// of a column its name, type, command, units, process, description, the
// column's dimensions, the run's element count and its 1-based row-major
// start; a text column as one run over its whole block.
void write_extended_columns(Writer& w, const LoggerTable& t, const BrokerAdvise& a) {
    std::size_t at = w.size();
    w.u32(0);
    std::uint32_t entries = 0;
    auto entry = [&](const ColumnDef& col, std::uint32_t count, std::uint32_t start) {
        w.wstr(col.name).u32(col.type).u32(col.modifying).wstr(col.units).wstr(col.process).wstr(col.name);
        w.u32(std::uint32_t(col.dims.size()));
        for (auto d : col.dims) w.u32(std::uint32_t(d));
        w.u32(count).u32(start);
        ++entries;
    };
    for (auto& [index, elements] : a.columns) {
        const ColumnDef& col = t.columns[index];
        if (col.type == 11) {
            std::uint32_t all = 1;
            for (auto d : col.dims) all *= std::uint32_t(d);
            entry(col, all, 1);
            continue;
        }
        for (std::size_t i = 0; i < elements.size();) {
            std::size_t j = i + 1;
            while (j < elements.size() && elements[j] == elements[j - 1] + 1) ++j;
            entry(col, std::uint32_t(j - i), elements[i] + 1);
            i = j;
        }
    }
    w.patch_u32(at, entries);
}

void start_position(const LoggerTable& t, BrokerAdvise& a, std::uint32_t option, std::uint32_t recno) {
    const std::uint32_t oldest = t.records.empty() ? t.next_recno : t.records.front().recno;
    const std::uint32_t newest = t.records.empty() ? t.next_recno : t.records.back().recno;
    switch (option) {
        case 1:
            a.next_recno = std::max(recno, oldest);
            break;
        case 3:
            a.next_recno = newest;
            break;
        case 4:
            a.next_recno = t.next_recno;
            break;
        case 6:
            a.next_recno = newest + 1 - std::min(newest + 1 - oldest, std::max<std::uint32_t>(a.max_recs, 1));
            break;
        default:
            a.next_recno = oldest;
            break;
    }
}

void advise_start(Context& c) {
    if (status_broker_command(c)) return;
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    BrokerAdvise a;
    a.table = name;
    bool columns_ok = t ? read_columns(c.body, *t, a) : (read_columns(c.body, LoggerTable{}, a), false);
    a.max_recs = c.body.u32();
    c.body.u32();  // order: records come in the order they were taken
    c.body.boolean();
    std::uint32_t start = c.body.u32();
    c.body.u32();
    std::uint32_t recno = c.body.u32();
    c.body.i64();
    const bool description = c.body.boolean();
    const bool extended = c.body.boolean();
    std::uint32_t outcome = c.forced_outcome.value_or(!t ? 2 : columns_ok ? 1 : 3);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == 1 && extended) {
        write_extended_columns(w, *t, a);
    } else if (outcome == 1) {
        std::size_t at = w.size();
        w.u32(0);
        std::uint32_t entries = 0;
        for (auto& [index, elements] : a.columns) {
            const ColumnDef& col = t->columns[index];
            if (col.type == 11 && col.dims.size() < 2) {
                w.wstr(col.name).u32(col.type).u32(col.modifying).wstr(col.units).wstr(col.process);
                if (description) w.wstr(col.name);
                w.u32(0);
                ++entries;
                continue;
            }
            for (std::uint32_t e : elements) {
                w.wstr(col.name).u32(col.type).u32(col.modifying).wstr(col.units).wstr(col.process);
                if (description) w.wstr(col.name);
                std::string key = element_key(col, e);
                std::vector<std::uint32_t> subs;
                for (std::size_t p = key.find('('); p != std::string::npos && p + 1 < key.size();
                     p = key.find(',', p + 1))
                    subs.push_back(std::uint32_t(std::stoul(key.substr(p + 1))));
                w.u32(std::uint32_t(subs.size()));
                for (auto s : subs) w.u32(s);
                ++entries;
            }
        }
        w.patch_u32(at, entries);
    }
    if (outcome == 1) {
        start_position(*t, a, start, recno);
        auto& advises = broker_of(*c.session).advises;
        if (advises.size() >= kMaxAdvisesPerSession && !advises.count(transaction))
            throw Malformed("too many advises on the session");
        advises[transaction] = std::move(a);
    }
    reply_when_due(c, extended && outcome == 1 ? kTableAdviseStartAckEx : kAdviseStartAck, w);
    deliver_advises(c.engine);
}

void advise_continue(Context& c) {
    if (status_broker_command(c)) return;
    std::uint32_t transaction = c.body.u32();
    bool abort = c.body.boolean();
    auto& advises = broker_of(*c.session).advises;
    auto it = advises.find(transaction);
    if (it == advises.end() || it->second.formatted) return;
    if (abort)
        advises.erase(it);
    else
        it->second.waiting = false;
    deliver_advises(c.engine);
}

// What the values of each of the advise's columns follow, found once for a
// batch; empty when the table has values set by clients or live values, whose
// elements are looked up one by one.
std::vector<ValueKind> batch_kinds(const LoggerTable& t, const BrokerAdvise& a) {
    std::vector<ValueKind> kinds;
    if (!t.set_values.empty() || t.live) return kinds;
    for (auto& [index, elements] : a.columns) kinds.push_back(value_kind(t, t.columns[index]));
    return kinds;
}

// The values of one record for the advise's columns.
void write_record_values(Writer& w, const LoggerTable& t, const BrokerAdvise& a, const TableRecord& r,
                         const std::string& device, const std::vector<ValueKind>& kinds) {
    std::size_t k = 0;
    for (auto& [index, elements] : a.columns) {
        const ColumnDef& col = t.columns[index];
        const std::size_t at = k++;
        if (col.type != 11) {
            if (!kinds.empty()) {
                for (std::uint32_t el : elements) write_value(w, col.type, computed_value(kinds[at], t, col, el, r));
            } else {
                for (std::uint32_t el : elements) write_value(w, col.type, element_value(t, col, el, r));
            }
            continue;
        }
        // A text column: its whole block once.
        const bool two = col.dims.size() >= 2;
        const std::uint32_t texts = two ? std::uint32_t(col.dims[0]) : 1;
        const std::uint32_t len = std::uint32_t(col.dims.empty() ? 0 : col.dims.back());
        for (std::uint32_t k = 0; k < texts; ++k) {
            std::string text = element_text(t, col, k, device, &r);
            text.resize(len, '\0');
            w.raw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        }
    }
}

std::string csv_line(const LoggerTable& t, const BrokerAdvise& a, const TableRecord& r,
                     const std::string& device) {
    std::string line = std::to_string(r.stamp) + "," + std::to_string(r.recno);
    for (auto& [index, elements] : a.columns) {
        const ColumnDef& col = t.columns[index];
        for (std::uint32_t e : elements) {
            if (col.type == 11)
                line += ",\"" + element_text(t, col, e, device, &r) + "\"";
            else
                line += "," + std::to_string(element_value(t, col, e, r));
        }
    }
    return line + "\r\n";
}

void formatted_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    BrokerAdvise a;
    a.table = name;
    a.formatted = true;
    bool columns_ok = t ? read_columns(c.body, *t, a) : (read_columns(c.body, LoggerTable{}, a), false);
    a.max_recs = c.body.u32();
    c.body.u32();
    std::uint32_t start = c.body.u32();
    c.body.u32();
    std::uint32_t recno = c.body.u32();
    c.body.i64();
    c.body.u32();  // format: the stand-in writes comma-separated lines
    c.body.u32();
    std::string station = c.body.wstr();
    std::string reported = c.body.wstr();
    c.body.u32();
    std::uint32_t outcome = c.forced_outcome.value_or(!t ? 2 : columns_ok ? 1 : 3);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == 1) {
        std::string header = "\"TOA5\",\"" + (station.empty() ? d->name : station) + "\",\"" +
                             (reported.empty() ? name : reported) + "\"\r\n\"TIMESTAMP\",\"RECORD\"";
        for (auto& [index, elements] : a.columns)
            for (std::uint32_t e : elements) header += ",\"" + element_key(t->columns[index], e) + "\"";
        header += "\r\n";
        w.raw(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
        start_position(*t, a, start, recno);
        auto& advises = broker_of(*c.session).advises;
        if (advises.size() >= kMaxAdvisesPerSession && !advises.count(transaction))
            throw Malformed("too many advises on the session");
        advises[transaction] = std::move(a);
    }
    reply_when_due(c, kFmtStartAck, w);
    deliver_advises(c.engine);
}

void formatted_continue(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool abort = c.body.boolean();
    auto& advises = broker_of(*c.session).advises;
    auto it = advises.find(transaction);
    if (it == advises.end() || !it->second.formatted) return;
    if (abort) {
        advises.erase(it);
        Writer w;
        w.u32(transaction).u32(1);
        c.reply(kFmtStopped, w);
        return;
    }
    it->second.waiting = false;
    deliver_advises(c.engine);
}

void data_index(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    std::uint32_t outcome = c.forced_outcome.value_or(t ? 1 : 2);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == 1) {
        // Ranges of records held: first and last record number and time.
        if (t->records.empty()) {
            w.u32(0);
        } else {
            w.u32(1).u32(t->records.front().recno).u32(t->records.back().recno);
            w.i64(t->records.front().stamp).i64(t->records.back().stamp);
        }
    }
    reply_when_due(c, kDataIndexAck, w);
}

void table_reset(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    std::uint32_t outcome = c.forced_outcome.value_or(t ? 1 : 2);
    if (t && outcome == 1) t->records.clear();
    Writer w;
    w.u32(transaction).u32(outcome);
    reply_when_due(c, kTableResetAck, w);
}

void query_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::uint32_t mode = c.body.u32();
    std::int64_t begin_date = c.body.i64();
    std::int64_t end_date = c.body.i64();
    std::uint32_t num_recs = c.body.u32();
    std::uint32_t begin_rec = c.body.u32();
    std::uint32_t end_rec = c.body.u32();
    c.body.boolean();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    std::uint32_t outcome = c.forced_outcome.value_or(t ? 1 : 2);
    Writer w;
    w.u32(transaction).u32(outcome).wstr(name);
    std::vector<std::uint32_t> found;
    if (t && outcome == 1)
        for (auto& r : t->records) {
            bool in = mode == 1                              ? r.stamp >= begin_date && r.stamp <= end_date
                      : end_rec >= begin_rec && end_rec != 0 ? r.recno >= begin_rec && r.recno <= end_rec
                                                             : true;
            if (in) found.push_back(r.recno);
        }
    if (mode != 1 && end_rec == 0 && num_recs < found.size())
        found.erase(found.begin(), found.end() - num_recs);
    w.u32(std::uint32_t(found.size()));
    if (!found.empty()) w.u32(found.front()).u32(found.back());
    reply_when_due(c, kQueryStatus, w);
    Writer stopped;
    stopped.u32(transaction).u32(outcome);
    reply_when_due(c, kQueryStopped, stopped);
}

void query_stop(Context& c) {
    c.body.u32();  // a query is answered at once: nothing is left to stop
    session_device(c);
}

// The logger keeps what a client sets over a restart: the value is stored
// with the station before it is acknowledged. 1 when stored; 3 (it cannot
// be set) beyond the values or the text length a logger keeps; 6 when it
// could not be stored.
std::uint32_t keep_variable(Context& c, const Device& d, const std::string& table, const std::string& key,
                            const std::optional<std::string>& text, double value, const LoggerTable& t) {
    const std::uint32_t from = set_value_first_record(t);
    // The values set before, which records still kept hold.
    std::vector<std::pair<std::uint32_t, double>> earlier;
    if (auto before = t.set_values.find(key); !text && before != t.set_values.end())
        for (auto& [first, v] : before->second.since)
            if (first < from) earlier.emplace_back(first, v);
    if (earlier.size() > StationState::kMaxEarlier)
        earlier.erase(earlier.begin(), earlier.end() - std::ptrdiff_t(StationState::kMaxEarlier));
    constexpr std::uint32_t kKept = 1, kCannotBeSet = 3, kNotStored = 6;
    const StationState& st = c.engine.world().stations[d.id];
    auto kept = st.variables.find(table);
    const bool known =
        kept != st.variables.end() && (text ? kept->second.texts.count(key) : kept->second.values.count(key)) != 0;
    if ((!known && st.variable_count() >= StationState::kMaxVariables) ||
        (text && text->size() > StationState::kMaxVariableText))
        return kCannotBeSet;
    const std::uint32_t id = d.id;
    const bool stored = c.engine.commit([&](World& w) {
        StationState::Variables& mine = w.stations[id].variables[table];
        if (text)
            mine.texts[key] = *text;
        else
            mine.values[key] = value;
        mine.since[key] = from;
        if (earlier.empty())
            mine.earlier.erase(key);
        else
            mine.earlier[key] = earlier;
    });
    return stored ? kKept : kNotStored;
}

void set_variable(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::string column = c.body.wstr();
    std::uint32_t type = c.body.u32();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    const ColumnDef* col = t ? t->column(column) : nullptr;
    // A text: the dimension count, the subscripts of the string (one fewer)
    // and the character position; other values: one subscript per dimension.
    std::vector<std::uint32_t> subs = read_subscripts(c.body);
    if (type == 11 && !subs.empty()) subs.pop_back();
    std::uint32_t outcome = !col ? 2 : col->modifying == 0 ? 3 : 1;
    std::uint32_t element = 0;
    if (col && !subs.empty() && !element_of(*col, subs, element)) outcome = 2;
    std::optional<std::string> text;
    double v = 0;
    if (type == 11)
        text = c.body.astr();
    else
        v = read_variable_value(c.body, type);
    if (outcome == 1) outcome = keep_variable(c, *d, name, element_key(*col, element), text, v, *t);
    if (outcome == 1) {
        // From the newest record on: the ones made before keep what they hold.
        const std::uint32_t from = set_value_first_record(*t);
        if (text)
            t->set_texts[element_key(*col, element)].set(from, *text);
        else
            t->set_values[element_key(*col, element)].set(from, v);
    }
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(outcome));
    reply_when_due(c, kSetVariableAck, w);
}

void get_variable(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::string column = c.body.wstr();
    std::vector<std::uint32_t> subs = read_subscripts(c.body);
    const std::uint32_t n = std::uint32_t(subs.size());
    std::uint32_t swath = c.body.u32();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    const ColumnDef* col = t ? t->column(column) : nullptr;
    std::uint32_t element = 0;
    bool ok = col && (n == 0 || element_of(*col, subs, element));
    std::uint32_t outcome = c.forced_outcome.value_or(ok ? 1 : 2);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == 1 && ok) {
        w.u32(col->type);
        if (col->type == 11) {
            // As many bytes as the first dimension (the length of a single text).
            std::string text = element_text(*t, *col, element, d->name);
            const std::uint32_t len = std::uint32_t(col->dims.empty() ? 0 : col->dims.back());
            text.resize(len, '\0');
            w.u32(len).raw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        } else {
            const std::uint32_t total = t->elements(*col);
            const std::uint32_t count = std::min(std::max(swath, 1u), total - element);
            w.u32(count);
            for (std::uint32_t e = element; e < element + count; ++e)
                write_value(w, col->type, current_element_value(*t, *col, e));
        }
    }
    reply_when_due(c, kGetVariableAck, w);
}

}  // namespace

// An acknowledgement, held back when the tests gave its type a delay.
void reply_when_due(Context& c, std::uint32_t type, Writer& w) {
    VirtualClock& clock = c.engine.world().clock;
    auto delay = clock.delays_ms.find(type);
    if (delay != clock.delays_ms.end() && delay->second > 0 && c.session->device) {
        c.session->device->held.push_back({clock.now_ms + delay->second, type, w.take()});
        return;
    }
    c.reply(type, w);
}

void deliver_advises(Engine& e) {
    World& world = e.world();
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.broker || s.broker->status || !s.device) return;
        const Device* d = world.device_by_id(s.device->device);
        if (!d) return;
        for (auto& [transaction, a] : s.broker->advises) {
            if (a.waiting) continue;
            LoggerTable* t = find_logger_table(world, *d, a.table);
            if (!t) continue;
            std::vector<const TableRecord*> batch;
            const std::uint32_t most = a.max_recs == 0 ? kMaxBatch : std::min(a.max_recs, kMaxBatch);
            // The records are in number order: the batch starts at the first
            // one due and takes the next ones.
            auto from = std::lower_bound(t->records.begin(), t->records.end(), a.next_recno,
                                         [](const TableRecord& r, std::uint32_t n) { return r.recno < n; });
            for (; from != t->records.end() && batch.size() < most; ++from) batch.push_back(&*from);
            if (batch.empty()) continue;
            Writer w;
            // About what the batch takes: the record heads and 8 bytes a value.
            std::size_t per_record = 20;
            for (auto& [index, elements] : a.columns) per_record += 8 * elements.size();
            w.reserve(16 + batch.size() * per_record);
            w.u32(transaction);
            const std::vector<ValueKind> kinds = a.formatted ? std::vector<ValueKind>{} : batch_kinds(*t, a);
            if (a.monitor) {
                w.u32(std::uint32_t(batch.size()));
                for (auto* r : batch) {
                    w.u32(r->recno).u32(0).i64(r->stamp).u32(0);
                    write_record_values(w, *t, a, *r, d->name, kinds);
                }
            } else if (a.formatted) {
                for (auto* r : batch) {
                    std::string line = csv_line(*t, a, *r, d->name);
                    w.raw(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
                }
            } else {
                w.u32(1).u32(std::uint32_t(batch.size()));
                for (auto* r : batch) {
                    w.u32(r->recno).u32(0).i64(r->stamp).u32(0);
                    write_record_values(w, *t, a, *r, d->name, kinds);
                }
            }
            a.next_recno = batch.back()->recno + 1;
            a.waiting = !a.monitor;
            e.send(l, s.number,
                   a.monitor     ? kTableMonitorNotification
                   : a.formatted ? kFmtNotification
                                 : kAdviseNotification,
                   w.bytes());
        }
    });
}

void on_scan_clock(Engine& e) {
    if (scan_logger_tables(e.world(), e.world().clock.now_ms)) deliver_advises(e);
}

std::optional<std::uint64_t> scan_clock_due(Engine& e) {
    World& world = e.world();
    if (!world.logger_tables) return std::nullopt;
    std::optional<std::uint64_t> due;
    // A table's records are made when the clock next moves for any reason;
    // unwatched, it still moves before more fall due than a step catches up.
    for (const auto& [id, tables] : world.logger_tables->by_device)
        for (const auto& t : tables) {
            const std::uint64_t step = std::uint64_t(std::max<std::int64_t>(t.interval_ns / 1000000, 1));
            keep_earliest(due, t.next_due_ms + step * (kMaxScanCatchUp / 2));
        }
    // A table that an advise waits on is due at its next record.
    e.for_each_session([&](Link&, Session& s) {
        if (!s.broker || s.broker->status || !s.device) return;
        const Device* d = world.device_by_id(s.device->device);
        if (!d) return;
        for (const auto& [transaction, a] : s.broker->advises) {
            if (a.waiting) continue;
            if (const LoggerTable* t = find_logger_table(world, *d, a.table)) keep_earliest(due, t->next_due_ms);
        }
    });
    return due;
}

void register_table_data_handlers(Engine& e) {
    e.add_handler(kExtDefGet, {extended_definition_get, true});
    e.add_handler(kAdviseStart, {advise_start, true});
    e.add_handler(kAdviseContinue, {advise_continue, false});
    e.add_handler(kFmtStart, {formatted_start, true});
    e.add_handler(kFmtContinue, {formatted_continue, false});
    e.add_handler(kDataIndex, {data_index, true});
    e.add_handler(kTableReset, {table_reset, true});
    e.add_handler(kQueryStart, {query_start, true});
    e.add_handler(kQueryStop, {query_stop, false});
    e.add_handler(kSetVariable, {set_variable, true});
    e.add_handler(kGetVariable, {get_variable, true});
}

bool add_wide_logger_table(StandInServer& server, const std::string& device, const std::string& table,
                           std::uint32_t fields, std::uint32_t records) {
    static constexpr std::uint32_t kTypes[] = {9, 9, 9, 9, 6, 3, 2, 10, 18, 32};
    bool found = false;
    Engine& e = server.engine();
    e.call([&] {
        World& w = e.world();
        const Device* d = w.find_device(device);
        std::vector<LoggerTable>* tables = d ? logger_tables(w, *d) : nullptr;
        if (!tables) return;
        found = true;
        LoggerTable t;
        t.name = table;
        t.size = std::max<std::uint32_t>(records, 1);
        for (std::uint32_t f = 0; f < fields; ++f) {
            ColumnDef c;
            c.name = "F" + std::to_string(f);
            c.type = kTypes[f % std::size(kTypes)];
            t.columns.push_back(std::move(c));
        }
        const std::uint64_t step = std::uint64_t(t.interval_ns / 1000000);
        const std::uint64_t newest = w.clock.now_ms / step;
        const std::uint64_t first = newest + 1 - std::min<std::uint64_t>(records, newest + 1);
        const std::int64_t offset = logger_clock_offset(w, d->id);
        for (std::uint64_t r = first; r <= newest && records; ++r)
            t.records.push_back({std::uint32_t(r), logger_stamp(scan_stamp(r * step), offset)});
        t.next_recno = std::uint32_t(newest + 1);
        start_table_at(t, (newest + 1) * step, offset);
        auto same = std::find_if(tables->begin(), tables->end(), [&](const LoggerTable& x) { return x.name == table; });
        if (same != tables->end())
            *same = std::move(t);
        else
            tables->push_back(std::move(t));
    });
    return found;
}

}  // namespace qel::mirex
