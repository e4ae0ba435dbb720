#include "quorvel/client/StringLoader.h"
#include "quorvel/client/TextLookup.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/QelDebug.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// A decimal number, the whole text.
bool decimal(std::string_view s, std::uint32_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::uint32_t attrNumber(pugi::xml_node n, const char* name, std::uint32_t def) {
    std::uint32_t v;
    return decimal(n.attribute(name).value(), v) ? v : def;
}

std::string joinDir(std::string dir, const std::string& part) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    dir += part;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::uint32_t g_defaultLangID = 0;
TStringLoader* g_instance = nullptr;
int g_useCount = 0;

}  // namespace

// ---- groups -------------------------------------------------------------------

const TTransString* TStringGroup::find(std::string_view id) const {
    for (const auto& s : strings)
        if (text::same(s->ID, id)) return s.get();
    return nullptr;
}

TStringGroup* TGroupList::find(std::string_view name) const {
    for (const auto& g : FGroups)
        if (text::same(g->name, name)) return g.get();
    return nullptr;
}

TStringGroup& TGroupList::obtain(const std::string& name) {
    if (TStringGroup* g = find(name)) return *g;
    FGroups.push_back(std::make_unique<TStringGroup>());
    FGroups.back()->name = name;
    return *FGroups.back();
}

void TGroupList::append(const std::string& group, std::unique_ptr<TTransString> s) {
    obtain(group).strings.push_back(std::move(s));
}

std::size_t TGroupList::stringCount() const {
    std::size_t n = 0;
    for (const auto& g : FGroups) n += g->strings.size();
    return n;
}

// ---- locales ------------------------------------------------------------------

const std::vector<TLocale>& SystemLocales() {
    static const std::vector<TLocale> locales = {
        {127, "English", "ENU"},  // the neutral language: English texts
        {1025, "Arabic (Saudi Arabia)", "ARA"},
        {1028, "Chinese (Traditional, Taiwan)", "CHT"},
        {1029, "Czech (Czech Republic)", "CSY"},
        {1030, "Danish (Denmark)", "DAN"},
        {1031, "German (Germany)", "DEU"},
        {1032, "Greek (Greece)", "ELL"},
        {1033, "English (United States)", "ENU"},
        {1034, "Spanish (Spain, Traditional Sort)", "ESP"},
        {1035, "Finnish (Finland)", "FIN"},
        {1036, "French (France)", "FRA"},
        {1038, "Hungarian (Hungary)", "HUN"},
        {1040, "Italian (Italy)", "ITA"},
        {1041, "Japanese (Japan)", "JPN"},
        {1042, "Korean (Korea)", "KOR"},
        {1043, "Dutch (Netherlands)", "NLD"},
        {1044, "Norwegian, Bokmal (Norway)", "NOR"},
        {1045, "Polish (Poland)", "PLK"},
        {1046, "Portuguese (Brazil)", "PTB"},
        {1049, "Russian (Russia)", "RUS"},
        {1053, "Swedish (Sweden)", "SVE"},
        {1055, "Turkish (Turkey)", "TRK"},
        {2052, "Chinese (Simplified, PRC)", "CHS"},
        {2055, "German (Switzerland)", "DES"},
        {2057, "English (United Kingdom)", "ENG"},
        {2058, "Spanish (Mexico)", "ESM"},
        {2070, "Portuguese (Portugal)", "PTG"},
        {3081, "English (Australia)", "ENA"},
        {3082, "Spanish (Spain, International Sort)", "ESN"},
        {3084, "French (Canada)", "FRC"},
        {4105, "English (Canada)", "ENC"},
    };
    return locales;
}

std::string LocaleName(std::uint32_t id) {
    for (const auto& l : SystemLocales())
        if (l.id == id) return l.name;
    return {};
}

std::uint32_t LocaleIdByName(const std::string& name) {
    for (const auto& l : SystemLocales())
        if (l.name == name) return l.id;
    return 0;
}

void SetSystemDefaultLangID(std::uint32_t id) { g_defaultLangID = id; }

