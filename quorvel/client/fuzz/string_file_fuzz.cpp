#include "string_file_fuzz.h"

#include "quorvel/client/StringLoader.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace quorvel::fuzz {

namespace {

struct StringFileFuzzFolder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("string-file-fuzz-" + std::to_string(::getpid()));
    StringFileFuzzFolder() { std::filesystem::create_directories(dir); }
    ~StringFileFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::map<std::string, std::string> StringFileTexts(TStringFile& file) {
    std::map<std::string, TTransString*> flat;
    file.getFlattenedStrings(flat);
    std::map<std::string, std::string> texts;
    for (const auto& [key, s] : flat) texts[key] = s->ID + '\n' + s->EngText + '\n' + s->TransText;
    return texts;
}

}  // namespace

int string_file_one_input(const std::uint8_t* data, std::size_t size) {
    static StringFileFuzzFolder folder;
    const std::string in = (folder.dir / "in.STR").string();
    const std::string out = (folder.dir / "out.STR").string();
    std::ofstream(in, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                std::streamsize(size));
    TStringFile first;
    if (!first.loadStrings(in)) return 0;
    if (!first.writeStrings(out)) return 0;
    TStringFile second;
    if (!second.loadStrings(out)) std::abort();   // a written file that does not load
    if (StringFileTexts(first) != StringFileTexts(second)) std::abort();
    return 0;
}

}  // namespace quorvel::fuzz
