// The data files a manual poll (230) writes, read as a user's own tools
// read them: the tools' library's header check and type detection, and the
// text and binary layouts field by field. Expected headers and record bytes
// are written here from the file layouts, not taken from the server's
// writer. World: the built-in one (Weir, type 32, a table logger with the
// areas "Hourly", "Public" and "Status") in a private work folder, which is
// also the data folder.
#include "peer.h"

#include "qel/core/data_file_headers.h"
#include "qel/platform/files_testing.h"
#include "qel/platform/mirex_standin_files.h"
#include "qel/platform/mirex_standin_status.h"
#include "qel/xml/element.h"

#include "collect_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

namespace fs = std::filesystem;

std::string u32(std::uint32_t v) {
    char b[10];
    std::snprintf(b, sizeof b, "%08X ", v);
    return b;
}

std::vector<std::uint8_t> be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

std::vector<std::uint8_t> astr(const std::string& s) {
    std::vector<std::uint8_t> out = be32(std::uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The fields of a CSV line: quoted fields with doubled quotes inside.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            out.back() += '"', ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The lines of a text file; each must end in CR LF.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A number written as text reads back whole.
double number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && end == text.c_str() + text.size()) << "not a number: \"" << text << "\"";
    return v;
}

std::uint64_t le(const std::string& bytes, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return v;
}

// "Public" of a type-32 logger: its numeric columns in order (the text
// column "Label" is not written), their units, processes and the binary
// types a TQB1 header names for them.
const std::vector<std::string> kPublicNames = {"BattV",    "PTemp_C", "Temp(1)", "Temp(2)", "Temp(3)",
                                               "SetPoint", "Counter", "Flag(1)", "Flag(2)"};
const std::vector<std::string> kPublicUnits = {"Volts", "Deg C", "Deg C", "Deg C", "Deg C", "Deg C", "", "", ""};
const std::vector<std::string> kPublicTypes = {"IEEE4", "IEEE4", "IEEE4", "IEEE4", "IEEE4",
                                               "IEEE4", "LONG",  "BOOL",  "BOOL"};
constexpr std::size_t kCounter = 6;

std::string quoted_line(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? ",\"" : "\"") + fields[i] + "\"";
    return out + "\r\n";
}

// 2026-01-01 00:00:00 UTC, the scan clock's start, in seconds since 1990.
constexpr std::int64_t kScanEpochSeconds = 13149LL * 86400;

class CollectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mirex-collect-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        start();
    }
    void TearDown() override {
        peer.reset();
        server.reset();
        fs::remove_all(dir);
    }
    fs::path work() const { return dir / "work"; }
    // Starts the server on work(), named relative to the current folder when asked.
    void start(bool relative = false) {
        peer.reset();
        server = std::make_unique<StandInServer>();
        StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.work_dir = relative ? work().lexically_relative(fs::current_path()).string() : work().string();
        o.log = [](const std::string&) {};
        std::string err;
        ASSERT_TRUE(server->start(o, &err)) << err;
        peer = std::make_unique<InProc>(*server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
        open_device("Weir");
    }
    void stop() {
        peer.reset();
        server->stop();
    }
    // Opens the logger's device session (114); polls go to it.
    void open_device(const std::string& name, std::uint32_t number = 9) {
        session = number;
        peer->send("00000001 00000072 " + ustr(name) + u32(session));
        auto f = peer->frame();
        ASSERT_TRUE(f);
        EXPECT_EQ(show(*f), show(hex(u32(session) + "00000188 00001388"))) << name;
    }
    // The area's next poll starts at its first record again (388 -> 389).
    void reset_area(const std::string& area) {
        peer->send(u32(session) + "00000184 " + u32(++transaction) + ustr(area));
        auto f = peer->frame();
        ASSERT_TRUE(f);
        EXPECT_EQ(show(*f), show(hex(u32(session) + "00000185 " + u32(transaction) + "00000001")));
    }
    // Schedules the area (2) into the named file (17) with the option (16)
    // and the format (28, or 6 on an array-based logger).
    void collect(const std::string& device, const std::string& area, const std::string& file, std::uint32_t option,
                 std::uint32_t format_id, std::uint32_t format) {
        ASSERT_TRUE(server->set_area_setting(device, area, 2, {0xFF}));
        ASSERT_TRUE(server->set_area_setting(device, area, 16, be32(option)));
        ASSERT_TRUE(server->set_area_setting(device, area, 17, astr("%a/" + file)));
        ASSERT_TRUE(server->set_area_setting(device, area, format_id, be32(format)));
    }
    // Weir's "Public" alone, appended from its first record on.
    void collect_public_from_start(const std::string& file, std::uint32_t format) {
        unschedule("Weir", "Hourly");
        unschedule("Weir", "Status");
        collect("Weir", "Public", file, 2, 28, format);
        reset_area("Public");
    }
    // Another area of the logger stops being collected.
    void unschedule(const std::string& device, const std::string& area) {
        ASSERT_TRUE(server->set_area_setting(device, area, 2, {0x00}));
    }
    // A manual poll of the session's logger: its outcome (254).
    std::uint32_t poll() {
        peer->send(u32(session) + "000000E6 " + u32(++transaction) + "00");
        for (;;) {
            auto f = peer->frame();
            if (!f) return 0xFFFFFFFF;
            if (f->size() >= 16 && (*f)[7] == 0xFE)
                return (std::uint32_t((*f)[12]) << 24) | ((*f)[13] << 16) | ((*f)[14] << 8) | (*f)[15];
        }
    }
    std::string area_text(const std::string& device, const std::string& area, std::uint32_t id) {
        auto v = server->area_setting(device, area, id);
        return v.size() >= 4 ? std::string(v.begin() + 4, v.end()) : std::string();
    }
    std::uint32_t weir_id() {
        for (auto& d : server->devices())
            if (d.name == "Weir") return d.id;
        return 0;
    }
    // The environment line of a TQA5 or TQB1 file of Weir's table (Weir runs
    // the program its files show running, Pump.qpa).
    std::string environment(const std::string& format, const std::string& table) {
        return quoted_line({format, "Weir", "SIM32", std::to_string(weir_id()), "Std.01", "Pump.qpa", "0", table});
    }
    std::string public_header(const std::string& format) {
        std::vector<std::string> names{"TIMESTAMP", "RECORD"}, units{"TS", "RN"}, processes{"", ""},
            types{"SecNano", "ULONG"};
        for (std::size_t i = 0; i < kPublicNames.size(); ++i) {
            names.push_back(kPublicNames[i]);
            units.push_back(kPublicUnits[i]);
            processes.push_back("Smp");
            types.push_back(kPublicTypes[i]);
        }
        if (format == "TQACI1") return quoted_line({"TQACI1", "Weir", "Public"}) + quoted_line(names);
        std::string out =
            environment(format, "Public") + quoted_line(names) + quoted_line(units) + quoted_line(processes);
        return format == "TQB1" ? out + quoted_line(types) : out;
    }
    std::string public_xml_head() {
        std::string out =
            "<head><environment><station-name>Weir</station-name><table-name>Public</table-name>"
            "<model>SIM32</model><serial-no>" +
            std::to_string(weir_id()) +
            "</serial-no><os-version>Std.01</os-version><dld-name>Pump.qpa</dld-name>"
            "<dld-sig>0</dld-sig></environment><fields>";
        for (std::size_t i = 0; i < kPublicNames.size(); ++i) {
            const char* type = kPublicTypes[i] == "IEEE4"  ? "xsd:float"
                               : kPublicTypes[i] == "LONG" ? "xsd:int"
                                                           : "xsd:boolean";
            out += "<field name=\"" + kPublicNames[i] + "\" type=\"" + type + "\" units=\"" + kPublicUnits[i] +
                   "\" process=\"Smp\"/>";
        }
        return out + "</fields></head>";
    }
    // The header check of the tools' library: 1 when the file continues
    // records of the target header.
    int check(const fs::path& file, std::uint32_t type, const std::string& target, std::string* message = nullptr) {
        StrAsc m;
        const int outcome = Qel::check_data_file_header(file.string().c_str(), type, target.data(),
                                                        std::uint32_t(target.size()), nullptr, &m, 0);
        if (message) *message = m.c_str();
        return outcome;
    }

    // The record numbers of a text file's data lines (after `header_lines`),
    // each line checked against the layout: the quoted time, the record
    // number, then `values` numbers; the counter column (when given) is the
    // record number as an integer.
    std::vector<std::uint32_t> text_records(const std::string& text, std::size_t header_lines, std::size_t values,
                                            std::optional<std::size_t> counter) {
        std::vector<std::uint32_t> out;
        auto lines = crlf_lines(text);
        for (std::size_t i = header_lines; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            EXPECT_EQ(lines[i].substr(0, 1), "\"");
            auto f = csv_fields(lines[i]);
            EXPECT_EQ(f.size(), 2 + values);
            if (f.size() != 2 + values) continue;
            std::tm parts{};
            EXPECT_NE(strptime(f[0].c_str(), "%Y-%m-%d %H:%M:%S", &parts), nullptr);
            EXPECT_EQ(f[0].size(), 19u);
            const double recno = number(f[1]);
            EXPECT_EQ(f[1], std::to_string(std::uint32_t(recno)));
            for (std::size_t v = 0; v < values; ++v) number(f[2 + v]);
            if (counter) EXPECT_EQ(f[2 + *counter], f[1]);
            out.push_back(std::uint32_t(recno));
        }
        return out;
    }

    fs::path dir;
    std::unique_ptr<StandInServer> server;
    std::unique_ptr<InProc> peer;
    std::uint32_t transaction = 0;
    std::uint32_t session = 9;
};