std::uint32_t SystemDefaultLangID() {
    if (g_defaultLangID) return g_defaultLangID;
    const char* env = std::getenv("LC_ALL");
    if (!env || !*env) env = std::getenv("LC_MESSAGES");
    if (!env || !*env) env = std::getenv("LANG");
    if (!env) return 1033;
    std::string tag(env);
    tag = tag.substr(0, tag.find_first_of(".@"));
    for (auto& c : tag) c = c == '_' ? '-' : text::lower_ascii(c);
    // The tag table gives primary and sub ids; the first exact match wins,
    // else the language alone.
    for (const auto& row : TStringLoader::XMLLangs())
        if (tag == row.Ext && row.Minor != 0) return row.Major | (row.Minor << 10);
    const std::string primary = tag.substr(0, tag.find('-'));
    for (const auto& row : TStringLoader::XMLLangs())
        if (primary == row.Ext) return row.Major | ((row.Minor ? row.Minor : 1) << 10);
    return 1033;
}

const std::vector<TXMLLang>& TStringLoader::XMLLangs() {
    static const std::vector<TXMLLang> table = {
        {54, 0, "af"}, {1, 0, "ar"}, {1, 1, "ar-sa"}, {1, 2, "ar-iq"}, {1, 3, "ar-eg"},
        {1, 4, "ar-ly"}, {1, 5, "ar-dz"}, {1, 6, "ar-ma"}, {1, 7, "ar-tn"}, {1, 8, "ar-om"},
        {1, 9, "ar-ye"}, {1, 10, "ar-sy"}, {1, 11, "ar-jo"}, {1, 12, "ar-lb"}, {1, 13, "ar-kw"},
        {1, 14, "ar-ae"}, {1, 15, "ar-bh"}, {1, 16, "ar-qa"}, {77, 0, "as"}, {44, 1, "az-latin"},
        {44, 2, "az-cyrillic"}, {35, 0, "be"}, {2, 0, "bg"}, {69, 0, "bn"}, {3, 0, "ca"},
        {5, 0, "cs"}, {6, 0, "da"}, {7, 0, "de"}, {7, 1, "de"}, {7, 2, "de-ch"}, {7, 5, "de-li"},
        {7, 4, "de-lu"}, {101, 0, "div"}, {8, 0, "el"}, {9, 0, "en"}, {9, 3, "en-au"},
        {9, 1, "en-us"}, {9, 10, "en-bz"}, {9, 4, "en-ca"}, {9, 2, "en-gb"}, {9, 6, "en-ie"},
        {9, 8, "en-jm"}, {9, 5, "en-nz"}, {9, 13, "en-ph"}, {9, 11, "en-tt"}, {9, 7, "en-za"},
        {9, 12, "en-zw"}, {37, 0, "et"}, {45, 0, "eu"}, {10, 0, "es"}, {10, 3, "es"},
        {10, 11, "es-ar"}, {10, 16, "es-bo"}, {10, 13, "es-cl"}, {10, 9, "es-co"},
        {10, 5, "es-cr"}, {10, 7, "es-do"}, {10, 12, "es-ec"}, {10, 4, "es-gt"}, {10, 18, "es-hn"},
        {10, 2, "es-mx"}, {10, 19, "es-ni"}, {10, 6, "es-pa"}, {10, 10, "es-pe"},
        {10, 20, "es-pr"}, {10, 15, "es-py"}, {10, 14, "es-uy"}, {10, 17, "es-sv"},
        {10, 8, "es-ve"}, {12, 0, "fr"}, {12, 1, "fr"}, {12, 2, "fr-be"}, {12, 3, "fr-ca"},
        {12, 4, "fr-ch"}, {12, 5, "fr-lu"}, {12, 6, "fr-mc"}, {11, 0, "fi"}, {56, 0, "fo"},
        {71, 0, "gu"}, {13, 0, "he"}, {57, 0, "hi"}, {26, 0, "hr"}, {14, 0, "hu"}, {43, 0, "hy"},
        {33, 0, "id"}, {15, 0, "is"}, {16, 0, "it"}, {16, 1, "it"}, {16, 2, "it-ch"},
        {17, 0, "ja"}, {55, 0, "ka"}, {63, 0, "kk"}, {75, 0, "kn"}, {18, 0, "ko"},
        {18, 1, "ko-kr"}, {96, 0, "ks"}, {96, 2, "ks-in"}, {64, 0, "ky"}, {39, 0, "lt"},
        {39, 1, "lt"}, {38, 0, "lv"}, {47, 0, "mk"}, {80, 0, "mn"}, {78, 0, "mr"}, {62, 0, "ms"},
        {62, 1, "ms-my"}, {62, 1, "ms-bn"}, {97, 0, "ne"}, {97, 2, "ne-in"}, {19, 0, "nl"},
        {19, 1, "nl"}, {19, 2, "nl-be"}, {20, 0, "no"}, {72, 0, "or"}, {21, 0, "pl"},
        {22, 0, "pt"}, {22, 2, "pt"}, {22, 1, "pt-br"}, {24, 0, "ro"}, {25, 0, "ru"},
        {79, 0, "sa"}, {89, 0, "sd"}, {27, 0, "sk"}, {36, 0, "sl"}, {28, 0, "sq"}, {26, 0, "sr"},
        {29, 0, "sv"}, {29, 1, "sv"}, {29, 2, "sv-fi"}, {65, 0, "sw"}, {29, 0, "sy"},
        {29, 2, "sy-fi"}, {73, 0, "ta"}, {74, 0, "te"}, {30, 0, "th"}, {31, 0, "tr"},
        {68, 0, "tt"}, {34, 0, "uk"}, {32, 0, "ur"}, {32, 1, "ur-pk"}, {32, 2, "ur-in"},
        {67, 0, "uz"}, {42, 0, "vi"}, {4, 1, "zh-tw"}, {4, 2, "zh-cn"}, {4, 3, "zh-hk"},
        {4, 4, "zh-sg"}, {4, 5, "zh-mo"},
    };
    return table;
}

