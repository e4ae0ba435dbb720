#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/files.h"
#include "quorvel/client/CaseBlindText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace quorvel {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

TMemIniFile::TMemIniFile(std::string fileName) : FFileName(std::move(fileName)) {
    std::ifstream in(FFileName, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize) return;
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    SetText(text);
}

bool TMemIniFile::SetText(std::string_view text) {
    FSections.clear();
    if (text.size() > kMaxFileSize) return false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Section* current = nullptr;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) continue;
            const std::string_view name = trim(line.substr(1, close - 1));
            current = find(name);
            if (!current) {
                FSections.push_back({std::string(name), {}});
                current = &FSections.back();
            }
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        WriteString(current->name, trim(line.substr(0, eq)), line.substr(eq + 1));
        current = find(current->name);
    }
    return true;
}

std::string TMemIniFile::GetText() const {
    std::string out;
    for (const auto& s : FSections) {
        out += "[" + s.name + "]\r\n";
        for (const auto& [k, v] : s.values) out += k + "=" + v + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool TMemIniFile::UpdateFile() const {
    if (FFileName.empty()) return false;
    // Written beside the file and renamed over it: a failed write keeps the
    // previous file whole.
    return qel::platform::write_file_atomically(FFileName, GetText(), 0666, nullptr);
}

TMemIniFile::Section* TMemIniFile::find(std::string_view name) {
    for (auto& s : FSections)
        if (text::same(s.name, name)) return &s;
    return nullptr;
}

const TMemIniFile::Section* TMemIniFile::find(std::string_view name) const {
    for (const auto& s : FSections)
        if (text::same(s.name, name)) return &s;
    return nullptr;
}

bool TMemIniFile::SectionExists(std::string_view section) const { return find(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    if (const Section* s = find(section))
        for (const auto& kv : s->values)
            if (text::same(kv.first, key)) return true;
    return false;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
    if (const Section* s = find(section))
        for (const auto& kv : s->values)
            if (text::same(kv.first, key)) return kv.second;
    return def;
}

std::int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
    const std::string text(trim(ReadString(section, key, {})));
    if (text.empty()) return def;
    std::int32_t v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        b += 2;
        base = 16;
    } else if (text[0] == '$') {
        b += 1;
        base = 16;
    }
    const auto r = std::from_chars(b, e, v, base);
    return r.ec == std::errc() && r.ptr == e ? v : def;
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = find(section);
    if (!s) {
        FSections.push_back({std::string(section), {}});
        s = &FSections.back();
    }
    for (auto& kv : s->values)
        if (text::same(kv.first, key)) {
            kv.second = std::string(value);
            return;
        }
    s->values.emplace_back(std::string(key), std::string(value));
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
    if (Section* s = find(section))
        for (auto it = s->values.begin(); it != s->values.end(); ++it)
            if (text::same(it->first, key)) {
                s->values.erase(it);
                return;
            }
}

void TMemIniFile::EraseSection(std::string_view section) {
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (text::same(it->name, section)) {
            FSections.erase(it);
            return;
        }
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> out;
    for (const auto& s : FSections) out.push_back(s.name);
    return out;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (const auto& kv : s->values) out.push_back(kv.first);
    return out;
}

}  // namespace quorvel
