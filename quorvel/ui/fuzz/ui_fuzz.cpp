#include "ui_fuzz.h"

#include "quorvel/ui/QelIniFile.h"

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

}  // namespace quorvel::fuzz
