#include "qel/core/languages.h"

#include "qel/core/critical_section.h"
#include "qel/core/registry_manager.h"

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace Qel {

const LanguageRow language_table[] = {
    {54, 0, "af", ""},
    {1, 0, "ar", ""},
    {1, 1, "ar-SA", ""},
    {1, 2, "ar-IQ", ""},
    {1, 3, "ar-EG", ""},
    {1, 4, "ar-LY", ""},
    {1, 5, "ar-DZ", ""},
    {1, 6, "ar-MA", ""},
    {1, 7, "ar-TN", ""},
    {1, 8, "ar-OM", ""},
    {1, 9, "ar-YE", ""},
    {1, 10, "ar-SY", ""},
    {1, 11, "ar-JO", ""},
    {1, 12, "ar-LB", ""},
    {1, 13, "ar-KW", ""},
    {1, 14, "ar-AE", ""},
    {1, 15, "ar-BH", ""},
    {1, 16, "ar-QA", ""},
    {77, 0, "as", ""},
    {44, 1, "az-latin", ""},
    {44, 2, "az-cyrillic", ""},
    {35, 0, "be", ""},
    {2, 0, "bg", ""},
    {69, 0, "bn", ""},
    {3, 0, "ca", ""},
    {5, 0, "cs", "czech"},
    {6, 0, "da", "danish"},
    {7, 0, "de", "german"},
    {7, 1, "de", "german"},
    {7, 2, "de-CH", "german-swiss"},
    {7, 5, "de-LI", "german"},
    {7, 4, "de-LU", "german"},
    {101, 0, "div", ""},
    {8, 0, "el", ""},
    {9, 0, "en", "english"},
    {9, 3, "en-AU", "english-aus"},
    {9, 1, "en-US", "english-us"},
    {9, 10, "en-BZ", "english"},
    {9, 4, "en-CA", "english-can"},
    {9, 2, "en-GB", "english-uk"},
    {9, 6, "en-IE", "english-uk"},
    {9, 8, "en-JM", "english-uk"},
    {9, 5, "en-NZ", "english-nz"},
    {9, 13, "en-PH", "english"},
    {9, 11, "en-TT", "english"},
    {9, 7, "en-ZA", "english"},
    {9, 12, "en-ZW", "english"},
    {37, 0, "et", ""},
    {45, 0, "eu", ""},
    {10, 0, "es", "spanish"},
    {10, 3, "es", "spanish"},
    {10, 11, "es-AR", "spanish"},
    {10, 16, "es-BO", "spanish"},
    {10, 13, "es-CL", "spanish"},
    {10, 9, "es-CO", "spanish"},
    {10, 5, "es-CR", "spanish"},
    {10, 7, "es-DO", "spanish"},
    {10, 12, "es-EC", "spanish"},
    {10, 4, "es-GT", "spanish"},
    {10, 18, "es-HN", "spanish"},
    {10, 2, "es-MX", "spanish-mexican"},
    {10, 19, "es-NI", "spanish"},
    {10, 6, "es-PA", "spanish"},
    {10, 10, "es-PE", "spanish"},
    {10, 20, "es-PR", "spanish"},
    {10, 15, "es-PY", "spanish"},
    {10, 14, "es-UY", "spanish"},
    {10, 17, "es-SV", "spanish"},
    {10, 8, "es-VE", "spanish"},
    {12, 0, "fr", "french"},
    {12, 1, "fr", "french"},
    {12, 2, "fr-BE", "french-belgian"},
    {12, 3, "fr-CA", "french-canadian"},
    {12, 4, "fr-CH", "french"},
    {12, 5, "fr-LU", "french"},
    {12, 6, "fr-MC", "french"},
    {11, 0, "fi", ""},
    {56, 0, "fo", ""},
    {71, 0, "gu", ""},
    {13, 0, "he", ""},
    {57, 0, "hi", ""},
    {26, 0, "hr", ""},
    {14, 0, "hu", "hungarian"},
    {43, 0, "hy", ""},
    {33, 0, "id", ""},
    {15, 0, "is", ""},
    {16, 0, "it", "italian"},
    {16, 1, "it", "italian"},
    {16, 2, "it-CH", "italian-swiss"},
    {17, 0, "ja", "japanese"},
    {55, 0, "ka", ""},
    {63, 0, "kk", ""},
    {75, 0, "kn", ""},
    {18, 0, "ko", ""},
    {18, 1, "ko-KR", ""},
    {96, 0, "ks", ""},
    {96, 2, "ks-IN", ""},
    {64, 0, "ky", ""},
    {39, 0, "lt", ""},
    {39, 1, "lt", ""},
    {38, 0, "lv", ""},
    {47, 0, "mk", ""},
    {80, 0, "mn", ""},
    {78, 0, "mr", ""},
    {62, 0, "ms", ""},
    {62, 1, "ms-MY", ""},
    {62, 2, "ms-BN", ""},
    {97, 0, "ne", ""},
    {97, 2, "ne-IN", ""},
    {19, 0, "nl", "dutch"},
    {19, 1, "nl", "dutch"},
    {19, 2, "nl-BE", "dutch-belgian"},
    {20, 0, "no", "norwegian"},
    {72, 0, "or", ""},
    {21, 0, "pl", ""},
    {22, 0, "pt", "portuguese"},
    {22, 2, "pt", "portuguese"},
    {22, 1, "pt-BR", "portuguese_brazil"},
    {24, 0, "ro", ""},
    {25, 0, "ru", "russian"},
    {79, 0, "sa", ""},
    {89, 0, "sd", ""},
    {27, 0, "sk", "slovak"},
    {36, 0, "sl", ""},
    {28, 0, "sq", ""},
    {26, 0, "sr", ""},
    {29, 0, "sv", "swedish"},
    {29, 1, "sv", "swedish"},
    {29, 2, "sv-FI", "swedish-finland"},
    {65, 0, "sw", ""},
    {73, 0, "ta", ""},
    {74, 0, "te", ""},
    {30, 0, "th", ""},
    {31, 0, "tr", "turkish"},
    {68, 0, "tt", ""},
    {34, 0, "uk", ""},
    {32, 0, "ur", ""},
    {32, 1, "ur-PK", ""},
    {32, 2, "ur-IN", ""},
    {67, 0, "uz", ""},
    {42, 0, "vi", ""},
    {4, 1, "zh-TW", "chinese-traditional"},
    {4, 2, "zh-CN", "chinese-simplified"},
    {4, 3, "zh-HK", "chinese"},
    {4, 4, "zh-SG", "chinese"},
    {4, 5, "zh-MC", "chinese"},
    {0, 0, "", ""}};

namespace {

constexpr uint32 primary_mask = 0x3FF;
uint32 primary(uint32 id) { return id & primary_mask; }
uint32 sub(uint32 id) { return id >> 10; }

// The row rule: the first row of the primary language, or a row with the
// same sub-language in the run of rows that follows it.
const LanguageRow* find_row(uint32 id) {
  const LanguageRow* row = language_table;
  while (row->primary_language != 0 && row->primary_language != primary(id)) ++row;
  if (row->primary_language == 0) return nullptr;
  for (const LanguageRow* r = row; r->primary_language == primary(id); ++r)
    if (r->sublanguage == sub(id)) return r;
  return row;
}

// The system's language from the environment ("de_CH.UTF-8" gives 2055).
uint32 system_language_id() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) continue;
    std::string tag(value);
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (const uint32 id = language_id_from_name(StrAsc(tag))) return id;
    if (const uint32 id = language_id_from_name(StrAsc(tag.substr(0, tag.find('_'))))) return id;
  }
  return 1033;
}

