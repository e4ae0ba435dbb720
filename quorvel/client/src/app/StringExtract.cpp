// Collecting the English texts of form descriptions and resource strings.
#include "quorvel/client/StringLoader.h"

#include "qel/platform/codepage.h"
#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quorvel {

namespace {

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Reads an expression; stops at a ";" or "//" outside quotes. Reports
// whether the ";" was reached and the text of a "//" comment.
std::string expression(std::string_view text, bool* ended, std::string* comment) {
    std::string out;
    // Character codes in a row, kept as UTF-16 until text follows: a
    // character above U+FFFF may be written as the two codes of its
    // surrogate pair.
    std::u16string codes;
    const auto flushCodes = [&] {
        out += qel::platform::codepage::utf16_to_utf8(codes);
        codes.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'') {
            flushCodes();
            ++i;
            while (i < text.size()) {
                if (text[i] == '\'') {
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += text[i++];
            }
        } else if (c == '#') {
            std::uint32_t code = 0;
            std::size_t digits = 0;
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 7) {
                code = code * 10 + static_cast<std::uint32_t>(text[i++] - '0');
                ++digits;
            }
            // Other codes are the Unicode character of that number.
            if (digits && code > 0 && code < 0x110000) qel::platform::codepage::append_utf16(codes, code);
        } else if (ended && c == ';') {
            flushCodes();
            *ended = true;
            const auto slash = text.find("//", i);
            if (comment && slash != std::string_view::npos) *comment = trim(text.substr(slash + 2));
            return out;
        } else if (ended && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            flushCodes();
            if (comment) *comment = trim(text.substr(i + 2));
            return out;
        } else {
            ++i;
        }
    }
    flushCodes();
    return out;
}

const char* propertyOf(const std::string& line) {
    static const char* plain[] = {"Caption ", "Text ", "Hint ", "DateCaption ", "TimeCaption "};
    static const char* names[] = {"Caption", "Text", "Hint", "DateCaption", "TimeCaption"};
    for (int i = 0; i < 5; ++i)
        if (startsWith(line, plain[i])) return names[i];
    for (const char* p : {"Lines.Strings ", "Items.Strings ", "Tabs.Strings "})
        if (startsWith(line, p)) return "Strings.Text";
    if (startsWith(line, "Columns = <")) return "Columns.Captions";
    return nullptr;
}

}  // namespace

std::string TStringLoader::parseStringExpression(std::string_view text) { return expression(text, nullptr, nullptr); }

bool TStringLoader::readDFMStrings(const std::string& path, std::string& groupName, TGroupList& target) {
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> stack;
    std::string raw;
    auto next = [&](std::string& line) {
        if (!std::getline(in, raw)) return false;
        line = trim(raw);
        return true;
    };
    std::string line;
    while (next(line)) {
        if (startsWith(line, "object") || startsWith(line, "inherited")) {
            const auto blank = line.find(' ');
            const auto colon = line.find(':');
            std::string name = blank == std::string::npos
                                   ? std::string()
                                   : trim(line.substr(blank + 1, colon == std::string::npos ? std::string::npos
                                                                                           : colon - blank - 1));
            if (stack.empty()) groupName = name;
            stack.push_back(name);
            continue;
        }
        if (text::same(line, "item")) {
            stack.push_back("ignoreitem");
            continue;
        }
        if (text::same(line, "end") || text::same(line, "end>")) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        const char* property = propertyOf(line);
        if (!property || stack.empty()) continue;
        std::string value;
        if (std::string_view(property) == "Columns.Captions") {
            std::string l;
            if (!next(l) || !text::same(l, "item")) {
                if (text::same(l, "end") || text::same(l, "end>")) stack.pop_back();
                continue;
            }
            std::string joined;
            bool first = true;
            while (next(l) && !startsWith(l, "end>")) {
                if (!startsWith(l, "Caption")) continue;
                const auto eq = l.find('=');
                joined += (first ? "" : "\r\n") + parseStringExpression(eq == std::string::npos ? "" : l.substr(eq + 1));
                first = false;
            }
            value = joined;
        } else {
            const auto eq = line.find('=');
            value = parseStringExpression(eq == std::string::npos ? "" : line.substr(eq + 1));
            if (value.empty()) {
                std::string l;
                if (std::string_view(property) == "Strings.Text") {
                    while (next(l)) {
                        if (l.find('\'') == std::string::npos) continue;
                        value += parseStringExpression(l);
                        if (l.find('+') != std::string::npos) continue;
                        if (l.find(')') != std::string::npos) break;
                        value += "\r\n";
                    }
                } else {
                    while (next(l)) {
                        value += parseStringExpression(l);
                        if (l.find('+') == std::string::npos) break;
                    }
                }
            }
        }
        if (value.empty() || value == "-") continue;
        auto s = std::make_unique<TTransString>();
        s->ID = stack.back() + "." + property;
        s->EngText = value;
        s->Group = stack.front();
        target.append(stack.front(), std::move(s));
    }
    return in.eof();
}

bool TStringLoader::readPasStrings(const std::string& path, TGroupList& target) {
    std::ifstream in(path);
    if (!in) return false;
    const std::string group = std::filesystem::path(path).stem().string();
    std::string raw, line;
    bool inSection = false;
    while (std::getline(in, raw)) {
        line = trim(raw);
        if (!inSection) {
            inSection = text::same(line, "resourcestring");
            continue;
        }
        if (line.empty() || startsWith(line, "//")) continue;
        // A line without a quote declares nothing and ends the section.
        const auto quote = line.find('\'');
        std::string id = quote == std::string::npos ? std::string() : line.substr(0, quote);
        id.erase(std::remove(id.begin(), id.end(), '='), id.end());
        id = trim(id);
        if (id.empty()) return true;
        bool ended = false;
        std::string context;
        std::string value = expression(quote == std::string::npos ? "" : line.substr(quote), &ended, &context);
        while (!ended && std::getline(in, raw)) {
            std::string more;
            value += expression(trim(raw), &ended, &more);
            if (!more.empty()) context += "\r\n" + more;
        }
        auto s = std::make_unique<TTransString>();
        s->ID = id;
        s->EngText = value;
        s->Context = context;
        s->Group = group;
        target.append(group, std::move(s));
    }
    return in.eof();
}

}  // namespace quorvel
