#include "qel/core/exceptions.h"
#include "qel/core/strings.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8> bytes_of(const StrAsc& s) {
  return std::vector<uint8>(reinterpret_cast<const uint8*>(s.storage()),
                            reinterpret_cast<const uint8*>(s.storage()) + s.length());
}

std::u16string units_of(const StrUni& s) { return s.to_u16string(); }

TEST(DynBuffTest, GrowthAndInlineStorage) {
  StrAsc s;
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(s.capacity(), 16u);
  EXPECT_EQ(s.storage()[0], 0);
  for (int i = 0; i < 15; ++i) s.append('x');
  EXPECT_EQ(s.capacity(), 16u);
  s.append('y');
  EXPECT_EQ(s.capacity(), 32u);
  EXPECT_EQ(s.storage()[16], 0);

  StrAsc big;
  const std::string forty(40, 'a');
  big.append(forty.data(), 40);
  EXPECT_EQ(big.capacity(), 57u);

  StrBin bin;
  const uint8 block[17] = {};
  bin.append(block, 16);
  EXPECT_EQ(bin.capacity(), 16u);
  bin.append(block, 1);
  EXPECT_EQ(bin.capacity(), 32u);
}

TEST(DynBuffTest, CutSubInsertFill) {
  StrAsc s("abcdef");
  s.cut(2, 100);
  EXPECT_EQ(s.to_string(), "ab");
  s = "abcdef";
  s.cut(6, 1);
  EXPECT_EQ(s.to_string(), "abcdef");
  s.cut(1, 2);
  EXPECT_EQ(s.to_string(), "adef");

  StrAsc dest("junk");
  s.sub(dest, 1, 0xFFFFFFFFu);
  EXPECT_EQ(dest.to_string(), "def");
  s.sub(dest, 4, 1);
  EXPECT_TRUE(dest.empty());

  s.insert("XY", 2, 1);
  EXPECT_EQ(s.to_string(), "aXYdef");
  s.insert("!", 1, s.length());
  EXPECT_EQ(s.to_string(), "aXYdef!");
  EXPECT_THROW(s.insert("z", 1, s.length() + 1), std::bad_alloc);
  // Inserting a piece of the string into itself across a growth.
  StrAsc self("0123456789abcde");
  self.insert(self.storage() + 10, 5, 0);
  EXPECT_EQ(self.to_string(), "abcde0123456789abcde");

  StrBin zeros;
  zeros.fill(0, 40);
  EXPECT_EQ(zeros.length(), 40u);
  EXPECT_EQ(zeros.storage()[39], 0);
  StrAsc dashes;
  const char dash = '-';
  dashes.fill(&dash, 3);
  EXPECT_EQ(dashes.to_string(), "---");
  StrAsc rev("abc");
  rev.reverse();
  EXPECT_EQ(rev.to_string(), "cba");
}

TEST(DynBuffTest, CopiesOwnTheirStorage) {
  StrAsc a("a text longer than sixteen bytes");
  StrAsc b(a);
  b.storage()[0] = 'X';
  EXPECT_EQ(a.storage()[0], 'a');
  StrAsc moved(std::move(b));
  EXPECT_EQ(moved.storage()[0], 'X');
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.storage()[0], 0);
  a = a;
  EXPECT_EQ(a.length(), 32u);
}

TEST(DynBuffTest, ShortCopiesOfEveryKindOfStorageAreWholeAndTerminated) {
  // a short text in inline storage, in heap storage left after a cut, and
  // the longest that still fits inline
  StrUni inline_text(u"abc", 3);
  StrUni cut_text(u"a text that went to the heap", 28);
  cut_text.cut(3);
  StrUni fifteen(u"fifteen units..", 15);
  for (const StrUni* source : {&inline_text, &cut_text, &fifteen}) {
    const StrUni copy(*source);
    EXPECT_EQ(units_of(copy), units_of(*source));
    EXPECT_EQ(copy.capacity(), 16u);
    EXPECT_EQ(copy.c_str()[copy.length()], u'\0');
  }
}