// Record numbers that follow one another without a gap or a repeat.
void expect_contiguous(const std::vector<std::uint32_t>& recnos, std::size_t at_least) {
    ASSERT_GE(recnos.size(), at_least);
    for (std::size_t i = 1; i < recnos.size(); ++i) ASSERT_EQ(recnos[i], recnos[i - 1] + 1) << "record " << i;
}

// The TQB1 records after the header: time (SecNano: seconds, nanoseconds,
// each least significant byte first), record (ULONG), the values in the
// widths the header names; their record numbers.
std::vector<std::uint32_t> tqb1_records(const std::string& bytes, std::size_t header) {
    const std::size_t width = 8 + 4 + 6 * 4 + 4 + 1 + 1;  // SecNano ULONG IEEE4 x6 LONG BOOL x2
    std::vector<std::uint32_t> out;
    EXPECT_EQ((bytes.size() - header) % width, 0u);
    for (std::size_t at = header; at + width <= bytes.size(); at += width) {
        const std::uint64_t seconds = le(bytes, at, 4), nanos = le(bytes, at + 4, 4);
        EXPECT_LT(nanos, 1000000000u);
        EXPECT_GE(std::int64_t(seconds), kScanEpochSeconds);
        EXPECT_LT(std::int64_t(seconds), kScanEpochSeconds + 86400);
        const auto recno = std::uint32_t(le(bytes, at + 8, 4));
        const auto bits = std::uint32_t(le(bytes, at + 12, 4));
        float battv;
        std::memcpy(&battv, &bits, 4);
        EXPECT_GT(battv, 12.3f);
        EXPECT_LT(battv, 12.9f);
        EXPECT_EQ(std::int32_t(le(bytes, at + 12 + 6 * 4, 4)), std::int32_t(recno)) << "Counter";
        for (std::size_t flag = at + width - 2; flag < at + width; ++flag)
            EXPECT_TRUE(bytes[flag] == 0 || static_cast<unsigned char>(bytes[flag]) == 0xFF);
        out.push_back(recno);
    }
    return out;
}

// The record numbers of a QELXML file, parsed whole as XML: the root
// "qelxml", "head" as the layout gives it, "data" with one "r" per record
// holding its number, its time and one "v" per field.
std::vector<std::uint32_t> xml_records(const std::string& text) {
    std::vector<std::uint32_t> out;
    Qel::Xml::Element root;
    std::istringstream in(text);
    try {
        root.input(in);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not well-formed: " << e.what();
        return out;
    }
    EXPECT_EQ(root.get_name().to_utf8(), "qelxml");
    auto head = root.find_elem(u"head");
    EXPECT_EQ(head->find_elem(u"fields")->size(), kPublicNames.size());
    auto data = root.find_elem(u"data");
    for (auto& r : *data) {
        EXPECT_EQ(r->get_name().to_utf8(), "r");
        EXPECT_EQ(r->size(), kPublicNames.size());
        const std::string time = r->get_attr_str(u"time").c_str();
        EXPECT_EQ(time.substr(0, 11), "2026-01-01T");
        const auto recno = std::uint32_t(number(r->get_attr_str(u"no").c_str()));
        std::size_t i = 0;
        for (auto& v : *r) {
            const std::string value = v->get_cdata_str().c_str();
            number(value);
            if (i++ == kCounter) EXPECT_EQ(value, std::to_string(recno));
        }
        out.push_back(recno);
    }
    return out;
}

