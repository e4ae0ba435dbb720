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
// Formats (the layouts are in the README, "Data files"). Table-based
// loggers, setting 28 ("tableFileFormat"): 1 data lines without a header,
// 2 the TQACI1 header of 2 lines, 3 the TQA5 header of 4 lines, 4 the TQB1
// header of 5 lines and binary records in the byte order of the type names
// it declares, 7 QELXML. Array-based loggers' final-storage areas, setting
// 6 ("fsOutputFormat"): 2 comma-separated, 3 printable (space-separated)
// lines, the array id first. The formats without a layout here (table 5
// ODxP, 6 array-compatible CSV, array 1 binary) are refused when they are
// set (collect_format_written) and fail the poll (outcome 9) when a world or
// state file holds them, so no file ever carries one format's bytes under
// another's name. Numbers are written as the logger stores them: integers
// as integers, reals as the shortest text that reads back to the same value.
//
// Appending (option 2) writes only the new records, after the last whole
// record of the file, and syncs them before the poll is acknowledged. A
// file whose header differs from the one the area writes now (another
// format, table, station, program, columns) is never appended to: the
// records go to a new file named as option 4 names it. When the area's
// progress (13, 21, 36) cannot be saved, the file is cut back to what it
// held, so the next poll does not write the records twice; a file that
// already holds records at or past the next record (a poll cut short
// between the file and the state) is continued after its last record. At
// start (tidy_collect_files) and before each append a torn last record (a
// write cut short by a kill) is cut off and the temporary files of
// interrupted whole-file writes are removed.
//
// The data folder (%a) is the server's application folder (setting 25; the
// working folder, setting 24, when it has none): the program hosting the
// server names it, so collected data lands beside the program's own files
// rather than among the server's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "collect_files.h"
#include "engine.h"
#include "logger_tables.h"
#include "qel/platform/files.h"

