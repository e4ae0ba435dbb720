// Translated texts. Every user text is looked up by a string id inside a
// group and falls back to the English text compiled into the program. The
// translations come from string files (".STR", XML) in the language folder,
// one set per registered product and version. TStringLoader is the one
// owner of these files per process.
//
// The writing side: language files that can be loaded, written, exported
// and deployed into the language folder, and string projects (".PROJSTR")
// that bundle several string files.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct TTransString {
    std::string ID, EngText, TransText, Context, Group, Product, displayContext;
    bool conflict = false;
    bool verified = false;
};

// One group: its strings in order (an id may occur more than once; the
// earliest counts).
struct TStringGroup {
    std::string name;
    std::vector<std::unique_ptr<TTransString>> strings;
    const TTransString* find(std::string_view id) const;
};

// Groups in order; names compare without case.
class TGroupList {
public:
    TStringGroup* find(std::string_view name) const;
    TStringGroup& obtain(const std::string& name);
    void append(const std::string& group, std::unique_ptr<TTransString> s);
    const std::vector<std::unique_ptr<TStringGroup>>& groups() const { return FGroups; }
    std::size_t stringCount() const;
    void clear() { FGroups.clear(); }

private:
    std::vector<std::unique_ptr<TStringGroup>> FGroups;
};

struct TXMLLang {
    std::uint16_t Major, Minor;
    const char* Ext;
};

// The locales the system knows: id, display name, three-letter
// abbreviation; and the system's default language id.
struct TLocale {
    std::uint32_t id;
    std::string name;
    std::string abbreviation;
};
const std::vector<TLocale>& SystemLocales();
std::string LocaleName(std::uint32_t id);  // "" when unknown
std::uint32_t LocaleIdByName(const std::string& name);  // 0 when unknown
// From LANG/LC_MESSAGES ("de_DE.UTF-8" -> 1031); 1033 when unknown.
std::uint32_t SystemDefaultLangID();
// Tests fix the default id; 0 restores reading the environment.
void SetSystemDefaultLangID(std::uint32_t id);

class TLanguageFile {
public:
    virtual ~TLanguageFile() = default;
    virtual void setLanguageID(std::uint32_t id);
    std::uint32_t languageID() const { return FlanguageID; }
    virtual bool loadStrings(const std::string&) { return false; }
    virtual bool writeStrings(const std::string&) { return false; }
    virtual void getFlattenedStrings(std::map<std::string, TTransString*>&) {}
    virtual std::size_t getStringCount() { return 0; }
    virtual bool deploy() { return false; }
    virtual bool exportStrings(const std::string&) { return false; }
    virtual bool isDeployComplete() { return false; }
    // ProductName_ProductVersion_<language name without parentheses>.STR
    void setFilenameFromProperties();

    std::string filename, ProductName, ProductVersion, languageName;

protected:
    std::uint32_t FlanguageID = 127;
};

class TStringFile : public TLanguageFile {
public:
    bool loadStrings(const std::string& path) override;
    bool loadStrings(pugi::xml_node element);
    bool writeStrings(const std::string& path) override;
    bool writeStrings(pugi::xml_node element);
    void getFlattenedStrings(std::map<std::string, TTransString*>& target) override;
    std::size_t getStringCount() override { return TransStrings.stringCount(); }
    // Writes the file into the language folder under its product and
    // version. Deploying only copies: a "deploy" element naming a program
    // is kept in the file but never starts anything.
    bool deploy() override;
    bool exportStrings(const std::string& folder) override;
    // Deploying never starts a program (the file only names one), so no
    // deploy is ever left running.
    bool isDeployComplete() override { return true; }

    bool deployComplete = false;
    std::string DeployXML, DeployApp;
    TGroupList TransStrings;

private:
    void DeployElementFound(pugi::xml_node element);
};

class TStringProject : public TLanguageFile {
public:
    void setLanguageID(std::uint32_t id) override;
    bool loadStrings(const std::string& path) override;
    bool writeStrings(const std::string& path) override;
    void getFlattenedStrings(std::map<std::string, TTransString*>& target) override;
    std::size_t getStringCount() override;
    bool deploy() override;
    bool exportStrings(const std::string& folder) override;
    bool isDeployComplete() override;

