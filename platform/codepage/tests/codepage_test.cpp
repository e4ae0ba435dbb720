#include "qel/platform/codepage.h"

#include <gtest/gtest.h>

using namespace qel::platform::codepage;

namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUnicode) {
    // The bytes whose characters differ from Latin-1.
    const std::pair<unsigned char, const char*> high[] = {
        {0x80, "€"}, {0x81, "\u0081"}, {0x82, "‚"}, {0x83, "ƒ"}, {0x84, "„"}, {0x85, "…"},
        {0x86, "†"}, {0x87, "‡"}, {0x88, "ˆ"}, {0x89, "‰"}, {0x8A, "Š"}, {0x8B, "‹"},
        {0x8C, "Œ"}, {0x8D, "\u008D"}, {0x8E, "Ž"}, {0x8F, "\u008F"}, {0x90, "\u0090"},
        {0x91, "‘"}, {0x92, "’"}, {0x93, "“"}, {0x94, "”"}, {0x95, "•"}, {0x96, "–"},
        {0x97, "—"}, {0x98, "˜"}, {0x99, "™"}, {0x9A, "š"}, {0x9B, "›"}, {0x9C, "œ"},
        {0x9D, "\u009D"}, {0x9E, "ž"}, {0x9F, "Ÿ"},
    };
    for (const auto& [byte, utf8] : high) {
        SCOPED_TRACE(int(byte));
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(cp1252_to_utf8(one), utf8);
        EXPECT_EQ(utf8_to_cp1252(utf8), one);
    }
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x80 && b <= 0x9F) continue;
        EXPECT_EQ(cp1252_to_unicode(static_cast<unsigned char>(b)), char16_t(b));
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
    EXPECT_EQ(utf16_to_cp1252(cp1252_to_utf16(all)), all);
}

TEST(Cp1252, TextConversions) {
    EXPECT_EQ(cp1252_to_utf8("Gr\xFC\xDF \x80 5"), "Grüß € 5");
    EXPECT_EQ(cp1252_to_utf16("\xE9\x99"), u"é™");
    EXPECT_EQ(utf16_to_cp1252(u"caf\u00E9 \u2014"), "caf\xE9 \x97");
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ω", "?"},                  // outside the code page
        {"\u0080", "?"},             // C1 control the code page does not hold
        {"a😀b", "a?b"},             // outside the BMP
        {"a\x80z", "a?z"},           // stray continuation byte
        {"\xC3", "?"},               // cut short
        {"\xC3z", "?z"},             // lead byte without continuation
        {"\xC0\xAF", "??"},          // overlong
        {"\xED\xA0\x80", "?"},       // encoded surrogate
        {"\xF4\x90\x80\x80", "?"},   // above U+10FFFF
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(utf8_to_cp1252(in), out);
    }
    EXPECT_EQ(utf16_to_cp1252(std::u16string{u'a', char16_t(0xD800), u'b'}), "a?b");
    EXPECT_EQ(utf16_to_cp1252(std::u16string{char16_t(0xDC00)}), "?");
}