namespace qel::mirex {

namespace {

namespace cf_fs = std::filesystem;

constexpr std::uint32_t kCfSchedule = 2, kCfFsFormat = 6, kCfLastRecord = 13, kCfOption = 16, kCfName = 17,
                        kCfExpanded = 21, kCfTableFormat = 28, kCfLastFile = 36;
// The older format pair, the collect mode and its counts.
constexpr std::uint32_t kCfOutputFormat = 19, kCfHeaderFormat = 20, kCfCollectMode = 24, kCfAllOnFirstPoll = 25,
                        kCfFirstPollRecords = 26, kCfMaxRecords = 27;
constexpr std::uint32_t kCfSinceLast = 1, kCfAtMost = 3;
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
// The folder "%a" names, as a full path: a relative one (a relative
// --workdir) would otherwise be joined to itself.
std::string cf_data_dir(Engine& e) {
    constexpr std::uint32_t kAppFolder = 25;
    std::string dir;
    auto it = e.world().settings.find(kAppFolder);
    if (it != e.world().settings.end()) try {
            Reader r(it->second);
            dir = r.astr();
        } catch (const Malformed&) {
        }
    if (dir.empty()) dir = server_work_dir(e);
    if (dir.empty() || cf_fs::path(dir).is_absolute()) return dir;
    std::error_code ec;
    const cf_fs::path full = cf_fs::absolute(dir, ec);
    return ec ? std::string() : full.lexically_normal().string();
}

// A record's time as the data files write it: "2026-12-17 09:48:54" (with
// 'T' between date and time in XML), with the fraction of a second when
// there is one.
std::string cf_time_text(std::int64_t ns_since_1990, char between) {
    constexpr std::int64_t kUnixTo1990Seconds = 631152000, kNs = 1000000000;
    std::int64_t seconds = ns_since_1990 / kNs, fraction = ns_since_1990 % kNs;
    if (fraction < 0) fraction += kNs, --seconds;
    std::time_t t = std::time_t(seconds + kUnixTo1990Seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    text[10] = between;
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

// A quoted text field: quotes doubled; a line feed or carriage return (in
// a name a client chose) as a blank, so that every header line stays one
// line for the readers of these files.
std::string cf_quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"')
            out += "\"\"";
        else if (ch == '\n' || ch == '\r')
            out += ' ';
        else
            out += ch;
    }
    return out + "\"";
}

// A header line of quoted fields.
std::string cf_line(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + cf_quoted(fields[i]);
    return out + "\r\n";
}

// ---- numbers --------------------------------------------------------------

bool cf_is_float4(std::uint32_t type) { return type == 8 || type == 9 || type == 24 || type == 26 || type == 27; }
bool cf_is_double(std::uint32_t type) { return type == 18 || type == 25; }
bool cf_is_bool(std::uint32_t type) { return type == 10 || type == 17 || type == 30 || type == 31; }

// A value as the logger stores it in its type (what a client reads over
// the wire); the value itself for a type the tables do not store.
double cf_stored(std::uint32_t type, double v) {
    Writer w;
    write_value(w, type, v);
    if (w.size() == 0) return v;
    Reader r(w.bytes());
    return read_value(r, type);
}

// A value as text that reads back to the value stored: integers as
// integers, reals as the shortest text of their width, without an exponent
// where the plain form is short (500000, not 5e+05). Not a number and the
// infinities as the suite writes them: NAN, INF, -INF; in XML NaN, the
// xs:float form.
std::string cf_number(std::uint32_t type, double v, bool xml = false) {
    const double s = cf_stored(type, v);
    if (std::isnan(s)) return xml ? "NaN" : "NAN";
    if (std::isinf(s)) return s > 0 ? "INF" : "-INF";
    constexpr std::size_t kPlainMost = 24;
    char text[64];
    std::to_chars_result r{};
    if (cf_is_float4(type)) {
        r = std::to_chars(text, text + kPlainMost, float(s), std::chars_format::fixed);
        if (r.ec != std::errc{}) r = std::to_chars(text, text + sizeof text, float(s));
    } else if (!cf_is_double(type) && s == std::trunc(s) && std::fabs(s) < 9.0e18) {
        r = std::to_chars(text, text + sizeof text, static_cast<long long>(s));
    } else {
        r = std::to_chars(text, text + kPlainMost, s, std::chars_format::fixed);
        if (r.ec != std::errc{}) r = std::to_chars(text, text + sizeof text, s);
    }
    return std::string(text, r.ptr);
}

// ---- layouts --------------------------------------------------------------

constexpr std::uint32_t kCfQelxml = 7, kCfCsv = 2;

enum class CfKind { Text, Tqb1, Xml, ArrayCsv, ArrayPrintable };

// What the area writes: the kind of records and the bytes before the first
// (an XML file also ends with kCfXmlTrailer after the last).
struct CfLayout {
    CfKind kind = CfKind::Text;
    std::uint32_t format = kCfNoHeader;
    std::string header;
};

const std::string kCfXmlTrailer = "</data>\n</qelxml>\n";

bool cf_format_known(bool arrays, std::uint32_t format) {
    if (arrays) return format == kCfCsv || format == kCfPrintable;
    return format == kCfNoHeader || format == kCfTqaci1 || format == kCfTqa5 || format == kCfTqb1 ||
           format == kCfQelxml;
}

// The binary type a TQB1 file declares for a column of the type, and its
// width: every one least significant byte first.
struct CfBinaryType {
    const char* name;
    int bytes;
};

CfBinaryType cf_tqb1_type(std::uint32_t type) {
    if (cf_is_float4(type) || type == 7 || type == 15) return {"IEEE4", 4};
    if (type == 1 || type == 2 || type == 3 || type == 21 || type == 22) return {"ULONG", 4};
    if (type == 4 || type == 5 || type == 6 || type == 19 || type == 20 || type == 12) return {"LONG", 4};
    if (cf_is_bool(type)) return {"BOOL", 1};
    return {"IEEE8", 8};
}

// The width of a binary type a TQB1 header names; 0 for one this server
// does not write.
int cf_tqb1_width(const std::string& name) {
    if (name == "SecNano" || name == "IEEE8") return 8;
    if (name == "IEEE4" || name == "ULONG" || name == "LONG") return 4;
    if (name == "BOOL") return 1;
    return 0;
}

const char* cf_xml_type(std::uint32_t type) {
    if (cf_is_float4(type) || type == 7 || type == 15) return "xsd:float";
    if (cf_is_double(type)) return "xsd:double";
    if (cf_is_bool(type)) return "xsd:boolean";
    if (type == 1) return "xsd:unsignedByte";
    if (type == 2 || type == 21) return "xsd:unsignedShort";
    if (type == 3 || type == 22) return "xsd:unsignedInt";
    if (type == 4) return "xsd:byte";
    if (type == 5 || type == 19) return "xsd:short";
    if (type == 32 || type == 33) return "xsd:long";
    return "xsd:int";
}

void cf_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// Text for XML character data and attributes: markup characters escaped,
// tab, line feed and carriage return as character references (an
// attribute's raw ones would be read back as blanks), characters XML
// cannot carry (other controls, broken UTF-8) as "?".
std::string cf_xml_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch < 0x80) {
            if (ch == '&')
                out += "&amp;";
            else if (ch == '<')
                out += "&lt;";
            else if (ch == '>')
                out += "&gt;";
            else if (ch == '"')
                out += "&quot;";
            else if (ch == '\'')
                out += "&apos;";
            else if (ch == '\t' || ch == '\n' || ch == '\r')
                out += "&#" + std::to_string(int(ch)) + ";";
            else if (ch < 0x20)
                out += '?';
            else
                out += char(ch);
            ++i;
            continue;
        }
        const std::size_t n = ch >= 0xF0 && ch < 0xF5 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC2 && ch < 0xE0 ? 2 : 0;
        bool whole = n != 0 && i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && n == 3) {  // no overlong forms, no surrogates
            const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
            whole = !(ch == 0xE0 && c1 < 0xA0) && !(ch == 0xED && c1 >= 0xA0);
        }
        if (whole && n == 4) {
            const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
            whole = !(ch == 0xF0 && c1 < 0x90) && !(ch == 0xF4 && c1 >= 0x90);
        }
        if (whole) {
            out.append(text, i, n);
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

// The numeric columns a data file carries, with their element counts
// (texts are left out).
template <typename Fn>
void cf_each_value_column(const LoggerTable& table, Fn fn) {
    for (auto& col : table.columns)
        if (col.type != 11) fn(col);
}

// The header of a table-based logger's file in the format (text lines
// ending in CR LF; for QELXML everything up to and including "<data>");
// empty for data without a header.
std::string cf_table_header(World& w, const Device& d, const LoggerTable& table, std::uint32_t format) {
    const StationState& st = w.stations[d.id];
    const std::string program = st.has_program ? st.program_name : std::string("No Program");
    const std::string model = "SIM" + std::to_string(d.type), serial = std::to_string(d.id), os = "Std.01";
    if (format == kCfQelxml) {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qelxml>\n<head>\n<environment>\n";
        auto env = [&out](const char* name, const std::string& value) {
            out += std::string("<") + name + ">" + cf_xml_text(value) + "</" + name + ">\n";
        };
        env("station-name", d.name);
        env("table-name", table.name);
        env("model", model);
        env("serial-no", serial);
        env("os-version", os);
        env("dld-name", program);
        env("dld-sig", "0");
        out += "</environment>\n<fields>\n";
        cf_each_value_column(table, [&](const ColumnDef& col) {
            for (std::uint32_t el = 0; el < table.elements(col); ++el)
                out += "<field name=\"" + cf_xml_text(element_key(col, el)) + "\" type=\"" + cf_xml_type(col.type) +
                       "\" units=\"" + cf_xml_text(col.units) + "\" process=\"" + cf_xml_text(col.process) + "\"/>\n";
        });
        return out + "</fields>\n</head>\n<data>\n";
    }
    if (format != kCfTqaci1 && format != kCfTqa5 && format != kCfTqb1) return std::string();
    std::vector<std::string> names{"TIMESTAMP", "RECORD"}, units{"TS", "RN"}, processes{"", ""},
        types{"SecNano", "ULONG"};
    cf_each_value_column(table, [&](const ColumnDef& col) {
        for (std::uint32_t el = 0; el < table.elements(col); ++el) {
            names.push_back(element_key(col, el));
            units.push_back(col.units);
            processes.push_back(col.process);
            types.push_back(cf_tqb1_type(col.type).name);
        }
    });
    if (format == kCfTqaci1) return cf_line({"TQACI1", d.name, table.name}) + cf_line(names);
    std::string out =
        cf_line({format == kCfTqb1 ? "TQB1" : "TQA5", d.name, model, serial, os, program, "0", table.name});
    out += cf_line(names) + cf_line(units) + cf_line(processes);
    if (format == kCfTqb1) out += cf_line(types);
    return out;
}

// One record of a table-based logger's file; the values counted.
void cf_table_record(std::string& out, const LoggerTable& table, const TableRecord& rec, std::uint32_t format,
                     std::uint32_t& values) {
    constexpr std::int64_t kNs = 1000000000;
    std::int64_t seconds = rec.stamp / kNs, nanos = rec.stamp % kNs;
    if (nanos < 0) nanos += kNs, --seconds;
    if (format == kCfTqb1) {
        cf_le(out, std::uint32_t(seconds), 4);
        cf_le(out, std::uint32_t(nanos), 4);
        cf_le(out, rec.recno, 4);
    } else if (format == kCfQelxml) {
        out += "<r no=\"" + std::to_string(rec.recno) + "\" time=\"" + cf_time_text(rec.stamp, 'T') + "\">";
    } else {
        out += cf_quoted(cf_time_text(rec.stamp, ' ')) + "," + std::to_string(rec.recno);
    }
    cf_each_value_column(table, [&](const ColumnDef& col) {
        for (std::uint32_t el = 0; el < table.elements(col); ++el, ++values) {
            const double v = element_value(table, col, el, rec);
            if (format == kCfTqb1) {
                const double s = cf_stored(col.type, v);
                const CfBinaryType bt = cf_tqb1_type(col.type);
                if (bt.bytes == 1) {
                    out += char(s != 0 ? 0xFF : 0);
                } else if (std::string(bt.name) == "IEEE4") {
                    const float f = float(s);
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, &f, sizeof bits);
                    cf_le(out, bits, 4);
                } else if (bt.bytes == 8) {
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &s, sizeof bits);
                    cf_le(out, bits, 8);
                } else {
                    cf_le(out, std::uint32_t(std::int64_t(s)), 4);
                }
            } else if (format == kCfQelxml) {
                out += "<v>" + cf_number(col.type, v, true) + "</v>";
            } else {
                out += "," + cf_number(col.type, v);
            }
        }
    });
    if (format == kCfQelxml)
        out += "</r>\n";
    else if (format != kCfTqb1)
        out += "\r\n";
}

