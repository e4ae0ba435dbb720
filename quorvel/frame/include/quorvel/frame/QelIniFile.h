// The program's in-memory ini files: sections of "name=value" lines kept in
// memory in their order, read from and written to a UTF-8 file. Names of
// sections and keys compare without regard to ASCII letter case. Saving
// writes a temporary file beside the target and renames it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TMemIniFile {
public:
    // Files larger than this are refused when read.
    static constexpr std::size_t kMaxFileSize = 16u << 20;

    TMemIniFile() = default;
    // Reads the file when it exists; a missing file gives an empty one.
    explicit TMemIniFile(std::string fileName);

    const std::string& FileName() const { return FFileName; }
    // Replaces the contents with the text of an ini file. Lines that are
    // neither sections, values nor comments are dropped; returns false when
    // the text is too large (the contents are then left empty).
    bool SetText(std::string_view text);
    std::string GetText() const;
    // Writes the contents to FileName; false when that fails (the old file
    // is then left as it was).
    bool UpdateFile() const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    Section* find(std::string_view name);
    const Section* find(std::string_view name) const;

    std::string FFileName;
    std::vector<Section> FSections;
};

}  // namespace quorvel
