#include "frame_fuzz.h"

#include "quorvel/frame/InputLogic.h"
#include "quorvel/frame/QelIniFile.h"

#include <cmath>
#include <string>

#include <cstdlib>
#include <string_view>

namespace quorvel::fuzz {

int ini_file_one_input(const std::uint8_t* data, std::size_t size) {
    TMemIniFile ini;
    ini.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = ini.GetText();
    TMemIniFile again;
    again.SetText(once);
    if (again.GetText() != once) std::abort();
    return 0;
}

int number_text_one_input(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TNumberEditModel edit;
    edit.SetMinValue(-10);
    edit.SetMaxValue(4094);
    unsigned code = 0;
    for (char c : text) edit.FilterKey(static_cast<unsigned char>(c), text, code);
    if (edit.CheckChange(text) == 0) {
        const double v = edit.Value();
        if (!std::isfinite(v) || v < -10 || v > 4094) std::abort();
        if (edit.OldText() != text) std::abort();
    } else if (edit.ErrorMessage(4).empty()) {
        std::abort();
    }
    edit.SetText(text);
    if (!std::isfinite(edit.Value())) std::abort();
    return 0;
}

}  // namespace quorvel::fuzz
