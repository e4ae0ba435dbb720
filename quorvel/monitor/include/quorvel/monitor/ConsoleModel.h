// TConsole: a fixed grid of character cells like a text-mode screen, as a
// model without widgets. Text is written at a cursor, a few control codes
// move it, the grid scrolls as a ring of rows once the cursor passes the
// last row, and a view origin says which part a window shows. Keys typed
// wait in a 64-byte type-ahead buffer that ReadKey and ReadBuf read.
//
// A view (wx/ConsoleView) sets the client size in cells and the hooks; it
// repaints what OnInvalidate names and runs the deferred track and scroll
// it is asked for. Without a view every repaint is a no-op and tracking and
// scrolling happen at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum TConsoleOption : unsigned {
    coAutoTracking = 1u << 0,
    coCheckEOF = 1u << 1,
    coCheckBreak = 1u << 2,
    coFulltimeCursor = 1u << 3,
    coLazyWrite = 1u << 4,
    coStdInput = 1u << 5,   // std::cin reads lines from the console
    coStdOutput = 1u << 6,  // std::cout writes to the console
};
using TConsoleOptions = unsigned;

enum class TConsoleLineBreak { CRLF = 0, CR = 1, LF = 2 };

class TConsole;
using TProcessControlCodes = std::function<void(TConsole& Sender, const char16_t* Buffer, std::size_t Count)>;

class TConsole {
public:
    static constexpr std::size_t kTypeAhead = 64;
    static constexpr int kMaxCols = 1000;
    static constexpr int kMaxRows = 100000;

    TConsole();
    virtual ~TConsole();
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // ---- properties ---------------------------------------------------------------
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    // A new size reallocates the grid with spaces (sizes are kept within
    // 1..kMaxCols and 1..kMaxRows); cursor and origin stay inside it.
    void SetCols(int cols) { SetSize(cols, FRows); }
    void SetRows(int rows) { SetSize(FCols, rows); }
    TConsoleOptions Options = coAutoTracking | coCheckBreak | coLazyWrite;
    // Sets Options; switching coStdInput or coStdOutput on binds std::cin or
    // std::cout to this console and switching it off gives the stream back.
    // Raises std::runtime_error "TConsole.SetOptions: Standard Input is
    // already open" (or "... Standard Output ...") when another console
    // holds the stream.
    void SetOptions(TConsoleOptions options);
    // A stream buffer of 128 bytes whose device is this console: reading
    // fills it with one ReadBuf line, every write and flush hands its text
    // (ANSI code page) to WriteCodedBuf.
    std::unique_ptr<std::streambuf> AssignCrt();
    TConsoleLineBreak LineBreak = TConsoleLineBreak::CRLF;
    TProcessControlCodes ProcessControlCodes;
    bool IncludeHorzScrollBar = false;

    // ---- writing ------------------------------------------------------------------
    void WriteCodedBuf(const char16_t* Buffer, std::size_t Count);
    void DefaultProcessControlCodes(const char16_t* Buffer, std::size_t Count);
    void WriteChar(char16_t Ch) { WriteCodedBuf(&Ch, 1); }
    void Writestring(std::u16string_view S) { WriteCodedBuf(S.data(), S.size()); }
    // S, then LF, then CR.
    void WriteLine(std::u16string_view S);
    void WriteFill(int X, int Y, int Count, char16_t Ch);
    void ClrScr();
    void ClrEol();
    // Every row that is not blank, without trailing spaces, CR or LF, each
    // followed by CR LF; from screen row 0 down.
    std::u16string getText() const;

    // ---- cells, cursor and view -------------------------------------------------------
    // The cells of screen row y (Cols of them).
    const char16_t* Row(int y) const { return FCells.data() + std::size_t(StoredRow(y)) * std::size_t(FCols); }
    char16_t Cell(int x, int y) const { return Row(y)[x]; }
    int CursorX() const { return FCursorX; }
    int CursorY() const { return FCursorY; }
    int OriginX() const { return FOriginX; }
    int OriginY() const { return FOriginY; }
    int ClientCols() const { return FClientCols; }
    int ClientRows() const { return FClientRows; }
    int RangeX() const { return FRangeX; }
    int RangeY() const { return FRangeY; }
    void CursorTo(int X, int Y);
    void ScrollTo(int X, int Y);
    void TrackCursor();
    // The view's client area in whole cells (without a view: the whole grid).
    void SetClientCells(int cols, int rows);
    // Runs the scroll a view deferred (the sum of the requests since).
    void FlushScroll();

