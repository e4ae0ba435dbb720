// Server-wide operations: the network lock (901 -> 902, 903 -> 904), the
// network backup (915 -> 916) and its restore (917 -> 918).
//
// One session holds the lock at a time. Another session asking for it gets
// 904 reason 4 with the holder's logon and application names; its setting
// changes get outcome 4 (handlers_settings.cpp). A lock whose link or
// session has gone is free again.
//
// The backup is a file of the server's own: the line "mirex-snapshot 1" and
// the state (map, device and server settings) as the state file keeps it.
// Backups live in a folder of their own, "backups" inside the working
// folder (made owner-only on the first backup), so that no name can reach
// the server's state or world file: backup and restore names are files
// directly inside it, plain or in full. Another "mirex-snapshot N" line is
// an old version.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backup_file.h"
#include "engine.h"
#include "qel/platform/files.h"

namespace qel::mirex {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLockStart = 901;
constexpr std::uint32_t kLockStartAck = 902;
constexpr std::uint32_t kLockStop = 903;
constexpr std::uint32_t kLockStopped = 904;
constexpr std::uint32_t kBackup = 915;
constexpr std::uint32_t kBackupAck = 916;
constexpr std::uint32_t kRestore = 917;
constexpr std::uint32_t kRestoreAck = 918;

// Reasons of 904.
enum : std::uint32_t { kStoppedByClient = 1, kNotHeld = 2, kLockedByOther = 4 };
// Outcomes of 916.
enum : std::uint32_t { kBackupWritten = 1, kBackupBadName = 2, kBackupNotWritten = 3 };
// Outcomes of 918: 1 restored, 2 restored with errors (pairs follow), 4 bad
// name, 5 no such file or a backup of another version, 6 corrupt (not a
// backup, or one that does not load), 8 another client holds the network
// lock; 3 and 7 only when a test forces them.
enum : std::uint32_t {
    kRestored = 1,
    kRestoredWithErrors = 2,
    kRestoreBadName = 4,
    kRestoreOldVersion = 5,
    kRestoreBadFile = 6,
    kRestoreLocked = 8
};

constexpr const char* kBackupFolder = "backups";
constexpr const char* kSnapshotMagic = "mirex-snapshot ";
constexpr const char* kSnapshotHeader = "mirex-snapshot 1\n";
constexpr std::size_t kMaxSnapshot = 16u << 20;
constexpr std::uint32_t kMaxExtraFiles = 4096;

// The holder's link and session when they still exist.
Session* holder(Engine& e) {
    if (!e.network_lock) return nullptr;
    Session* found = nullptr;
    e.for_each_session([&](Link& l, Session& s) {
        if (!l.dead && l.id == e.network_lock->first && s.number == e.network_lock->second) found = &s;
    });
    if (!found) e.network_lock.reset();
    return found;
}

void lock_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Session* h = holder(c.engine);
    if (h && !(c.engine.network_lock->first == c.link.id && h->number == c.session_number)) {
        Writer w;
        w.u32(transaction).u32(kLockedByOther).wstr(h->account).wstr(h->application);
        c.reply(kLockStopped, w);
        return;
    }
    c.engine.network_lock = std::make_pair(c.link.id, c.session_number);
    Writer w;
    w.u32(transaction);
    c.reply(kLockStartAck, w);
}

void lock_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Session* h = holder(c.engine);
    bool mine = h && c.engine.network_lock->first == c.link.id && h->number == c.session_number;
    if (mine) c.engine.network_lock.reset();
    Writer w;
    w.u32(transaction).u32(mine ? kStoppedByClient : kNotHeld);
    c.reply(kLockStopped, w);
}

// The working folder (server setting 24).
std::string work_dir(Engine& e) {
    auto it = e.world().settings.find(24);
    if (it == e.world().settings.end()) return std::string();
    try {
        Reader r(it->second);
        return r.astr();
    } catch (const Malformed&) {
        return std::string();
    }
}

// The backups' folder inside the working folder; empty without one.
std::string backup_dir(Engine& e) {
    const std::string work = work_dir(e);
    return work.empty() ? std::string() : (fs::path(work) / kBackupFolder).string();
}

// A plain file name inside the backups' folder, or a full name of a file
// directly in it (as a client that shows the folder sends it); empty when
// the name is neither.
std::string confined(Engine& e, const std::string& name) {
    std::string dir = backup_dir(e);
    if (dir.empty() || name.empty() || name.size() > 4096) return std::string();
    std::string plain = name;
    if (fs::path(name).is_absolute()) {
        std::error_code ec;
        fs::path folder = fs::weakly_canonical(fs::path(name).parent_path(), ec);
        fs::path work = fs::weakly_canonical(fs::path(dir), ec);
        if (ec || folder != work) return std::string();
        plain = fs::path(name).filename().string();
    }
    if (plain.empty() || plain.size() > 255 || plain == "." || plain == "..") return std::string();
    for (char ch : plain)
        if (ch == '/' || ch == '\\' || ch == ':' || static_cast<unsigned char>(ch) < 0x20)
            return std::string();
    return (fs::path(dir) / plain).string();
}

