#include "mirex_fuzz.h"

#include "backup_file.h"
#include "collect_files.h"
#include "qel/platform/mirex_standin.h"
#include "world.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>

namespace qel::mirex {

namespace {

// Sends the frames of data from pos on one new connection and drops it;
// returns the number of frames the server sent back.
std::size_t serve_frames(StandInServer& server, const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    std::size_t answers = 0;   // counted on the server thread, read after the drop
    std::uint32_t link = server.connect([&answers](std::uint32_t event, const std::uint8_t*, std::size_t) {
        answers += event == 1 ? 1 : 0;
    });
    while (size - pos >= 4) {
        std::size_t len = (std::size_t(data[pos]) << 24) | (std::size_t(data[pos + 1]) << 16) |
                          (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (len < 8 || len > size - pos - 4)
            break;
        server.send(link, data + pos + 4, len);
        pos += 4 + len;
    }
    server.drop_connection(link);   // waits until every frame before it is served
    return answers;
}

StandInOptions fuzz_options(bool security)
{
    StandInOptions options;
    options.support_ip = false;
    options.security = security;
    options.log = [](const std::string&) {};
    return options;
}

// The two servers of fuzz_stream_persistent (security off and on), each in
// its own folder of one scratch folder that is removed when the process ends.
// The scratch folder is in memory where the system has such a folder: the
// server syncs its state file on every change, which on a disk would bound
// the run to a few dozen inputs a second.
struct PersistentServers {
    std::filesystem::path scratch;
    StandInServer servers[2];
    bool started[2] = {false, false};

    PersistentServers()
    {
        char in_memory[] = "/dev/shm/mirex-fuzz-XXXXXX";
        char pattern[] = "/tmp/mirex-fuzz-XXXXXX";
        const char* made = ::mkdtemp(in_memory);
        if (made == nullptr)
            made = ::mkdtemp(pattern);
        if (made == nullptr)
            return;
        scratch = made;
        for (int i = 0; i < 2; ++i) {
            StandInOptions options = fuzz_options(i == 1);
            const std::filesystem::path work = scratch / (i == 1 ? "secure" : "open");
            std::error_code ec;
            std::filesystem::create_directories(work / "app", ec);
            options.work_dir = work.string();
            options.app_dir = (work / "app").string();
            started[i] = servers[i].start(options);
        }
    }
    ~PersistentServers()
    {
        for (auto& server : servers)
            server.stop();
        std::error_code ec;
        if (!scratch.empty())
            std::filesystem::remove_all(scratch, ec);
    }
};

} // namespace

std::size_t fuzz_stream(const std::uint8_t* data, std::size_t size)
{
    StandInServer server;
    if (!server.start(fuzz_options(size > 0 && (data[0] & 1) != 0)))
        return 0;
    const std::size_t answers = serve_frames(server, data, size, size > 0 ? 1 : 0);
    server.stop();
    return answers;
}

std::size_t fuzz_stream_persistent(const std::uint8_t* data, std::size_t size)
{
    static PersistentServers kept;
    const int which = size > 0 && (data[0] & 1) != 0 ? 1 : 0;
    if (!kept.started[which])
        return 0;
    return serve_frames(kept.servers[which], data, size, size > 0 ? 1 : 0);
}

std::string world_file_outcome(const std::string& text, bool state, bool streamed) {
    const World::Reading reading = streamed ? World::Reading::Streamed : World::Reading::Whole;
    try {
        World world = state ? World::built_in() : World::from_json_text(text, reading);
        if (state) world.apply_state_json(text, reading);
        std::string out = "read: " + world.server_name + " " + world.version + " " +
                          std::to_string(world.accounts.size()) + " " + std::to_string(world.security) + "\n";
        for (const Device& d : world.devices())
            out += std::to_string(d.id) + " " + std::to_string(d.type) + " " + std::to_string(d.parent) + " " + d.name +
                   "\n";
        return out + world.state_json();
    } catch (const std::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

void fuzz_world_files(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool state = (data[0] & 1) != 0;
    // The streamed reading and the whole one give the same world or the
    // same error.
    if (world_file_outcome(text, state, true) != world_file_outcome(text, state, false)) std::abort();
    auto fresh = [&] { return state ? World::built_in() : World::from_json_text(text); };
    std::string saved;
    try {
        World world = fresh();
        if (state)
            world.apply_state_json(text);
        saved = world.state_json();
    } catch (const std::exception&) {
        return;   // refused
    }
    World again = fresh();
    try {
        again.apply_state_json(saved);
    } catch (const std::exception&) {
        std::abort();   // a saved state that does not read
    }
    if (again.state_json() != saved)
        std::abort();
}

void fuzz_backup_file(const std::uint8_t* data, std::size_t size)
{
    auto with_folders = [] {
        World w = World::built_in();
        Writer work, app;
        work.astr("/srv/work");
        app.astr("/srv/app");
        w.settings[24] = work.bytes();
        w.settings[25] = app.bytes();
        return w;
    };
    const std::string file(reinterpret_cast<const char*>(data), size);
    World world = with_folders();
    const std::string before = world.state_json();
    const std::uint32_t outcome = restore_backup_text(world, file);
    const World folders = with_folders();
    if (world.settings[24] != folders.settings.at(24) || world.settings[25] != folders.settings.at(25))
        std::abort();   // a backup's folders replaced the server's own
    if (outcome != 1) {
        if (world.state_json() != before)
            std::abort();   // a refused file changed the world
        return;
    }
    World again = with_folders();
    if (restore_backup_text(again, backup_text(world)) != 1 || again.state_json() != world.state_json())
        std::abort();   // a backup written by the server does not restore alike
}

void fuzz_data_file(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::error_code ec;
        const std::filesystem::path shm("/dev/shm");
        const auto dir = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        return (dir / ("mirex-fuzz-data-" + std::to_string(::getpid()) + ".dat")).string();
    }();
    auto read = [] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << input;
    }
    const auto first = tidy_data_file(path);
    const std::string once = read();
    const std::string closing = "</data>\n</qelxml>\n";
    if (!first && once != input) std::abort();                                  // a file it does not take was changed
    if (first && once.compare(0, *first, input, 0, *first) != 0) std::abort();  // the records it keeps were changed
    if (first && once.size() != *first && once.substr(*first) != closing)
        std::abort();  // more than the closing tags after the records
    const auto second = tidy_data_file(path);
    if (second != first || read() != once) std::abort();  // a whole end was changed again
    std::remove(path.c_str());
}

} // namespace qel::mirex
