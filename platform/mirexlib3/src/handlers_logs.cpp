// The server's logs. Event logs: advise 115 -> 116 batches (117 asks for
// the next, 118 ends it), add a message 140 -> 141. Per device session: the
// low-level byte log 248 -> 249 (250 next, 251 end) and the link warnings
// and faults 1027 -> 1028. Log files: clear 919 -> 920, zip 921 -> 922 (an
// archive of the log folder's files in the log folder), retrieve a file of
// the log folder 923 -> 924 and 926 fragments (925 asks for the next or
// stops). The log folder is <work folder>/logs; names from clients are
// plain file names inside it.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine.h"
#include "qel/platform/files.h"
#include "qel/platform/qeltypes.h"

namespace qel::mirex {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLogAdviseStart = 115;
constexpr std::uint32_t kLogAdviseNotification = 116;
constexpr std::uint32_t kLogAdviseContinue = 117;
constexpr std::uint32_t kLogAdviseStop = 118;
constexpr std::uint32_t kAddLogMessage = 140;
constexpr std::uint32_t kAddLogMessageAck = 141;
constexpr std::uint32_t kLowLevelStart = 248;
constexpr std::uint32_t kLowLevelNotification = 249;
constexpr std::uint32_t kLowLevelContinue = 250;
constexpr std::uint32_t kLowLevelStop = 251;
constexpr std::uint32_t kClearLogFiles = 919;
constexpr std::uint32_t kClearLogFilesAck = 920;
constexpr std::uint32_t kZipLogFiles = 921;
constexpr std::uint32_t kZipLogFilesAck = 922;
constexpr std::uint32_t kRetrieveFile = 923;
constexpr std::uint32_t kRetrieveFileAck = 924;
constexpr std::uint32_t kRetrieveFileContinue = 925;
constexpr std::uint32_t kRetrieveFileFragment = 926;
constexpr std::uint32_t kGetLinkWFMsgs = 1027;
constexpr std::uint32_t kGetLinkWFMsgsAck = 1028;

constexpr std::uint32_t kOk = 1;
constexpr std::uint32_t kFailed = 2;
constexpr std::size_t kFragment = 64 * 1024;
constexpr std::size_t kMaxWFRequests = 1000;
constexpr std::int64_t kUnixTo1990Seconds = 631152000;
const char* const kLogNames[] = {"Transaction.log", "CommStatus.log", "ObjectState.log"};

std::int64_t server_now() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() -
           kUnixTo1990Seconds * 1000000000;
}

LogClientKey key_of(const Context& c, std::uint32_t transaction) {
    return {c.link.id, c.session_number, transaction};
}

template <class Map>
void bounded_insert(Map& m, const LogClientKey& key, LogAdvise a) {
    if (m.size() >= ServerLogs::kMaxRunning && !m.count(key)) m.erase(m.begin());
    m[key] = a;
}

// The log folder, made on first use; empty when the server has no work folder.
std::string log_folder(Engine& e) {
    std::string work = server_work_folder(e);
    if (work.empty()) return {};
    std::string folder = (fs::path(work) / "logs").string();
    std::string error;
    if (!qel::platform::create_private_directories(folder, &error)) {
        e.log("cannot make the log folder: " + error);
        return {};
    }
    return folder;
}

