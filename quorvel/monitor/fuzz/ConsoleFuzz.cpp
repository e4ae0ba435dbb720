#include "ConsoleFuzz.h"

#include "quorvel/monitor/ConsoleModel.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvel::fuzz {

namespace {

void console_require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

int console_output_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TConsole con;
    con.LineBreak = static_cast<TConsoleLineBreak>(data[0] % 3);
    const int cells = 1 + (data[0] / 3) % 90;
    con.SetCols(cells);
    con.SetRows(cells);
    const std::u16string text = qel::platform::codepage::cp1252_to_utf16(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    for (std::size_t at = 0; at < text.size(); at += 256) {
        con.WriteCodedBuf(text.data() + at, std::min<std::size_t>(256, text.size() - at));
        console_require(con.CursorX() >= 0 && con.CursorX() < con.Cols());
        console_require(con.CursorY() >= 0 && con.CursorY() < con.Rows());
    }
    con.FlushScroll();
    console_require(con.OriginX() >= 0 && con.OriginX() <= con.Cols());
    console_require(con.OriginY() >= 0 && con.OriginY() <= con.Rows());
    const std::u16string all = con.getText();
    console_require(all.size() <= std::size_t(con.Rows()) * std::size_t(con.Cols() + 2));
    return 0;
}

}  // namespace quorvel::fuzz