// Every table format the settings offer, twice polled into one file (the
// second poll appends): the library's detection names the format, its
// header check finds the header it would write the same (1), and the
// records hold every field of the layout, numbered without gap or repeat.
TEST_F(CollectFiles, EveryTableFormatReadsBackAsItsHeaderDeclares) {
    struct Case {
        std::uint32_t format;
        const char* file;
        std::uint32_t type;  // the library's data-file type
    };
    const Case cases[] = {{1, "plain.dat", Qel::data_file_csv},
                          {2, "short.dat", Qel::data_file_tqaci1},
                          {3, "long.dat", Qel::data_file_tqa5},
                          {4, "binary.dat", Qel::data_file_tqb1},
                          {7, "xml.dat", Qel::data_file_qelxml}};
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        collect_public_from_start(c.file, c.format);
        server->advance_clock(5000);
        ASSERT_EQ(poll(), 1u);
        const fs::path file = work() / c.file;
        const std::string first = read_file(file);
        server->advance_clock(7000);
        ASSERT_EQ(poll(), 1u);
        const std::string bytes = read_file(file);
        ASSERT_GT(bytes.size(), first.size());
        const std::size_t kept = c.format == 7 ? first.rfind("</data>") : first.size();
        EXPECT_EQ(bytes.substr(0, kept), first.substr(0, kept)) << "the second poll changed what the first wrote";
        EXPECT_EQ(Qel::detect_data_file_type(file.string().c_str(), nullptr), std::int32_t(c.type));
        std::vector<std::uint32_t> recnos;
        std::string message;
        switch (c.format) {
            case 1:
                EXPECT_EQ(check(file, c.type, ""), 1);
                recnos = text_records(bytes, 0, kPublicNames.size(), kCounter);
                break;
            case 2:
            case 3: {
                const std::string header = public_header(c.format == 2 ? "TQACI1" : "TQA5");
                EXPECT_EQ(check(file, c.type, header, &message), 1) << message;
                EXPECT_EQ(bytes.substr(0, header.size()), header);
                recnos = text_records(bytes, c.format == 2 ? 2 : 4, kPublicNames.size(), kCounter);
                break;
            }
            case 4: {
                const std::string header = public_header("TQB1");
                EXPECT_EQ(check(file, c.type, header, &message), 1) << message;
                ASSERT_EQ(bytes.substr(0, header.size()), header);
                recnos = tqb1_records(bytes, header.size());
                // The first record's whole seconds (no fraction) and its number,
                // least significant byte first.
                const std::uint32_t first_recno = recnos.empty() ? 0 : recnos.front();
                std::string expected(4, '\0');
                for (int i = 0; i < 4; ++i) expected += char((first_recno >> (8 * i)) & 0xFF);
                EXPECT_EQ(
                    show(Bytes(bytes.begin() + long(header.size()) + 4, bytes.begin() + long(header.size()) + 12)),
                    show(Bytes(expected.begin(), expected.end())));
                break;
            }
            case 7:
                EXPECT_EQ(check(file, c.type, public_xml_head(), &message), 1) << message;
                EXPECT_EQ(bytes.substr(bytes.size() - 18), "</data>\n</qelxml>\n");
                recnos = xml_records(bytes);
                break;
        }
        expect_contiguous(recnos, 10);
        // A target that differs in its table name is found different (3).
        if (c.format == 3) {
            std::string other = public_header("TQA5");
            other.replace(other.find("\"Public\""), 8, "\"Hourly\"");
            EXPECT_EQ(check(file, c.type, other), 3);
        }
    }
}

// Texts hold the numbers as the logger stores them: a counter at
// 123456789 as that integer, a real as the shortest text that reads back
// to the same float, a drive's free space (an 8-byte real) in full.
TEST_F(CollectFiles, NumbersReadBackExactly) {
    unschedule("Weir", "Hourly");
    collect("Weir", "Public", "public.dat", 3, 28, 3);
    collect("Weir", "Status", "status.dat", 3, 28, 3);
    ASSERT_TRUE(qel::mirex::set_table_value(*server, "Weir", "Public", "Counter", 123456789));
    ASSERT_TRUE(qel::mirex::set_table_value(*server, "Weir", "Public", "SetPoint", 0.1));
    server->advance_clock(20000);
    ASSERT_EQ(poll(), 1u);
    const auto lines = crlf_lines(read_file(work() / "public.dat"));
    ASSERT_GT(lines.size(), 4u);
    const auto names = csv_fields(lines[1]);
    const auto values = csv_fields(lines.back());
    ASSERT_EQ(names.size(), values.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "Counter") EXPECT_EQ(values[i], "123456789");
        if (names[i] == "SetPoint") EXPECT_EQ(values[i], "0.1");
        if (names[i].rfind("Temp(", 0) == 0) {
            char shortest[32];
            const auto r = std::to_chars(shortest, shortest + sizeof shortest, std::strtof(values[i].c_str(), nullptr));
            EXPECT_EQ(std::string(shortest, r.ptr), values[i]) << "not the shortest text of a float";
        }
    }
    const auto status = crlf_lines(read_file(work() / "status.dat"));
    ASSERT_GT(status.size(), 4u);
    const auto status_names = csv_fields(status[1]);
    const auto status_values = csv_fields(status.back());
    bool free_space = false;
    for (std::size_t i = 0; i < status_names.size() && i < status_values.size(); ++i)
        if (status_names[i] == "CPUDriveFree") {
            free_space = true;
            EXPECT_EQ(status_values[i].find_first_not_of("0123456789"), std::string::npos) << status_values[i];
            EXPECT_GT(status_values[i].size(), 6u) << status_values[i];
        }
    EXPECT_TRUE(free_space);
}

