// Writing string files and projects, exporting and deploying them.
#include "quorvel/client/StringLoader.h"

#include "qel/platform/files.h"
#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// Holds one use of the loader for the length of an operation.
struct LoaderUse {
    TStringLoader* loader = TStringLoader::Create();
    ~LoaderUse() { TStringLoader::Free(); }
    TStringLoader* operator->() const { return loader; }
};

// A name taken from a file that becomes a folder or file name: no
// separators, no "." or "..".
bool safeName(const std::string& s) {
    return s.find_first_of("/\\") == std::string::npos && s != "." && s != "..";
}

bool saveIndented(pugi::xml_document& doc, const std::string& path) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Written whole under a temporary name, then renamed over the file.
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
    return qel::platform::write_file_atomically(path, text.str(), 0666, nullptr);
}

}  // namespace

// ---- language files -----------------------------------------------------------

void TLanguageFile::setLanguageID(std::uint32_t id) {
    FlanguageID = id;
    languageName = LocaleName(id);
}

void TLanguageFile::setFilenameFromProperties() {
    std::string lang = LocaleName(FlanguageID);
    lang.erase(std::remove_if(lang.begin(), lang.end(), [](char c) { return c == '(' || c == ')'; }),
               lang.end());
    filename = ProductName + "_" + ProductVersion + "_" + lang + ".STR";
}

bool TStringFile::loadStrings(const std::string& path) {
    filename = path;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return false;
    return doc.document_element() && loadStrings(doc.document_element());
}

bool TStringFile::loadStrings(pugi::xml_node element) {
    LoaderUse loader;
    auto saved = std::move(loader->OnDeployElement);
    loader->OnDeployElement = [this](pugi::xml_node e) { DeployElementFound(e); };
    std::uint32_t id = 127;
    const bool ok = loader->readStrings(element, TransStrings, ProductName, id, ProductVersion);
    FlanguageID = id;  // languageName is left as it is
    loader->OnDeployElement = std::move(saved);
    return ok;
}

void TStringFile::DeployElementFound(pugi::xml_node element) {
    std::ostringstream out;
    element.print(out, "", pugi::format_raw);
    DeployXML = out.str();
    DeployApp = element.attribute("app").value();
}

bool TStringFile::writeStrings(const std::string& path) {
    LoaderUse loader;
    loader->DeployXML = DeployXML;
    return loader->writeStrings(path, ProductName, TransStrings, FlanguageID, ProductVersion);
}

bool TStringFile::writeStrings(pugi::xml_node element) {
    LoaderUse loader;
    loader->DeployXML = DeployXML;
    return loader->writeStrings(element, ProductName, TransStrings, FlanguageID, ProductVersion);
}

void TStringFile::getFlattenedStrings(std::map<std::string, TTransString*>& target) {
    for (const auto& g : TransStrings.groups())
        for (const auto& s : g->strings) target.emplace(g->name + "." + s->ID, s.get());
}

bool TStringFile::exportStrings(const std::string& folder) {
    setFilenameFromProperties();
    if (!safeName(ProductName) || !safeName(ProductVersion)) return false;
    return writeStrings((fs::path(folder) / filename).string());
}

bool TStringFile::deploy() {
    setFilenameFromProperties();
    if (!safeName(ProductName) || !safeName(ProductVersion)) return false;
    std::string dir;
    {
        LoaderUse loader;
        dir = loader->LanguageDir();
    }
    const bool ok = writeStrings((fs::path(dir) / ProductName / ProductVersion / filename).string());
    deployComplete = true;
    return ok;
}

// ---- projects -----------------------------------------------------------------

void TStringProject::setLanguageID(std::uint32_t id) {
    TLanguageFile::setLanguageID(id);
    for (auto& f : StringFiles) f->setLanguageID(id);
}

bool TStringProject::loadStrings(const std::string& path) {
    filename = path;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return false;
    const pugi::xml_node root = doc.document_element();
    if (!root) return false;
    ProductName = root.attribute("product").value();
    ProductVersion = root.attribute("version").value();
    std::uint32_t id = 127;
    const std::string idText = root.attribute("languageid").value();
    std::uint32_t v;
    auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), v);
    if (!idText.empty() && ec == std::errc() && p == idText.data() + idText.size()) id = v;
    StringFiles.clear();
    TLanguageFile::setLanguageID(id);
    for (pugi::xml_node e : root.children("stringfile")) {
        auto f = std::make_unique<TStringFile>();
        f->loadStrings(e);
        f->setFilenameFromProperties();
        StringFiles.push_back(std::move(f));
    }
    return true;
}

