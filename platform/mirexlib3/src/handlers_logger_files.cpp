// A logger's file system on a device session: its drives and files, sending
// and retrieving files, and the file-control commands.
//
// Drives: every logger has "CPU"; table-based loggers also "USR", and those
// with a card slot "CRD". A file put on another drive by a hook ("P4A",
// "P4B") makes that drive. Free space is the drive's capacity less its files.
// On first use a logger holds its program on "CPU" (running and run on
// power-up), "Calib.qpa" on "CPU" and, with a card, two ".dat" files on "CRD".
//
// 290 (transaction) answers 291 (transaction, 1, count, per entry name and
// attributes: 1 run now, 2 run on power-up, 3 read-only, 4 size, 5 time,
// 6 paused, 7 long size); after the files one entry "<drive>:" per drive
// with its free space in 4 and 7. The hook `add_unknown_file_attribute_next`
// gives the first entry of the next listing an attribute 9.
//
// 292 (transaction, abort, counted fragment, last, "DRV:name", run now, run
// on power-up) gathers fragments; the last is answered 293 (1), 294 (2,
// half), then 294 (1, total) once the file is stored in the state file, or
// 294 (5) when the drive is out of space or the file would pass what the
// logger (8 MiB, 512 files) or all loggers together (16 MiB) may keep, 294
// (3) when it cannot be stored; 293 outcome 3 without a name, 4 for a bad
// name (not UTF-8 among them) or drive. 292 with abort drops a send in
// progress.
//
// 295 (transaction, "DRV:name", largest fragment) answers 296 (transaction,
// 2 more / 1 last, counted fragment of at most the size asked), the next one
// only after 297 (transaction, false); 297 with abort ends it with 296
// (transaction, 7, empty). An unknown file gives 296 (6).
//
// 386 (transaction, command, argument[, second argument]) answers 387
// (transaction, outcome): 1 done, 4 refused (deleting the running program),
// 5 the drive is out of space, 6 no such file or drive. Commands 1, 2, 4, 5,
// 7, 8, 10-15 as the file manager uses them; the run commands (1, 10, 13,
// 14 with a name) make the file the logger's program, which stores its
// settings 13 and 89 with the station's compile result (5 when the program
// would pass what all loggers' programs may keep). The change is stored in
// the state file before it is answered; 2 when it cannot be.
//
// The drives and files of every logger whose files were made are kept in
// the state file (store_logger_files_json, apply_logger_files_json).
//
// Every reply carrying an outcome takes one from fail_next.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "handlers_station.h"
#include "json_path.h"
#include "qel/platform/codepage.h"
#include "logger_tables.h"
#include "qel/platform/mirex_standin_files.h"
#include "trellan.h"