// Not a number and the infinities are written as the suite writes them
// (NAN, INF, -INF; NaN, the xs:float form, in XML), and a round number of
// bytes without an exponent.
TEST_F(CollectFiles, SpecialAndRoundNumbersAsTheSuiteWritesThem) {
    unschedule("Weir", "Hourly");
    std::uint64_t used = 0;  // the drive's files take their share
    for (const auto& f : qel::mirex::logger_files(*server, "Weir"))
        if (f.path.rfind("CPU:", 0) == 0) used += f.size;
    ASSERT_TRUE(qel::mirex::set_drive_capacity(*server, "Weir", "CPU", 500000 + used));
    ASSERT_TRUE(qel::mirex::set_table_value(*server, "Weir", "Public", "SetPoint", std::nan("")));
    ASSERT_TRUE(qel::mirex::set_table_value(*server, "Weir", "Public", "Temp(1)", HUGE_VAL));
    ASSERT_TRUE(qel::mirex::set_table_value(*server, "Weir", "Public", "Temp(2)", -HUGE_VAL));
    collect("Weir", "Public", "public.dat", 3, 28, 3);
    collect("Weir", "Status", "status.dat", 3, 28, 3);
    server->advance_clock(20000);
    ASSERT_EQ(poll(), 1u);
    const auto lines = crlf_lines(read_file(work() / "public.dat"));
    ASSERT_GT(lines.size(), 4u);
    const auto names = csv_fields(lines[1]), values = csv_fields(lines.back());
    const std::map<std::string, std::string> expected = {{"SetPoint", "NAN"}, {"Temp(1)", "INF"}, {"Temp(2)", "-INF"}};
    std::size_t seen = 0;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (auto it = expected.find(names[i]); it != expected.end()) {
            EXPECT_EQ(values[i], it->second) << names[i];
            ++seen;
        }
    EXPECT_EQ(seen, expected.size());
    const auto status = crlf_lines(read_file(work() / "status.dat"));
    ASSERT_GT(status.size(), 4u);
    const auto status_names = csv_fields(status[1]), status_values = csv_fields(status.back());
    const auto free = std::find(status_names.begin(), status_names.end(), "CPUDriveFree");
    ASSERT_NE(free, status_names.end());
    EXPECT_EQ(status_values.at(std::size_t(free - status_names.begin())), "500000");

    collect("Weir", "Public", "public.xml", 3, 28, 7);
    server->advance_clock(2000);
    ASSERT_EQ(poll(), 1u);
    const std::string xml = read_file(work() / "public.xml");
    EXPECT_NE(xml.find("<v>NaN</v>"), std::string::npos);
    EXPECT_NE(xml.find("<v>INF</v><v>-INF</v>"), std::string::npos);
    EXPECT_EQ(xml.find("nan"), std::string::npos);
    EXPECT_EQ(xml.find("inf"), std::string::npos);
}

// An area that does not collect all on its first poll (25 false) takes the
// newest records setting 26 names; in the at-most mode (24 = 3) a poll
// takes at most setting 27's records, the oldest not collected first.
TEST_F(CollectFiles, FirstPollAndAtMostTakeTheirCounts) {
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    collect("Weir", "Public", "counts.dat", 2, 28, 1);
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 25, {0x00}));
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 26, be32(3)));
    server->advance_clock(20000);
    ASSERT_EQ(poll(), 1u);
    auto recnos = [&] {
        std::vector<std::uint32_t> out;
        for (const auto& line : crlf_lines(read_file(work() / "counts.dat")))
            out.push_back(std::uint32_t(number(csv_fields(line).at(1))));
        return out;
    };
    auto first = recnos();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1], first[0] + 1);
    EXPECT_EQ(first[2], first[0] + 2);
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 24, be32(3)));
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 27, be32(2)));
    server->advance_clock(10000);
    for (std::uint32_t polls = 1; polls <= 2; ++polls) {
        ASSERT_EQ(poll(), 1u);
        const auto now = recnos();
        ASSERT_EQ(now.size(), 3u + 2 * polls);
        for (std::size_t i = 1; i < now.size(); ++i) EXPECT_EQ(now[i], now[i - 1] + 1);
    }
}

