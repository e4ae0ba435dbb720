// A German string file of Quorvel for a test of translated texts: written
// to a folder of the test's own, and the string loader made with it as its
// only product. The test loads it (loader->loadLanguages(), then
// loader->setLanguage(1031u)) and checks each step; the loader is freed and
// the folder removed when this goes.
#pragma once

#include "quorvel/client/StringLoader.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorveltest {

class TGermanStrings {
public:
    // name: the folder's name in the temporary folder (the process number
    // is added); groups: the <group> elements of the file.
    TGermanStrings(const std::string& name, const std::string& groups)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir / "Quorvel" / "1.0");
        std::ofstream(dir / "Quorvel" / "1.0" / "Quorvel_de.STR")
            << R"(<stringfile product="Quorvel" version="1.0" languageid="1031">)" << groups << "</stringfile>";
        loader = quorvel::TStringLoader::Create();
        loader->setLanguageDir((dir / "").string());
        loader->addProduct("Quorvel", "1.0");
    }
    ~TGermanStrings() {
        quorvel::TStringLoader::Free();
        std::filesystem::remove_all(dir);
    }
    TGermanStrings(const TGermanStrings&) = delete;
    TGermanStrings& operator=(const TGermanStrings&) = delete;

    const std::filesystem::path dir;
    quorvel::TStringLoader* loader;
};

}  // namespace quorveltest
