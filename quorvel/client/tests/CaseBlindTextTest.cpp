#include "quorvel/client/CaseBlindText.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::text {
namespace {

struct Pair {
    const char* a;
    const char* b;
    bool same;
};

// Station, table and field names as users type them: accented Latin,
// Greek and Cyrillic, characters outside the basic plane, and pairs that
// only look alike.
TEST(CaseBlindText, NamesMatchWhateverTheirScript) {
    const Pair cases[] = {
        {"Weather", "WEATHER", true},
        {"Ärger", "äRGER", true},
        {"Station_Øresund", "STATION_øRESUND", true},
        {"ΣΟΦΟΣ", "σοφος", true},  // final sigma folds like sigma
        {"Москва", "МОСКВА", true},
        {"Straße", "STRAẞE", true},                      // capital sharp s
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // Deseret capital and small long I
        {"", "", true},
        {"Ärger", "Arger", false},
        {"Straße", "STRASSE", false},  // simple folding keeps one character for one
        {"abc", "abcd", false},
        {"i", "\xC4\xB0", false},  // dotted capital I has no simple folding
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(same(c.b, c.a), c.same) << c.b << " / " << c.a;
        EXPECT_EQ(fold(c.a) == fold(c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(compare(c.a, c.b) == 0, c.same) << c.a << " / " << c.b;
    }
}

TEST(CaseBlindText, SortsByFoldedCharacters) {
    EXPECT_TRUE(less("apple", "Banana"));
    EXPECT_FALSE(less("Banana", "apple"));
    EXPECT_TRUE(less("Zebra", "Ärger"));  // code point order, not a language's
    EXPECT_TRUE(less("Ärg", "äRGER"));    // a prefix sorts first
    EXPECT_FALSE(less("ÄRGER", "ärger"));
    EXPECT_FALSE(less("ärger", "ÄRGER"));
    EXPECT_LT(compare("σ", "Τ"), 0);
    EXPECT_GT(compare("Я", "а"), 0);
}

TEST(CaseBlindText, FoldGivesTheKeyOfAName) {
    EXPECT_EQ(fold("Station ÄÖÜ Ω"), "station äöü ω");
    EXPECT_EQ(fold("MixedCase_01"), "mixedcase_01");
    EXPECT_EQ(fold_char(U'Σ'), U'σ');
    EXPECT_EQ(fold_char(U'ς'), U'σ');
    EXPECT_EQ(fold_char(U'\u212A'), U'k');  // Kelvin sign
    EXPECT_EQ(fold_char(U'7'), U'7');
}

// Bytes that are not UTF-8 (a name from an old Windows-1252 file) neither
// crash nor fold; each only equals itself.
TEST(CaseBlindText, StrayBytesStandForThemselves) {
    const std::string latin1Upper = "\xC4RGER";  // Ä in Windows-1252
    const std::string latin1Lower = "\xE4rger";
    EXPECT_TRUE(same(latin1Upper, "\xC4rger"));
    EXPECT_FALSE(same(latin1Upper, latin1Lower));
    EXPECT_FALSE(same(latin1Upper, "ÄRGER"));
    EXPECT_EQ(fold(latin1Upper), "\xC4rger");
    EXPECT_EQ(fold("\xE2\x82"), "\xE2\x82");  // cut-off character
    EXPECT_NE(compare("\xC4", "\xE4"), 0);
}

TEST(CaseBlindText, AsciiRuleLeavesOtherLettersAlone) {
    EXPECT_TRUE(same_ascii("ComPort", "COMPORT"));
    EXPECT_FALSE(same_ascii("Ärger", "äRGER"));
    EXPECT_TRUE(same_ascii("Ärger", "ÄRGER"));
    EXPECT_FALSE(same_ascii("abc", "ab"));
    EXPECT_EQ(lower_ascii("LX103 ÄB"), "lx103 Äb");
}

}  // namespace
}  // namespace quorvel::text