// One array of an array-based logger's final-storage file: its values, the
// array id first.
void cf_array_record(std::string& out, const LoggerTable& table, const TableRecord& rec, std::uint32_t format,
                     std::uint32_t& values) {
    const char separator = format == kCfPrintable ? ' ' : ',';
    bool first = true;
    cf_each_value_column(table, [&](const ColumnDef& col) {
        for (std::uint32_t el = 0; el < table.elements(col); ++el, ++values) {
            if (!first) out += separator;
            out += cf_number(col.type, element_value(table, col, el, rec));
            first = false;
        }
    });
    out += "\r\n";
}

// ---- files ----------------------------------------------------------------

// An open file descriptor, closed with the object.
class CfFile {
public:
    explicit CfFile(int fd) : fd_(fd) {}
    ~CfFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    CfFile(CfFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    CfFile(const CfFile&) = delete;
    CfFile& operator=(const CfFile&) = delete;
    CfFile& operator=(CfFile&&) = delete;
    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string cf_read_at(int fd, std::uint64_t at, std::size_t most) {
    std::string out(most, '\0');
    std::size_t got = 0;
    while (got < most) {
        const ssize_t n = ::pread(fd, out.data() + got, most - got, off_t(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    out.resize(got);
    return out;
}

bool cf_write_at(int fd, std::string_view bytes, std::uint64_t at) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

std::uint64_t cf_size(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

bool cf_cut(int fd, std::uint64_t size) {
    while (::ftruncate(fd, off_t(size)) != 0)
        if (errno != EINTR) return false;
    return ::fsync(fd) == 0;
}

// The last position of `what` in the file before `end`, searching back at
// most `reach` bytes.
std::optional<std::uint64_t> cf_find_back(int fd, std::uint64_t end, const std::string& what, std::uint64_t reach) {
    constexpr std::uint64_t kChunk = 64 * 1024;
    std::uint64_t hi = end;
    const std::uint64_t lo_limit = end > reach ? end - reach : 0;
    while (hi > lo_limit) {
        const std::uint64_t lo = hi - std::min<std::uint64_t>(hi - lo_limit, kChunk);
        // Overlap the chunk with the next one so a match across the seam is found.
        const std::uint64_t to = std::min<std::uint64_t>(end, hi + what.size() - 1);
        const std::string part = cf_read_at(fd, lo, std::size_t(to - lo));
        const std::size_t at = part.rfind(what);
        if (at != std::string::npos) return lo + at;
        hi = lo;
    }
    return std::nullopt;
}

// How far back a torn record is looked for: far beyond any record's length.
constexpr std::uint64_t kCfRecordReach = 4 * 1024 * 1024;

// A file this server writes, as its first bytes show it.
std::optional<CfKind> cf_kind_of(const std::string& head) {
    std::size_t i = 0;
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
    if (i >= head.size()) return std::nullopt;
    const char c = head[i];
    if (c == '<') {
        if (head.find("<qelxml") != std::string::npos) return CfKind::Xml;
        return std::nullopt;
    }
    if (c == '"') {
        const std::size_t close = head.find('"', i + 1);
        const std::string token = head.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        if (token == "TQB1") return CfKind::Tqb1;
        if (token == "TQA5" || token == "TQACI1") return CfKind::Text;
        if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0]))) return CfKind::Text;
        return std::nullopt;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
        for (std::size_t k = i; k < head.size() && head[k] != '\r' && head[k] != '\n'; ++k) {
            if (head[k] == ',') return CfKind::ArrayCsv;
            if (head[k] == ' ') return CfKind::ArrayPrintable;
        }
    }
    return std::nullopt;
}

// The fields of one header line (quoted, doubled quotes inside).
std::vector<std::string> cf_fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
                out.back() += '"', ++i;
            else if (ch == '"')
                quoted = false;
            else
                out.back() += ch;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            out.emplace_back();
        } else if (ch != '\r' && ch != '\n') {
            out.back() += ch;
        }
    }
    return out;
}