// ---- the loader ---------------------------------------------------------------

TStringLoader::TStringLoader() : FLanguageDir(TQelAppInfo::getLanguageDirectory()) {}

TStringLoader* TStringLoader::Create() {
    // The client's lower layers look their texts up through the loader.
    SetTextLookup(&GetTranslatedString);
    if (!g_instance) g_instance = new TStringLoader();
    ++g_useCount;
    return g_instance;
}

void TStringLoader::Free() {
    if (g_useCount == 0) return;
    if (--g_useCount == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

TStringLoader* TStringLoader::Instance() { return g_instance; }

void TStringLoader::setLanguageDir(const std::string& dir) { FLanguageDir = dir; }

void TStringLoader::addProduct(const std::string& name, const std::string& version) {
    FProducts.push_back({name, version});
}

bool TStringLoader::loadLanguages() {
    FStringFiles.clear();
    for (const auto& product : FProducts) {
        const std::string folder = joinDir(joinDir(FLanguageDir, product.name), product.version);
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (text::same(ext, ".STR") && it->is_regular_file(ec)) entries.push_back(it->path());
        }
        std::sort(entries.begin(), entries.end());  // a fixed order, whatever the file system gives
        for (const auto& path : entries) {
            std::string hp, hv;
            std::uint32_t id = 0;
            if (!readHeader(path.string(), hp, id, hv)) continue;
            if (!text::same(hp, product.name) || hv != product.version) continue;
            auto f = std::make_unique<TStringFile>();
            f->filename = path.string();
            f->ProductName = hp;
            f->ProductVersion = hv;
            f->setLanguageID(id);
            FStringFiles.push_back(std::move(f));
        }
    }
    return !FStringFiles.empty();
}

std::string TStringLoader::availableLangs() const {
    std::vector<std::string> names;
    for (const auto& f : FStringFiles) names.push_back(f->languageName);
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return text::less(a, b); });
    names.erase(std::unique(names.begin(), names.end(), [](auto& a, auto& b) { return text::same(a, b); }),
                names.end());
    std::string out;
    for (const auto& n : names) out += n + "\r\n";
    return out;
}

bool TStringLoader::loadLanguageByName(const std::string& name) {
    if (name.empty()) return false;
    FAppStringsByEnglish.clear();
    FAppStrings.clear();
    bool loaded = false;
    for (const auto& f : FStringFiles)
        if (f->languageName == name && loadAppStrings(f->filename)) loaded = true;
    rebuildEnglishIndex();
    if (loaded) fillApplicationForms();
    return loaded;
}