// Storage lent to a text is written in place, left behind when the text
// needs more room, and never freed by the text; a moved text copies out of it.
struct LendingText : StrUni {
  void lend(char16_t* storage, uint32 capacity) { use_lent_storage(storage, capacity); }
};

TEST(DynBuffTest, LentStorageIsUsedButNeitherFreedNorHandedOn) {
  std::vector<char16_t> lent(24, u'?');
  StrUni moved;
  {
    LendingText text;
    text.lend(lent.data(), 24);
    EXPECT_EQ(text.capacity(), 24u);
    text.append(u"twenty units of text", 20);
    EXPECT_EQ(text.storage(), lent.data());
    EXPECT_EQ(lent[20], u'\0');
    moved = std::move(text);
    EXPECT_TRUE(text.empty());
  }
  std::fill(lent.begin(), lent.end(), u'!');
  EXPECT_EQ(units_of(moved), u"twenty units of text");
  EXPECT_NE(moved.storage(), lent.data());

  LendingText growing;
  growing.lend(lent.data(), 24);
  growing.append(u"twenty units of text", 20);
  growing.append(u" and then some more", 19);  // beyond the lent storage: to the heap
  EXPECT_NE(growing.storage(), lent.data());
  EXPECT_EQ(units_of(growing), u"twenty units of text and then some more");
  EXPECT_EQ(growing.capacity() & 0x80000000u, 0u);
  const StrUni copy(growing);
  EXPECT_EQ(units_of(copy), units_of(growing));
}

TEST(StrAscTest, AssignStopsAtZeroButConstructorKeepsCount) {
  const char five[] = {'a', 'b', 0, 'c', 'd'};
  StrAsc s;
  s.assign(five, 5);
  EXPECT_EQ(s.length(), 2u);
  StrAsc t(five, 5);
  EXPECT_EQ(t.length(), 5u);
}

TEST(StrAscTest, Compare) {
  struct Case {
    const char* a;
    const char* b;
    bool case_sensitive;
    int expected;
  };
  const Case cases[] = {
      {"abc", "ABC", false, 0}, {"abc", "ABC", true, 1}, {"", "a", false, -1},
      {"a", "", false, 1},      {"", "", true, 0},       {"ab", "abc", false, -1},
      {"\xE9", "a", true, -1},  {"b", "A", false, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StrAsc(c.a).compare(c.b, uint32(std::strlen(c.b)), c.case_sensitive), c.expected)
        << c.a << " vs " << c.b;
  EXPECT_TRUE(StrAsc("abc") == StrAsc("ABC"));
  EXPECT_TRUE(StrAsc("abc") == "aBc");

  std::map<StrAsc, int> options;
  options[StrAsc("Server")] = 1;
  options[StrAsc("SERVER")] = 2;
  EXPECT_EQ(options.size(), 1u);
  EXPECT_EQ(options[StrAsc("server")], 2);
}

// One case-blind rule for every text of the tools, whatever the locale:
// names with letters beyond ASCII match in every comparison.
TEST(CaseBlindText, NonAsciiNamesMatchTheSameEverywhere) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Ä", "ä", true},
      {"Station Ö", "station ö", true},
      {"STATION ÖSTERÅS", "station österås", true},
      {"Łódź", "ŁÓDŹ", true},
      {"Ωμέγα", "ΩΜΈΓΑ", true},
      {"Москва", "МОСКВА", true},
      {"Ｓｔａｔｉｏｎ", "ｓｔａｔｉｏｎ", true},
      {"Ä", "A", false},  // no accent is dropped
      {"ı", "I", false},  // nothing beyond ASCII folds onto ASCII
      {"ſ", "s", false},
      {"Station Ö", "Station Ö2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Qel::same_ignoring_case(c.a, c.b), c.same);
    EXPECT_EQ(Qel::compare_ignoring_case(c.a, c.b) == 0, c.same);
    EXPECT_EQ(StrAsc(c.a) == StrAsc(c.b), c.same);
    const StrUni wa(StrAsc(c.a), true), wb(StrAsc(c.b), true);
    EXPECT_EQ(wa == wb, c.same);
    EXPECT_EQ(Qel::same_ignoring_case(wa.to_u16string(), wb.to_u16string()), c.same);
    EXPECT_EQ(Qel::fold_case(c.a) == Qel::fold_case(c.b), c.same);
  }
  // Ordering follows the capital letters, as the string classes always had.
  EXPECT_LT(Qel::compare_ignoring_case("a", "_"), 0);
  EXPECT_LT(Qel::compare_ignoring_case("Station", "station ä"), 0);
  EXPECT_GT(Qel::compare_ignoring_case("ä", "Z"), 0);

  EXPECT_TRUE(Qel::starts_with_ignoring_case("Änderung.txt", "äNDER"));
  EXPECT_FALSE(Qel::starts_with_ignoring_case("Än", "änderung"));
  EXPECT_TRUE(Qel::ends_with_ignoring_case("Bericht.ÄUSSERST", ".äusserst"));
  EXPECT_FALSE(Qel::ends_with_ignoring_case("st", "Ost"));
  EXPECT_TRUE(Qel::contains_ignoring_case("Die Station ÖSTERÅS", "österås"));
  EXPECT_FALSE(Qel::contains_ignoring_case("Station", "Stationen"));
  EXPECT_EQ(StrAsc("über Über").find("ÜBER", 1, false), 6u);
  EXPECT_EQ(StrAsc("über Über").rfind("ÜBER", 5, 100, false), 6u);
}