bool TStringProject::writeStrings(const std::string& path) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("stringproject");
    root.append_attribute("product").set_value(ProductName.c_str());
    root.append_attribute("version").set_value(ProductVersion.c_str());
    root.append_attribute("languageid").set_value(FlanguageID);
    root.append_attribute("CharSet").set_value(TStringLoader::getCharacterSet(FlanguageID));
    bool ok = true;
    for (auto& f : StringFiles) {
        f->setLanguageID(FlanguageID);
        pugi::xml_node e = root.append_child("stringfile");
        if (ok) ok = f->writeStrings(e);
    }
    return ok && saveIndented(doc, path);
}

void TStringProject::getFlattenedStrings(std::map<std::string, TTransString*>& target) {
    for (auto& f : StringFiles) f->getFlattenedStrings(target);
}

std::size_t TStringProject::getStringCount() {
    std::size_t n = 0;
    for (auto& f : StringFiles) n += f->getStringCount();
    return n;
}

bool TStringProject::deploy() {
    for (auto& f : StringFiles)
        if (!f->deploy()) return false;
    return true;
}

bool TStringProject::exportStrings(const std::string& folder) {
    for (auto& f : StringFiles)
        if (!f->exportStrings(folder)) return false;
    return true;
}

bool TStringProject::isDeployComplete() {
    return std::all_of(StringFiles.begin(), StringFiles.end(), [](auto& f) { return f->isDeployComplete(); });
}

// ---- the loader's writing side ------------------------------------------------

bool TStringLoader::writeStrings(const std::string& path, const std::string& product,
                                 const TGroupList& groups, std::uint32_t languageID,
                                 const std::string& version) {
    try {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("stringfile");
        return writeStrings(root, product, groups, languageID, version) && saveIndented(doc, path);
    } catch (...) {
        return false;
    }
}

bool TStringLoader::writeStrings(pugi::xml_node element, const std::string& product,
                                 const TGroupList& groups, std::uint32_t languageID,
                                 const std::string& version) {
    element.append_attribute("product").set_value(product.c_str());
    element.append_attribute("version").set_value(version.c_str());
    element.append_attribute("languageid").set_value(languageID);
    element.append_attribute("CharSet").set_value(getCharacterSet(languageID));
    if (!DeployXML.empty()) {
        pugi::xml_document deployDoc;
        if (!deployDoc.load_string(DeployXML.c_str()) || !deployDoc.document_element()) return false;
        element.append_copy(deployDoc.document_element());
    }
    for (const auto& g : groups.groups()) {
        if (g->strings.empty()) continue;
        pugi::xml_node ge = element.append_child("group");
        ge.append_attribute("name").set_value(g->name.c_str());
        for (const auto& s : g->strings) {
            pugi::xml_node se = ge.append_child("string");
            se.append_attribute("name").set_value(s->ID.c_str());
            se.append_child("english").text().set(s->EngText.c_str());
            se.append_child("translated").text().set(s->TransText.c_str());
            se.append_child("context").text().set(s->Context.c_str());
            if (s->conflict) se.append_child("conflict").text().set("true");
            if (s->verified) se.append_child("verified").text().set("true");
        }
    }
    return true;
}

bool TStringLoader::isProjectFile(const std::string& path) {
    constexpr std::string_view kExtension = ".PROJSTR";
    return path.size() >= kExtension.size() &&
           text::same(std::string_view(path).substr(path.size() - kExtension.size()), kExtension);
}

std::unique_ptr<TLanguageFile> TStringLoader::createLanguageFile(const std::string& path) {
    std::unique_ptr<TLanguageFile> f;
    if (isProjectFile(path))
        f = std::make_unique<TStringProject>();
    else
        f = std::make_unique<TStringFile>();
    if (!f->loadStrings(path)) return nullptr;
    return f;
}

}  // namespace quorvel