bool TStringLoader::loadLanguageById(std::uint32_t id) { return loadLanguageByName(LocaleName(id)); }

bool TStringLoader::setLanguage(const std::string& languageName) {
    return loadLanguageByName(languageName) || setToDefaultLanguage();
}

bool TStringLoader::setLanguage(std::uint32_t languageID) {
    return loadLanguageById(languageID) || setToDefaultLanguage();
}

bool TStringLoader::setToDefaultLanguage() {
    const std::uint32_t sys = SystemDefaultLangID();
    if (loadLanguageById(sys)) {
        DebugTrace("set to systemDefaultLangID " + std::to_string(sys));
        return true;
    }
    for (std::size_t i = 0; i < FStringFiles.size(); ++i) {
        const TStringFile& f = *FStringFiles[i];
        if ((f.languageID() & 0xFF) != (sys & 0xFF)) continue;
        const std::string name = f.languageName;
        const std::uint32_t id = f.languageID();
        if (loadLanguageByName(name)) {
            DebugTrace(std::to_string(id) + " " + std::to_string(id & 0xFF) + " " + std::to_string(sys) +
                       " " + std::to_string(sys & 0xFF) + " set to " + name);
            return true;
        }
    }
    if (loadLanguageById(127)) {
        DebugTrace("set to ENGLISH_US");
        return true;
    }
    if (!FStringFiles.empty()) {
        const std::string name = FStringFiles.front()->languageName;
        if (loadLanguageByName(name)) {
            DebugTrace("set to First available: " + name);
            return true;
        }
    }
    return false;
}

bool TStringLoader::loadAppStrings(const std::string& path) {
    std::string product, version;
    std::uint32_t id = 0;
    const bool ok = readStrings(path, FAppStrings, product, id, version);
    if (ok) {
        FLanguageID = id;
        const bool listed = std::any_of(FStringFiles.begin(), FStringFiles.end(),
                                        [&](auto& f) { return f->filename == path; });
        if (!listed) {
            auto f = std::make_unique<TStringFile>();
            f->filename = path;
            f->ProductName = product;
            f->ProductVersion = version;
            f->setLanguageID(id);
            FStringFiles.push_back(std::move(f));
        }
    }
    rebuildEnglishIndex();
    return ok;
}

void TStringLoader::rebuildEnglishIndex() {
    FAppStringsByEnglish.clear();
    for (const auto& g : FAppStrings.groups())
        for (const auto& s : g->strings) FAppStringsByEnglish.emplace(s->EngText, s.get());
}

std::string TStringLoader::getString(std::string_view id, std::string_view group,
                                     const std::string& def) const {
    const TStringGroup* g = FAppStrings.find(group);
    const TTransString* s = g ? g->find(id) : nullptr;
    if (!s) return def;
    return s->TransText.empty() ? s->EngText : s->TransText;
}

std::string TStringLoader::getStrFromEnglish(const std::string& english) const {
    auto it = FAppStringsByEnglish.find(english);
    if (it == FAppStringsByEnglish.end() || it->second->TransText.empty()) return english;
    return it->second->TransText;
}

std::string TStringLoader::getStrFromEnglish(const std::string& english, std::string_view group) const {
    if (const TStringGroup* g = FAppStrings.find(group))
        for (const auto& s : g->strings)
            if (s->EngText == english) return s->TransText.empty() ? english : s->TransText;
    return english;
}

std::string TStringLoader::getEnglish(const std::string& translated) const {
    for (const auto& g : FAppStrings.groups())
        for (const auto& s : g->strings)
            if (s->TransText == translated) return s->EngText;
    return translated;
}

std::string TStringLoader::getContext(std::string_view id, std::string_view group) const {
    const TStringGroup* g = FAppStrings.find(group);
    const TTransString* s = g ? g->find(id) : nullptr;
    return s ? s->Context : std::string();
}

void TStringLoader::fillApplicationForms() const {
    if (FillApplicationFormsHook) FillApplicationFormsHook();
}

std::string TStringLoader::languageName() const {
    const std::string n = LocaleName(FLanguageID);
    return n.empty() ? "<unknown>" : n;
}