// A client's file name is taken only as a plain name inside the log folder.
bool plain_file_name(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

// ---- event logs -------------------------------------------------------------

void send_event_batch(Context& c, LogAdvise& a) {
    const auto& list = c.engine.world().logs.events[a.log];
    a.next = std::min(a.next, list.size());
    std::size_t count = std::min<std::size_t>(list.size() - a.next, a.max_recs);
    Writer w;
    w.u32(a.transaction).boolean(true).u32(std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i) w.i64(list[a.next + i].time).astr(list[a.next + i].text);
    a.next += count;
    w.boolean(a.next >= list.size());
    c.reply(kLogAdviseNotification, w);
}

std::uint32_t batch_size(std::uint32_t max_recs) {
    return max_recs == 0 ? std::uint32_t(ServerLogs::kMaxBatch)
                         : std::min<std::uint32_t>(max_recs, ServerLogs::kMaxBatch);
}

void log_advise_start(Context& c) {
    LogAdvise a;
    a.transaction = c.body.u32();
    a.log = c.body.u32();
    a.max_recs = batch_size(c.body.u32());
    std::uint32_t backup = c.body.u32();
    bool at_end = c.body.boolean();
    if (a.log < 1 || a.log > 3) throw Malformed("no event log " + std::to_string(a.log));
    std::size_t n = c.engine.world().logs.events[a.log].size();
    a.next = at_end ? n - std::min<std::size_t>(backup, n) : 0;
    send_event_batch(c, a);
    bounded_insert(c.engine.world().logs.advises, key_of(c, a.transaction), a);
}

void log_advise_continue(Context& c) {
    std::uint32_t t = c.body.u32();
    auto& advises = c.engine.world().logs.advises;
    auto it = advises.find(key_of(c, t));
    if (it == advises.end()) return;  // ended or never started: nothing follows
    send_event_batch(c, it->second);
}

void log_advise_stop(Context& c) {
    std::uint32_t t = c.body.u32();
    c.engine.world().logs.advises.erase(key_of(c, t));
}

void add_log_message(Context& c) {
    std::uint32_t t = c.body.u32();
    std::uint32_t log = c.body.u32();
    std::int64_t when = c.body.i64();
    std::string text = c.body.astr();
    std::uint32_t outcome = kOk;
    if (log < 1 || log > 3) outcome = kFailed;
    if (c.forced_outcome) outcome = *c.forced_outcome;
    if (outcome == kOk) c.engine.world().logs.add_event(log, {when ? when : server_now(), std::move(text)});
    Writer w;
    w.u32(t).u32(outcome);
    c.reply(kAddLogMessageAck, w);
}

// ---- device sessions ----------------------------------------------------------

const Device& session_device(Context& c) {
    if (!c.session || !c.session->device) throw Malformed("not a device session");
    const Device* d = c.engine.world().device_by_id(c.session->device->device);
    if (!d) throw Malformed("the session's device is gone");
    return *d;
}

template <class T>
const std::vector<T>* by_device(const std::map<std::string, std::vector<T>>& m, const std::string& name) {
    for (auto& [n, list] : m)
        if (same_name(n, name)) return &list;
    return nullptr;
}

void send_low_level_batch(Context& c, LogAdvise& a, const std::string& device) {
    static const std::vector<LowLevelRecord> none;
    const auto* found = by_device(c.engine.world().logs.low_level, device);
    const auto& list = found ? *found : none;
    a.next = std::min(a.next, list.size());
    std::size_t count = std::min<std::size_t>(list.size() - a.next, a.max_recs);
    Writer w;
    w.u32(a.transaction).boolean(true).u32(std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto& r = list[a.next + i];
        w.i64(r.time).boolean(r.received).counted(r.bytes);
    }
    a.next += count;
    w.boolean(a.next >= list.size());
    c.reply(kLowLevelNotification, w);
}

void low_level_start(Context& c) {
    const Device& d = session_device(c);
    LogAdvise a;
    a.transaction = c.body.u32();
    a.max_recs = batch_size(c.body.u32());
    std::uint32_t backup = c.body.u32();
    bool at_end = c.body.boolean();
    a.log = d.id;
    const auto* list = by_device(c.engine.world().logs.low_level, d.name);
    std::size_t n = list ? list->size() : 0;
    a.next = at_end ? n - std::min<std::size_t>(backup, n) : 0;
    send_low_level_batch(c, a, d.name);
    bounded_insert(c.engine.world().logs.low_level_advises, key_of(c, a.transaction), a);
}

void low_level_continue(Context& c) {
    const Device& d = session_device(c);
    std::uint32_t t = c.body.u32();
    auto& advises = c.engine.world().logs.low_level_advises;
    auto it = advises.find(key_of(c, t));
    if (it != advises.end()) send_low_level_batch(c, it->second, d.name);
}

void low_level_stop(Context& c) {
    std::uint32_t t = c.body.u32();
    c.engine.world().logs.low_level_advises.erase(key_of(c, t));
}

void link_wf_messages(Context& c) {
    const Device& d = session_device(c);
    std::uint32_t t = c.body.u32();
    auto& logs = c.engine.world().logs;
    if (logs.wf_requests.size() < kMaxWFRequests) logs.wf_requests.push_back(d.name);
    const auto* list = by_device(logs.link_messages, d.name);
    Writer w;
    w.u32(t).u32(list ? std::uint32_t(list->size()) : 0);
    if (list)
        for (auto& m : *list) w.wstr(m.text).i64(m.time).u32(m.kind).astr(m.message);
    c.reply(kGetLinkWFMsgsAck, w);
}

// ---- log files -----------------------------------------------------------------

void clear_log_files(Context& c) {
    std::uint32_t t = c.body.u32();
    auto& logs = c.engine.world().logs;
    std::uint32_t outcome = c.forced_outcome.value_or(kOk);
    if (outcome == kOk) {
        logs.events.clear();
        logs.low_level.clear();
        std::string folder = log_folder(c.engine);
        std::error_code ec;
        if (!folder.empty())
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && !qel::platform::remove_file(it->path().string()))
                    outcome = kFailed;
    }
    Writer w;
    w.u32(t).u32(outcome);
    c.reply(kClearLogFilesAck, w);
    if (outcome != kOk) return;
    // The cleared logs end every running event-log advise.
    auto ended = std::move(logs.advises);
    logs.advises.clear();
    c.engine.for_each_session([&](Link& link, Session& s) {
        for (auto& [key, a] : ended)
            if (std::get<0>(key) == link.id && std::get<1>(key) == s.number) {
                Writer stop;
                stop.u32(a.transaction).boolean(false);
                c.engine.send(link, s.number, kLogAdviseNotification, stop.bytes());
            }
    });
}