Win32::Win32CriticalSection& locale_lock() {
  static Win32::Win32CriticalSection* lock = new Win32::Win32CriticalSection;
  return *lock;
}
std::map<uint32, std::locale>& locale_cache() {
  static std::map<uint32, std::locale>* cache = new std::map<uint32, std::locale>;
  return *cache;
}

std::locale user_default_locale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();  // an environment naming a missing locale
  }
}

}  // namespace

uint32 get_user_language_id() {
  uint32 id = 0;
  if (Win32::read_registry_dword(id, "Language", Win32::hkey_current_user) && id != 0) return id;
  return system_language_id();
}

StrAsc get_installed_languages() {
  StrAsc folder;
  Win32::read_registry_value(folder, "Languages", Win32::hkey_local_machine);
  return folder;
}

bool language_id_matches(uint32 wanted, uint32 candidate, uint32 current) {
  bool result = false;
  const bool wanted_primary = primary(candidate) == primary(wanted);
  if (current == 0 && wanted_primary) result = true;
  if (wanted_primary && sub(candidate) == sub(wanted)) result = true;
  if (primary(candidate) == primary(current)) {
    if (sub(candidate) == sub(current)) return false;
    return result;
  }
  if (wanted_primary) return true;
  return result;
}

uint32 language_id_from_name(const StrAsc& tag) {
  StrAsc wanted = tag;
  wanted.replace("_", "-");
  for (const LanguageRow* row = language_table; row->primary_language != 0; ++row)
    if (wanted == row->language_tag) return row->sublanguage * 1024 + row->primary_language;
  return 0;
}

