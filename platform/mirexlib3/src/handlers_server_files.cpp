// The server computer's files as the remote file dialog sees them, on a
// server session: one disc "/" over a sandbox folder, "<work folder>/files"
// (made on first use; its folder "Data" holds two files), and nothing
// outside it.
//
// 907 (transaction) answers 908 (transaction, 1 disc: "/", type 3, size,
// free space).
// 909 (transaction, path, parent flag) answers 910 (transaction, 1, the
// folder path, elements) for a folder, or with the parent flag its parent;
// a path without "/" lists the default folder "/Data"; outcome 2 when the
// path does not exist or leaves the sandbox, 3 when it names a file.
// Elements: name, type (1 folder, 2 file), attributes 1 read-only, 2 hidden
// (names starting with "."), 3 system, 4 temporary, 5-7 creation, access and
// write times (ns since 1990), 8 size (files). The hook
// `add_unknown_listing_attribute_next` gives the next listing's first element
// an attribute 9 in front of the others.
// 911 (transaction, path) answers 912 (transaction, 1) when the folder was
// made, else (transaction, 2, reason).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine.h"
#include "qel/platform/files.h"
#include "qel/platform/mirex_standin_files.h"

namespace qel::mirex {

namespace {

namespace sfs = std::filesystem;

constexpr std::uint32_t kSfListDiscs = 907, kSfDiscs = 908, kSfList = 909, kSfListAck = 910, kSfMakeDir = 911,
                        kSfMakeDirAck = 912;
constexpr std::uint32_t kSfOk = 1, kSfMissing = 2, kSfNotFolder = 3;
constexpr std::int64_t kSfUnixTo1990Seconds = 631152000;
constexpr std::size_t kSfMaxElements = 10000;  // elements one listing carries

bool sf_unknown_attribute_next = false;  // server thread only

// The sandbox folder; empty when the server has no work folder.
sfs::path sf_root(Engine& e) {
    std::string work = server_work_folder(e);
    if (work.empty()) return {};
    sfs::path root = sfs::path(work) / "files";
    std::error_code ec;
    if (!sfs::exists(root, ec)) {
        std::string error;
        if (!qel::platform::create_private_directories((root / "Data").string(), &error)) return {};
        std::ofstream(root / "Data" / "Weir.Hourly.dat") << "\"TOA5\",\"Weir\"\r\n";
        std::ofstream(root / "Data" / "Weir.Public.csv") << "\"TOA5\",\"Weir\"\r\n";
    }
    return root;
}

// A client path ("/Data/x", "\Data\x" or "C:\Data") as its components inside
// the sandbox; false when a ".." would leave it.
bool sf_components(const std::string& path, std::vector<std::string>& parts) {
    std::string piece;
    auto flush = [&]() -> bool {
        if (piece.empty() || piece == ".") {
        } else if (piece == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else {
            parts.push_back(piece);
        }
        piece.clear();
        return true;
    };
    std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;  // a drive letter names the one disc
    for (std::size_t i = start; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            if (!flush()) return false;
        } else {
            piece += path[i];
        }
    }
    return flush();
}

std::string sf_client_path(const std::vector<std::string>& parts) {
    std::string out;
    for (auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::int64_t sf_time(sfs::file_time_type t) {
    using namespace std::chrono;
    auto since_epoch = duration_cast<nanoseconds>(
        time_point_cast<system_clock::duration>(t - sfs::file_time_type::clock::now() + system_clock::now())
            .time_since_epoch());
    return since_epoch.count() - kSfUnixTo1990Seconds * 1000000000;
}

void sf_bool(Writer& w, std::uint32_t id, bool v) { w.u32(id).u32(1).boolean(v); }

void sf_i64(Writer& w, std::uint32_t id, std::int64_t v) { w.u32(id).u32(8).i64(v); }

void list_discs(Context& c) {
    std::uint32_t transaction = c.body.u32();
    sfs::path root = sf_root(c.engine);
    std::error_code ec;
    sfs::space_info space = root.empty() ? sfs::space_info{} : sfs::space(root, ec);
    Writer w;
    w.u32(transaction)
        .u32(1)
        .astr("/")
        .u32(3)
        .i64(std::int64_t(space.capacity))
        .i64(std::int64_t(space.available));
    c.reply(kSfDiscs, w);
}

void list_directory(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string path = c.body.astr();
    bool parent = c.body.boolean();
    Writer w;
    w.u32(transaction);
    sfs::path root = sf_root(c.engine);
    std::vector<std::string> parts;
    if (path.find_first_of("/\\") == std::string::npos)
        parts = {"Data"};
    else if (!sf_components(path, parts))
        parts.clear(), root.clear();
    if (parent && !parts.empty()) parts.pop_back();
    sfs::path folder = root;
    for (auto& p : parts) folder /= p;
    std::error_code ec;
    std::optional<std::uint32_t> outcome = c.forced_outcome;
    if (!outcome && (root.empty() || !sfs::exists(folder, ec))) outcome = kSfMissing;
    if (!outcome && !sfs::is_directory(folder, ec)) outcome = kSfNotFolder;
    if (outcome) {
        w.u32(*outcome);
        c.reply(kSfListAck, w);
        return;
    }
    std::vector<sfs::directory_entry> entries;
    for (auto it = sfs::directory_iterator(folder, ec); !ec && it != sfs::directory_iterator();
         it.increment(ec)) {
        entries.push_back(*it);
        if (entries.size() == kSfMaxElements) break;
    }
    std::sort(
        entries.begin(), entries.end(),
        [](const sfs::directory_entry& a, const sfs::directory_entry& b) { return a.path() < b.path(); });
    w.u32(kSfOk).astr(sf_client_path(parts)).u32(std::uint32_t(entries.size()));
    bool odd = std::exchange(sf_unknown_attribute_next, false);
    for (auto& e : entries) {
        const std::string name = e.path().filename().string();
        const bool dir = e.is_directory(ec);
        w.astr(name).u32(dir ? 1 : 2);
        const std::int64_t written = sf_time(e.last_write_time(ec));
        const bool read_only =
            (sfs::status(e.path(), ec).permissions() & sfs::perms::owner_write) == sfs::perms::none;
        w.u32(dir ? 7u : 8u + (odd ? 1u : 0u));
        if (odd) {
            w.u32(9).u32(2).u16(0xBEEF);
            odd = false;
        }
        sf_bool(w, 1, read_only);
        sf_bool(w, 2, !name.empty() && name[0] == '.');
        sf_bool(w, 3, false);
        sf_bool(w, 4, false);
        sf_i64(w, 5, written);
        sf_i64(w, 6, written);
        sf_i64(w, 7, written);
        if (!dir) sf_i64(w, 8, std::int64_t(e.file_size(ec)));
    }
    c.reply(kSfListAck, w);
}

void make_directory(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string path = c.body.astr();
    Writer w;
    w.u32(transaction);
    sfs::path root = sf_root(c.engine);
    std::vector<std::string> parts;
    std::string reason;
    if (c.forced_outcome)
        reason = "The folder cannot be made.";
    else if (root.empty() || !sf_components(path, parts) || parts.empty())
        reason = "The path is outside the server's folders.";
    sfs::path folder = root;
    for (auto& p : parts) folder /= p;
    std::error_code ec;
    if (reason.empty() && !sfs::is_directory(folder.parent_path(), ec))
        reason = "The parent folder does not exist.";
    if (reason.empty() && sfs::exists(folder, ec)) reason = "The folder already exists.";
    if (reason.empty() && !sfs::create_directory(folder, ec)) reason = ec.message();
    if (reason.empty())
        w.u32(kSfOk);
    else
        w.u32(c.forced_outcome.value_or(2)).astr(reason);
    c.reply(kSfMakeDirAck, w);
}

}  // namespace

std::string server_work_folder(Engine& e) {
    auto it = e.world().settings.find(24);
    if (it == e.world().settings.end()) return {};
    Reader r(it->second);
    return r.astr();
}

void register_server_file_handlers(Engine& e) {
    e.add_handler(kSfListDiscs, {list_discs, false});
    e.add_handler(kSfList, {list_directory, true});
    e.add_handler(kSfMakeDir, {make_directory, true});
}

void add_unknown_listing_attribute_next(StandInServer& server) {
    server.engine().call([] { sf_unknown_attribute_next = true; });
}

}  // namespace qel::mirex