void put_u16(std::string& s, std::uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put_u32(std::string& s, std::uint32_t v) { put_u16(s, v & 0xFFFF), put_u16(s, v >> 16); }

// A zip archive of stored (uncompressed) files.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out, central;
    for (auto& file : files) {
        const std::string& name = file.first;   // named, not bound: the lambda below captures them
        const std::string& data = file.second;
        std::uint32_t crc = qel::platform::qelCrc32(data.data(), data.size(), 0);
        std::uint32_t offset = std::uint32_t(out.size());
        auto header = [&](std::string& s, bool in_central) {
            put_u32(s, in_central ? 0x02014b50 : 0x04034b50);
            if (in_central) put_u16(s, 20);
            put_u16(s, 20), put_u16(s, 0), put_u16(s, 0);  // version, flags, stored
            put_u16(s, 0), put_u16(s, 0x21);               // 1980-01-01 00:00
            put_u32(s, crc), put_u32(s, std::uint32_t(data.size())), put_u32(s, std::uint32_t(data.size()));
            put_u16(s, std::uint32_t(name.size())), put_u16(s, 0);
            if (in_central) {
                put_u16(s, 0), put_u16(s, 0), put_u16(s, 0), put_u32(s, 0);
                put_u32(s, offset);
            }
            s += name;
        };
        header(out, false);
        out += data;
        header(central, true);
    }
    std::uint32_t central_at = std::uint32_t(out.size());
    out += central;
    put_u32(out, 0x06054b50), put_u16(out, 0), put_u16(out, 0);
    put_u16(out, std::uint32_t(files.size())), put_u16(out, std::uint32_t(files.size()));
    put_u32(out, std::uint32_t(central.size())), put_u32(out, central_at), put_u16(out, 0);
    return out;
}

constexpr std::uintmax_t kMaxZipInput = 256u << 20;  // stored zip offsets stay 32-bit

