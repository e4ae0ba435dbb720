// A multi-line text as its lines, the way Quorvel's lists and the server's
// texts are split everywhere: a line ends at CR LF, LF or a lone CR, and a
// final line break adds no empty line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::text {

enum class EmptyLines { Keep, Skip };

std::vector<std::string> split_lines(std::string_view text, EmptyLines empty = EmptyLines::Keep);

}  // namespace quorvel::text