// A TQB1 file's header length and record width; nullopt when its header
// is not whole or names a type this server does not write.
std::optional<std::pair<std::uint64_t, std::uint64_t>> cf_tqb1_shape(int fd) {
    const std::string head = cf_read_at(fd, 0, 256 * 1024);
    std::size_t at = 0, line_start = 0;
    std::string types;
    for (int line = 0; line < 5; ++line) {
        const std::size_t nl = head.find('\n', at);
        if (nl == std::string::npos) return std::nullopt;
        line_start = at;
        at = nl + 1;
    }
    std::uint64_t width = 0;
    for (const std::string& name : cf_fields(head.substr(line_start, at - line_start))) {
        const int w = cf_tqb1_width(name);
        if (w == 0) return std::nullopt;
        width += std::uint64_t(w);
    }
    return std::make_pair(std::uint64_t(at), width);
}

// Where the next records of a file go, and the number of the last record
// it holds (when its records carry numbers).
struct CfTail {
    CfKind kind;
    std::uint64_t append_at = 0;
    std::optional<std::uint32_t> last_recno;
};

std::optional<std::uint32_t> cf_digits(const std::string& text, std::size_t at) {
    std::uint64_t v = 0;
    std::size_t n = 0;
    while (at + n < text.size() && std::isdigit(static_cast<unsigned char>(text[at + n])) && n < 10)
        v = v * 10 + std::uint64_t(text[at + n++] - '0');
    if (n == 0 || v > 0xFFFFFFFFu) return std::nullopt;
    return std::uint32_t(v);
}