void zip_log_files(Context& c) {
    std::uint32_t t = c.body.u32();
    std::string name = c.body.astr();
    std::uint32_t outcome = c.forced_outcome.value_or(kOk);
    std::string folder = outcome == kOk ? log_folder(c.engine) : std::string();
    if (folder.empty() || !plain_file_name(name)) outcome = outcome == kOk ? kFailed : outcome;
    if (outcome == kOk) {
        // The event logs are written out first, then every file of the folder
        // but the archive itself goes into it.
        auto& logs = c.engine.world().logs;
        for (std::uint32_t id = 1; id <= 3; ++id) {
            std::string text;
            for (auto& r : logs.events[id]) text += std::to_string(r.time) + " | " + r.text + "\n";
            std::string error;
            if (!qel::platform::write_file_atomically((fs::path(folder) / kLogNames[id - 1]).string(), text,
                                                      0600, &error)) {
                c.engine.log("cannot write an event log: " + error);
                outcome = kFailed;
            }
        }
        std::vector<std::pair<std::string, std::string>> files;
        std::uintmax_t total = 0;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& f = *it;
            std::string fname = f.path().filename().string();
            if (!f.is_regular_file(ec) || fname == name || fname.ends_with(".tmp")) continue;
            const std::uintmax_t size = f.file_size(ec);
            if (ec) continue;  // gone since it was listed
            total += size;
            if (total > kMaxZipInput) {
                outcome = kFailed;
                break;
            }
            std::ifstream in(f.path(), std::ios::binary);
            files.emplace_back(fname, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        std::sort(files.begin(), files.end());
        std::string error;
        if (outcome == kOk && !qel::platform::write_file_atomically((fs::path(folder) / name).string(),
                                                                    stored_zip(files), 0600, &error)) {
            c.engine.log("cannot write the log archive: " + error);
            outcome = kFailed;
        }
    }
    Writer w;
    w.u32(t).u32(outcome);
    if (outcome == kOk) w.astr(name);
    c.reply(kZipLogFilesAck, w);
}

// Sends the next fragment of a retrieval; forgets it after the last.
void send_fragment(Context& c, const LogClientKey& key) {
    auto& running = c.engine.world().logs.retrievals;
    auto it = running.find(key);
    if (it == running.end()) return;
    std::ifstream in(it->second.path, std::ios::binary);
    Bytes chunk(kFragment);
    std::size_t got = 0;
    bool ok = bool(in);
    if (ok) {
        in.seekg(std::streamoff(it->second.offset));
        in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size()));
        got = std::size_t(in.gcount());
        ok = !in.bad();
    }
    chunk.resize(got);
    it->second.offset += got;
    bool last = !ok || got < kFragment || in.peek() == std::char_traits<char>::eof();
    Writer w;
    w.u32(std::get<2>(key)).u32(ok ? kOk : kFailed);
    if (ok) w.boolean(last).counted(chunk);
    c.reply(kRetrieveFileFragment, w);
    if (last) running.erase(it);
}

void retrieve_file(Context& c) {
    std::uint32_t t = c.body.u32();
    std::string name = c.body.astr();
    std::uint32_t outcome = c.forced_outcome.value_or(kOk);
    std::string folder = outcome == kOk ? log_folder(c.engine) : std::string();
    fs::path path;
    std::error_code ec;
    if (outcome == kOk) {
        path = fs::path(folder) / name;
        if (folder.empty() || !plain_file_name(name) || !fs::is_regular_file(fs::symlink_status(path, ec)))
            outcome = kFailed;
    }
    std::uintmax_t size = outcome == kOk ? fs::file_size(path, ec) : 0;
    if (ec) outcome = kFailed, size = 0;
    Writer w;
    w.u32(t).u32(outcome);
    if (outcome == kOk) w.i64(std::int64_t(size));
    c.reply(kRetrieveFileAck, w);
    if (outcome != kOk) return;
    auto& running = c.engine.world().logs.retrievals;
    if (running.size() >= ServerLogs::kMaxRunning) running.erase(running.begin());
    running[key_of(c, t)] = {path.string(), 0};
    send_fragment(c, key_of(c, t));
}

void retrieve_file_continue(Context& c) {
    std::uint32_t t = c.body.u32();
    bool stop = c.body.boolean();
    if (stop)
        c.engine.world().logs.retrievals.erase(key_of(c, t));
    else
        send_fragment(c, key_of(c, t));
}

}  // namespace

void register_log_handlers(Engine& e) {
    e.add_handler(kLogAdviseStart, {log_advise_start, false, false, false});
    e.add_handler(kLogAdviseContinue, {log_advise_continue, false, false, false});
    e.add_handler(kLogAdviseStop, {log_advise_stop, false, false, false});
    e.add_handler(kAddLogMessage, {add_log_message, true, false, false});
    e.add_handler(kLowLevelStart, {low_level_start, false, false, false});
    e.add_handler(kLowLevelContinue, {low_level_continue, false, false, false});
    e.add_handler(kLowLevelStop, {low_level_stop, false, false, false});
    e.add_handler(kGetLinkWFMsgs, {link_wf_messages, false, false, false});
    e.add_handler(kClearLogFiles, {clear_log_files, true, false, false});
    e.add_handler(kZipLogFiles, {zip_log_files, true, false, false});
    e.add_handler(kRetrieveFile, {retrieve_file, true, false, false});
    e.add_handler(kRetrieveFileContinue, {retrieve_file_continue, false, false, false});
}

}  // namespace qel::mirex
