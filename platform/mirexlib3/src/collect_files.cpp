// What a manual poll (230) writes: for each collect area of the logger
// whose schedule is enabled (setting 2), the records of its table that are
// new since the last poll go to the area's data file.
//
// The file is named by setting 17 ("%a\%s_%n.dat" by default: %a the
// server's data folder (below), %s the station, %n the area; "\" and "/"
// both separate folders) and kept inside the data folder: a name that
// leaves it, or that the file system does not take (a part over 255 bytes,
// the whole over 4095), fails the poll with outcome 9. Without a data
// folder nothing is written. Setting 16 says how: 1 no file, 2
// append, 3 overwrite, 4 a unique name ("_1", "_2" ... before the
// extension). The expanded name goes to setting 21 (also whenever the
// area's settings are first reported or setting 17 changes), the file written last
// to setting 36, the number of the next record to collect to setting 13.
//
// The file is written in the format the area's settings name. Table-based
// loggers, setting 28 ("tableFileFormat"): 1 data lines without a header
// (also for the formats the stand-in does not write: 5 ODxP, 6 CSV,
// 7 QELXML), 2 the TQACI1 header of 2 lines, 3 the TQA5 header of 4 lines,
// 4 the TQB1 header of 5 lines and binary records. A header goes only into
// a file that is new or empty. Text records:
//   "2026-12-17 09:48:54",<record>,<value>,...
// (the time as the format's date-time text, fractions of a second when
// there are any); texts are left out. TQB1 records: seconds and
// nanoseconds since 1990 (SecNano, big-endian), the record number (ULONG,
// the little-endian unsigned type of that name), each value as IEEE4
// (big-endian). Array-based loggers' final-storage areas, setting 6
// ("fsOutputFormat"): each record one array, its values (the array id
// first) separated by commas, or by spaces for 3 (printable); 1 (binary) is
// written as comma-separated text.
//
// The data folder (%a) is the server's application folder (setting 25; the
// working folder, setting 24, when it has none): the program hosting the
// server names it, so collected data lands beside the program's own files
// rather than among the server's.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine.h"
#include "logger_tables.h"
#include "qel/platform/files.h"

namespace qel::mirex {

namespace {

namespace cf_fs = std::filesystem;

constexpr std::uint32_t kCfSchedule = 2, kCfFsFormat = 6, kCfLastRecord = 13, kCfOption = 16, kCfName = 17,
                        kCfExpanded = 21, kCfTableFormat = 28, kCfLastFile = 36;
constexpr std::uint32_t kCfNoHeader = 1, kCfTqaci1 = 2, kCfTqa5 = 3, kCfTqb1 = 4, kCfPrintable = 3;

bool cf_bool(const CollectArea& a, std::uint32_t id) {
    auto it = a.settings.find(id);
    if (it == a.settings.end() || it->second.empty()) return false;
    return it->second[0] != 0;
}

std::uint32_t cf_u32(const CollectArea& a, std::uint32_t id, std::uint32_t def) {
    auto it = a.settings.find(id);
    if (it == a.settings.end() || it->second.size() != 4) return def;
    Reader r(it->second);
    return r.u32();
}

std::string cf_text(const CollectArea& a, std::uint32_t id) {
    auto it = a.settings.find(id);
    if (it == a.settings.end()) return std::string();
    try {
        Reader r(it->second);
        return r.astr();
    } catch (const Malformed&) {
        return std::string();
    }
}

// What the file system takes: each part of a name at most kCfMaxPart
// bytes, the whole at most kCfMaxPath ("\\" and "/" both separate parts).
constexpr std::size_t kCfMaxPart = 255, kCfMaxPath = 4095;

bool cf_name_fits(const std::string& name) {
    if (name.size() > kCfMaxPath) return false;
    std::size_t part = 0;
    for (char ch : name) {
        part = ch == '/' || ch == '\\' ? 0 : part + 1;
        if (part > kCfMaxPart) return false;
    }
    return true;
}

// The output name with %a, %s and %n expanded and "\" turned into "/";
// empty when it does not stay inside the working folder.
std::string cf_expand(const std::string& pattern, const std::string& dir, const std::string& station,
                      const std::string& area) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char ch = pattern[i];
        if (ch == '%' && i + 1 < pattern.size()) {
            char k = pattern[++i];
            if (k == 'a')
                out += dir;
            else if (k == 's')
                out += station;
            else if (k == 'n')
                out += area;
            else
                out += k;
        } else {
            out += ch == '\\' ? '/' : ch;
        }
    }
    if (out.empty() || dir.empty() || !cf_name_fits(out)) return std::string();
    cf_fs::path p(out);
    if (p.is_relative()) p = cf_fs::path(dir) / p;
    cf_fs::path base = cf_fs::path(dir).lexically_normal();
    p = p.lexically_normal();
    auto rel = p.lexically_relative(base);
    if (rel.empty() || *rel.begin() == ".." || rel == "." || !cf_name_fits(p.string())) return std::string();
    return p.string();
}