// Input-location labels a client chose with a tab, a carriage return and
// a line feed: the text header keeps each of its lines one line (the
// breaks as blanks), the XML file carries them as character references,
// read back as they were.
TEST_F(CollectFiles, ControlCharactersInNamesKeepTheHeaders) {
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    unschedule("Weir", "Public");
    peer->send(u32(session) + "00000146 00000001 " + ustr("Odd") + "FF 00000003 0001 " + ustr("a\tb") + "0002 " +
               ustr("c\rd") + "0003 " + ustr("e\nf") + "00");
    for (;;) {
        auto f = peer->frame();
        ASSERT_TRUE(f);
        if ((*f)[6] == 0x01 && (*f)[7] == 0x47) break;  // 327
    }
    collect("Weir", "Odd", "odd.dat", 3, 28, 3);
    server->advance_clock(3000);
    ASSERT_EQ(poll(), 1u);
    const auto lines = crlf_lines(read_file(work() / "odd.dat"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(csv_fields(lines[1]), (std::vector<std::string>{"TIMESTAMP", "RECORD", "a\tb", "c d", "e f"}));
    for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(csv_fields(lines[i]).size(), 5u) << lines[i];

    collect("Weir", "Odd", "odd.xml", 3, 28, 7);
    server->advance_clock(1000);
    ASSERT_EQ(poll(), 1u);
    Qel::Xml::Element root;
    std::istringstream in(read_file(work() / "odd.xml"));
    ASSERT_NO_THROW(root.input(in));
    std::vector<std::string> names;
    for (auto& field : *root.find_elem(u"head")->find_elem(u"fields"))
        names.push_back(field->get_attr_str(u"name").c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"a\tb", "c\rd", "e\nf"}));
}

// A work folder named relative to the current one: the data files go into
// it, not into a copy of its path inside it.
TEST_F(CollectFiles, ARelativeWorkFolderHoldsTheFiles) {
    stop();
    start(true);
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    collect("Weir", "Public", "rel.dat", 2, 28, 3);
    server->advance_clock(2000);
    ASSERT_EQ(poll(), 1u);
    EXPECT_TRUE(fs::exists(work() / "rel.dat"));
    EXPECT_EQ(fs::path(area_text("Weir", "Public", 36)), work() / "rel.dat");
}

// The formats without a layout here are refused when they are set (325:
// per-setting outcome 3), so no file carries another format's bytes under
// their names; one already stored (a state file of an older server) fails
// the poll (9) and writes nothing.
TEST_F(CollectFiles, FormatsWithoutALayoutAreRefused) {
    struct Case {
        const char* device;
        const char* area;
        std::uint32_t id, value, outcome;
    };
    ASSERT_TRUE(server->add_device(1, "Pit", "ComPort_1"));
    const Case cases[] = {
        {"Weir", "Public", 28, 5, 3},
        {"Weir", "Public", 28, 6, 3},
        {"Weir", "Public", 28, 0, 3},
        {"Weir", "Public", 28, 8, 3},
        {"Weir", "Public", 28, 7, 1},
        {"Weir", "Public", 28, 4, 1},
        {"Pit", "final_storage_1", 6, 1, 3},
        {"Pit", "final_storage_1", 6, 4, 3},
        {"Pit", "final_storage_1", 6, 2, 1},
        {"Pit", "final_storage_1", 6, 3, 1},
        // The older format pair: table ASCII with a text header only; the
        // collect modes: since the last poll, or at most 27 records a poll.
        {"Weir", "Public", 19, 1, 1},
        {"Weir", "Public", 19, 2, 3},
        {"Weir", "Public", 19, 3, 3},
        {"Weir", "Public", 20, 4, 3},
        {"Weir", "Public", 20, 5, 3},
        {"Weir", "Public", 24, 2, 3},
        {"Weir", "Public", 24, 4, 3},
        {"Weir", "Public", 24, 3, 1},
        {"Weir", "Public", 24, 1, 1},
    };
    std::uint32_t session = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.area + " " + std::to_string(c.id) + "=" + std::to_string(c.value));
        peer->send("00000001 00000072 " + ustr(c.device) + u32(++session));
        ASSERT_TRUE(peer->frame());
        peer->send(u32(session) + "00000144 00000000 " + ustr(c.area) + "00000001 " + u32(c.id) + "00000004 " +
                   u32(c.value));
        auto f = peer->frame();
        ASSERT_TRUE(f);
        EXPECT_EQ(show(*f),
                  show(hex(u32(session) + "00000145 00000000 00000001 00000001" + u32(c.id) + u32(c.outcome))));
    }
    // Stored before the refusal existed: the poll writes no file.
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    collect("Weir", "Public", "odxp.dat", 2, 28, 5);
    server->advance_clock(3000);
    EXPECT_EQ(poll(), 9u);
    EXPECT_FALSE(fs::exists(work() / "odxp.dat"));
}