// Cuts a torn last record (a write cut short) off a file this server
// writes, so that it ends with whole records (an XML file with its closing
// tags), and tells where the next records go. Only the file an area wrote
// last (`ours`) is cut; another one with a torn end, or of another kind,
// is left as it is (nullopt).
std::optional<CfTail> cf_tidy(int fd, bool ours) {
    const std::uint64_t size = cf_size(fd);
    const auto kind = cf_kind_of(cf_read_at(fd, 0, 1024));
    if (!kind) return std::nullopt;
    CfTail tail{*kind, 0, std::nullopt};
    if (*kind == CfKind::Tqb1) {
        const auto shape = cf_tqb1_shape(fd);
        if (!shape || shape->second == 0) return std::nullopt;
        const auto [header, width] = *shape;
        if (size < header) return std::nullopt;
        const std::uint64_t whole = header + (size - header) / width * width;
        if (whole != size && (!ours || !cf_cut(fd, whole))) return std::nullopt;
        tail.append_at = whole;
        // Ours begin with SecNano and the record number (ULONG).
        if (whole > header) {
            const std::string n = cf_read_at(fd, whole - width + 8, 4);
            if (n.size() == 4) {
                std::uint32_t v = 0;
                for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(n[std::size_t(i)]);
                tail.last_recno = v;
            }
        }
        return tail;
    }
    if (*kind == CfKind::Xml) {
        const std::string end = cf_read_at(fd, size > 1024 ? size - 1024 : 0, 1024);
        const std::uint64_t end_at = size > 1024 ? size - 1024 : 0;
        std::uint64_t data_end = 0;
        const std::size_t closing = end.rfind(kCfXmlTrailer);
        if (closing != std::string::npos && closing + kCfXmlTrailer.size() == end.size()) {
            data_end = end_at + closing;
        } else {
            // Torn: back to the end of the last whole record (or of "<data>"),
            // never before the root.
            const std::size_t root = cf_read_at(fd, 0, 1024).find("<qelxml");
            std::uint64_t cut = 0;
            if (auto r = cf_find_back(fd, size, "</r>\n", kCfRecordReach))
                cut = *r + 5;
            else if (auto d = cf_find_back(fd, size, "<data>\n", kCfRecordReach))
                cut = *d + 7;
            if (cut < root + 7) return std::nullopt;
            if (!ours || !cf_write_at(fd, kCfXmlTrailer, cut) || !cf_cut(fd, cut + kCfXmlTrailer.size()))
                return std::nullopt;
            data_end = cut;
        }
        tail.append_at = data_end;
        if (auto r = cf_find_back(fd, data_end, "<r no=\"", kCfRecordReach))
            tail.last_recno = cf_digits(cf_read_at(fd, *r + 7, 10), 0);
        return tail;
    }
    // Lines ending in CR LF.
    std::uint64_t whole = size;
    if (size > 0 && cf_read_at(fd, size - 1, 1) != "\n") {
        const auto nl = cf_find_back(fd, size, "\n", kCfRecordReach);
        if (!nl) return std::nullopt;
        whole = *nl + 1;
        // What is left must still be a file of the same kind: a cut into the
        // line that tells the kind would leave a file the next start takes
        // for another (or none), and so cut it again or not at all.
        if (cf_kind_of(cf_read_at(fd, 0, std::size_t(std::min<std::uint64_t>(whole, 1024)))) != kind)
            return std::nullopt;
        if (!ours || !cf_cut(fd, whole)) return std::nullopt;
    }
    tail.append_at = whole;
    if (*kind == CfKind::Text && whole > 0) {
        // The last line: "time",record,...
        const auto start = cf_find_back(fd, whole - 1, "\n", kCfRecordReach);
        const std::uint64_t from = start ? *start + 1 : 0;
        const std::string line = cf_read_at(fd, from, std::size_t(std::min<std::uint64_t>(whole - from, 256)));
        if (line.size() > 1 && line[0] == '"') {
            const std::size_t close = line.find('"', 1);
            if (close != std::string::npos && close + 1 < line.size() && line[close + 1] == ',')
                tail.last_recno = cf_digits(line, close + 2);
        }
    }
    return tail;
}