TEST(StrAscTest, FindRfindReplace) {
  EXPECT_EQ(StrAsc("abc").find("x"), 3u);
  EXPECT_EQ(StrAsc("abc").find(""), 3u);
  EXPECT_EQ(StrAsc("abcABC").find("ab", 1, false), 3u);
  EXPECT_EQ(StrAsc("abcABC").find("ab", 1, true), 6u);
  EXPECT_EQ(StrAsc("abcb").rfind("b", 1, 4), 3u);
  EXPECT_EQ(StrAsc("abcb").rfind("b", 1, 3), 1u);
  EXPECT_EQ(StrAsc("abcb").rfind("abcbx", 5, 9), 4u);

  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    uint32 start;
    int32 max_count;
    int replaced;
    const char* result;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", 0, -1, 3, "aaaaaa"},
      {"a/b/c", "/", "\\", 0, -1, 2, "a\\b\\c"},
      {"a/b/c", "/", "", 2, -1, 1, "a/bc"},
      {"xAx", "a", "b", 0, 1, 0, "xAx"},
      {"abab", "ab", "c", 0, 1, 1, "cab"},
      {"abc", "", "z", 0, -1, 0, "abc"},
  };
  for (const auto& c : cases) {
    StrAsc s(c.text);
    EXPECT_EQ(s.replace(c.search, c.replacement, c.start, c.max_count, true), c.replaced) << c.text;
    EXPECT_EQ(s.to_string(), c.result) << c.text;
  }
  StrAsc upper("xAx");
  EXPECT_EQ(upper.replace("a", "b", 0, -1, false), 1);
  EXPECT_EQ(upper.to_string(), "xbx");
}

TEST(StrAscTest, HexListLastAndLines) {
  const uint8 b[] = {0x0A, 0xFF};
  EXPECT_EQ(StrAsc().append_hex(b, 2, true).to_string(), "0a ff");
  EXPECT_EQ(StrAsc().append_hex(b, 2, false).to_string(), "0aff");
  EXPECT_EQ(StrAsc().append_list_item(StrAsc("x")).to_string(), "x");
  EXPECT_EQ(StrAsc("a").append_list_item(StrAsc("x")).to_string(), "a,x");
  EXPECT_EQ(StrAsc().last(), 0);
  EXPECT_EQ((StrAsc("ab") + StrAsc("cd")).to_string(), "abcd");

  std::istringstream in("ab\r\ncd");
  StrAsc line;
  line.read_line(in);
  EXPECT_EQ(line.to_string(), "ab");
  line.read_line(in);
  EXPECT_EQ(line.to_string(), "cd");
  std::istringstream in2("a\rb\n");
  line.read_line(in2);
  EXPECT_EQ(line.to_string(), "ab");

  std::istringstream words("  one\ttwo");
  StrAsc w1, w2, w3;
  words >> w1 >> w2;
  EXPECT_EQ(w1.to_string(), "one");
  EXPECT_EQ(w2.to_string(), "two");
  EXPECT_FALSE(words >> w3);

  std::ostringstream out;
  out << StrAsc() << StrAsc("z");
  EXPECT_EQ(out.str(), "z");
}