// Both formats of an array-based logger's final storage: lines of the
// array's values, the array id first, separated by commas or spaces; the
// library detects them as CSV and printable text, and its header check
// takes the file as it is (1).
TEST_F(CollectFiles, ArrayFormatsReadBack) {
    ASSERT_TRUE(server->add_device(1, "Pit", "ComPort_1"));
    open_device("Pit", 10);
    for (std::uint32_t format : {2u, 3u}) {
        SCOPED_TRACE(format);
        const std::string name = format == 2 ? "fs.csv" : "fs.prn";
        collect("Pit", "final_storage_1", name, 2, 6, format);
        reset_area("final_storage_1");
        for (const char* other : {"final_storage_2", "ports_and_flags"})
            if (!server->area_setting("Pit", other, 2).empty()) unschedule("Pit", other);
        for (int round = 0; round < 2; ++round) {
            server->advance_clock(5 * 60000);
            ASSERT_EQ(poll(), 1u);
        }
        const fs::path file = work() / name;
        const std::uint32_t type = format == 2 ? Qel::data_file_csv : Qel::data_file_printable;
        EXPECT_EQ(Qel::detect_data_file_type(file.string().c_str(), nullptr), std::int32_t(type));
        EXPECT_EQ(check(file, type, ""), 1);
        const auto lines = crlf_lines(read_file(file));
        ASSERT_GE(lines.size(), 8u);
        std::optional<std::uint32_t> previous_minute;
        for (const std::string& line : lines) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string f; std::getline(split, f, format == 2 ? ',' : ' ');) fields.push_back(f);
            ASSERT_EQ(fields.size(), 5u) << line;
            EXPECT_EQ(fields[0], "101");
            for (const std::string& f : fields) number(f);
            // Array id, day, hour-minute as integers; one array a minute.
            const auto minute = std::uint32_t(number(fields[2]));
            EXPECT_EQ(fields[2], std::to_string(minute));
            EXPECT_NE(minute, previous_minute) << "an array written twice\n" << read_file(file);
            previous_minute = minute;
        }
    }
}

// A file whose header differs from the one the area writes now is never
// appended to: the records go to the first free name of option 4's naming,
// and later polls continue that file.
TEST_F(CollectFiles, AFormatChangeStartsANewFile) {
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    collect("Weir", "Public", "changing.dat", 2, 28, 3);
    server->advance_clock(4000);
    ASSERT_EQ(poll(), 1u);
    const fs::path text = work() / "changing.dat", binary = work() / "changing_1.dat";
    const std::string tqa5 = read_file(text);
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 28, be32(4)));
    for (int round = 0; round < 2; ++round) {
        server->advance_clock(4000);
        ASSERT_EQ(poll(), 1u);
    }
    EXPECT_EQ(read_file(text), tqa5);
    EXPECT_FALSE(fs::exists(work() / "changing_2.dat"));
    EXPECT_EQ(area_text("Weir", "Public", 36), binary.string());
    // The expanded output name stays the area's own: a client that sends it
    // back as the name (the Collect tab does) gets the next free name at the
    // next change, not a name grown by another "_1".
    EXPECT_EQ(area_text("Weir", "Public", 21), text.string());
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 17, astr(area_text("Weir", "Public", 21))));
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 28, be32(7)));
    server->advance_clock(1000);
    ASSERT_EQ(poll(), 1u);
    EXPECT_EQ(area_text("Weir", "Public", 36), (work() / "changing_2.dat").string());
    EXPECT_EQ(area_text("Weir", "Public", 21), text.string());
    EXPECT_FALSE(fs::exists(work() / "changing_1_1.dat"));
    ASSERT_TRUE(server->set_area_setting("Weir", "Public", 28, be32(4)));
    std::string message;
    EXPECT_EQ(check(binary, Qel::data_file_tqb1, public_header("TQB1"), &message), 1) << message;
    auto recnos = tqb1_records(read_file(binary), public_header("TQB1").size());
    auto before = text_records(tqa5, 4, kPublicNames.size(), kCounter);
    before.insert(before.end(), recnos.begin(), recnos.end());
    expect_contiguous(before, 12);
    // A file of another station, even one without a whole last line, is left alone.
    write_file(work() / "foreign.dat", "\"TQA5\",\"Elsewhere\",\"no line end\"");
    collect("Weir", "Public", "foreign.dat", 2, 28, 3);
    server->advance_clock(2000);
    ASSERT_EQ(poll(), 1u);
    EXPECT_EQ(read_file(work() / "foreign.dat"), "\"TQA5\",\"Elsewhere\",\"no line end\"");
    EXPECT_EQ(check(work() / "foreign_1.dat", Qel::data_file_tqa5, public_header("TQA5")), 1);
}

// A disc that fills between the data file and the state: the poll answers
// 9 and leaves the file as it was; once there is room again the next poll
// writes each record once. The same when the data file itself cannot grow.
TEST_F(CollectFiles, ADiscFullLeavesNothingTwice) {
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    collect("Weir", "Public", "full.dat", 2, 28, 3);
    server->advance_clock(3000);
    ASSERT_EQ(poll(), 1u);
    const fs::path file = work() / "full.dat";
    const auto state_size = fs::file_size(work() / "mirex-state.json");
    for (bool state_fails : {true, false}) {
        SCOPED_TRACE(state_fails ? "the state cannot be saved" : "the data file cannot grow");
        server->advance_clock(5000);
        const std::string before = read_file(file);
        ASSERT_LT(before.size() + 2048, state_size) << "the test needs a state larger than the file";
        {
            qel::platform::testing::FileSizeLimit full(state_fails ? state_size - 64 : before.size() + 10);
            EXPECT_EQ(poll(), 9u);
        }
        EXPECT_EQ(read_file(file), before);
        server->advance_clock(2000);
        ASSERT_EQ(poll(), 1u);
    }
    expect_contiguous(text_records(read_file(file), 4, kPublicNames.size(), kCounter), 15);
}

