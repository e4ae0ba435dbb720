// Case-blind comparison of texts: the one rule every part of Quorvel uses
// when names of stations, devices, collect areas, tables, fields, files or
// clients are matched or sorted without regard to case.
//
// Texts are UTF-8. Each character is folded with Unicode's simple case
// folding (one character to one character, independent of the user's
// language), so "ÄRGER" and "ärger", or "ΣΟΦΟΣ" and "σοφος", are the same
// name everywhere. Sorting compares the folded characters by their code
// points. A byte that is not part of well-formed UTF-8 stands for itself:
// it is never folded and only equals the same byte.
//
// `same_ascii` and `lower_ascii` are for the few words matched by ASCII
// letters only (device-type names, command-line switches, setting words,
// port ids); every other byte is compared as it is.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::text {

// The simple case folding of one character (the character itself when it
// has none).
char32_t fold_char(char32_t c);

// The text with every character folded: the key under which a case-blind
// map keeps a name.
std::string fold(std::string_view utf8);

// Below, equal or above zero as a sorts before, with or after b.
int compare(std::string_view a, std::string_view b);

bool same(std::string_view a, std::string_view b);

inline bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }

// The rule by ASCII letters only.
char lower_ascii(char c);
std::string lower_ascii(std::string_view s);
bool same_ascii(std::string_view a, std::string_view b);

}  // namespace quorvel::text
