#include "quorvel/client/TextLines.h"

namespace quorvel::text {

std::vector<std::string> split_lines(std::string_view text, EmptyLines empty) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start || empty == EmptyLines::Keep) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return out;
}

}  // namespace quorvel::text