// A poll cut short by a kill: a torn last record is cut back to the last
// whole one at the next start and the temporary file of an interrupted
// whole-file write is removed; the next poll goes on without a gap. When
// the kill came after the records but before the state was saved, the
// records the file already holds are not written again.
TEST_F(CollectFiles, AKilledPollLeavesWholeRecords) {
    struct Case {
        std::uint32_t format;
        const char* file;
        const char* torn;  // the start of a record cut short
    };
    const Case cases[] = {{3, "torn.dat", "\"2026-01-01 00:09:59\",599,12.6"},
                          {4, "torn.bin", "\x01\x02\x03\x04\x05\x06\x07"},
                          {7, "torn.xml", "<r no=\"599\" time=\"2026-01-01T00:09:59\"><v>12"}};
    unschedule("Weir", "Hourly");
    unschedule("Weir", "Status");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        collect_public_from_start(c.file, c.format);
        server->advance_clock(4000);
        ASSERT_EQ(poll(), 1u);
        const fs::path file = work() / c.file, state = work() / "mirex-state.json";
        const std::string whole = read_file(file);
        const std::string saved_state = read_file(state);
        // The next poll's records reach the file, its state does not.
        server->advance_clock(3000);
        ASSERT_EQ(poll(), 1u);
        const std::string later = read_file(file);
        stop();
        write_file(state, saved_state);
        std::string torn = later;
        if (c.format == 7) torn = later.substr(0, later.rfind("</data>"));
        write_file(file, torn + c.torn);
        write_file(work() / (std::string(c.file) + ".tmp"), "half a file");
        start();
        EXPECT_FALSE(fs::exists(work() / (std::string(c.file) + ".tmp")));
        EXPECT_EQ(read_file(file), later);
        // The logger's tables start with the server: a poll at once makes
        // them, the clock then brings records past those the file holds.
        ASSERT_EQ(poll(), 1u);
        EXPECT_EQ(read_file(file), later);
        server->advance_clock(30000);
        ASSERT_EQ(poll(), 1u);
        const std::string bytes = read_file(file);
        std::vector<std::uint32_t> recnos;
        if (c.format == 3)
            recnos = text_records(bytes, 4, kPublicNames.size(), kCounter);
        else if (c.format == 4)
            recnos = tqb1_records(bytes, public_header("TQB1").size());
        else
            recnos = xml_records(bytes);
        expect_contiguous(recnos, 10);
        EXPECT_GT(bytes.size(), whole.size());
    }
}

// The start's repair of a data file's torn end, run at two starts in a
// row: the second finds nothing to do and changes nothing, and no whole
// line is ever cut. A cut into the line that tells the file's kind (a
// blank line, then a record or header cut short) would leave a file that
// is no data file at all, so such a file is left as it is.
TEST(DataFileRepair, TwoStartsKeepWhatTheFirstKept) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> append_at;  // nullopt: left as it is
        std::string kept;
    };
    const std::string rec0 = "\"2026-01-01 00:00:00\",0,12.6\r\n";
    const Case cases[] = {
        {"records after a blank line, the first torn", "\n\"0", std::nullopt, "\n\"0"},
        {"array values after a blank line, torn", "\n6,", std::nullopt, "\n6,"},
        {"printable array values after a blank line, torn", "\r\n101 1 2", std::nullopt, "\r\n101 1 2"},
        {"a header cut short after a blank line", " \r\n\"TQA5\",\"We", std::nullopt, " \r\n\"TQA5\",\"We"},
        {"a torn record after a whole one", rec0 + "\"2026-01-01 00:00:01\",1,1", rec0.size(), rec0},
        {"whole records", rec0 + rec0, 2 * rec0.size(), rec0 + rec0},
        {"array values, the last torn", "101,1,2359\r\n101,1,24", 12, "101,1,2359\r\n"},
    };
    const fs::path dir = fs::temp_directory_path() / ("mirex-repair-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "area.dat").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.bytes);
        const auto first = qel::mirex::tidy_data_file(path);
        const std::string once = read_file(path);
        EXPECT_EQ(first, c.append_at);
        EXPECT_EQ(once, c.kept);
        const auto second = qel::mirex::tidy_data_file(path);
        EXPECT_EQ(second, first);
        EXPECT_EQ(read_file(path), once);
    }
    fs::remove_all(dir);
}

}  // namespace
