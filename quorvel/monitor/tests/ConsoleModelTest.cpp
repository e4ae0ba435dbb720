// The console model: writing and control codes by line-break mode, the
// ring of rows, getText, the view origin, type-ahead and ReadBuf.
#include "quorvel/monitor/ConsoleModel.h"

#include "ConsoleFuzz.h"
#include "qel/platform/codepage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

std::string Utf8(const std::u16string& s) { return qel::platform::codepage::utf16_to_utf8(s); }
std::string ConsoleText(const TConsole& c) { return Utf8(c.getText()); }
std::string RowText(const TConsole& c, int y) {
    std::u16string r(c.Row(y), std::size_t(c.Cols()));
    while (!r.empty() && r.back() == u' ') r.pop_back();
    return Utf8(r);
}

TEST(ConsoleModel, WritesByLineBreakMode) {
    struct Case {
        TConsoleLineBreak mode;
        std::u16string text;
        std::string expected;  // getText
        int cursorX, cursorY;
    } cases[] = {
        {TConsoleLineBreak::CRLF, u"A\rB", "B\r\n", 1, 0},
        {TConsoleLineBreak::CR, u"A\rB", "A\r\nB\r\n", 1, 1},
        {TConsoleLineBreak::LF, u"A\rB", "B\r\n", 1, 0},
        {TConsoleLineBreak::CRLF, u"A\nB", "A\r\n B\r\n", 2, 1},
        {TConsoleLineBreak::LF, u"A\nB", "A\r\nB\r\n", 1, 1},
        {TConsoleLineBreak::CR, u"A\nB", "A\r\n B\r\n", 2, 1},
        {TConsoleLineBreak::CRLF, u"AB\r\nC", "AB\r\nC\r\n", 1, 1},
        // A blank row between two rows is left out of the text.
        {TConsoleLineBreak::CRLF, u"A\r\n\r\nB", "A\r\nB\r\n", 1, 2},
        // Backspace erases the cell left of the cursor; at column 0 nothing.
        {TConsoleLineBreak::CRLF, u"ab\bc", "ac\r\n", 2, 0},
        {TConsoleLineBreak::CRLF, u"\bx", "x\r\n", 1, 0},
        {TConsoleLineBreak::CRLF, u"ab\b\b\b", "", 0, 0},
        // Other control codes are ignored; a bell beeps.
        {TConsoleLineBreak::CRLF, u"a\x01\x07" u"b", "ab\r\n", 2, 0},
    };
    for (const Case& c : cases) {
        TConsole con;
        con.LineBreak = c.mode;
        int beeps = 0;
        con.OnBeep = [&] { ++beeps; };
        con.Writestring(c.text);
        EXPECT_EQ(ConsoleText(con), c.expected) << Utf8(c.text);
        EXPECT_EQ(con.CursorX(), c.cursorX) << Utf8(c.text);
        EXPECT_EQ(con.CursorY(), c.cursorY) << Utf8(c.text);
        EXPECT_EQ(beeps, c.text.find(u'\x07') != std::u16string::npos ? 1 : 0);
    }
}

TEST(ConsoleModel, WrapsAtColsAndWriteLineMovesTwoRowsInModeCR) {
    TConsole con;
    con.SetCols(10);
    con.Writestring(u"0123456789");
    EXPECT_EQ(con.CursorX(), 0);
    EXPECT_EQ(con.CursorY(), 1);
    con.Writestring(u"0123456789AB");
    EXPECT_EQ(ConsoleText(con), "0123456789\r\n0123456789\r\nAB\r\n");

    TConsole cr;
    cr.LineBreak = TConsoleLineBreak::CR;
    cr.WriteLine(u"hi");
    EXPECT_EQ(cr.CursorY(), 2);
    EXPECT_EQ(cr.CursorX(), 0);
    TConsole crlf;
    crlf.WriteLine(u"hi");
    EXPECT_EQ(crlf.CursorY(), 1);
    EXPECT_EQ(crlf.CursorX(), 0);
}