// True when nothing stands at the path; a name the file system cannot
// look up counts as taken.
bool cf_free(const cf_fs::path& path) {
    std::error_code ec;
    const cf_fs::file_status st = cf_fs::symlink_status(path, ec);
    return st.type() == cf_fs::file_type::not_found;
}

std::string cf_unique(const std::string& path) {
    if (cf_free(path)) return path;
    cf_fs::path p(path);
    std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 1; n < 100000; ++n) {
        cf_fs::path c = p.parent_path() / (stem + "_" + std::to_string(n) + ext);
        if (!cf_name_fits(c.string())) return std::string();
        if (cf_free(c)) return c.string();
    }
    return std::string();
}

Bytes cf_astr(const std::string& s) {
    Writer w;
    w.astr(s);
    return w.take();
}

Bytes cf_u32v(std::uint32_t v) {
    Writer w;
    w.u32(v);
    return w.take();
}


// The folder %a names: the application folder, else the working folder.
std::string cf_data_dir(Engine& e) {
    constexpr std::uint32_t kAppFolder = 25;
    auto it = e.world().settings.find(kAppFolder);
    if (it != e.world().settings.end()) try {
            Reader r(it->second);
            std::string app = r.astr();
            if (!app.empty()) return app;
        } catch (const Malformed&) {
        }
    return server_work_dir(e);
}

// A record's time as the data files write it: "2026-12-17 09:48:54", with
// the fraction of a second when there is one.
std::string cf_time_text(std::int64_t ns_since_1990) {
    constexpr std::int64_t kUnixTo1990Seconds = 631152000, kNs = 1000000000;
    std::int64_t seconds = ns_since_1990 / kNs, fraction = ns_since_1990 % kNs;
    if (fraction < 0) fraction += kNs, --seconds;
    std::time_t t = std::time_t(seconds + kUnixTo1990Seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    std::string out = text;
    if (fraction) {
        char digits[16];
        std::snprintf(digits, sizeof digits, ".%09lld", static_cast<long long>(fraction));
        std::string f = digits;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out;
}

std::string cf_quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// A header line of quoted fields.
std::string cf_line(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + cf_quoted(fields[i]);
    return out + "\r\n";
}

void cf_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void cf_le32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) out += char((v >> shift) & 0xFF);
}

// The header of a table-based logger's file in the format, lines ending
// in CR LF; empty for data without a header.
std::string cf_table_header(World& w, const Device& d, const LoggerTable& table, std::uint32_t format) {
    if (format != kCfTqaci1 && format != kCfTqa5 && format != kCfTqb1) return std::string();
    std::vector<std::string> names{"TIMESTAMP", "RECORD"}, units{"TS", "RN"}, processes{"", ""},
        types{"SecNano", "ULONG"};
    for (auto& col : table.columns)
        if (col.type != 11)
            for (std::uint32_t el = 0; el < table.elements(col); ++el) {
                names.push_back(element_key(col, el));
                units.push_back(col.units);
                processes.push_back(col.process);
                types.push_back("IEEE4");
            }
    if (format == kCfTqaci1) return cf_line({"TQACI1", d.name, table.name}) + cf_line(names);
    const StationState& st = w.stations[d.id];
    const std::string program = st.has_program ? st.program_name : std::string("No Program");
    std::string out = cf_line({format == kCfTqb1 ? "TQB1" : "TQA5", d.name, "SIM" + std::to_string(d.type),
                               std::to_string(d.id), "Std.01", program, "0", table.name});
    out += cf_line(names) + cf_line(units) + cf_line(processes);
    if (format == kCfTqb1) out += cf_line(types);
    return out;
}

