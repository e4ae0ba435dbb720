// Translated texts from the authored string files of tests/strings: two
// products, German and French, an English fallback, and files that must
// never be listed.
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/StringLoader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct LoaderFixture : ::testing::Test {
    TStringLoader* loader = nullptr;
    std::vector<std::string> traces;
    void SetUp() override {
        SetDebugTraceSink([this](std::string_view, std::string_view line) { traces.emplace_back(line); });
        loader = TStringLoader::Create();
        loader->setLanguageDir("tests/strings/");
        loader->addProduct("Quorvel", "1.0");
        loader->addProduct("Netview", "2.0");
    }
    void TearDown() override {
        TStringLoader::Free();
        SetSystemDefaultLangID(0);
        SetDebugTraceSink(nullptr);
    }
    std::string get(const char* id, const char* group) { return loader->getString(id, group, "<default>"); }
};

std::vector<std::string> names(const TStringLoader& l) {
    std::vector<std::string> out;
    for (const auto& f : l.StringFiles()) out.push_back(fs::path(f->filename).filename().string());
    return out;
}

}  // namespace

TEST_F(LoaderFixture, ListsOnlyFilesOfARegisteredProductAndVersion) {
    ASSERT_TRUE(loader->loadLanguages());
    EXPECT_EQ(names(*loader), (std::vector<std::string>{"Quorvel_de_a.STR", "Quorvel_de_b.STR", "Quorvel_en.STR",
                                                        "Quorvel_fr.STR", "Netview_de.STR", "Netview_fr.STR"}));
    EXPECT_EQ(loader->availableLangs(), "English\r\nFrench (France)\r\nGerman (Germany)\r\n");
    std::string product, version;
    std::uint32_t id = 0;
    EXPECT_FALSE(TStringLoader::readHeader("tests/strings/Quorvel/1.0/no_language.STR", product, id, version));
    EXPECT_FALSE(TStringLoader::readHeader("tests/strings/Quorvel/1.0/bad_language.STR", product, id, version));
    EXPECT_FALSE(TStringLoader::readHeader("tests/strings/Quorvel/1.0/broken.STR", product, id, version));
    ASSERT_TRUE(TStringLoader::readHeader("tests/strings/Netview/2.0/Netview_fr.STR", product, id, version));
    EXPECT_EQ(product, "Netview");
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(id, 1036u);
}

TEST_F(LoaderFixture, LanguagesMergeWithTheFileLoadedFirstWinning) {
    ASSERT_TRUE(loader->loadLanguages());
    int refills = 0;
    loader->FillApplicationFormsHook = [&] { ++refills; };
    ASSERT_TRUE(loader->setLanguage("German (Germany)"));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(loader->languageID(), 1031u);
    const struct {
        const char* id;
        const char* group;
        const char* text;
    } german[] = {
        {"frmDemo.Caption", "FRMdemo", "Vorführung"},   // both Quorvel files: the first wins
        {"lblTitle.Caption", "frmDemo", "Titel"},        // from the second file, merged into one group
        {"btnOK.Caption", "frmDemo", "OK"},              // empty translation: the file's English
        {"chkAll.Caption", "frmDemo", ""},               // empty English: empty, not the default
        {"STR_Hello", "units", "Hallo"},                 // the first product's file wins
        {"STR_Net", "Units", "Netzwerk"},                // only the second product has it
        {"STR_Missing", "Units", "<default>"},
        {"STR_Hello", "NoGroup", "<default>"},
    };
    for (const auto& row : german) EXPECT_EQ(get(row.id, row.group), row.text) << row.id;
    EXPECT_EQ(loader->getContext("frmDemo.Caption", "frmDemo"), "Window title");
    EXPECT_EQ(loader->getStrFromEnglish("Accept the changes"), "Änderungen übernehmen");
    EXPECT_EQ(loader->getStrFromEnglish("OK"), "OK");
    EXPECT_EQ(loader->getStrFromEnglish("Network", "Units"), "Netzwerk");
    EXPECT_EQ(loader->getStrFromEnglish("Network", "frmDemo"), "Network");
    EXPECT_EQ(loader->getEnglish("Titel"), "Title");
    EXPECT_EQ(loader->getEnglish("Unbekannt"), "Unbekannt");
    EXPECT_EQ(GetTranslatedString("STR_Hello", "Units", "Hello"), "Hallo");

    ASSERT_TRUE(loader->setLanguage(1036u));
    EXPECT_EQ(get("frmDemo.Caption", "frmDemo"), "Démonstration");
    EXPECT_EQ(get("STR_Hello", "Units"), "  Bonjour  ") << "whitespace is kept";
    EXPECT_EQ(get("STR_Net", "Units"), "Réseau");
    EXPECT_EQ(get("lblTitle.Caption", "frmDemo"), "<default>") << "nothing of German is left";
    EXPECT_EQ(loader->languageName(), "French (France)");
}