std::string TStringLoader::languageExt() const {
    std::string ext;
    for (const auto& l : SystemLocales())
        if (l.id == FLanguageID) ext = l.abbreviation;
    for (const auto& row : XMLLangs())
        if (row.Major == (FLanguageID & 0x3FF) && row.Minor == ((FLanguageID >> 10) & 0x3F)) return row.Ext;
    return ext;
}

std::string TStringLoader::getMajorLanguageExt() const {
    for (const auto& row : XMLLangs())
        if (row.Major == (FLanguageID & 0x3FF) && row.Minor == 0) return row.Ext;
    return {};
}

std::uint8_t TStringLoader::getCharacterSet(std::uint32_t languageID) {
    return (languageID & 0x3FF) == 17 ? 128 : 1;
}

// ---- reading ------------------------------------------------------------------

namespace {

struct HeaderState {
    XML_Parser parser;
    std::string product, version;
    std::uint32_t id = 0;
    bool found = false, valid = false;
};

void XMLCALL headerStart(void* data, const XML_Char*, const XML_Char** attrs) {
    auto* st = static_cast<HeaderState*>(data);
    for (int i = 0; attrs[i]; i += 2) {
        const std::string_view name = attrs[i];
        if (name == "product") st->product = attrs[i + 1];
        else if (name == "version") st->version = attrs[i + 1];
        else if (name == "languageid") {
            st->found = true;
            st->valid = decimal(attrs[i + 1], st->id);
            XML_StopParser(st->parser, XML_FALSE);
            return;
        }
    }
}

}  // namespace

bool TStringLoader::readHeader(const std::string& path, std::string& product, std::uint32_t& languageID,
                               std::string& version) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    HeaderState st;
    st.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(st.parser, &st);
    XML_SetStartElementHandler(st.parser, headerStart);
    char buf[4096];
    bool failed = false;
    while (!st.found && !failed) {
        in.read(buf, sizeof buf);
        const auto n = in.gcount();
        const bool last = n < static_cast<std::streamsize>(sizeof buf);
        if (XML_Parse(st.parser, buf, static_cast<int>(n), last) == XML_STATUS_ERROR && !st.found) failed = true;
        if (last) break;
    }
    XML_ParserFree(st.parser);
    if (!st.found || !st.valid) return false;
    product = st.product;
    version = st.version;
    languageID = st.id;
    return true;
}

bool TStringLoader::readStrings(const std::string& path, TGroupList& target, std::string& product,
                                std::uint32_t& languageID, std::string& version) {
    DeployXML.clear();
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return false;
    if (!doc.document_element()) return false;
    return readStrings(doc.document_element(), target, product, languageID, version);
}

bool TStringLoader::readStrings(pugi::xml_node root, TGroupList& target, std::string& product,
                                std::uint32_t& languageID, std::string& version) {
    product = root.attribute("product").value();
    version = root.attribute("version").value();
    languageID = attrNumber(root, "languageid", 127);
    FCharSet = static_cast<std::uint8_t>(attrNumber(root, "CharSet", 1));
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        if (name == "group") {
            const std::string group = child.attribute("name").value();
            TStringGroup& g = target.obtain(group);
            for (pugi::xml_node s : child.children("string")) {
                auto t = std::make_unique<TTransString>();
                t->ID = s.attribute("name").value();
                t->Group = g.name;
                t->Product = product;
                t->EngText = s.child("english").text().get();
                t->TransText = s.child("translated").text().get();
                t->Context = s.child("context").text().get();
                t->conflict = static_cast<bool>(s.child("conflict"));
                t->verified = static_cast<bool>(s.child("verified"));
                g.strings.push_back(std::move(t));
            }
        } else if (name == "deploy") {
            if (OnDeployElement) OnDeployElement(child);
        }
    }
    return true;
}

std::string GetTranslatedString(std::string_view id, std::string_view group, const std::string& def) {
    TStringLoader* l = TStringLoader::Instance();
    return l ? l->getString(id, group, def) : def;
}

std::string GetTranslatedText(std::string_view id, std::string_view group, const std::string& def,
                              std::initializer_list<std::string> args) {
    const std::string pattern = GetTranslatedString(id, group, def);
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace quorvel
