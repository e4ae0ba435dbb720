#include "quorvel/collect/StatusSummaryDefs.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/registry.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace quorvel::summary {

namespace {

// A value of the file that cannot be converted; offset into the text.
struct SsdConversionError {
    std::ptrdiff_t offset;
    std::string text;
};

std::string_view SsdTrim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A decimal number with "." as separator, whatever the locale.
bool SsdParseNumber(std::string_view text, double& out) {
    text = SsdTrim(text);
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
    return ec == std::errc() && p == end && std::isfinite(out);
}

std::int32_t SsdParseTypeId(const pugi::xml_node& node) {
    const std::string_view text = SsdTrim(node.attribute("typeid").value());
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end)
        throw SsdConversionError{node.offset_debug(),
                                 "'" + std::string(node.attribute("typeid").value()) + "' is not a valid integer value"};
    return v;
}

bool SsdParseBool(const pugi::xml_node& node) {
    const std::string_view text = SsdTrim(node.child_value());
    if (text::same(text, "true")) return true;
    if (text::same(text, "false")) return false;
    double v = 0;
    if (SsdParseNumber(text, v)) return v != 0;
    throw SsdConversionError{node.offset_debug(),
                             "'" + std::string(node.child_value()) + "' is not a valid boolean value"};
}

TSummaryColor SsdColor(std::string_view name) {
    if (text::same(name, "red")) return clSummaryRed;
    if (text::same(name, "blue")) return clSummaryBlue;
    if (text::same(name, "green")) return clSummaryGreen;
    if (text::same(name, "purple")) return clSummaryPurple;
    if (text::same(name, "black")) return clSummaryBlack;
    return clWindowText;
}

pugi::xml_node SsdChild(const pugi::xml_node& node, std::string_view name) {
    for (auto c : node.children())
        if (c.type() == pugi::node_element && text::same(c.name(), name)) return c;
    return {};
}

TCase SsdReadCase(const pugi::xml_node& node) {
    TCase c;
    const std::string valueText = node.attribute("value").value();
    if (!SsdParseNumber(valueText, c.value)) {
        c.value = std::numeric_limits<double>::quiet_NaN();
        c.valueStr = valueText;
    }
    c.color = SsdColor(node.attribute("color").value());
    c.text = node.attribute("text").value();
    if (auto e = SsdChild(node, "error")) c.errorCondition = SsdParseBool(e);
    return c;
}

std::unique_ptr<TStatusField> SsdReadField(const pugi::xml_node& node) {
    auto f = std::make_unique<TStatusField>();
    f->Text = node.attribute("text").value();
    f->table = node.attribute("table").value();
    f->fieldName = node.attribute("fieldname").value();
    for (auto c : node.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view n = c.name();
        if (text::same(n, "displayrule")) {
            f->DisplayRule = text::same(SsdTrim(c.child_value()), "CONDITIONAL") ? TDisplayRule::drSpecialCondition
                                                                                 : TDisplayRule::drAlways;
        } else if (text::same(n, "case")) {
            f->cases.push_back(SsdReadCase(c));
        } else if (text::same(n, "low")) {
            f->low = std::make_unique<TCase>(SsdReadCase(c));
        } else if (text::same(n, "high")) {
            f->high = std::make_unique<TCase>(SsdReadCase(c));
        } else if (text::same(n, "reset")) {
            f->canBeReset = true;
            f->resetValue = c.attribute("value").value();
            const std::string_view cmd = SsdTrim(c.attribute("use_a_command").value());
            double number = 0;
            f->useACommand = text::same(cmd, "true") || (SsdParseNumber(cmd, number) && number != 0);
        } else if (text::same(n, "fieldrelation")) {
            f->fieldRelation = true;
            f->RelatedTable = c.attribute("table").value();
            f->RelatedField = c.attribute("fieldname").value();
        } else if (text::same(n, "text")) {
            f->extraText = c.child_value();
        }
    }
    return f;
}