TEST_F(LoaderFixture, FallbackChainEndsInEnglish) {
    ASSERT_TRUE(loader->loadLanguages());
    const struct {
        std::uint32_t systemDefault;
        std::uint32_t chosen;
        const char* trace;
    } rows[] = {
        {1036, 1036, "set to systemDefaultLangID 1036"},
        {2055, 1031, "1031 7 2055 7 set to German (Germany)"},  // German (Switzerland): same language
        {1041, 127, "set to ENGLISH_US"},
    };
    for (const auto& row : rows) {
        SetSystemDefaultLangID(row.systemDefault);
        traces.clear();
        ASSERT_TRUE(loader->setLanguage("Klingon")) << row.systemDefault;
        EXPECT_EQ(loader->languageID(), row.chosen);
        ASSERT_FALSE(traces.empty());
        EXPECT_EQ(traces.back(), row.trace);
    }
    EXPECT_EQ(get("STR_Hello", "Units"), "Hello from the file");
    EXPECT_EQ(get("frmDemo.Caption", "frmDemo"), "<default>");
}

TEST_F(LoaderFixture, FirstAvailableWhenNoEnglishAndNothingWithoutFiles) {
    TStringLoader::Free();
    loader = TStringLoader::Create();
    loader->setLanguageDir("tests/strings/");
    loader->addProduct("Netview", "2.0");
    ASSERT_TRUE(loader->loadLanguages());
    SetSystemDefaultLangID(1041);
    ASSERT_TRUE(loader->setLanguage(""));
    EXPECT_EQ(traces.back(), "set to First available: German (Germany)");
    EXPECT_EQ(get("STR_Net", "Units"), "Netzwerk");

    TStringLoader::Free();
    loader = TStringLoader::Create();
    loader->setLanguageDir("tests/no-such-folder/");
    loader->addProduct("Quorvel", "1.0");
    EXPECT_FALSE(loader->loadLanguages());
    EXPECT_FALSE(loader->setLanguage("German (Germany)"));
    EXPECT_FALSE(loader->setLanguage(1031u));
    EXPECT_EQ(get("STR_Hello", "Units"), "<default>");
}

TEST_F(LoaderFixture, FilesGivenDirectlyAreReadWithTheirDefaults) {
    ASSERT_TRUE(loader->loadAppStrings("tests/strings/Quorvel/1.0/bad_language.STR"));
    EXPECT_EQ(loader->languageID(), 127u);
    EXPECT_EQ(loader->CharSet(), 1);
    EXPECT_EQ(get("STR_Hello", "Units"), "Schlechte Sprache");
    EXPECT_EQ(loader->StringFiles().size(), 1u) << "a file loaded directly is listed";
    EXPECT_FALSE(loader->loadAppStrings("tests/strings/Quorvel/1.0/broken.STR"));
    EXPECT_FALSE(loader->loadAppStrings("tests/strings/none.STR"));
    EXPECT_EQ(get("STR_Hello", "Units"), "Schlechte Sprache") << "a failed file changes nothing";
}

TEST_F(LoaderFixture, LanguageTagsAndCharacterSets) {
    const struct {
        const char* file;
        const char* ext;
        const char* major;
    } rows[] = {
        {"Quorvel_de_a.STR", "de", "de"},
        {"Quorvel_fr.STR", "fr", "fr"},
        {"Quorvel_en.STR", "ENU", ""},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(loader->loadAppStrings(std::string("tests/strings/Quorvel/1.0/") + row.file));
        EXPECT_EQ(loader->languageExt(), row.ext) << row.file;
        EXPECT_EQ(loader->getMajorLanguageExt(), row.major) << row.file;
    }
    EXPECT_EQ(TStringLoader::XMLLangs().size(), 148u);
    EXPECT_EQ(TStringLoader::getCharacterSet(1041), 128);
    EXPECT_EQ(TStringLoader::getCharacterSet(1041 + 1024), 128);
    EXPECT_EQ(TStringLoader::getCharacterSet(1031), 1);
}

TEST(SystemLanguage, DefaultIdFromTheEnvironment) {
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    const struct {
        const char* lcAll;
        std::uint32_t id;
    } rows[] = {
        {"de_DE.UTF-8", 1031}, {"de_CH", 2055}, {"en_US.UTF-8", 1033}, {"fr_CA@euro", 3084},
        {"ja_JP", 1041}, {"C", 1033}, {"POSIX", 1033},
    };
    for (const auto& row : rows) {
        ::setenv("LC_ALL", row.lcAll, 1);
        EXPECT_EQ(SystemDefaultLangID(), row.id) << row.lcAll;
    }
    SetSystemDefaultLangID(1036);
    EXPECT_EQ(SystemDefaultLangID(), 1036u);
    SetSystemDefaultLangID(0);
    if (saved) ::setenv("LC_ALL", keep.c_str(), 1); else ::unsetenv("LC_ALL");
}

TEST(StringLoaderLifetime, OneCountedInstance) {
    EXPECT_EQ(TStringLoader::Instance(), nullptr);
    EXPECT_EQ(GetTranslatedString("a", "b", "dflt"), "dflt");
    TStringLoader* a = TStringLoader::Create();
    TStringLoader* b = TStringLoader::Create();
    EXPECT_EQ(a, b);
    TStringLoader::Free();
    EXPECT_EQ(TStringLoader::Instance(), a);
    TStringLoader::Free();
    EXPECT_EQ(TStringLoader::Instance(), nullptr);
}