    // ---- keys -----------------------------------------------------------------------
    // A character key: 0 is ignored, 3 calls the break hook with
    // coCheckBreak, and the key's byte in the ANSI code page waits unless
    // 64 keys wait already (then it is dropped). True when it was stored.
    bool KeyChar(char16_t ch);
    std::size_t KeysWaiting() const { return FKeyCount; }
    bool KeyPressed();
    // The next key byte; waits through WaitForInput. Raises
    // std::runtime_error "Read already active" when a read runs on any
    // console and "WM_Quit received during ReadKey" when WaitForInput says
    // the program ends.
    std::uint8_t ReadKey();
    // Reads a line (Algorithms of the console) into Buffer; the number of
    // bytes stored.
    std::size_t ReadBuf(char* Buffer, std::size_t Count);
    // Called when Ctrl+C arrives with coCheckBreak.
    virtual void BreakHook() {}
    // A key pressed that is not a character. Break (key 3) calls the break
    // hook with coCheckBreak; the cursor keys scroll the view: Left and
    // Right a column, with Ctrl alone half a view; Home and End to the first
    // or last column, with Ctrl alone to the top or bottom; Up and Down a
    // row; Page Up and Page Down a view's rows. True when the key did one.
    enum class TConsoleKey { Other, Break, Left, Right, Up, Down, PageUp, PageDown, Home, End };
    bool KeyDown(TConsoleKey key, bool ctrlOnly);

    bool Focused = false;
    bool Reading() const { return FReading; }

    // ---- what a view hooks ------------------------------------------------------------
    // Cells [low, high) of screen row y need repainting; y -1: everything.
    std::function<void(int y, int low, int high)> OnInvalidate;
    // The origin moved by (dx, dy) cells (old - new).
    std::function<void(int dx, int dy)> OnScrolled;
    // Deferred work wanted (coLazyWrite with a view): call TrackCursor or
    // FlushScroll later, once per request.
    std::function<void()> OnRequestTrack;
    std::function<void()> OnRequestScroll;
    // The caret: show at the cursor, or hide.
    std::function<void(bool show)> OnCaret;
    std::function<void()> OnBeep;
    // Runs pending work once while ReadKey waits; false when the program ends.
    std::function<bool()> WaitForInput;

protected:
    void ShowCaretIfWanted();

private:
    int StoredRow(int y) const {
        int r = y + FFirstRow;
        return r >= FRows ? r - FRows : r;
    }
    char16_t* MutableRow(int y) { return FCells.data() + std::size_t(StoredRow(y)) * std::size_t(FCols); }
    void SetSize(int cols, int rows);
    void Repaint(int low, int high);
    void CarriageReturn(int& low, int& high);
    void LineFeed();
    void RequestTrack();
    void RequestScroll(int dx, int dy);
    void RecomputeSizes();

    int FCols = 80;
    int FRows = 25;
    std::vector<char16_t> FCells;
    int FFirstRow = 0;
    int FCursorX = 0, FCursorY = 0;
    int FOriginX = 0, FOriginY = 0;
    int FClientCols = -1, FClientRows = -1;  // -1: no view, the whole grid
    int FRangeX = 0, FRangeY = 0;
    bool FTrackQueued = false;
    bool FScrollQueued = false;
    int FPendingDX = 0, FPendingDY = 0;
    bool FReading = false;
    std::uint8_t FKeys[kTypeAhead] = {};
    std::size_t FKeyCount = 0;
    struct TStreamBinding {
        std::unique_ptr<std::streambuf> buf;
        std::streambuf* old = nullptr;
        std::ios::fmtflags flags{};
    };
    void BindStream(std::ios& stream, TStreamBinding& binding, TConsole*& holder, const char* alreadyOpen);
    void ReleaseStream(std::ios& stream, TStreamBinding& binding, TConsole*& holder);
    TStreamBinding FStdIn, FStdOut;
};

}  // namespace quorvel
