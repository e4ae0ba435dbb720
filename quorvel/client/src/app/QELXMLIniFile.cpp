#include "quorvel/client/QELXMLIniFile.h"

#include "qel/platform/files.h"
#include "quorvel/client/CaseBlindText.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

bool toInt(const std::string& s, std::int32_t& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return !s.empty() && ec == std::errc() && p == e;
}

bool toSingle(const std::string& s, float& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string fromSingle(float v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

}  // namespace

TXMLInifile::TXMLInifile() = default;

TXMLInifile::TXMLInifile(const std::string& filename, bool resetFile) {
    std::error_code ec;
    if (resetFile) fs::remove(filename, ec);
    FFilename = filename;
    if (!openFile())
        throw std::runtime_error("The settings file " + filename + " is not a readable XML document.");
}

void TXMLInifile::setFilename(const std::string& name) {
    FFilename = name;
    openFile();
}

bool TXMLInifile::openFile() {
    std::error_code ec;
    if (fs::exists(FFilename, ec)) {
        pugi::xml_document doc;
        if (!doc.load_file(FFilename.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single))
            return false;
        FDoc.reset(doc);
        FRoot = Node();
    }
    checkDocumentElement();
    return true;
}

void TXMLInifile::checkDocumentElement() {
    if (!FDoc.document_element()) FDoc.append_child(fs::path(FFilename).stem().string().c_str());
    FRoot = FDoc.document_element();
}

std::string TXMLInifile::parsePath(std::string& path) {
    const auto at = path.find('\\');
    std::string segment;
    if (at == std::string::npos) {
        segment = path;
        path.clear();
    } else {
        segment = path.substr(0, at);
        path.erase(0, at + 1);
    }
    return segment;
}

TXMLInifile::Node TXMLInifile::findNode(std::string path, bool createIfNotExist) {
    Node node = FRoot;
    if (!node) return Node();
    while (!path.empty()) {
        const std::string segment = parsePath(path);
        if (segment.empty()) continue;  // a trailing or doubled "\"
        Node child = node.child(segment.c_str());
        if (!child) {
            if (!createIfNotExist) return Node();
            child = node.append_child(segment.c_str());
            if (!child) return Node();
        }
        node = child;
    }
    return node;
}

bool TXMLInifile::XMLStrToBool(const std::string& value) {
    const std::string v = text::fold(value);
    return !(v == "0" || v == "false" || v == "f");
}

// ---- element values ---------------------------------------------------------

std::string TXMLInifile::readString(Node node, const std::string& def) {
    return node ? std::string(node.text().get()) : def;
}
bool TXMLInifile::readBoolean(Node node, bool def) {
    return node ? XMLStrToBool(node.text().get()) : def;
}
std::int32_t TXMLInifile::readInteger(Node node, std::int32_t def) {
    std::int32_t v;
    return node && toInt(node.text().get(), v) ? v : def;
}
float TXMLInifile::readSingle(Node node, float def) {
    float v;
    return node && toSingle(node.text().get(), v) ? v : def;
}
std::string TXMLInifile::readString(const std::string& path, const std::string& def) {
    return readString(findNode(path, false), def);
}
bool TXMLInifile::readBoolean(const std::string& path, bool def) {
    return readBoolean(findNode(path, false), def);
}
std::int32_t TXMLInifile::readInteger(const std::string& path, std::int32_t def) {
    return readInteger(findNode(path, false), def);
}
float TXMLInifile::readSingle(const std::string& path, float def) {
    return readSingle(findNode(path, false), def);
}

void TXMLInifile::writeString(Node node, const std::string& value) {
    if (node) node.text().set(value.c_str());
}
void TXMLInifile::writeBoolean(Node node, bool value) { writeString(node, BoolToXMLStr(value)); }
void TXMLInifile::writeInteger(Node node, std::int32_t value) { writeString(node, std::to_string(value)); }
void TXMLInifile::writeSingle(Node node, float value) { writeString(node, fromSingle(value)); }
void TXMLInifile::writeString(const std::string& path, const std::string& value) {
    writeString(findNode(path, true), value);
}
void TXMLInifile::writeBoolean(const std::string& path, bool value) { writeBoolean(findNode(path, true), value); }
void TXMLInifile::writeInteger(const std::string& path, std::int32_t value) {
    writeInteger(findNode(path, true), value);
}
void TXMLInifile::writeSingle(const std::string& path, float value) { writeSingle(findNode(path, true), value); }

// ---- attributes -------------------------------------------------------------

std::string TXMLInifile::readAttributeString(Node node, const std::string& attr, const std::string& def) {
    if (!node) return def;
    pugi::xml_attribute a = node.attribute(attr.c_str());
    return a ? std::string(a.value()) : def;
}
bool TXMLInifile::readAttributeBoolean(Node node, const std::string& attr, bool def) {
    if (!node || !node.attribute(attr.c_str())) return def;
    return XMLStrToBool(node.attribute(attr.c_str()).value());
}
std::int32_t TXMLInifile::readAttributeInteger(Node node, const std::string& attr, std::int32_t def) {
    std::int32_t v;
    return node && node.attribute(attr.c_str()) && toInt(node.attribute(attr.c_str()).value(), v) ? v : def;
}
float TXMLInifile::readAttributeSingle(Node node, const std::string& attr, float def) {
    float v;
    return node && node.attribute(attr.c_str()) && toSingle(node.attribute(attr.c_str()).value(), v) ? v : def;
}
std::string TXMLInifile::readAttributeString(const std::string& path, const std::string& attr,
                                             const std::string& def) {
    return readAttributeString(findNode(path, false), attr, def);
}
bool TXMLInifile::readAttributeBoolean(const std::string& path, const std::string& attr, bool def) {
    return readAttributeBoolean(findNode(path, false), attr, def);
}
std::int32_t TXMLInifile::readAttributeInteger(const std::string& path, const std::string& attr,
                                               std::int32_t def) {
    return readAttributeInteger(findNode(path, false), attr, def);
}
float TXMLInifile::readAttributeSingle(const std::string& path, const std::string& attr, float def) {
    return readAttributeSingle(findNode(path, false), attr, def);
}

void TXMLInifile::writeAttributeString(Node node, const std::string& attr, const std::string& value) {
    if (!node) return;
    pugi::xml_attribute a = node.attribute(attr.c_str());
    if (!a) a = node.append_attribute(attr.c_str());
    a.set_value(value.c_str());
}
void TXMLInifile::writeAttributeBoolean(Node node, const std::string& attr, bool value) {
    writeAttributeString(node, attr, BoolToXMLStr(value));
}
void TXMLInifile::writeAttributeInteger(Node node, const std::string& attr, std::int32_t value) {
    writeAttributeString(node, attr, std::to_string(value));
}
void TXMLInifile::writeAttributeSingle(Node node, const std::string& attr, float value) {
    writeAttributeString(node, attr, fromSingle(value));
}
void TXMLInifile::writeAttributeString(const std::string& path, const std::string& attr,
                                       const std::string& value) {
    writeAttributeString(findNode(path, true), attr, value);
}
void TXMLInifile::writeAttributeBoolean(const std::string& path, const std::string& attr, bool value) {
    writeAttributeBoolean(findNode(path, true), attr, value);
}
void TXMLInifile::writeAttributeInteger(const std::string& path, const std::string& attr,
                                        std::int32_t value) {
    writeAttributeInteger(findNode(path, true), attr, value);
}
void TXMLInifile::writeAttributeSingle(const std::string& path, const std::string& attr, float value) {
    writeAttributeSingle(findNode(path, true), attr, value);
}

// ---- root and saving --------------------------------------------------------

bool TXMLInifile::setRootNode(std::string path, bool basedOnCurrentRoot, bool createIfNotExist) {
    const Node old = FRoot;
    if (!basedOnCurrentRoot) FRoot = FDoc.document_element();
    const Node found = findNode(path, createIfNotExist);
    FRoot = found ? found : old;
    return static_cast<bool>(found);
}

bool TXMLInifile::setRootNode(Node node) {
    if (!node) return false;
    FRoot = node;
    return true;
}

bool TXMLInifile::saveFile() {
    bool ok = false;
    try {
        // Written whole under a temporary name, then renamed over the file,
        // so a failed write leaves the previous settings as they were.
        std::ostringstream text;
        FDoc.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
        ok = qel::platform::write_file_atomically(FFilename, text.str(), 0666, nullptr);
    } catch (...) {
        ok = false;
    }
    FDoc.reset();
    FRoot = Node();
    return ok;
}

}  // namespace quorvel