void backup(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.astr();
    c.body.boolean();  // broker tables: the stand-in keeps none
    std::uint32_t extra = c.body.u32();
    if (extra > kMaxExtraFiles || extra > c.body.left() / 4)
        throw Malformed("extra file count beyond the body");
    for (std::uint32_t i = 0; i < extra; ++i)
        c.body.astr();  // extra files are not part of the stand-in's backup
    std::uint32_t outcome = kBackupWritten;
    std::string path = confined(c.engine, name);
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (path.empty())
        outcome = kBackupBadName;
    else if (std::string error; !qel::platform::create_private_directories(backup_dir(c.engine), &error) ||
                                !qel::platform::write_file_atomically(
                                    path, backup_text(c.engine.world()), 0600, &error)) {
        c.engine.log("the backup was not written: " + error);
        outcome = kBackupNotWritten;
    }
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kBackupWritten) w.astr(name);
    c.reply(kBackupAck, w);
}

void restore(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.astr();
    c.body.boolean();  // clear before restore: a restore always replaces the map
    std::uint32_t outcome = kRestored;
    std::string file;
    std::string path = confined(c.engine, name);
    if (c.forced_outcome && *c.forced_outcome != kRestoredWithErrors)
        outcome = *c.forced_outcome;
    else if (network_locked_by_other_link(c.engine, c.link.id))
        outcome = kRestoreLocked;
    else if (path.empty())
        outcome = kRestoreBadName;
    else {
        std::error_code ec;
        auto size = fs::file_size(path, ec);
        std::ifstream in(path, std::ios::binary);
        if (ec || !in)
            outcome = kRestoreOldVersion;  // no such file: as clients of the stand-in already expect
        else if (size > kMaxSnapshot)
            outcome = kRestoreBadFile;
        else {
            std::ostringstream text;
            text << in.rdbuf();
            file = text.str();
        }
    }
    bool restored = false;
    if (outcome == kRestored) {
        World check = c.engine.world();
        outcome = restore_backup_text(check, file);  // a bad file changes nothing
        if (outcome == kRestored) {
            restored = c.engine.commit([&](World& w) {
                restore_backup_text(w, file);
                ++w.netmap_version;  // stored with the map it numbers
            });
            if (!restored) outcome = kRestoreBadFile;
        }
    }
    if (restored && c.forced_outcome)
        outcome = *c.forced_outcome;  // 2: restored, one simulated error reported
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kRestored)
        w.u32(0);
    else if (outcome == kRestoredWithErrors)
        w.u32(1).astr(name).astr("Simulated restore error.");
    c.reply(kRestoreAck, w);
    if (restored) c.engine.announce_netmap(kRestore);
}

}  // namespace

std::uint32_t restore_backup_text(World& world, const std::string& file) {
    std::string state;
    if (file.compare(0, std::string(kSnapshotHeader).size(), kSnapshotHeader) == 0)
        state = file.substr(std::string(kSnapshotHeader).size());
    else if (file.compare(0, std::string(kSnapshotMagic).size(), kSnapshotMagic) == 0)
        return kRestoreOldVersion;  // a backup of another version of this server
    else
        return kRestoreBadFile;
    World restored = world;
    try {
        restored.apply_state_json(state);
    } catch (const std::exception&) {
        return kRestoreBadFile;
    }
    // The folders are this server's own, not the backup's.
    auto work = world.settings.find(24), app = world.settings.find(25);
    restored.settings[24] = work != world.settings.end() ? work->second : Bytes();
    restored.settings[25] = app != world.settings.end() ? app->second : Bytes();
    world = std::move(restored);
    return kRestored;
}

std::string backup_text(const World& world) { return kSnapshotHeader + world.state_json(); }

bool network_locked_by_other(Engine& e, std::uint32_t link, std::uint32_t session) {
    return holder(e) && !(e.network_lock->first == link && e.network_lock->second == session);
}

bool network_locked_by_other_link(Engine& e, std::uint32_t link) { return holder(e) && e.network_lock->first != link; }

std::string server_work_dir(Engine& e) { return work_dir(e); }

void register_network_admin_handlers(Engine& e) {
    e.add_handler(kLockStart, {lock_start, false, false, false});
    e.add_handler(kLockStop, {lock_stop, false, false, false});
    e.add_handler(kBackup, {backup, true, false, false});
    e.add_handler(kRestore, {restore, true, false, false});
}

}  // namespace qel::mirex
