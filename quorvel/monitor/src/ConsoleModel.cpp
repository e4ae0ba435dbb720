#include "quorvel/monitor/ConsoleModel.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <iostream>
#include <cstdlib>
#include <stdexcept>

namespace quorvel {

namespace console_model {

// Consoles reading right now (a read on one blocks reads on all).
int g_reading = 0;

}  // namespace console_model

TConsole::TConsole() { FCells.assign(std::size_t(FCols) * std::size_t(FRows), u' '); }

namespace console_model {

// The consoles that hold the standard streams.
TConsole* g_stdInput = nullptr;
TConsole* g_stdOutput = nullptr;

class TCrtBuf : public std::streambuf {
public:
    explicit TCrtBuf(TConsole& console) : FConsole(console) {
        setp(FOut, FOut + sizeof FOut);
        setg(FIn, FIn, FIn);
    }

protected:
    int_type overflow(int_type ch) override {
        Flush();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override {
        Flush();
        return 0;
    }
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::size_t n = FConsole.ReadBuf(FIn, sizeof FIn);
        if (n == 0) return traits_type::eof();
        setg(FIn, FIn, FIn + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    void Flush() {
        const std::size_t n = std::size_t(pptr() - pbase());
        if (n > 0) {
            const std::u16string text = qel::platform::codepage::cp1252_to_utf16(std::string_view(pbase(), n));
            FConsole.WriteCodedBuf(text.data(), text.size());
        }
        setp(FOut, FOut + sizeof FOut);
    }

    TConsole& FConsole;
    char FIn[128];
    char FOut[128];
};

}  // namespace console_model

TConsole::~TConsole() {
    ReleaseStream(std::cin, FStdIn, console_model::g_stdInput);
    ReleaseStream(std::cout, FStdOut, console_model::g_stdOutput);
}

std::unique_ptr<std::streambuf> TConsole::AssignCrt() { return std::make_unique<console_model::TCrtBuf>(*this); }

// Binds stream to buf unless another console holds it (then raises).
void TConsole::BindStream(std::ios& stream, TStreamBinding& binding, TConsole*& holder, const char* alreadyOpen) {
    if (binding.buf) return;
    if (holder) throw std::runtime_error(alreadyOpen);
    binding.buf = AssignCrt();
    binding.old = stream.rdbuf(binding.buf.get());
    // Every write reaches the console at once, not only at a flush.
    binding.flags = stream.flags();
    stream.setf(std::ios::unitbuf);
    holder = this;
}

void TConsole::ReleaseStream(std::ios& stream, TStreamBinding& binding, TConsole*& holder) {
    if (!binding.buf) return;
    binding.buf->pubsync();  // written text reaches the console first
    stream.rdbuf(binding.old);
    stream.flags(binding.flags);
    stream.clear();
    holder = nullptr;
    binding.buf.reset();
}

void TConsole::SetOptions(TConsoleOptions options) {
    if (options & coStdInput) BindStream(std::cin, FStdIn, console_model::g_stdInput,
                                           "TConsole.SetOptions: Standard Input is already open");
    else ReleaseStream(std::cin, FStdIn, console_model::g_stdInput);
    if (options & coStdOutput) BindStream(std::cout, FStdOut, console_model::g_stdOutput,
                                             "TConsole.SetOptions: Standard Output is already open");
    else ReleaseStream(std::cout, FStdOut, console_model::g_stdOutput);
    Options = options;
}

void TConsole::SetSize(int cols, int rows) {
    cols = std::clamp(cols, 1, kMaxCols);
    rows = std::clamp(rows, 1, kMaxRows);
    if (cols == FCols && rows == FRows) return;
    FCols = cols;
    FRows = rows;
    FCells.assign(std::size_t(FCols) * std::size_t(FRows), u' ');
    FFirstRow = 0;
    FCursorX = std::min(FCursorX, FCols - 1);
    FCursorY = std::min(FCursorY, FRows - 1);
    FOriginX = std::min(FOriginX, FCols - 1);
    FOriginY = std::min(FOriginY, FRows - 1);
    RecomputeSizes();
    if (OnInvalidate) OnInvalidate(-1, 0, 0);
}

// ---- writing --------------------------------------------------------------------------

void TConsole::WriteCodedBuf(const char16_t* Buffer, std::size_t Count) {
    if (ProcessControlCodes)
        ProcessControlCodes(*this, Buffer, Count);
    else
        DefaultProcessControlCodes(Buffer, Count);
}

void TConsole::Repaint(int low, int high) {
    if (high > low && OnInvalidate) OnInvalidate(FCursorY, low, high);
}

void TConsole::CarriageReturn(int& low, int& high) {
    FCursorX = 0;
    low = high = 0;
}

void TConsole::LineFeed() {
    if (FCursorY + 1 < FRows) {
        ++FCursorY;
        return;
    }
    // The ring turns: the old first row becomes the new, blank last row.
    FFirstRow = FFirstRow + 1 >= FRows ? 0 : FFirstRow + 1;
    std::fill_n(MutableRow(FRows - 1), FCols, u' ');
    --FOriginY;
    RequestScroll(0, 1);
}

void TConsole::DefaultProcessControlCodes(const char16_t* Buffer, std::size_t Count) {
    int low = FCursorX, high = FCursorX;
    std::size_t i = 0;
    while (i < Count) {
        const int room = FCols - FCursorX;
        std::size_t n = 0;
        while (i + n < Count && Buffer[i + n] >= 32 && n < std::size_t(room)) ++n;
        if (n) {
            std::copy_n(Buffer + i, n, MutableRow(FCursorY) + FCursorX);
            low = std::min(low, FCursorX);
            FCursorX += int(n);
            high = std::max(high, FCursorX);
            i += n;
        }
        if (n == std::size_t(room) && FCursorX >= FCols) {
            Repaint(low, high);
            CarriageReturn(low, high);
            LineFeed();
            continue;
        }
        if (i >= Count) break;
        const char16_t code = Buffer[i++];
        switch (code) {
        case 7:
            if (OnBeep) OnBeep();
            break;
        case 8:
            if (FCursorX > 0) {
                --FCursorX;
                MutableRow(FCursorY)[FCursorX] = u' ';
                low = std::min(low, FCursorX);
                high = std::max(high, FCursorX + 1);
            }
            break;
        case 10:
            Repaint(low, high);
            if (LineBreak == TConsoleLineBreak::LF) CarriageReturn(low, high);
            LineFeed();
            low = high = FCursorX;
            break;
        case 13:
            Repaint(low, high);
            CarriageReturn(low, high);
            if (LineBreak == TConsoleLineBreak::CR) LineFeed();
            low = high = FCursorX;
            break;
        default:
            break;
        }
    }
    Repaint(low, high);
    if (Options & coAutoTracking) RequestTrack();
    if (Focused && (Options & coFulltimeCursor) && OnCaret) OnCaret(true);
}

void TConsole::WriteLine(std::u16string_view S) {
    std::u16string line(S);
    line += u"\n\r";
    Writestring(line);
}

void TConsole::WriteFill(int X, int Y, int Count, char16_t Ch) {
    if (X < 0 || Y < 0 || X >= FCols || Y >= FRows) return;
    while (Count > 0 && Y < FRows) {
        const int n = std::min(Count, FCols - X);
        std::fill_n(MutableRow(Y) + X, n, Ch);
        Count -= n;
        X = 0;
        ++Y;
    }
}

void TConsole::ClrScr() {
    std::fill(FCells.begin(), FCells.end(), u' ');
    FFirstRow = 0;
    FCursorX = FCursorY = 0;
    FPendingDX = FPendingDY = 0;
    const int oldX = FOriginX, oldY = FOriginY;
    FOriginX = FOriginY = 0;
    if ((oldX || oldY) && OnScrolled) OnScrolled(oldX, oldY);
    if (OnInvalidate) OnInvalidate(-1, 0, 0);
}

void TConsole::ClrEol() {
    std::fill_n(MutableRow(FCursorY) + FCursorX, FCols - FCursorX, u' ');
    Repaint(FCursorX, FCols);
}

std::u16string TConsole::getText() const {
    std::u16string out;
    for (int y = 0; y < FRows; ++y) {
        const char16_t* row = Row(y);
        int end = FCols;
        while (end > 0 && (row[end - 1] == u' ' || row[end - 1] == u'\r' || row[end - 1] == u'\n')) --end;
        if (end == 0) continue;
        out.append(row, std::size_t(end));
        out += u"\r\n";
    }
    return out;
}

// ---- cursor and view --------------------------------------------------------------------

void TConsole::ShowCaretIfWanted() {
    if (Focused && (FReading || (Options & coFulltimeCursor)) && OnCaret) OnCaret(true);
}

void TConsole::CursorTo(int X, int Y) {
    FCursorX = std::clamp(X, 0, FCols - 1);
    FCursorY = std::clamp(Y, 0, FRows - 1);
    ShowCaretIfWanted();
}

void TConsole::ScrollTo(int X, int Y) {
    X = std::clamp(X, 0, FRangeX);
    Y = std::clamp(Y, 0, FRangeY);
    if (X == FOriginX && Y == FOriginY) return;
    const int dx = FOriginX - X, dy = FOriginY - Y;
    FOriginX = X;
    FOriginY = Y;
    if (OnScrolled) OnScrolled(dx, dy);
}

void TConsole::TrackCursor() {
    FTrackQueued = false;
    const int rows = FClientRows < 0 ? FRows : FClientRows;
    const int cols = FClientCols < 0 ? FCols : FClientCols;
    const int y = std::max(FCursorY - rows + 1, std::min(FOriginY, FCursorY));
    const int x = std::max(FCursorX - cols + 1, std::min(FOriginX, FCursorX));
    ScrollTo(x, y);
}

void TConsole::RequestTrack() {
    if ((Options & coLazyWrite) && OnRequestTrack) {
        if (FTrackQueued) return;
        FTrackQueued = true;
        OnRequestTrack();
        return;
    }
    TrackCursor();
}

void TConsole::RequestScroll(int dx, int dy) {
    if ((Options & coLazyWrite) && OnRequestScroll) {
        FPendingDX += dx;
        FPendingDY += dy;
        const int cols = FClientCols < 0 ? FCols : std::min(FClientCols, FCols);
        const int rows = FClientRows < 0 ? FRows : std::min(FClientRows, FRows);
        if (std::abs(FPendingDX) < cols / 2 && std::abs(FPendingDY) < rows / 2) {
            if (!FScrollQueued && (FPendingDX || FPendingDY)) {
                FScrollQueued = true;
                OnRequestScroll();
            }
            return;
        }
        FlushScroll();
        return;
    }
    ScrollTo(FOriginX + dx, FOriginY + dy);
}

void TConsole::FlushScroll() {
    FScrollQueued = false;
    const int dx = FPendingDX, dy = FPendingDY;
    FPendingDX = FPendingDY = 0;
    if (dx || dy) ScrollTo(FOriginX + dx, FOriginY + dy);
}

void TConsole::SetClientCells(int cols, int rows) {
    FClientCols = std::max(0, cols);
    FClientRows = std::max(0, rows);
    RecomputeSizes();
}

void TConsole::RecomputeSizes() {
    const int cols = FClientCols < 0 ? FCols : FClientCols;
    const int rows = FClientRows < 0 ? FRows : FClientRows;
    FRangeX = std::max(0, FCols - cols);
    FRangeY = std::max(0, FRows - rows);
    ScrollTo(std::min(FOriginX, FRangeX), std::min(FOriginY, FRangeY));
}

// ---- keys -------------------------------------------------------------------------------

bool TConsole::KeyChar(char16_t ch) {
    if (ch == 0) return false;
    if ((Options & coCheckBreak) && ch == 3) BreakHook();
    if (FKeyCount >= kTypeAhead) return false;
    const auto byte = qel::platform::codepage::unicode_to_cp1252(ch);
    FKeys[FKeyCount++] = byte ? *byte : static_cast<std::uint8_t>('?');
    return true;
}

bool TConsole::KeyDown(TConsoleKey key, bool ctrlOnly) {
    using K = TConsoleKey;
    if (key == K::Break) {
        if (!(Options & coCheckBreak)) return false;
        BreakHook();
        return true;
    }
    const int cols = FClientCols < 0 ? FCols : FClientCols;
    const int rows = FClientRows < 0 ? FRows : FClientRows;
    int x = FOriginX, y = FOriginY;
    if (key == K::Left)
        x -= ctrlOnly ? cols / 2 : 1;
    else if (key == K::Right)
        x += ctrlOnly ? cols / 2 : 1;
    else if (key == K::Home)
        (ctrlOnly ? y : x) = 0;
    else if (key == K::End)
        (ctrlOnly ? y : x) = ctrlOnly ? FRangeY : FRangeX;
    else if (ctrlOnly)
        return false;
    else if (key == K::Up)
        y -= 1;
    else if (key == K::Down)
        y += 1;
    else if (key == K::PageUp)
        y -= rows;
    else if (key == K::PageDown)
        y += rows;
    else
        return false;
    ScrollTo(x, y);
    return true;
}

bool TConsole::KeyPressed() {
    if (FKeyCount) return true;
    if (WaitForInput) WaitForInput();
    return FKeyCount > 0;
}

std::uint8_t TConsole::ReadKey() {
    TrackCursor();
    if (!FKeyCount) {
        if (console_model::g_reading > 0) throw std::runtime_error("Read already active");
        ++console_model::g_reading;
        FReading = true;
        ShowCaretIfWanted();
        bool quit = false;
        try {
            while (!FKeyCount)
                if (!WaitForInput || !WaitForInput()) {
                    quit = true;
                    break;
                }
        } catch (...) {
            --console_model::g_reading;
            FReading = false;
            throw;
        }
        if (Focused && !(Options & coFulltimeCursor) && OnCaret) OnCaret(false);
        FReading = false;
        --console_model::g_reading;
        if (quit) throw std::runtime_error("WM_Quit received during ReadKey");
    }
    const std::uint8_t key = FKeys[0];
    std::copy(FKeys + 1, FKeys + FKeyCount, FKeys);
    --FKeyCount;
    return key;
}

std::size_t TConsole::ReadBuf(char* Buffer, std::size_t Count) {
    std::size_t stored = 0;
    std::uint8_t key = 0;
    for (;;) {
        key = ReadKey();
        if (key == 0 || key == 13 || (key == 26 && (Options & coCheckEOF))) break;
        if (key == 8) {
            if (stored > 0) {
                --stored;
                WriteChar(8);
            }
        } else if (key >= 32) {
            if (stored + 2 < Count) {
                Buffer[stored++] = char(key);
                WriteChar(qel::platform::codepage::cp1252_to_unicode(key));
            }
        }
    }
    if (stored < Count) Buffer[stored++] = char(key);
    if (key == 13) {
        if (stored < Count) Buffer[stored++] = '\n';
        Writestring(u"\r\n");
    }
    TrackCursor();
    ShowCaretIfWanted();
    return stored;
}

}  // namespace quorvel