// One record of a table-based logger's file; the values counted.
void cf_table_record(std::string& out, const LoggerTable& table, const TableRecord& rec, std::uint32_t format,
                     std::uint32_t& values) {
    if (format == kCfTqb1) {
        constexpr std::int64_t kNs = 1000000000;
        cf_be32(out, std::uint32_t(rec.stamp / kNs));
        cf_be32(out, std::uint32_t(rec.stamp % kNs));
        cf_le32(out, rec.recno);
    } else {
        out += cf_quoted(cf_time_text(rec.stamp)) + "," + std::to_string(rec.recno);
    }
    for (auto& col : table.columns) {
        if (col.type == 11) continue;  // texts are left out
        for (std::uint32_t el = 0; el < table.elements(col); ++el, ++values) {
            const double v = element_value(table, col, el, rec.recno);
            if (format == kCfTqb1) {
                const float f = float(v);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                cf_be32(out, bits);
            } else {
                std::ostringstream text;
                text << ',' << v;
                out += text.str();
            }
        }
    }
    if (format != kCfTqb1) out += "\r\n";
}

// One array of an array-based logger's final-storage file: its values, the
// array id first.
void cf_array_record(std::string& out, const LoggerTable& table, const TableRecord& rec, std::uint32_t format,
                     std::uint32_t& values) {
    const char separator = format == kCfPrintable ? ' ' : ',';
    bool first = true;
    for (auto& col : table.columns) {
        if (col.type == 11) continue;
        for (std::uint32_t el = 0; el < table.elements(col); ++el, ++values) {
            std::ostringstream text;
            text << element_value(table, col, el, rec.recno);
            if (!first) out += separator;
            out += text.str();
            first = false;
        }
    }
    out += "\r\n";
}

}  // namespace

bool output_name_fits(const Bytes& value) {
    try {
        Reader r(value);
        return cf_name_fits(r.astr());
    } catch (const Malformed&) {
        return false;
    }
}

bool fill_expanded_name(Engine& e, const Device& d, CollectArea& area, bool nameChanged) {
    if (!area.settings.count(kCfExpanded)) return false;
    // An area that writes no file (option 1) has no expanded name; one that
    // kept a name of its own (from the world file or a poll) keeps it until
    // setting 17 changes.
    const std::string pattern = cf_text(area, kCfName);
    const std::string expanded =
        cf_u32(area, kCfOption, 2) == 1
            ? std::string()
            : cf_expand(pattern.empty() ? "%a\\%s_%n.dat" : pattern, cf_data_dir(e), d.name, area.name);
    if (!nameChanged && !cf_text(area, kCfExpanded).empty()) return false;
    if (cf_text(area, kCfExpanded) == expanded) return false;
    area.settings[kCfExpanded] = cf_astr(expanded);
    return true;
}

