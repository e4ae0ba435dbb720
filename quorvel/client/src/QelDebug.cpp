#include "quorvel/client/QelDebug.h"

#include <qel/platform/trace.h>

#include <array>
#include <mutex>

namespace quorvel {

namespace {

std::mutex sinkMutex;
TDebugTraceSink& SinkRef() {
    static TDebugTraceSink sink;
    return sink;
}

constexpr std::array<std::string_view, 9> kSecretStems = {
    "password", "passwd", "pwd", "passphrase", "secret", "key", "digest", "token", "challenge"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool EndsValue(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ',' || c == '&' ||
           c == '"' || c == '\'';
}

bool NamesSecret(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) c = Lower(c);
    for (auto stem : kSecretStems)
        if (lower.find(stem) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string RedactSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsWordChar(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t wordEnd = i;
        while (wordEnd < text.size() && IsWordChar(text[wordEnd])) ++wordEnd;
        std::string_view word = text.substr(i, wordEnd - i);
        out.append(word);
        i = wordEnd;
        if (!NamesSecret(word)) continue;
        // name [blanks] '=' or ':' [blanks] [quote] value
        std::size_t k = i;
        while (k < text.size() && text[k] == ' ') ++k;
        if (k >= text.size() || (text[k] != '=' && text[k] != ':')) continue;
        ++k;
        while (k < text.size() && text[k] == ' ') ++k;
        char quote = 0;
        if (k < text.size() && (text[k] == '"' || text[k] == '\'')) quote = text[k++];
        std::size_t valueEnd = k;
        while (valueEnd < text.size() && (quote ? text[valueEnd] != quote : !EndsValue(text[valueEnd])))
            ++valueEnd;
        out.append(text.substr(i, k - i));
        if (valueEnd > k) out.append("***");
        i = valueEnd;
    }
    return out;
}

void DebugTraceChannel(std::string_view channel, std::string_view text) {
    std::string line = text.empty() ? std::string("(null)") : RedactSecrets(text);
    {
        std::lock_guard lock(sinkMutex);
        if (SinkRef()) {
            SinkRef()(channel, line);
            return;
        }
    }
    qel::platform::trace_write(channel, line);
}

void DebugTrace(std::string_view text) { DebugTraceChannel("trace", text); }

void SetDebugTraceSink(TDebugTraceSink sink) {
    std::lock_guard lock(sinkMutex);
    SinkRef() = std::move(sink);
}

}  // namespace quorvel
