#include "qel/platform/fuzz_replay.h"

#include <fstream>
#include <iterator>
#include <ostream>

namespace qel::platform::fuzz_replay {

Entry entry(std::string name, int (*one_input)(const std::uint8_t*, std::size_t)) {
    return {std::move(name), [one_input](const std::uint8_t* data, std::size_t size) {
                one_input(data, size);
                return std::string();
            }};
}

int replay(int argc, char** argv, const std::vector<Entry>& entries, std::ostream& out, std::ostream& err) {
    const char* program = argc > 0 ? argv[0] : "replay";
    int first = 1;
    const Entry* chosen = nullptr;
    if (argc > 1 && entries.size() > 1)
        for (const Entry& e : entries)
            if (e.name == argv[1]) chosen = &e;
    if (chosen) first = 2;
    if (argc <= first || entries.empty()) {
        err << "usage: " << program << (entries.size() > 1 ? " [ENTRY]" : "") << " FILE...\n";
        if (entries.size() > 1) {
            err << "ENTRY, one of:";
            for (const Entry& e : entries) err << ' ' << e.name;
            err << " (without it, every one takes each file)\n";
        }
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            err << "cannot read " << argv[i] << "\n";
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::string said;
        for (const Entry& e : entries) {
            if (chosen && &e != chosen) continue;
            const std::string result = e.one_input(data, bytes.size());
            if (result.empty()) continue;
            if (!said.empty()) said += "; ";
            said += result;
        }
        out << argv[i] << ": " << (said.empty() ? "ok" : said) << "\n";
    }
    out << (argc - first) << " inputs replayed\n";
    return 0;
}

}  // namespace qel::platform::fuzz_replay