void rename_expanded_names(Engine& e, const std::string& old_name, const std::string& new_name) {
    const Device* d = e.world().find_device(new_name);
    if (!d || !e.world().device_states.count(d->id)) return;
    const std::string dir = cf_data_dir(e);
    const std::uint32_t device = d->id;
    std::vector<std::string> renamed;
    const bool stored = e.commit([&](World& w) {
        renamed.clear();
        DeviceState* state = w.device_state(device);
        if (!state) return;
        for (CollectArea& area : state->areas) {
            if (!area.settings.count(kCfExpanded)) continue;
            const std::string pattern = cf_text(area, kCfName);
            const std::string used = pattern.empty() ? std::string("%a\\%s_%n.dat") : pattern;
            if (cf_text(area, kCfExpanded) != cf_expand(used, dir, old_name, area.name)) continue;
            const std::string expanded = cf_expand(used, dir, new_name, area.name);
            if (expanded == cf_text(area, kCfExpanded)) continue;
            area.settings[kCfExpanded] = cf_astr(expanded);
            renamed.push_back(area.name);
        }
    });
    if (!stored) return;
    for (const std::string& area : renamed) report_area_settings(e, device, area, {21});
}

std::uint32_t values_to_collect(Engine& e, const Device& d) {
    World& w = e.world();
    std::uint64_t values = 0;
    for (auto& area : w.device_state(d).areas) {
        if (!cf_bool(area, kCfSchedule)) continue;
        LoggerTable* table = find_logger_table(w, d, area.name);
        if (!table) continue;
        std::uint64_t per_record = 0;
        for (auto& col : table->columns)
            if (col.type != 11) per_record += table->elements(col);
        const std::uint32_t next = cf_u32(area, kCfLastRecord, 0);
        for (auto& rec : table->records)
            if (rec.recno >= next) values += per_record;
    }
    return std::uint32_t(std::min<std::uint64_t>(values, 0xFFFFFFFFu));
}

CollectedFiles write_collected_files(Engine& e, const Device& d) {
    CollectedFiles result;
    World& w = e.world();
    DeviceState& state = w.device_state(d);
    const std::string dir = cf_data_dir(e);
    const bool arrays = is_array_based_type(d.type);
    for (auto& area : state.areas) {
        if (!cf_bool(area, kCfSchedule)) continue;
        LoggerTable* table = find_logger_table(w, d, area.name);
        if (!table) continue;
        std::uint32_t option = cf_u32(area, kCfOption, 2);
        std::uint32_t next = cf_u32(area, kCfLastRecord, 0);
        const std::uint32_t format =
            arrays ? cf_u32(area, kCfFsFormat, 2) : cf_u32(area, kCfTableFormat, kCfNoHeader);
        std::string pattern = cf_text(area, kCfName);
        std::string path = cf_expand(pattern.empty() ? "%a\\%s_%n.dat" : pattern, dir, d.name, area.name);
        std::string records;
        std::uint32_t newest = next, values = 0;
        for (auto& rec : table->records) {
            if (rec.recno < next) continue;
            if (arrays)
                cf_array_record(records, *table, rec, format, values);
            else
                cf_table_record(records, *table, rec, format, values);
            newest = rec.recno + 1;
        }
        std::string written;
        if (option != 1 && !dir.empty()) {
            if (path.empty()) {
                result.ok = false;
                continue;
            }
            if (option == 4) path = cf_unique(path);
            bool exists = !path.empty() && !cf_free(path);
            std::string old;
            if (option == 2 && exists) {
                std::ifstream in(path, std::ios::binary);
                old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            std::string out = old;
            if (old.empty() && !arrays) out += cf_table_header(w, d, *table, format);
            out += records;
            std::error_code ec;
            cf_fs::create_directories(cf_fs::path(path).parent_path(), ec);
            if (path.empty() || !qel::platform::write_file_atomically(path, out, 0644, nullptr)) {
                result.ok = false;
                continue;
            }
            written = path;
        }
        const std::string expanded = path;
        const bool stored = e.commit([&](World& cw) {
            if (CollectArea* a = cw.collect_area(d.id, area.name)) {
                a->settings[kCfLastRecord] = cf_u32v(newest);
                a->settings[kCfExpanded] = cf_astr(expanded);
                a->settings[kCfLastFile] = cf_astr(written);
            }
        });
        if (!stored) {  // collected again at the next poll
            result.ok = false;
            continue;
        }
        result.values += values;
        result.changed.emplace_back(area.name);
    }
    return result;
}

}  // namespace qel::mirex
