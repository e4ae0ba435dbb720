// Language identifiers (sub-language * 1024 + primary language), the user's
// language, language matching and a cache of locales per language.
#pragma once

#include "qel/core/strings.h"

#include <locale>

namespace Qel {

struct LanguageRow {
  uint32 primary_language;
  uint32 sublanguage;
  const char* language_tag;
  const char* locale_name;
};
// Ended by a row whose primary language is 0.
extern const LanguageRow language_table[];

// "Language" of the user's maker key when present and not 0, else the
// system's language (from the environment's LANG), else 1033.
uint32 get_user_language_id();
// "Languages" of the machine's maker key: the string-file folder.
StrAsc get_installed_languages();
// Whether the candidate suits the wanted language better than the current.
bool language_id_matches(uint32 wanted, uint32 candidate, uint32 current);
uint32 language_id_from_name(const StrAsc& tag);
StrAsc get_language_tag(uint32 id);
StrAsc get_locale_name(uint32 id);
// "English (United States)"-style name; the tag when the name is unknown.
StrAsc get_language_name(uint32 id);
// 0: the classic locale; 0xFFFFFFFF: the user's default locale; others the
// locale of that language. Throws std::runtime_error "bad locale name".
std::locale get_locale_for_language(uint32 id);

}  // namespace Qel
