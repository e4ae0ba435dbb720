// Settings kept in an XML file the way an ini file keeps them: a setting is
// addressed by a backslash-separated path of element names below a movable
// root node; its value is the element's text or one of its attributes.
// Reads take a default and never raise; writes create missing elements.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace quorvel {

class TXMLInifile {
public:
    using Node = pugi::xml_node;

    // An empty document with no root node.
    TXMLInifile();
    // Deletes the file first when resetFile; then opens it. A file that
    // exists but is not XML raises std::runtime_error (the file is left as
    // it is).
    TXMLInifile(const std::string& filename, bool resetFile);

    const std::string& filename() const { return FFilename; }
    // Opens the named file.
    void setFilename(const std::string& name);

    bool openFile();
    void checkDocumentElement();
    Node findNode(std::string path, bool createIfNotExist);
    Node createNode(const std::string& path) { return findNode(path, true); }
    static std::string parsePath(std::string& path);
    Node RootNode() const { return FRoot; }
    pugi::xml_document& XMLDocument() { return FDoc; }

    bool readBoolean(const std::string& path, bool def);
    std::int32_t readInteger(const std::string& path, std::int32_t def);
    float readSingle(const std::string& path, float def);
    std::string readString(const std::string& path, const std::string& def);
    bool readBoolean(Node node, bool def);
    std::int32_t readInteger(Node node, std::int32_t def);
    float readSingle(Node node, float def);
    std::string readString(Node node, const std::string& def);

    void writeBoolean(const std::string& path, bool value);
    void writeInteger(const std::string& path, std::int32_t value);
    void writeSingle(const std::string& path, float value);
    void writeString(const std::string& path, const std::string& value);
    void writeBoolean(Node node, bool value);
    void writeInteger(Node node, std::int32_t value);
    void writeSingle(Node node, float value);
    void writeString(Node node, const std::string& value);

    bool readAttributeBoolean(const std::string& path, const std::string& attr, bool def);
    std::int32_t readAttributeInteger(const std::string& path, const std::string& attr, std::int32_t def);
    float readAttributeSingle(const std::string& path, const std::string& attr, float def);
    std::string readAttributeString(const std::string& path, const std::string& attr, const std::string& def);
    bool readAttributeBoolean(Node node, const std::string& attr, bool def);
    std::int32_t readAttributeInteger(Node node, const std::string& attr, std::int32_t def);
    float readAttributeSingle(Node node, const std::string& attr, float def);
    std::string readAttributeString(Node node, const std::string& attr, const std::string& def);
    // On the root node.
    bool readAttributeBoolean(const std::string& attr, bool def) { return readAttributeBoolean(FRoot, attr, def); }
    std::int32_t readAttributeInteger(const std::string& attr, std::int32_t def) { return readAttributeInteger(FRoot, attr, def); }
    float readAttributeSingle(const std::string& attr, float def) { return readAttributeSingle(FRoot, attr, def); }
    std::string readAttributeString(const std::string& attr, const std::string& def) { return readAttributeString(FRoot, attr, def); }

    void writeAttributeBoolean(const std::string& path, const std::string& attr, bool value);
    void writeAttributeInteger(const std::string& path, const std::string& attr, std::int32_t value);
    void writeAttributeSingle(const std::string& path, const std::string& attr, float value);
    void writeAttributeString(const std::string& path, const std::string& attr, const std::string& value);
    void writeAttributeBoolean(Node node, const std::string& attr, bool value);
    void writeAttributeInteger(Node node, const std::string& attr, std::int32_t value);
    void writeAttributeSingle(Node node, const std::string& attr, float value);
    void writeAttributeString(Node node, const std::string& attr, const std::string& value);
    void writeAttributeBoolean(const std::string& attr, bool value) { writeAttributeBoolean(FRoot, attr, value); }
    void writeAttributeInteger(const std::string& attr, std::int32_t value) { writeAttributeInteger(FRoot, attr, value); }
    void writeAttributeSingle(const std::string& attr, float value) { writeAttributeSingle(FRoot, attr, value); }
    void writeAttributeString(const std::string& attr, const std::string& value) { writeAttributeString(FRoot, attr, value); }

    bool setRootNode(std::string path, bool basedOnCurrentRoot, bool createIfNotExist);
    bool setRootNode(Node node);
    bool setRootNodeToDocumentNode() { return setRootNode(FDoc.document_element()); }

    // Writes the document indented; the document is closed afterwards
    // either way.
    bool saveFile();
    void resetFile() {}

    static bool XMLStrToBool(const std::string& value);
    static std::string BoolToXMLStr(bool value) { return value ? "1" : "0"; }

private:
    std::string FFilename;
    pugi::xml_document FDoc;
    Node FRoot;
};

}  // namespace quorvel