namespace qel::mirex {

struct LoggerFile {
    std::string drive;
    std::string name;
    Bytes data;
    bool run_now = false;
    bool run_on_powerup = false;
    bool read_only = false;
    bool paused = false;
    std::int64_t modified = 0;
};

struct LoggerFileSystem {
    std::vector<std::string> drives;
    std::map<std::string, std::uint64_t> capacity;
    std::vector<LoggerFile> files;
};

struct LoggerFileTransfer {
    std::uint32_t device = 0;
    Bytes data;
    std::size_t offset = 0;
    std::uint32_t chunk = 2048;
    std::string path;  // sends: "DRV:name"
};

// What runs on the sessions: shared by every copy of the world (a commit's
// copy takes the files, not the transfers under way).
struct LoggerFileTransfers {
    // Running sends and receives by (link, session, transaction).
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    std::map<Key, LoggerFileTransfer> sends, receives;
    std::map<std::uint32_t, bool> odd_attribute_next;  // by device
};

struct LoggerFiles {
    std::map<std::uint32_t, LoggerFileSystem> by_device;
    // Bytes all loggers' files may hold together: loggers come and go with
    // the map, so the bound of one logger alone does not bound the server;
    // and every change writes them all into the state file.
    std::uint64_t max_total = 16u << 20;
    std::shared_ptr<LoggerFileTransfers> transfers = std::make_shared<LoggerFileTransfers>();
    using Key = LoggerFileTransfers::Key;
};

namespace {

constexpr std::uint32_t kLfEnumerate = 290, kLfEnumerateAck = 291;
constexpr std::uint32_t kLfSend = 292, kLfSendAck = 293, kLfSendStatus = 294;
constexpr std::uint32_t kLfReceive = 295, kLfReceiveAck = 296, kLfReceiveContinue = 297;
constexpr std::uint32_t kLfControl = 386, kLfControlAck = 387;
// A change the server could not store was not taken: the logger's answer
// is a failed link (294 and 387 number it apart).
constexpr std::uint32_t kLfSendLinkFailed = 3, kLfControlLinkFailed = 2;
constexpr std::uint32_t kLfDone = 1, kLfMore = 2, kLfNoName = 3, kLfBadName = 4, kLfRefused = 4, kLfFull = 5,
                        kLfNoFile = 6, kLfAborted = 7;
constexpr std::size_t kLfMaxFile = 4u << 20;     // bytes one file may hold
constexpr std::size_t kLfMaxFiles = 512;         // files one logger may hold
constexpr std::uint64_t kLfMaxHeld = 8u << 20;   // bytes one logger's files may hold
constexpr std::size_t kLfMaxDrives = 64;
constexpr std::size_t kLfMaxTransfers = 8;       // running sends (and receives) kept: at most 32 MiB each
constexpr std::uint32_t kLfMaxChunk = 1u << 20;
constexpr std::size_t kLfMaxName = 255;
constexpr std::size_t kLfMaxPath = 4096;  // a name the state file holds

bool lf_card_type(std::uint32_t type) {
    // Table-based loggers with a card slot (not the BLP5 models without one).
    static const std::uint32_t no_card[] = {54, 60, 64, 65, 66};
    return !is_array_based_type(type) &&
           std::find(std::begin(no_card), std::end(no_card), type) == std::end(no_card);
}

LoggerFiles& lf_files(World& w) {
    if (!w.logger_files) w.logger_files = std::make_shared<LoggerFiles>();
    return *w.logger_files;
}

// The files of w to change: a world that shares them with another (a
// commit's copy with the live world) gets its own copy first, so that the
// change reaches w alone.
LoggerFiles& lf_own(World& w) {
    if (w.logger_files && w.logger_files.use_count() > 1)
        w.logger_files = std::make_shared<LoggerFiles>(*w.logger_files);
    return lf_files(w);
}

Bytes lf_text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The modification time as the logger reports it: "2026-01-01 10:00:00".
std::string lf_time_text(std::int64_t ns_since_1990) {
    constexpr std::int64_t kUnixTo1990Seconds = 631152000;
    std::time_t t = std::time_t(ns_since_1990 / 1000000000 + kUnixTo1990Seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

LoggerFileSystem& lf_system(World& w, const Device& d) {
    LoggerFiles& all = lf_own(w);
    auto it = all.by_device.find(d.id);
    if (it != all.by_device.end()) return it->second;
    LoggerFileSystem& fs = all.by_device[d.id];
    const std::int64_t now = trellan::now_1990_ns();
    fs.drives.push_back("CPU");
    fs.capacity["CPU"] = 2000000;
    if (!is_array_based_type(d.type)) {
        fs.drives.push_back("USR");
        fs.capacity["USR"] = 500000;
    }
    StationState& st = w.stations[d.id];
    LoggerFile prog;
    prog.drive = "CPU";
    prog.name = st.has_program ? st.program_name : default_program_name();
    prog.data = st.has_program ? st.program : default_program_image();
    prog.run_now = prog.run_on_powerup = true;
    prog.modified = now;
    std::string prog_base = prog.name.substr(0, prog.name.rfind('.'));
    fs.files.push_back(prog);
    LoggerFile calib;
    calib.drive = "CPU";
    calib.name = "Calib.qpa";
    calib.data = lf_text("' Calibration\r\nBeginProg\r\nEndProg\r\n");
    calib.modified = now;
    fs.files.push_back(calib);
    if (lf_card_type(d.type)) {
        fs.drives.push_back("CRD");
        fs.capacity["CRD"] = 8000000000ULL;
        for (const char* table : {"Hourly", "Public"}) {
            LoggerFile dat;
            dat.drive = "CRD";
            dat.name = prog_base + "." + table + ".dat";
            dat.data = lf_text("\"TOA5\",\"" + d.name + "\"\r\n");
            dat.modified = now;
            fs.files.push_back(dat);
        }
    }
    return fs;
}

std::uint64_t lf_used(const LoggerFileSystem& fs, const std::string& drive) {
    std::uint64_t n = 0;
    for (auto& f : fs.files)
        if (same_name(f.drive, drive)) n += f.data.size();
    return n;
}

std::uint64_t lf_free(const LoggerFileSystem& fs, const std::string& drive) {
    auto it = fs.capacity.find(drive);
    const std::uint64_t cap = it == fs.capacity.end() ? 0 : it->second;
    const std::uint64_t used = lf_used(fs, drive);
    return cap > used ? cap - used : 0;
}

// "DRV:name" split at the first colon; a name without one is on "CPU".
std::pair<std::string, std::string> lf_split(const std::string& path) {
    auto colon = path.find(':');
    if (colon == std::string::npos) return {"CPU", path};
    std::string drive = path.substr(0, colon);
    return {drive.empty() ? "CPU" : qel::platform::codepage::fold_case(drive), path.substr(colon + 1)};
}

bool lf_has_drive(const LoggerFileSystem& fs, const std::string& drive) {
    return std::any_of(fs.drives.begin(), fs.drives.end(),
                       [&](const std::string& d) { return same_name(d, drive); });
}

LoggerFile* lf_find(LoggerFileSystem& fs, const std::string& drive, const std::string& name) {
    for (auto& f : fs.files)
        if (same_name(f.drive, drive) && same_name(f.name, name)) return &f;
    return nullptr;
}

LoggerFile* lf_running(LoggerFileSystem& fs) {
    for (auto& f : fs.files)
        if (f.run_now) return &f;
    return nullptr;
}

bool lf_valid_name(const std::string& name) {
    if (name.empty() || name.size() > kLfMaxName || !is_utf8(name)) return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 32 || ch == ':' || ch == '/' || ch == '\\' || ch == '*' ||
               ch == '?';
    });
}

void lf_reply(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t code) {
    Writer w;
    w.u32(transaction).u32(code);
    c.reply(type, w);
}

LoggerFiles::Key lf_key(Context& c, std::uint32_t transaction) {
    return {c.link.id, c.session_number, transaction};
}

template <class Map>
void lf_bound(Map& m) {
    while (m.size() >= kLfMaxTransfers) m.erase(m.begin());
}

void lf_attribute(Writer& w, std::uint32_t id, const Writer& value) {
    w.u32(id).u32(std::uint32_t(value.size())).raw(value.bytes());
}

void files_enumerate(Context& c) {
    std::uint32_t transaction = c.body.u32();
    StationTarget t = station_target(c);
    if (c.forced_outcome) {
        lf_reply(c, kLfEnumerateAck, transaction, *c.forced_outcome);
        return;
    }
    World& world = c.engine.world();
    LoggerFileSystem& fs = lf_system(world, t.device);
    bool& odd = lf_files(world).transfers->odd_attribute_next[t.device.id];
    Writer w;
    w.u32(transaction).u32(kLfDone).u32(std::uint32_t(fs.files.size() + fs.drives.size()));
    bool first = true;
    for (auto& f : fs.files) {
        w.astr(f.drive + ":" + f.name);
        std::vector<std::pair<std::uint32_t, Writer>> attrs;
        auto add = [&](std::uint32_t id) -> Writer& { return attrs.emplace_back(id, Writer()).second; };
        if (first && odd) add(9).u32(0xDEADBEEF).u8(1);
        add(1).boolean(f.run_now);
        add(2).boolean(f.run_on_powerup);
        add(3).boolean(f.read_only);
        add(4).u32(std::uint32_t(std::min<std::size_t>(f.data.size(), 0xFFFFFFFFu)));
        add(5).astr(lf_time_text(f.modified));
        add(6).boolean(f.paused);
        add(7).i64(std::int64_t(f.data.size()));
        w.u32(std::uint32_t(attrs.size()));
        for (auto& [id, value] : attrs) lf_attribute(w, id, value);
        first = false;
    }
    odd = false;
    for (auto& drive : fs.drives) {
        const std::uint64_t free = lf_free(fs, drive);
        w.astr(drive + ":").u32(2);
        Writer small, large;
        small.u32(std::uint32_t(std::min<std::uint64_t>(free, 0xFFFFFFFFu)));
        large.i64(std::int64_t(free));
        lf_attribute(w, 4, small);
        lf_attribute(w, 7, large);
    }
    c.reply(kLfEnumerateAck, w);
}

void file_send(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool abort = c.body.boolean();
    StationTarget t = station_target(c);
    LoggerFiles& all = lf_files(c.engine.world());
    const LoggerFiles::Key key = lf_key(c, transaction);
    if (abort) {
        all.transfers->sends.erase(key);
        return;
    }
    Bytes fragment = c.body.counted();
    bool last = c.body.boolean();
    std::string path = c.body.astr();
    c.body.boolean();  // run now
    c.body.boolean();  // run on power-up
    LoggerFileSystem& fs = lf_system(c.engine.world(), t.device);
    auto [drive, name] = lf_split(path);
    std::optional<std::uint32_t> refusal = c.forced_outcome;
    if (!refusal && name.empty()) refusal = kLfNoName;
    if (!refusal && (!lf_valid_name(name) || !lf_has_drive(fs, drive))) refusal = kLfBadName;
    auto it = all.transfers->sends.find(key);
    if (!refusal && it == all.transfers->sends.end()) {
        lf_bound(all.transfers->sends);
        it = all.transfers->sends.emplace(key, LoggerFileTransfer{}).first;
        it->second.device = t.device.id;
    }
    if (!refusal && it->second.data.size() + fragment.size() > kLfMaxFile) refusal = kLfFull;
    if (refusal) {
        all.transfers->sends.erase(key);
        lf_reply(c, kLfSendAck, transaction, *refusal);
        return;
    }
    Bytes& data = it->second.data;
    data.insert(data.end(), fragment.begin(), fragment.end());
    lf_reply(c, kLfSendAck, transaction, kLfDone);
    if (!last) return;
    Bytes image = std::move(data);
    all.transfers->sends.erase(key);
    const std::uint32_t total = std::uint32_t(image.size());
    Writer half;
    half.u32(transaction).u32(kLfMore).u32(total / 2);
    c.reply(kLfSendStatus, half);
    LoggerFile* existing = lf_find(fs, drive, name);
    const std::uint64_t room = lf_free(fs, drive) + (existing ? existing->data.size() : 0);
    std::uint64_t held = 0, held_by_all = 0;
    for (auto& f : fs.files) held += f.data.size();
    for (auto& [id, other] : all.by_device)
        for (auto& f : other.files) held_by_all += f.data.size();
    held -= existing ? existing->data.size() : 0;
    held_by_all -= existing ? existing->data.size() : 0;
    if (image.size() > room || held + image.size() > kLfMaxHeld || held_by_all + image.size() > all.max_total ||
        (!existing && fs.files.size() >= kLfMaxFiles)) {
        Writer full;
        full.u32(transaction).u32(kLfFull).u32(total / 2);
        c.reply(kLfSendStatus, full);
        return;
    }
    // The logger keeps its files over a restart: the file is stored before
    // the send is answered done.
    const std::uint32_t id = t.device.id;
    const std::int64_t stamp = trellan::now_1990_ns();
    const bool stored = c.engine.commit([&](World& w) {
        LoggerFileSystem& mine = lf_own(w).by_device[id];
        LoggerFile* f = lf_find(mine, drive, name);
        if (!f) {
            mine.files.push_back(LoggerFile{});
            f = &mine.files.back();
            f->drive = drive;
            f->name = name;
        }
        f->data = image;
        f->modified = stamp;
    });
    Writer done;
    done.u32(transaction).u32(stored ? kLfDone : kLfSendLinkFailed).u32(stored ? total : total / 2);
    c.reply(kLfSendStatus, done);
}

void lf_send_fragment(Context& c, std::uint32_t transaction, LoggerFileTransfer& r) {
    const std::size_t n = std::min<std::size_t>(r.chunk, r.data.size() - r.offset);
    const bool last = r.offset + n == r.data.size();
    Writer w;
    w.u32(transaction).u32(last ? kLfDone : kLfMore);
    w.counted(
        Bytes(r.data.begin() + std::ptrdiff_t(r.offset), r.data.begin() + std::ptrdiff_t(r.offset + n)));
    r.offset += n;
    if (last) lf_files(c.engine.world()).transfers->receives.erase(lf_key(c, transaction));
    c.reply(kLfReceiveAck, w);
}

void file_receive(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string path = c.body.astr();
    std::uint32_t chunk = c.body.u32();
    StationTarget t = station_target(c);
    LoggerFileSystem& fs = lf_system(c.engine.world(), t.device);
    auto [drive, name] = lf_split(path);
    LoggerFile* f = lf_find(fs, drive, name);
    if (c.forced_outcome || !f) {
        Writer w;
        w.u32(transaction).u32(c.forced_outcome.value_or(kLfNoFile)).u32(0);
        c.reply(kLfReceiveAck, w);
        return;
    }
    LoggerFiles& all = lf_files(c.engine.world());
    lf_bound(all.transfers->receives);
    LoggerFileTransfer& r = all.transfers->receives[lf_key(c, transaction)];
    r.device = t.device.id;
    r.data = f->data;
    r.offset = 0;
    r.chunk = std::clamp<std::uint32_t>(chunk, 1, kLfMaxChunk);
    lf_send_fragment(c, transaction, r);
}

void file_receive_continue(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool abort = c.body.boolean();
    station_target(c);
    LoggerFiles& all = lf_files(c.engine.world());
    auto it = all.transfers->receives.find(lf_key(c, transaction));
    if (it == all.transfers->receives.end()) return;
    if (abort) {
        all.transfers->receives.erase(it);
        Writer w;
        w.u32(transaction).u32(kLfAborted).u32(0);
        c.reply(kLfReceiveAck, w);
        return;
    }
    lf_send_fragment(c, transaction, it->second);
}

}  // namespace

const std::string& default_program_name() {
    static const std::string name = "Pump.qpa";
    return name;
}

Bytes default_program_image() {
    return lf_text("' Pump station\r\nBeginProg\r\n  Scan(1,Sec,0,0)\r\n  NextScan\r\nEndProg\r\n");
}

// The logger's program is the station's one truth (handlers_station.h):
// once the logger's files are known, the program it now runs is its running
// file, on "CPU" unless a file of that name already runs.
void station_program_changed(World& w, std::uint32_t device) {
    if (!w.logger_files || !w.logger_files->by_device.count(device)) return;
    auto it = lf_own(w).by_device.find(device);
    const StationState& st = w.stations[device];
    if (!st.has_program) return;
    LoggerFileSystem& fs = it->second;
    if (LoggerFile* running = lf_running(fs); running && same_name(running->name, st.program_name)) return;
    LoggerFile* f = lf_find(fs, "CPU", st.program_name);
    if (!f) {
        if (fs.files.size() >= kLfMaxFiles) return;
        fs.files.push_back(LoggerFile{});
        f = &fs.files.back();
        f->drive = "CPU";
        f->name = st.program_name;
    }
    f->data = st.program;
    f->modified = trellan::now_1990_ns();
    for (auto& other : fs.files) other.run_now = other.run_on_powerup = other.paused = false;
    f->run_now = f->run_on_powerup = true;
}

void station_runs_its_files_program(World& w, std::uint32_t device) {
    if (w.stations[device].has_program) return;
    std::string name = default_program_name();
    Bytes image = default_program_image();
    if (w.logger_files && w.logger_files->by_device.count(device)) {
        const LoggerFile* running = lf_running(lf_own(w).by_device[device]);
        if (!running) return;
        name = running->name;
        image = running->data;
    }
    std::vector<std::uint32_t> ids;
    station_takes_program(w, device, name, image, 0, ids);
}

namespace {

void lf_stop(LoggerFileSystem& fs) {
    for (auto& f : fs.files) f.run_now = f.paused = false;
}

// Erases the data files that no running program holds; `keep`, the file
// about to run, stays even when it is named like data.
void lf_erase_data(LoggerFileSystem& fs, const LoggerFile* keep = nullptr) {
    fs.files.erase(std::remove_if(fs.files.begin(), fs.files.end(),
                                  [keep](const LoggerFile& f) {
                                      return &f != keep && !f.run_now &&
                                             qel::platform::codepage::contains_ignoring_case(f.name, ".DAT");
                                  }),
                   fs.files.end());
}

// Runs the file now: it becomes the logger's program (settings 13 and 89,
// their ids to `ran`).
void lf_run(World& w, const Device& d, LoggerFileSystem& fs, LoggerFile& f, bool powerup, std::int64_t stamp,
            std::vector<std::uint32_t>& ran) {
    lf_stop(fs);
    f.run_now = true;
    if (powerup) {
        for (auto& other : fs.files) other.run_on_powerup = false;
        f.run_on_powerup = true;
    }
    const std::string name = f.name;
    const Bytes image = f.data;
    station_takes_program(w, d.id, name, image, stamp, ran);
}

// One file-control command on w's copy of the logger's files; a run command
// that ran a program sets `ran_program`.
std::uint32_t lf_control(World& w, const Device& d, LoggerFileSystem& fs, std::uint32_t command,
                         const std::string& argument, const std::string& second, std::int64_t stamp,
                         std::vector<std::uint32_t>& ran, bool& ran_program) {
    auto [drive, name] = lf_split(argument);
    LoggerFile* f = argument.empty() ? nullptr : lf_find(fs, drive, name);
    switch (command) {
        case 1:
        case 10:
        case 13:
        case 14:
            if (argument.empty()) {
                if (command < 13) return kLfNoFile;
                lf_stop(fs);
                lf_erase_data(fs);
                return kLfDone;
            }
            if (!f) return kLfNoFile;
            // The program must fit what the server keeps of all programs.
            if (!station_program_fits(w, d.id, f->data.size())) return kLfFull;
            if (command >= 13) {
                lf_erase_data(fs, f);
                f = lf_find(fs, drive, name);  // the erase moved the files
            }
            lf_run(w, d, fs, *f, command == 1 || command == 13, stamp, ran);
            ran_program = true;
            return kLfDone;
        case 2:
            if (!argument.empty() && !f) return kLfNoFile;
            for (auto& other : fs.files) other.run_on_powerup = false;
            if (f) f->run_on_powerup = true;
            return kLfDone;
        case 4:
            if (!f) return kLfNoFile;
            if (f->run_now) return kLfRefused;
            fs.files.erase(fs.files.begin() + (f - fs.files.data()));
            return kLfDone;
        case 5: {
            std::string dev = qel::platform::codepage::fold_case(argument.substr(0, argument.find(':')));
            if (!lf_has_drive(fs, dev)) return kLfNoFile;
            for (auto& other : fs.files)
                if (same_name(other.drive, dev) && other.run_now) return kLfRefused;
            fs.files.erase(std::remove_if(fs.files.begin(), fs.files.end(),
                                          [&](const LoggerFile& x) { return same_name(x.drive, dev); }),
                           fs.files.end());
            return kLfDone;
        }
        case 7:
            lf_stop(fs);
            return kLfDone;
        case 8:
            lf_stop(fs);
            lf_erase_data(fs);
            return kLfDone;
        case 11:
            if (LoggerFile* r = lf_running(fs)) r->paused = true;
            return kLfDone;
        case 12: {
            LoggerFile* r = lf_running(fs);
            if (!r || (f && f != r)) return kLfNoFile;
            r->paused = false;
            return kLfDone;
        }
        case 15: {
            // The first argument names the new location, the second the file.
            auto [from_drive, from_name] = lf_split(second);
            LoggerFile* src = lf_find(fs, from_drive, from_name);
            if (!src || !lf_valid_name(name) || !lf_has_drive(fs, drive)) return kLfNoFile;
            if (f && f != src) return kLfNoFile;
            if (!same_name(drive, src->drive) && src->data.size() > lf_free(fs, drive)) return kLfFull;
            src->drive = drive;
            src->name = name;
            return kLfDone;
        }
        default:
            return kLfNoFile;
    }
}

void file_control(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t command = c.body.u32();
    std::string argument = c.body.astr();
    std::string second = c.body.left() ? c.body.astr() : std::string();
    StationTarget t = station_target(c);
    if (c.forced_outcome) {
        lf_reply(c, kLfControlAck, transaction, *c.forced_outcome);
        return;
    }
    lf_system(c.engine.world(), t.device);  // made now, so that both runs of the change start alike
    // The logger keeps its files over a restart: the change is stored
    // before it is answered.
    const std::uint32_t id = t.device.id;
    const std::int64_t stamp = trellan::now_1990_ns();
    std::uint32_t outcome = kLfNoFile;
    std::vector<std::uint32_t> ran;
    bool ran_program = false;
    const bool stored = c.engine.commit([&](World& w) {
        ran.clear();
        ran_program = false;
        const Device* d = w.device_by_id(id);
        if (!d) return;
        outcome = lf_control(w, *d, lf_system(w, *d), command, argument, second, stamp, ran, ran_program);
    });
    if (!stored) {
        lf_reply(c, kLfControlAck, transaction, kLfControlLinkFailed);
        return;
    }
    if (ran_program) {
        if (!ran.empty()) report_device_settings(c.engine, id, ran);
        // The new program's tables: every table's definition changed.
        for (const std::string& table : logger_table_names(c.engine.world(), t.device))
            notify_table_change(c.engine, id, table, 3);
    }
    lf_reply(c, kLfControlAck, transaction, outcome);
}

// Runs fn with the named logger's file system; false when the map does not hold the device.
bool lf_on_logger(StandInServer& server, const std::string& device,
                  const std::function<void(World&, const Device&, LoggerFileSystem&)>& fn) {
    bool found = false;
    Engine& e = server.engine();
    e.call([&] {
        World& w = e.world();
        const Device* d = w.find_device(device);
        if (!d || !is_logger_type(d->type)) return;
        found = true;
        fn(w, *d, lf_system(w, *d));
    });
    return found;
}

}  // namespace

std::vector<std::string> logger_drives(World& w, const Device& d) {
    if (!is_logger_type(d.type)) return {};
    return lf_system(w, d).drives;
}

std::uint64_t logger_drive_free(World& w, const Device& d, const std::string& drive) {
    if (!is_logger_type(d.type)) return 0;
    const LoggerFileSystem& fs = lf_system(w, d);
    return lf_has_drive(fs, drive) ? lf_free(fs, drive) : 0;
}

bool store_logger_files_json(const World& w, std::uint32_t device, void* json_object) {
    using json = nlohmann::json;
    if (!w.logger_files) return false;
    auto it = w.logger_files->by_device.find(device);
    if (it == w.logger_files->by_device.end()) return false;
    const LoggerFileSystem& fs = it->second;
    json drives = json::array();
    for (const std::string& drive : fs.drives) {
        auto cap = fs.capacity.find(drive);
        drives.push_back(json{{"name", drive}, {"capacity", cap == fs.capacity.end() ? 0 : cap->second}});
    }
    json files = json::array();
    for (const LoggerFile& f : fs.files)
        files.push_back(json{{"drive", f.drive},
                             {"name", f.name},
                             {"hex", bytes_to_hex(f.data)},
                             {"runNow", f.run_now},
                             {"runOnPowerup", f.run_on_powerup},
                             {"readOnly", f.read_only},
                             {"paused", f.paused},
                             {"modified", f.modified}});
    *static_cast<json*>(json_object) = json{{"drives", std::move(drives)}, {"files", std::move(files)}};
    return true;
}

void apply_logger_files_json(World& w, std::uint32_t device, const void* json_object) {
    using json = nlohmann::json;
    const json& j = *static_cast<const json*>(json_object);
    if (!j.is_object()) throw std::runtime_error("must be an object");
    // Names as the logger holds them (a test hook may have given any).
    auto text = [](const json& o, const char* key) {
        std::string value = o.at(key).get<std::string>();
        if (value.size() > kLfMaxPath) throw std::runtime_error(std::string("too long a ") + key);
        return value;
    };
    LoggerFileSystem fs;
    if (j.contains("drives"))
        json_at("drives", j.at("drives"), [&] {
            const json& drives = j.at("drives");
            if (!drives.is_array() || drives.size() > kLfMaxDrives) throw std::runtime_error("not a list of drives");
            for (std::size_t i = 0; i < drives.size(); ++i)
                json_at(std::to_string(i), drives[i], [&] {
                    const std::string name = text(drives[i], "name");
                    if (!lf_has_drive(fs, name)) fs.drives.push_back(name);
                    fs.capacity[name] = drives[i].value("capacity", std::uint64_t(0));
                });
        });
    if (j.contains("files"))
        json_at("files", j.at("files"), [&] {
            const json& files = j.at("files");
            if (!files.is_array() || files.size() > kLfMaxFiles) throw std::runtime_error("not a list of files");
            std::uint64_t held = 0;
            for (std::size_t i = 0; i < files.size(); ++i)
                json_at(std::to_string(i), files[i], [&] {
                    const json& o = files[i];
                    LoggerFile f;
                    f.drive = text(o, "drive");
                    f.name = text(o, "name");
                    f.data = from_hex(o.at("hex").get<std::string>());
                    if (f.data.size() > kLfMaxFile) throw std::runtime_error("the file is too large");
                    held += f.data.size();
                    if (held > kLfMaxHeld) throw std::runtime_error("more than a logger's files may hold");
                    f.run_now = o.value("runNow", false);
                    f.run_on_powerup = o.value("runOnPowerup", false);
                    f.read_only = o.value("readOnly", false);
                    f.paused = o.value("paused", false);
                    f.modified = o.value("modified", std::int64_t(0));
                    fs.files.push_back(std::move(f));
                });
        });
    lf_own(w).by_device[device] = std::move(fs);
}

void register_logger_file_handlers(Engine& e) {
    e.add_handler(kLfEnumerate, {files_enumerate, true});
    e.add_handler(kLfSend, {file_send, true});
    e.add_handler(kLfReceive, {file_receive, true});
    e.add_handler(kLfReceiveContinue, {file_receive_continue, false});
    e.add_handler(kLfControl, {file_control, true});
}

bool put_logger_file(StandInServer& server, const std::string& device, const std::string& path,
                     const std::vector<std::uint8_t>& bytes, const LoggerFileFlags& flags) {
    return lf_on_logger(server, device, [&](World&, const Device&, LoggerFileSystem& fs) {
        auto colon = path.find(':');
        std::string drive =
            colon == std::string::npos ? "CPU" : qel::platform::codepage::fold_case(path.substr(0, colon));
        std::string name = colon == std::string::npos ? path : path.substr(colon + 1);
        if (!lf_has_drive(fs, drive)) {
            fs.drives.push_back(drive);
            fs.capacity[drive] = 1000000000;
        }
        LoggerFile* f = lf_find(fs, drive, name);
        if (!f) {
            fs.files.push_back(LoggerFile{});
            f = &fs.files.back();
            f->drive = drive;
            f->name = name;
        }
        f->data = bytes;
        f->run_now = flags.run_now;
        f->run_on_powerup = flags.run_on_powerup;
        f->read_only = flags.read_only;
        f->paused = flags.paused;
        f->modified = trellan::now_1990_ns();
    });
}

std::optional<std::vector<std::uint8_t>> logger_file(StandInServer& server, const std::string& device,
                                                     const std::string& path) {
    std::optional<std::vector<std::uint8_t>> out;
    lf_on_logger(server, device, [&](World&, const Device&, LoggerFileSystem& fs) {
        auto [drive, name] = lf_split(path);
        if (LoggerFile* f = lf_find(fs, drive, name)) out = f->data;
    });
    return out;
}

std::vector<LoggerFileEntry> logger_files(StandInServer& server, const std::string& device) {
    std::vector<LoggerFileEntry> out;
    lf_on_logger(server, device, [&](World&, const Device&, LoggerFileSystem& fs) {
        for (auto& f : fs.files)
            out.push_back({f.drive + ":" + f.name, f.data.size(),
                           LoggerFileFlags{f.run_now, f.run_on_powerup, f.read_only, f.paused}});
    });
    return out;
}

bool set_drive_capacity(StandInServer& server, const std::string& device, const std::string& drive,
                        std::uint64_t bytes) {
    return lf_on_logger(server, device, [&](World&, const Device&, LoggerFileSystem& fs) {
        if (!lf_has_drive(fs, qel::platform::codepage::fold_case(drive)))
            fs.drives.push_back(qel::platform::codepage::fold_case(drive));
        fs.capacity[qel::platform::codepage::fold_case(drive)] = bytes;
    });
}

void set_logger_files_bound(StandInServer& server, std::uint64_t bytes) {
    Engine& e = server.engine();
    e.call([&] { lf_files(e.world()).max_total = bytes; });
}

bool add_unknown_file_attribute_next(StandInServer& server, const std::string& device) {
    return lf_on_logger(server, device, [&](World& w, const Device& d, LoggerFileSystem&) {
        lf_files(w).transfers->odd_attribute_next[d.id] = true;
    });
}

}  // namespace qel::mirex