struct Utf8Case {
  std::vector<uint8> bytes;
  std::u16string units;
};

TEST(StrUniTest, Utf8Decoding) {
  const Utf8Case cases[] = {
      {{0x41}, u"A"},
      {{0xC3, 0xA9}, u"\u00E9"},
      {{0xE2, 0x82, 0xAC}, u"\u20AC"},
      {{0xF0, 0x9F, 0x98, 0x80}, {char16_t(0xD83D), char16_t(0xDE00)}},
      // A pair written by older programs as two three-byte sequences.
      {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {char16_t(0xD83D), char16_t(0xDE00)}},
      {{0xF4, 0x8F, 0xBF, 0xBF}, {char16_t(0xDBFF), char16_t(0xDFFF)}},
  };
  for (const auto& c : cases) {
    StrUni s;
    s.append_utf8(reinterpret_cast<const char*>(c.bytes.data()), uint32(c.bytes.size()));
    EXPECT_EQ(units_of(s), c.units);
  }
}

TEST(StrUniTest, InvalidUtf8FallsBackToTheCodePageWhole) {
  // Each of these is refused as UTF-8; being ASCII-free after the first byte
  // they are handed whole to the code page, which must give more than the
  // decoded prefix.
  const std::vector<std::vector<uint8>> refused = {
      {0x80},                                // stray continuation byte
      {0xC0, 0xAF},                          // overlong slash
      {0xE0, 0x80, 0xAF},                    // overlong slash, three bytes
      {0xF0, 0x80, 0x80, 0xAF},              // overlong slash, four bytes
      {0xF8, 0x88, 0x80, 0x80, 0x80},        // five-byte form
      {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80},  // six-byte form
      {0xF4, 0x90, 0x80, 0x80},              // above U+10FFFF
      {0xC3},                                // truncated
      {0xC3, 0xC3},                          // lead byte as continuation
  };
  for (const auto& bytes : refused) {
    StrUni decoded;
    decoded.append_utf8(reinterpret_cast<const char*>(bytes.data()), uint32(bytes.size()));
    StrUni fallback;
    fallback.append_multi_byte(reinterpret_cast<const char*>(bytes.data()), uint32(bytes.size()));
    EXPECT_EQ(units_of(decoded), units_of(fallback)) << int(bytes[0]);
  }
}

TEST(StrUniTest, CodePageConversions) {
  // A Latin-1 text is read whole in the ANSI code page.
  const char latin[] = {0x63, 0x61, 0x66, char(0xE9)};
  StrUni cafe;
  cafe.append_utf8(latin, 4);
  EXPECT_EQ(units_of(cafe), u"caf\u00E9");
  // Valid UTF-8 followed by a stray byte: the valid part is not kept apart.
  const char mixed[] = {char(0xC3), char(0xA9), char(0x80)};
  StrUni fallback;
  fallback.append_utf8(mixed, 3);
  EXPECT_EQ(units_of(fallback), u"\u00C3\u00A9\u20AC");
  EXPECT_EQ(units_of(StrUni(StrAsc("\x80\x9F"), false)), u"\u20AC\u0178");

  StrAsc narrow("old");
  StrUni(u"\u20ACa\u4E2D\u00FF").to_multi_byte(narrow);
  EXPECT_EQ(bytes_of(narrow), (std::vector<uint8>{0x80, 0x61, 0xFF}));  // U+4E2D has no byte: skipped
}