// True when the file (whole records, tail as cf_tidy found it) carries the
// header and kind of records the area writes now.
bool cf_same_layout(int fd, const CfTail& tail, const CfLayout& layout) {
    if (tail.kind != layout.kind) return false;
    if (!layout.header.empty()) return cf_read_at(fd, 0, layout.header.size()) == layout.header;
    // Without a header: data from the first byte on, as the area writes it.
    const std::string head = cf_read_at(fd, 0, 2);
    if (layout.kind == CfKind::Text)
        return head.size() == 2 && head[0] == '"' && std::isdigit(static_cast<unsigned char>(head[1]));
    return true;
}

// A regular file opened for reading and writing (no link followed, no
// wait on a pipe); not ok() for anything else.
CfFile cf_open_regular(const std::string& path) {
    CfFile f(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (f.ok() && (::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode))) return CfFile(-1);
    return f;
}

// The temporary file of an interrupted whole-file write of the path, and a
// torn tail of the file an area wrote last, gone.
void cf_tidy_path(const std::string& path, bool ours) {
    qel::platform::remove_file(qel::platform::AtomicFile::temporary_name(path));
    CfFile f = cf_open_regular(path);
    if (f.ok() && ours) cf_tidy(f.fd(), true);
}

// True when the path names a file inside the data folder.
bool cf_inside(const std::string& path, const std::string& dir) {
    if (path.empty() || dir.empty()) return false;
    const auto rel = cf_fs::path(path).lexically_normal().lexically_relative(cf_fs::path(dir).lexically_normal());
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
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

bool collect_format_written(std::uint32_t id, const Bytes& value) {
    if (value.size() != 4) return true;
    Reader r(value);
    const std::uint32_t v = r.u32();
    switch (id) {
        case kCfTableFormat:
        case kCfFsFormat:
            return cf_format_known(id == kCfFsFormat, v);
        case kCfOutputFormat:  // table ASCII only; the binary and other files are 28's
            return v == 1;
        case kCfHeaderFormat:  // the text headers, carried to 28
            return v >= 1 && v <= 3;
        case kCfCollectMode:  // logged since the last poll, or at most 27 of them a poll
            return v == kCfSinceLast || v == kCfAtMost;
        default:
            return true;
    }
}

namespace {

// What a poll did to an area's file, to be put back when the area's
// progress cannot be saved.
struct CfUndo {
    enum class What { Nothing, Remove, Cut } what = What::Nothing;
    std::string path;
    std::uint64_t append_at = 0, size = 0;  // Cut: the records' start, the file's length before
    bool xml = false;
};

void cf_undo(const CfUndo& u) {
    if (u.what == CfUndo::What::Remove) {
        qel::platform::remove_file(u.path);
    } else if (u.what == CfUndo::What::Cut) {
        CfFile f(::open(u.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!f.ok()) return;
        if (u.xml) cf_write_at(f.fd(), kCfXmlTrailer, u.append_at);
        cf_cut(f.fd(), u.size);
    }
}

// One area's poll: the records from `next` on, in the area's layout.
struct CfPoll {
    World& w;
    const Device& d;
    const LoggerTable& table;
    CfLayout layout;
    bool arrays;
    std::uint32_t most = 0xFFFFFFFFu;  // records a poll takes at most

    // The records from `from` on (at most `most`); the next record after
    // them and the values.
    std::string records(std::uint32_t from, std::uint32_t& newest, std::uint32_t& values) const {
        std::string out;
        newest = from;
        std::uint32_t taken = 0;
        for (auto& rec : table.records) {
            if (rec.recno < from) continue;
            if (taken++ == most) break;
            if (arrays)
                cf_array_record(out, table, rec, layout.format, values);
            else
                cf_table_record(out, table, rec, layout.format, values);
            newest = rec.recno + 1;
        }
        return out;
    }
};

// The outcome of writing an area's file.
struct CfWritten {
    bool ok = false;
    std::string path;
    std::uint32_t newest = 0, values = 0;
    CfUndo undo;
};

// Appends the new records to an existing file of the area's layout: only
// the new bytes are written (an XML file's closing tags after them again)
// and synced. A file holding records at or past `next` is continued after
// its last one.
CfWritten cf_append(const CfPoll& p, int fd, const std::string& path, const CfTail& tail, std::uint32_t next) {
    CfWritten out;
    out.path = path;
    const bool xml = p.layout.kind == CfKind::Xml;
    if (next > 0 && tail.last_recno && *tail.last_recno >= next && *tail.last_recno < 0xFFFFFFFFu)
        next = *tail.last_recno + 1;
    const std::string records = p.records(next, out.newest, out.values);
    out.ok = true;
    if (records.empty()) return out;
    const std::uint64_t before = cf_size(fd);
    const std::string bytes = xml ? records + kCfXmlTrailer : records;
    out.undo = {CfUndo::What::Cut, path, tail.append_at, before, xml};
    if (!cf_write_at(fd, bytes, tail.append_at) || !cf_cut(fd, tail.append_at + bytes.size())) {
        cf_undo(out.undo);
        out = CfWritten{};
    }
    return out;
}

// A new file (or one replaced whole): header, records, closing tags.
CfWritten cf_write_whole(const CfPoll& p, const std::string& path, std::uint32_t next) {
    CfWritten out;
    out.path = path;
    const bool existed = !cf_free(path);
    std::uint64_t before = 0;
    if (existed) {
        std::error_code ec;
        const auto size = cf_fs::file_size(path, ec);
        before = ec ? 0 : std::uint64_t(size);
    }
    std::string content = p.layout.header + p.records(next, out.newest, out.values);
    if (p.layout.kind == CfKind::Xml) content += kCfXmlTrailer;
    if (!qel::platform::write_file_atomically(path, content, 0644, nullptr)) return CfWritten{};
    out.ok = true;
    // A file that was not there goes again; an empty one is emptied again.
    if (!existed)
        out.undo = {CfUndo::What::Remove, path};
    else if (before == 0)
        out.undo = {CfUndo::What::Cut, path, 0, 0, false};
    return out;
}

// Appends to the file, or, when its header or records differ from the
// area's layout (or it is no data file of this server), to the first file
// of option 4's names ("_1", "_2" ...) that is free or has the layout.
// Only the file the area wrote last (`last`) loses a torn end.
CfWritten cf_append_or_continue(const CfPoll& p, const std::string& path, const std::string& last, std::uint32_t next) {
    const cf_fs::path base(path);
    const std::string stem = base.stem().string(), ext = base.extension().string();
    for (int n = 0; n < 100000; ++n) {
        const std::string candidate =
            n == 0 ? path : (base.parent_path() / (stem + "_" + std::to_string(n) + ext)).string();
        if (!cf_name_fits(candidate)) break;
        if (cf_free(candidate)) return cf_write_whole(p, candidate, next);
        CfFile f = cf_open_regular(candidate);
        if (!f.ok()) continue;
        if (cf_size(f.fd()) == 0) return cf_write_whole(p, candidate, next);
        qel::platform::remove_file(qel::platform::AtomicFile::temporary_name(candidate));
        const auto tail = cf_tidy(f.fd(), candidate == last);
        if (tail && cf_same_layout(f.fd(), *tail, p.layout)) return cf_append(p, f.fd(), candidate, *tail, next);
    }
    return CfWritten{};
}

}  // namespace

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
        const std::uint32_t option = cf_u32(area, kCfOption, 2);
        std::uint32_t next = cf_u32(area, kCfLastRecord, 0);
        // A table area's first poll (or the first after a reset) takes only
        // the newest records when it does not collect all on the first poll;
        // in the at-most mode a poll takes at most setting 27's records.
        if (!arrays && !area.settings.count(kCfLastRecord) && !table->records.empty() &&
            area.settings.count(kCfAllOnFirstPoll) && !cf_bool(area, kCfAllOnFirstPoll)) {
            const std::uint32_t end = table->records.back().recno + 1;
            next = end - std::min(end, cf_u32(area, kCfFirstPollRecords, 0));
        }
        const bool at_most = !arrays && cf_u32(area, kCfCollectMode, kCfSinceLast) == kCfAtMost;
        const std::uint32_t format =
            arrays ? cf_u32(area, kCfFsFormat, kCfCsv) : cf_u32(area, kCfTableFormat, kCfNoHeader);
        CfPoll poll{w, d, *table, CfLayout{}, arrays};
        if (at_most && cf_u32(area, kCfMaxRecords, 0) > 0) poll.most = cf_u32(area, kCfMaxRecords, 0);
        poll.layout.format = format;
        poll.layout.kind = arrays                ? (format == kCfPrintable ? CfKind::ArrayPrintable : CfKind::ArrayCsv)
                           : format == kCfTqb1   ? CfKind::Tqb1
                           : format == kCfQelxml ? CfKind::Xml
                                                 : CfKind::Text;
        const std::string pattern = cf_text(area, kCfName);
        std::string path = cf_expand(pattern.empty() ? "%a\\%s_%n.dat" : pattern, dir, d.name, area.name);
        // Setting 21 is the expanded output name; the file written (a
        // unique name, or one taken in place of a file of another layout)
        // is setting 36's. A client that sends 21 back as the name keeps it.
        const std::string expanded = path;
        CfWritten file;
        if (option != 1 && !dir.empty()) {
            if (path.empty()) {
                result.ok = false;
                continue;
            }
            if (!cf_format_known(arrays, format)) {
                // Set before this server refused it (a world or state file).
                e.log("collect area " + area.name + " of " + d.name + ": no data file in format " +
                      std::to_string(format) + ", which this server does not write");
                result.ok = false;
                continue;
            }
            if (!arrays) poll.layout.header = cf_table_header(w, d, *table, format);
            std::error_code ec;
            cf_fs::create_directories(cf_fs::path(path).parent_path(), ec);
            if (option == 2) {
                file = cf_append_or_continue(poll, path, cf_text(area, kCfLastFile), next);
            } else {
                if (option == 4) path = cf_unique(path);
                if (!path.empty()) file = cf_write_whole(poll, path, next);
            }
            if (!file.ok) {
                result.ok = false;
                continue;
            }
        } else {
            poll.records(next, file.newest, file.values);
            file.path.clear();
        }
        const std::string written = file.path;
        const std::uint32_t newest = file.newest;
        const std::string name = area.name;
        const std::uint32_t device = d.id;
        const bool stored = e.commit([&](World& cw) {
            if (CollectArea* a = cw.collect_area(device, name)) {
                a->settings[kCfLastRecord] = cf_u32v(newest);
                a->settings[kCfExpanded] = cf_astr(expanded);
                a->settings[kCfLastFile] = cf_astr(written);
            }
        });
        if (!stored) {  // the file as it was: collected again at the next poll
            cf_undo(file.undo);
            result.ok = false;
            continue;
        }
        result.values += file.values;
        result.changed.emplace_back(area.name);
    }
    return result;
}

std::optional<std::uint64_t> tidy_data_file(const std::string& path) {
    CfFile f = cf_open_regular(path);
    if (!f.ok()) return std::nullopt;
    const auto tail = cf_tidy(f.fd(), true);
    if (!tail) return std::nullopt;
    return tail->append_at;
}

void tidy_collect_files(Engine& e) {
    const std::string dir = cf_data_dir(e);
    if (dir.empty()) return;
    // The files the areas wrote last, and the names they write to next.
    std::vector<std::pair<std::string, bool>> paths;
    for (auto& [device, state] : e.world().device_states)
        for (const CollectArea& area : state.areas)
            for (std::uint32_t id : {kCfLastFile, kCfExpanded}) {
                const std::string path = cf_text(area, id);
                if (!cf_inside(path, dir)) continue;
                auto known = std::find_if(paths.begin(), paths.end(), [&](auto& p) { return p.first == path; });
                if (known == paths.end())
                    paths.emplace_back(path, id == kCfLastFile);
                else
                    known->second = known->second || id == kCfLastFile;
            }
    for (const auto& [path, ours] : paths) cf_tidy_path(path, ours);
}

}  // namespace qel::mirex