StrAsc get_language_tag(uint32 id) {
  const LanguageRow* row = find_row(id);
  return StrAsc(row == nullptr ? "" : row->language_tag);
}

StrAsc get_locale_name(uint32 id) {
  const LanguageRow* row = find_row(id);
  return StrAsc(row == nullptr ? "" : row->locale_name);
}

StrAsc get_language_name(uint32 id) {
  static const std::map<std::string, const char*> languages = {
      {"de", "German"},  {"en", "English"}, {"es", "Spanish"}, {"fr", "French"},
      {"it", "Italian"}, {"ja", "Japanese"}, {"nl", "Dutch"},  {"pt", "Portuguese"},
      {"ru", "Russian"}, {"sv", "Swedish"}, {"zh", "Chinese"}};
  static const std::map<std::string, const char*> countries = {
      {"US", "United States"}, {"GB", "United Kingdom"}, {"CH", "Switzerland"},
      {"AR", "Argentina"},     {"MX", "Mexico"},         {"CA", "Canada"},
      {"AU", "Australia"},     {"BR", "Brazil"},         {"BE", "Belgium"}};
  const std::string tag = get_language_tag(id).to_string();
  if (tag.empty()) return StrAsc();
  const std::string code = tag.substr(0, tag.find('-'));
  auto language = languages.find(code);
  if (language == languages.end()) return StrAsc(tag);
  StrAsc name(language->second);
  const size_t dash = tag.find('-');
  if (dash != std::string::npos) {
    auto country = countries.find(tag.substr(dash + 1));
    if (country != countries.end()) {
      name += " (";
      name += country->second;
      name += ")";
    }
  }
  return name;
}

std::locale get_locale_for_language(uint32 id) {
  Win32::CriticalSectionLock guard(locale_lock());
  auto& cache = locale_cache();
  auto found = cache.find(id);
  if (found != cache.end()) return found->second;
  std::locale made = std::locale::classic();
  if (id == 0xFFFFFFFFu) {
    made = user_default_locale();
  } else if (id != 0) {
    const std::string name = get_locale_name(id).to_string();
    if (name.empty()) {
      made = user_default_locale();
    } else {
      // The table's names, or the POSIX name of the language's tag.
      std::string tag = get_language_tag(id).to_string();
      for (char& c : tag)
        if (c == '-') c = '_';
      try {
        made = std::locale(name);
      } catch (const std::runtime_error&) {
        try {
          made = std::locale(tag + ".UTF-8");
        } catch (const std::runtime_error&) {
          throw std::runtime_error("bad locale name");
        }
      }
    }
  }
  cache.emplace(id, made);
  return made;
}

}  // namespace Qel