    std::vector<std::unique_ptr<TStringFile>> StringFiles;
};

class TStringLoader {
public:
    // The one instance, built by the first Create; each Create counts one
    // use and each Free drops one; the last Free forgets the instance.
    static TStringLoader* Create();
    static void Free();
    static TStringLoader* Instance();

    void addProduct(const std::string& name, const std::string& version);
    bool loadLanguages();
    std::string availableLangs() const;
    bool setLanguage(const std::string& languageName);
    bool setLanguage(std::uint32_t languageID);
    bool setToDefaultLanguage();
    bool loadAppStrings(const std::string& path);

    std::string getString(std::string_view id, std::string_view group, const std::string& def = {}) const;
    std::string getStrFromEnglish(const std::string& english) const;
    std::string getStrFromEnglish(const std::string& english, std::string_view group) const;
    std::string getEnglish(const std::string& translated) const;
    std::string getContext(std::string_view id, std::string_view group) const;

    // Refills every open form (set by the window layer).
    void fillApplicationForms() const;
    std::function<void()> FillApplicationFormsHook;

    std::uint32_t languageID() const { return FLanguageID; }
    std::string languageName() const;
    std::string languageExt() const;
    std::string getMajorLanguageExt() const;
    static std::uint8_t getCharacterSet(std::uint32_t languageID);
    std::uint8_t CharSet() const { return FCharSet; }
    void setCharSet(std::uint8_t c) { FCharSet = c; }
    const std::string& LanguageDir() const { return FLanguageDir; }
    void setLanguageDir(const std::string& dir);
    const std::vector<std::unique_ptr<TStringFile>>& StringFiles() const { return FStringFiles; }
    const TGroupList& AppStrings() const { return FAppStrings; }
    static const std::vector<TXMLLang>& XMLLangs();

    // The header: product and version met before the first "languageid"
    // attribute, which must be decimal; the read stops there.
    static bool readHeader(const std::string& path, std::string& product, std::uint32_t& languageID,
                           std::string& version);
    bool readStrings(const std::string& path, TGroupList& target, std::string& product,
                     std::uint32_t& languageID, std::string& version);
    bool readStrings(pugi::xml_node root, TGroupList& target, std::string& product,
                     std::uint32_t& languageID, std::string& version);

    bool writeStrings(const std::string& path, const std::string& product, const TGroupList& groups,
                      std::uint32_t languageID, const std::string& version);
    bool writeStrings(pugi::xml_node element, const std::string& product, const TGroupList& groups,
                      std::uint32_t languageID, const std::string& version);
    static std::unique_ptr<TLanguageFile> createLanguageFile(const std::string& path);

    // The English texts of a form description in text form; groupName
    // becomes the outermost object's name.
    static bool readDFMStrings(const std::string& path, std::string& groupName, TGroupList& target);
    // The resource strings of a source file, grouped under the file's name.
    static bool readPasStrings(const std::string& path, TGroupList& target);
    // A quoted text expression: 'a''b' #13#10 + 'c' -> a'b CR LF c.
    static std::string parseStringExpression(std::string_view text);
    static bool isProjectFile(const std::string& path);

    std::string DeployXML;
    std::function<void(pugi::xml_node element)> OnDeployElement;

private:
    TStringLoader();
    bool loadLanguageByName(const std::string& name);
    bool loadLanguageById(std::uint32_t id);
    void rebuildEnglishIndex();

    struct TProduct {
        std::string name, version;
    };
    std::vector<TProduct> FProducts;
    std::vector<std::unique_ptr<TStringFile>> FStringFiles;
    TGroupList FAppStrings;
    std::map<std::string, const TTransString*> FAppStringsByEnglish;  // earliest first
    std::uint32_t FLanguageID = 0;
    std::uint8_t FCharSet = 1;
    std::string FLanguageDir;
};

// The text of a string id in a group, or the default when there is no
// loader.
std::string GetTranslatedString(std::string_view id, std::string_view group, const std::string& def);
// GetTranslatedString with each "%s" of the text filled from `args` in
// order; a "%s" beyond the arguments stays as it is.
std::string GetTranslatedText(std::string_view id, std::string_view group, const std::string& def,
                              std::initializer_list<std::string> args);

}  // namespace quorvel