TEST(Utf, EightAndSixteenRoundTrip) {
    const std::string text = "Aé€😀";
    const std::u16string wide = u"Aé€😀";
    EXPECT_EQ(utf8_to_utf16(text), wide);
    EXPECT_EQ(utf16_to_utf8(wide), text);
    EXPECT_EQ(utf8_to_utf16("a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(utf16_to_utf8(std::u16string{char16_t(0xDBFF)}), "\uFFFD");

    std::u16string built;
    for (char32_t cp : {U'A', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) append_utf16(built, cp);
    EXPECT_EQ(built, u"A\u20AC\U0001F600\U0010FFFF");
}

// One code point at a time: well-formed sequences of each length, then
// sequences that are cut short, overlong or a surrogate.
TEST(Utf, DecodesAndAppendsOneCodePoint) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, U+1F600
    std::size_t i = 0;
    std::string again;
    for (char32_t expected : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
        const auto cp = decode_utf8(text, i);
        ASSERT_TRUE(cp.has_value());
        EXPECT_EQ(*cp, expected);
        append_utf8(again, *cp);
    }
    EXPECT_EQ(i, text.size());
    EXPECT_EQ(again, text);

    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\x80"}) {
        std::size_t at = 0;
        EXPECT_FALSE(decode_utf8(bad, at).has_value()) << bad;
        EXPECT_GT(at, 0u) << bad;
    }
}

TEST(Hex, DigitsOfEitherCaseAndNothingElse) {
    const std::pair<char32_t, int> cases[] = {{U'0', 0},  {U'9', 9},  {U'a', 10}, {U'f', 15},      {U'A', 10},
                                              {U'F', 15}, {U'g', -1}, {U'G', -1}, {U'/', -1},      {U':', -1},
                                              {U'@', -1}, {U'`', -1}, {U' ', -1}, {U'\uFF10', -1}, {0, -1}};
    for (auto [c, value] : cases) EXPECT_EQ(hex_digit_value(c), value) << std::uint32_t(c);
}

TEST(Percent, EncodesAndDecodesEveryByte) {
    EXPECT_EQ(percent_encode("Az09-._~ /%?\xC3\xA9"), "Az09-._~%20%2F%25%3F%C3%A9");
    EXPECT_EQ(percent_encode("a b", [](unsigned char c) { return c != ' '; }), "a%20b");
    std::string escaped;
    append_percent_escaped(escaped, 0x0A);
    append_percent_escaped(escaped, 0xFF);
    EXPECT_EQ(escaped, "%0A%FF");

    std::string every;
    for (int b = 0; b < 256; ++b) every += char(b);
    EXPECT_EQ(percent_decode(percent_encode(every)), every);
    EXPECT_EQ(percent_decode("%c3%A9+x"), "\xC3\xA9+x");
    for (const char* bad : {"%", "%4", "a%4", "%G0", "%0G", "%%41"})
        EXPECT_EQ(percent_decode(bad), std::nullopt) << bad;
}

TEST(CaseBlind, FoldsLettersOfEveryScriptByOneTable) {
    const std::pair<char32_t, char32_t> small_capital[] = {
        {U'a', U'A'}, {U'z', U'Z'}, {U'ä', U'Ä'}, {U'þ', U'Þ'}, {U'ÿ', U'Ÿ'}, {U'ā', U'Ā'},
        {U'ł', U'Ł'}, {U'ž', U'Ž'}, {U'ω', U'Ω'}, {U'ς', U'Σ'}, {U'ά', U'Ά'}, {U'ώ', U'Ώ'},
        {U'я', U'Я'}, {U'ё', U'Ё'}, {U'ґ', U'Ґ'}, {U'ա', U'Ա'}, {U'ạ', U'Ạ'}, {U'ｚ', U'Ｚ'},
    };
    for (const auto& [small, capital] : small_capital) {
        SCOPED_TRACE(int(small));
        EXPECT_EQ(fold_case(small), capital);
        EXPECT_EQ(fold_case(capital), capital);
    }
    // Nothing folds onto ASCII, nothing that is no letter moves.
    for (char32_t c : {U'ı', U'ſ', U'K', U'ß', U'÷', U'×', U'1', U'_', U'€', char32_t(0xD800)})
        EXPECT_EQ(fold_case(c), c) << int(c);
}

TEST(CaseBlind, ComparesUtf8AndUtf16AlikeAndMalformedBytesAsTheyAre) {
    EXPECT_TRUE(same_ignoring_case("Station Ö", "STATION ö"));
    EXPECT_TRUE(same_ignoring_case(u"Station Ö", u"STATION ö"));
    EXPECT_FALSE(same_ignoring_case("\xC3", "\xE3"));
    EXPECT_TRUE(same_ignoring_case("a\xFF", "A\xFF"));
    EXPECT_GT(compare_ignoring_case("\xC3", "\xF4\x8F\xBF\xBF"), 0);  // after every code point
    EXPECT_FALSE(same_ignoring_case(u"\xD800", u"\xDC00"));
    EXPECT_EQ(fold_case("straße \xC3 grün"), "STRAßE \xC3 GRÜN");
}

}  // namespace