void SsdReadItems(const pugi::xml_node& node, std::vector<std::unique_ptr<TSummaryItem>>& out, int depth) {
    if (depth > 64) throw SsdConversionError{node.offset_debug(), "groups are nested too deeply"};
    for (auto c : node.children()) {
        if (c.type() != pugi::node_element) continue;
        if (text::same(c.name(), "group")) {
            auto g = std::make_unique<TGroup>();
            g->name = c.attribute("name").value();
            SsdReadItems(c, g->fields, depth + 1);
            out.push_back(std::move(g));
        } else if (text::same(c.name(), "field")) {
            out.push_back(SsdReadField(c));
        }
    }
}

// "line L, column C" of a byte offset.
std::string SsdPosition(std::string_view text, std::ptrdiff_t offset) {
    if (offset < 0) return "an unknown position";
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(offset); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

bool SsdFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string StatusSummaryFileName(const std::string& folder, const TStringLoader* loader) {
    if (!loader) return folder + "StatusSummary.XML";
    return StatusSummaryFileName(folder, loader->languageID(), loader->languageExt(), loader->getMajorLanguageExt());
}

std::string StatusSummaryFileName(const std::string& folder, std::uint32_t languageID, const std::string& languageExt,
                                  const std::string& majorExt) {
    const std::string plain = folder + "StatusSummary.XML";
    if (languageID == 0 || languageID == 1033 || languageID > 0x7FFFFFFFu) return plain;
    const std::string own = folder + "StatusSummary_" + languageExt + ".XML";
    if (SsdFileExists(own)) return own;
    const std::string major = folder + "StatusSummary_" + majorExt + ".XML";
    if (SsdFileExists(major)) return major;
    return plain;
}

bool TStatusFieldsMap::Fail(std::string text) {
    FLastError = std::move(text);
    if (OnError) OnError(FLastError);
    return false;
}

bool TStatusFieldsMap::loadStatusXML() {
    using qel::platform::Registry;
    using qel::platform::RegistryRoot;
    FLastError.clear();
    if (!Registry::key_exists(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell")) return false;
    std::string folder = Registry::read_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "SharedAppLib")
                             .value_or("");
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    const std::string fileName = StatusSummaryFileName(folder, TStringLoader::Instance());
    if (!SsdFileExists(fileName)) return Fail(fileName + " not found.");
    return LoadFromFile(fileName);
}

bool TStatusFieldsMap::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return Fail(fileName + " not found.");
    std::string text;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFileSize) return Fail("XML Parse error: " + fileName + ": the file is too large.");
    }
    return LoadFromText(text, fileName);
}

bool TStatusFieldsMap::LoadFromText(std::string_view text, const std::string& fileName) {
    devices.clear();
    FLastError.clear();
    if (text.size() > kMaxFileSize) return Fail("XML Parse error: " + fileName + ": the file is too large.");
    pugi::xml_document doc;
    // Texts and attribute values as written: no whitespace or EOL changes.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single;
    const auto result = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!result)
        return Fail("XML Parse error: " + fileName + ", " + SsdPosition(text, result.offset) + ": " +
                    result.description());
    try {
        std::vector<std::pair<std::string, std::unique_ptr<TDevice>>> built;
        for (auto d : doc.document_element().children()) {
            if (d.type() != pugi::node_element || !text::same(d.name(), "device")) continue;
            auto dev = std::make_unique<TDevice>();
            dev->devtype = static_cast<TOvsDevType>(SsdParseTypeId(d));
            dev->name = d.attribute("type").value();
            SsdReadItems(d, dev->Fields, 0);
            built.emplace_back(TOrvaneDevice::GetDeviceTypeName(dev->devtype), std::move(dev));
        }
        devices = std::move(built);
    } catch (const SsdConversionError& e) {
        return Fail(fileName + ", " + SsdPosition(text, e.offset) + ": " + e.text);
    }
    return true;
}

const TDevice* TStatusFieldsMap::getDevice(TOvsDevType code) const {
    const std::string name = TOrvaneDevice::GetDeviceTypeName(code);
    for (auto& [key, dev] : devices)
        if (text::same(key, name)) return dev.get();
    return nullptr;
}

}  // namespace quorvel::summary