TEST(StrUniTest, Utf8Encoding) {
  struct Case {
    std::u16string units;
    std::vector<uint8> bytes;
  };
  const Case cases[] = {
      {u"A", {0x41}},
      {u"\u00E9", {0xC3, 0xA9}},
      {u"\uFFFF", {0xEF, 0xBF, 0xBF}},
      {{char16_t(0xD83D), char16_t(0xDE00)}, {0xF0, 0x9F, 0x98, 0x80}},
      // A lone surrogate keeps its three-byte form and reads back as itself.
      {{char16_t(0xD83D), u'x'}, {0xED, 0xA0, 0xBD, 0x78}},
  };
  for (const auto& c : cases) {
    StrUni s(c.units);
    StrAsc out("old");
    EXPECT_EQ(bytes_of(s.to_utf8(out)), c.bytes);
    EXPECT_EQ(units_of(StrUni(out, true)), c.units);
  }
  StrAsc code_points;
  code_points.append_code_point(0x110000);
  EXPECT_EQ(code_points.to_string(), "?");
}

TEST(StrUniTest, CompareFindAndAccess) {
  StrUni s(u"Hello");
  EXPECT_TRUE(s == u"HELLO");
  EXPECT_TRUE(s == L"hello");
  EXPECT_TRUE(StrUni(L"\U0001F600").equals(StrUni(u"\U0001F600")));
  EXPECT_FALSE(s.equals(StrUni(u"HELLO")));
  EXPECT_EQ(s.compare(u"HELLO", 5, true), 1);
  EXPECT_EQ(StrUni(u"\uFFFF").compare(u"a", 1, true), 1);  // unsigned units
  EXPECT_EQ(s.find(u"ll"), 2u);
  EXPECT_EQ(s.find(u"LL", 0, false), 2u);
  EXPECT_EQ(s.find(u"x"), 5u);
  EXPECT_EQ(s.char_at(1), u'e');
  EXPECT_THROW(s.char_at(5), std::out_of_range);
  EXPECT_THROW(s[5], std::out_of_range);
  StrUni r(u"a.b.c");
  EXPECT_EQ(r.replace_all(u".", u"::"), 2);
  EXPECT_EQ(units_of(r), u"a::b::c");
  EXPECT_EQ(units_of(StrUni(u"abc", 2)), u"ab");
}

