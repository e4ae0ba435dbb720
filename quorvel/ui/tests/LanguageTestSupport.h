// A string loader in German for window tests: the two languages of
// WriteTestLanguages, German (Germany) chosen.
#pragma once

#include "MainTestSupport.h"

#include "quorvel/client/StringLoader.h"

#include <filesystem>

namespace maintest {

// Writes the two test languages into dir and makes German (Germany) the
// language of a new string loader (freed with TStringLoader::Free).
inline bool UseGermanTestLanguage(const std::filesystem::path& dir) {
    WriteTestLanguages(dir);
    quorvel::TStringLoader* loader = quorvel::TStringLoader::Create();
    loader->setLanguageDir(dir.string() + "/");
    loader->addProduct("Quorvel", "4.5");
    return loader->loadLanguages() && loader->setLanguage("German (Germany)");
}

}  // namespace maintest
