// The status summary's definition file: for every logger type, the values
// worth showing, their grouping, when a line shows at all, which values are
// errors and in which colour, and which the user may reset. One file per
// user-interface language ("StatusSummary_<tag>.XML") beside the English
// "StatusSummary.XML", in the folder of the machine registry value
// "SharedAppLib" of "SOFTWARE\Tarvell". Texts stay exactly as written.
#pragma once

#include "quorvel/client/DeviceSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TStringLoader;

// The summary's model lives in its own namespace: the statistics client
// already has a TDevice of its own.
namespace summary {

// A colour as 0xRRGGBB, or the system's window-text colour.
using TSummaryColor = std::uint32_t;
inline constexpr TSummaryColor clWindowText = 0xFF000000u;
inline constexpr TSummaryColor clSummaryRed = 0xFF0000u;
inline constexpr TSummaryColor clSummaryBlue = 0x0000FFu;
inline constexpr TSummaryColor clSummaryGreen = 0x008000u;
inline constexpr TSummaryColor clSummaryPurple = 0x800080u;
inline constexpr TSummaryColor clSummaryBlack = 0x000000u;
inline constexpr TSummaryColor clGrayText = 0xFE808080u;  // the system's grey-text colour

enum class TDisplayRule { drAlways, drSpecialCondition };

// A case, or a low or high limit.
struct TCase {
    double value = 0;        // not-a-number for a text case
    std::string valueStr;    // the value text of a text case, else empty
    std::string text;        // added to the line when the case applies
    TSummaryColor color = clWindowText;
    bool errorCondition = true;
    bool IsTextCase() const { return !valueStr.empty() || value != value; }
};

// A group heading or a field.
class TSummaryItem {
public:
    virtual ~TSummaryItem() = default;
};

class TGroup : public TSummaryItem {
public:
    std::string name;
    std::vector<std::unique_ptr<TSummaryItem>> fields;
};

class TStatusField : public TSummaryItem {
public:
    std::string Text, table, fieldName;
    TDisplayRule DisplayRule = TDisplayRule::drAlways;
    std::unique_ptr<TCase> low, high;
    std::vector<TCase> cases;
    bool canBeReset = false;
    bool useACommand = false;
    std::string resetValue;
    bool fieldRelation = false;
    std::string RelatedTable, RelatedField;
    std::string extraText;
};

class TDevice {
public:
    TOvsDevType devtype = TOvsDevType::ldiNull;
    std::string name;  // the "type" attribute, kept for people reading the file
    std::vector<std::unique_ptr<TSummaryItem>> Fields;
};

// The file of a language: the language file (tag, then primary-language
// tag) when the loader's language is set and is not US English (1033),
// else "StatusSummary.XML"; the folder ends with a separator.
std::string StatusSummaryFileName(const std::string& folder, const TStringLoader* loader);
// The same for a language id and its tags (own, primary language).
std::string StatusSummaryFileName(const std::string& folder, std::uint32_t languageID, const std::string& languageExt,
                                  const std::string& majorExt);

class TStatusFieldsMap {
public:
    // Locates the file (registry value "SharedAppLib"), parses it and builds
    // the devices. False without a message when the registry key is missing;
    // otherwise the message is in LastError() and given to OnError.
    bool loadStatusXML();
    // The same from a named file, or from text (the name is only for messages).
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromText(std::string_view text, const std::string& fileName);

    // The first device whose type name is the name of the code's type.
    const TDevice* getDevice(TOvsDevType code) const;
    std::size_t DeviceCount() const { return devices.size(); }
    const std::string& LastError() const { return FLastError; }
    // Shows a load error (the window's message box).
    std::function<void(const std::string& text)> OnError;

    // Most bytes of a definition file.
    static constexpr std::size_t kMaxFileSize = 8u << 20;

private:
    bool Fail(std::string text);
    std::vector<std::pair<std::string, std::unique_ptr<TDevice>>> devices;
    std::string FLastError;
};

}  // namespace summary
}  // namespace quorvel
