#include "params.h"

#include <cstdlib>
#include <string_view>

namespace lumacomp {

Params::Params(const Stmt& s) : s_(s) {
    unsigned row = s.instruction();
    if (row >= unsigned(kInstructionRows)) return;
    uint32_t idx = 1;
    const uint32_t len = s.length();
    bool ended = false;
    for (std::string_view list = kInstructions[row].params; !list.empty();) {
        std::size_t comma = list.find(',');
        int type = std::atoi(std::string(list.substr(0, comma)).c_str()) % 100;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        at_.push_back(idx);
        if (ended) { ++idx; continue; }
        switch (type) {
        case 6: case 11: case 12: case 18: {
            std::size_t chars = 0;
            if (idx < len) {
                const char* p = reinterpret_cast<const char*>(s.words + idx);
                std::size_t room = std::size_t(len - idx) * 4;
                while (chars < room && p[chars] != 0) ++chars;
            }
            idx += uint32_t(chars / 4 + 2);
            if (type == 18) ended = true;
            break;
        }
        case 3: idx += 4; ended = true; break;
        case 7: case 9: case 10: ++idx; ended = true; break;
        default: ++idx; break;
        }
    }
}

uint32_t Params::word(int n) const {
    if (n < 1 || std::size_t(n) > at_.size() || at_[std::size_t(n - 1)] >= s_.length()) return kAbsent;
    return s_.words[at_[std::size_t(n - 1)]];
}

std::string Params::text(int n) const {
    if (n < 1 || std::size_t(n) > at_.size()) return {};
    uint32_t idx = at_[std::size_t(n - 1)];
    if (idx >= s_.length()) return {};
    const char* p = reinterpret_cast<const char*>(s_.words + idx);
    std::size_t room = std::size_t(s_.length() - idx) * 4, chars = 0;
    while (chars < room && p[chars] != 0) ++chars;
    return std::string(p, chars);
}

}  // namespace lumacomp