TEST(ConsoleModel, TheRingTurnsOnTheLastRow) {
    TConsole con;
    con.SetCols(8);
    con.SetRows(3);
    con.Writestring(u"one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(ConsoleText(con), "two\r\nthree\r\nfour\r\n");
    EXPECT_EQ(con.CursorY(), 2);
    con.Writestring(u"\r\n");
    EXPECT_EQ(RowText(con, 2), "");
    EXPECT_EQ(ConsoleText(con), "three\r\nfour\r\n");
    EXPECT_EQ(con.OriginY(), 0);

    // With a view of two rows the origin follows the cursor; a deferred
    // scroll waits for the view, the sum of the requests at once.
    TConsole view;
    view.SetCols(8);
    view.SetRows(100);
    view.Options |= coLazyWrite;
    int tracks = 0, scrollRequests = 0;
    view.OnRequestTrack = [&] { ++tracks; };
    view.OnRequestScroll = [&] { ++scrollRequests; };
    view.SetClientCells(8, 10);
    for (int i = 0; i < 30; ++i) view.Writestring(u"line\r\n");
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(view.OriginY(), 0);
    view.TrackCursor();
    EXPECT_EQ(view.OriginY(), 21);
    for (int i = 0; i < 100; ++i) view.Writestring(u"more\r\n");
    view.TrackCursor();
    view.FlushScroll();
    EXPECT_EQ(view.OriginY(), view.RangeY());
    EXPECT_EQ(view.RangeY(), 90);
    EXPECT_GE(scrollRequests, 1);
    view.ScrollTo(-5, 500);
    EXPECT_EQ(view.OriginY(), 90);
    EXPECT_EQ(view.OriginX(), 0);
    view.ClrScr();
    EXPECT_EQ(view.OriginY(), 0);
    EXPECT_EQ(ConsoleText(view), "");
}

TEST(ConsoleModel, CursorKeysScrollTheView) {
    TConsole con;
    con.SetCols(100);
    con.SetRows(1000);
    con.SetClientCells(40, 10);  // range 60 x 990
    using K = TConsole::TConsoleKey;
    struct Case {
        K key;
        bool ctrl;
        int x, y;  // the origin after the key, from (20, 500)
        bool handled;
    } cases[] = {
        {K::Left, false, 19, 500, true},     {K::Right, false, 21, 500, true},    {K::Left, true, 0, 500, true},
        {K::Right, true, 40, 500, true},     {K::Home, false, 0, 500, true},      {K::End, false, 60, 500, true},
        {K::Up, false, 20, 499, true},       {K::Down, false, 20, 501, true},     {K::PageUp, false, 20, 490, true},
        {K::PageDown, false, 20, 510, true}, {K::Home, true, 20, 0, true},        {K::End, true, 20, 990, true},
        {K::Up, true, 20, 500, false},       {K::PageDown, true, 20, 500, false}, {K::Other, false, 20, 500, false},
        {K::Break, false, 20, 500, true},
    };
    int breaks = 0;
    struct Breaking : TConsole {
        int* count = nullptr;
        void BreakHook() override { ++*count; }
    };
    for (const Case& c : cases) {
        con.ScrollTo(20, 500);
        EXPECT_EQ(con.KeyDown(c.key, c.ctrl), c.handled) << int(c.key) << c.ctrl;
        EXPECT_EQ(con.OriginX(), c.x) << int(c.key) << c.ctrl;
        EXPECT_EQ(con.OriginY(), c.y) << int(c.key) << c.ctrl;
    }
    // Break calls the hook only with coCheckBreak.
    Breaking b;
    b.count = &breaks;
    EXPECT_TRUE(b.KeyDown(K::Break, false));
    b.Options &= ~coCheckBreak;
    EXPECT_FALSE(b.KeyDown(K::Break, false));
    EXPECT_EQ(breaks, 1);
    // Scrolling stops at the edges.
    con.ScrollTo(0, 0);
    EXPECT_TRUE(con.KeyDown(K::PageUp, false));
    EXPECT_EQ(con.OriginY(), 0);
}

TEST(ConsoleModel, FillsAndClearsToEndOfLine) {
    TConsole con;
    con.SetCols(4);
    con.WriteFill(2, 0, 5, u'x');
    EXPECT_EQ(ConsoleText(con), "  xx\r\nxxx\r\n");
    EXPECT_EQ(con.CursorX(), 0);
    con.WriteFill(0, 99, 3, u'y');  // outside the grid: nothing
    con.CursorTo(1, 1);
    con.ClrEol();
    EXPECT_EQ(ConsoleText(con), "  xx\r\nx\r\n");
    con.CursorTo(50, -3);
    EXPECT_EQ(con.CursorX(), 3);
    EXPECT_EQ(con.CursorY(), 0);
}

TEST(ConsoleModel, TypeAheadKeepsSixtyFourKeys) {
    TConsole con;
    int breaks = 0;
    struct BreakConsole : TConsole {
        int* n;
        void BreakHook() override { ++*n; }
    } bc;
    bc.n = &breaks;
    EXPECT_FALSE(bc.KeyChar(0));
    EXPECT_TRUE(bc.KeyChar(3));
    EXPECT_EQ(breaks, 1);
    for (int i = 0; i < 64; ++i) con.KeyChar(u'a');
    EXPECT_FALSE(con.KeyChar(u'b'));
    EXPECT_EQ(con.KeysWaiting(), 64u);
    EXPECT_TRUE(con.KeyPressed());
    EXPECT_EQ(con.ReadKey(), 'a');
    EXPECT_EQ(con.KeysWaiting(), 63u);
    TConsole euro;
    euro.KeyChar(u'\u20ac');
    euro.KeyChar(u'\u4e00');  // not in the code page
    EXPECT_EQ(euro.ReadKey(), 0x80);
    EXPECT_EQ(euro.ReadKey(), '?');
}

TEST(ConsoleModel, ReadBufStoresALineWithinCount) {
    struct Case {
        std::u16string keys;
        std::size_t count;
        std::string stored;
        std::string shown;
    } cases[] = {
        {u"abc\r", 3, "a\r\n", "a\r\n"},
        {u"abc\r", 10, "abc\r\n", "abc\r\n"},
        {u"ab\bc\r", 10, "ac\r\n", "ac\r\n"},
        {u"\b\ba\r", 10, "a\r\n", "a\r\n"},
        {u"x\x01y\r", 10, "xy\r\n", "xy\r\n"},
    };
    for (const Case& c : cases) {
        TConsole con;
        std::size_t fed = 0;
        con.WaitForInput = [&] {
            if (fed >= c.keys.size()) return false;
            con.KeyChar(c.keys[fed++]);
            return true;
        };
        for (; fed < 2 && fed < c.keys.size(); ++fed) con.KeyChar(c.keys[fed]);
        std::string buf(16, '\xEE');
        const std::size_t n = con.ReadBuf(buf.data(), c.count);
        EXPECT_EQ(buf.substr(0, n), c.stored) << Utf8(c.keys);
        EXPECT_EQ(ConsoleText(con), c.shown) << Utf8(c.keys);
    }
    // With coCheckEOF, Ctrl+Z ends the line as well.
    TConsole eof;
    eof.Options |= coCheckEOF;
    for (char16_t k : std::u16string(u"ok\x1a")) eof.KeyChar(k);
    char buf[8];
    ASSERT_EQ(eof.ReadBuf(buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "ok\x1a");
}

TEST(ConsoleModel, ReadKeyRefusesNestedReadsAndReportsTheEnd) {
    TConsole a, b;
    a.WaitForInput = [&] {
        EXPECT_THROW(b.ReadKey(), std::runtime_error);
        return false;  // the program ends
    };
    try {
        a.ReadKey();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "WM_Quit received during ReadKey");
    }
    EXPECT_FALSE(a.Reading());
    b.KeyChar(u'k');
    EXPECT_EQ(b.ReadKey(), 'k');
}

TEST(ConsoleFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_CONSOLE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::console_output_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

// What SetOptions raised, or "" when it did not.
std::string SetOptionsError(TConsole& c, TConsoleOptions options) {
    try {
        c.SetOptions(options);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ConsoleModel, StandardStreamsBindToOneConsoleAtATime) {
    TConsole a, b;
    std::streambuf* const shellOut = std::cout.rdbuf();
    std::streambuf* const shellIn = std::cin.rdbuf();
    ASSERT_EQ(SetOptionsError(a, a.Options | coStdOutput | coStdInput), "");
    std::cout << "caf\xE9";  // the ANSI code page's e acute, shown at once without a flush
    EXPECT_EQ(a.getText(), u"caf\u00E9\r\n");
    EXPECT_EQ(SetOptionsError(b, b.Options | coStdOutput), "TConsole.SetOptions: Standard Output is already open");
    EXPECT_EQ(SetOptionsError(b, b.Options | coStdInput), "TConsole.SetOptions: Standard Input is already open");
    EXPECT_FALSE(b.Options & (coStdInput | coStdOutput));

    // Input is read a line at a time from the keys waiting.
    for (char16_t k : u"42\r") if (k) a.KeyChar(k);
    int n = 0;
    std::cin >> n;
    EXPECT_EQ(n, 42);

    // Switched off (or destroyed), the console gives the streams back.
    a.SetOptions(a.Options & ~(coStdInput | coStdOutput));
    EXPECT_EQ(std::cout.rdbuf(), shellOut);
    EXPECT_EQ(std::cin.rdbuf(), shellIn);
    EXPECT_FALSE(std::cout.flags() & std::ios::unitbuf);
    {
        TConsole c;
        ASSERT_EQ(SetOptionsError(c, c.Options | coStdOutput), "");
        EXPECT_NE(std::cout.rdbuf(), shellOut);
    }
    EXPECT_EQ(std::cout.rdbuf(), shellOut);
}

}  // namespace
}  // namespace quorvel