TEST(StrUniTest, Streams) {
  std::ostringstream narrow;
  narrow << StrUni(u"\u00E9") << u"\u20AC" << L"\U0001F600";
  EXPECT_EQ(narrow.str(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::wostringstream wide;
  wide << StrAsc("\xF0\x9F\x98\x80") << StrUni(u"x");
  EXPECT_EQ(wide.str(), std::wstring(L"\U0001F600x"));
  std::istringstream in(" word rest");
  StrUni w;
  in >> w;
  EXPECT_EQ(units_of(w), u"word");
}

TEST(StrUniTest, WideTextAndUnpairedSurrogates) {
  // Wide characters into UTF-16: beyond U+10FFFF (or negative) becomes
  // U+FFFD; a surrogate value passes as the unit it is.
  struct ToUnits {
    std::vector<wchar_t> wide;
    std::u16string units;
  };
  const ToUnits to_units[] = {
      {{L'a'}, u"a"},
      {{wchar_t(0xFFFF)}, u"\uFFFF"},
      {{wchar_t(0x10000)}, {char16_t(0xD800), char16_t(0xDC00)}},
      {{wchar_t(0x10FFFF)}, {char16_t(0xDBFF), char16_t(0xDFFF)}},
      {{wchar_t(0x110000), L'b'}, u"\uFFFDb"},
      {{wchar_t(-1)}, u"\uFFFD"},
      {{wchar_t(0xD800), L'c'}, {char16_t(0xD800), u'c'}},
      {{wchar_t(0xDC00)}, {char16_t(0xDC00)}},
      {{wchar_t(0xDBFF), wchar_t(0xDFFF)}, {char16_t(0xDBFF), char16_t(0xDFFF)}},
  };
  for (const auto& c : to_units) {
    StrUni s;
    s.append_wide(c.wide.data(), uint32(c.wide.size()));
    EXPECT_EQ(units_of(s), c.units) << int(c.wide[0]);
  }
  // UTF-16 onto a wide stream: a pair is one character, an unpaired
  // surrogate is written as is, and the text ends at its first NUL.
  struct ToWide {
    std::u16string units;
    std::wstring wide;
  };
  const ToWide to_wide[] = {
      {{char16_t(0xD83D), char16_t(0xDE00)}, L"\U0001F600"},
      {{char16_t(0xD83D), u'x'}, {wchar_t(0xD83D), L'x'}},
      {{char16_t(0xDE00), char16_t(0xD83D)}, {wchar_t(0xDE00), wchar_t(0xD83D)}},
      {{u'a', char16_t(0xD800)}, {L'a', wchar_t(0xD800)}},
      {{u'a', u'\0', u'b'}, L"a"},
  };
  for (const auto& c : to_wide) {
    StrUni s;
    for (char16_t unit : c.units) s.append(unit);
    std::wostringstream out;
    out << s;
    EXPECT_EQ(out.str(), c.wide) << int(c.units[0]);
  }
}

TEST(ExceptionTest, MessagesAndLastError) {
  EXPECT_STREQ(Qel::MsgExcept("").what(), "");
  Qel::MsgExcept copy(Qel::MsgExcept("boom"));
  EXPECT_STREQ(copy.what(), "boom");
  EXPECT_STREQ(copy.get_message(), "boom");

  EXPECT_STREQ(Qel::Win32::OsException(0u, "X").what(), "X");
  const Qel::Win32::OsException with_code(5u, "X");
  const std::string text = with_code.what();
  EXPECT_EQ(text.rfind("X\",\"5\",\"", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("X\",\"5\",\"").size());
  EXPECT_EQ(with_code.error_code, 5u);

  errno = ENOENT;
  const Qel::Win32::OsException last("open");
  EXPECT_EQ(last.error_code, uint32(ENOENT));
  EXPECT_EQ(errno, 0);
  try {
    throw Qel::Win32::OsException(0u, "ctx");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "ctx");
  }
}

// Socket failures read in the socket library's codes and words, whatever
// the system's own error numbers and wording.
TEST(Exceptions, SocketFailuresUseTheirOwnCodesAndTexts) {
  using Qel::Win32::WinsockException;
  EXPECT_STREQ(WinsockException("receive failure", 10054).what(),
               "receive failure\",\"10054\",\"connection reset by peer");
  EXPECT_STREQ(WinsockException("x", 11004).what(), "x\",\"11004\",\"valid name, no data record of requested type");
  EXPECT_STREQ(WinsockException("x", 6).what(), "x\",\"6\",\"specified event object is invalid");
  EXPECT_STREQ(WinsockException("x", 12345).what(), "x\",\"12345\",\"");  // not in the list
  errno = 0;
  EXPECT_STREQ(WinsockException("quiet", 0).what(), "quiet");
  struct Case {
    int system;
    int32 code;
  };
  const Case cases[] = {{ECONNRESET, 10054}, {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EHOSTUNREACH, 10065},
                        {ENETUNREACH, 10051}, {EADDRINUSE, 10048}, {EAGAIN, 10035}, {ENOTCONN, 10057}};
  for (const Case& c : cases) {
    EXPECT_EQ(Qel::Win32::winsock_error_code(c.system), c.code) << c.system;
    errno = c.system;
    const WinsockException last("connect", 0);
    EXPECT_EQ(last.error_code, c.code);
    EXPECT_EQ(std::string(last.what()),
              "connect\",\"" + std::to_string(c.code) + "\",\"" + Qel::Win32::winsock_error_text(c.code));
  }
  EXPECT_STREQ(Qel::Win32::winsock_error_text(10061), "connection refused");

  // A failed name look-up reads in the socket library's code and words.
  const int32 not_found = Qel::Win32::winsock_error_code(EAI_NONAME);
  EXPECT_EQ(not_found, 11001);
  EXPECT_EQ(Qel::Win32::winsock_error_code(EAI_AGAIN), 11002);
  EXPECT_STREQ(Qel::Win32::OsException(uint32(not_found), "address resolution failed").what(),
               "address resolution failed\",\"11001\",\"no such host is known");
  // Codes the list does not hold keep the system's own description.
  EXPECT_EQ(std::string(Qel::Win32::OsException(12345, "x").what()).rfind("x\",\"12345\",\"", 0), 0u);
}

}  // namespace
