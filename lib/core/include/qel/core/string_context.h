// String contexts: numbered user texts of one class or module, English built
// in, translations loaded from string files. Every context registers itself
// in a process-wide registry ordered by product, then context name.
#pragma once

#include "qel/core/strings.h"

#include <initializer_list>
#include <list>
#include <map>

namespace Qel {

class LocalStringLoader {
public:
  struct Entry {
    StrAsc english_text;
    StrAsc translated_text;
    StrAsc note_text;
    bool unmarked = false;
  };
  // One row of a registration table; a row with id 0 ends the table.
  struct DefaultString {
    uint32 id;
    const char* english_text;
    const char* note_text;
    bool unmarked;
  };
  struct FileHeader {
    StrAsc product_name;
    StrAsc version_text;
    uint32 language_id = 0;
  };

  LocalStringLoader(const StrAsc& product_name, const StrAsc& version_text,
                    const StrAsc& context_name, const DefaultString* table);
  LocalStringLoader(const LocalStringLoader&) = delete;
  LocalStringLoader& operator=(const LocalStringLoader&) = delete;
  virtual ~LocalStringLoader();

  // The translation when one is loaded, else the English text. An unknown id
  // throws std::invalid_argument "Invalid key value".
  const StrAsc& operator[](uint32 id) const;
  // The text with "%1%", "%2%" ... replaced by the arguments. A translation
  // whose placeholders differ from the English text's is not used; this
  // never throws for a well-known id.
  StrAsc format(uint32 id, std::initializer_list<StrAsc> arguments) const;
  void clear_translations();

  const StrAsc& get_product_name() const { return product_name; }
  const StrAsc& get_version_text() const { return version_text; }
  const StrAsc& get_context_name() const { return context_name; }
  uint32 get_context_language_id() const { return language_id; }
  const std::map<uint32, Entry>& get_strings() const { return string_map; }

  // The language of the string file applied last (0 before any).
  static uint32 get_language_id();
  // The contexts in registry order (empty when none is registered).
  static std::list<LocalStringLoader*> registered();

  // String files (string_files.cpp).
  static void load_string_files(const StrAsc& base_folder, uint32 language_id);
  static void write_string_files(const StrAsc& base_folder, bool pseudo_translation);
  static void list_languages(std::list<uint32>& languages, const StrAsc& product_name,
                             const StrAsc& version_text, const StrAsc& base_folder);
  static bool read_file_header(FileHeader& header, const void* bytes, uint32 length);

private:
  friend struct StringFileAccess;
  StrAsc product_name;
  StrAsc version_text;
  StrAsc context_name;
  std::map<uint32, Entry> string_map;
  uint32 language_id;
};

// What the string-file loader changes in a context.
struct StringFileAccess {
  static void set_language(LocalStringLoader& context, uint32 language);
  static std::map<uint32, LocalStringLoader::Entry>& strings(LocalStringLoader& context);
};

// Builds a context during program start-up. A context held as a
// function-local static is otherwise registered only when its first text is
// raised, and string files written before that would lack it. Define one at
// namespace scope beside each such accessor:
//   const Qel::StringContextAtStart registered_at_start(my_strings);
class StringContextAtStart {
public:
  explicit StringContextAtStart(const LocalStringLoader& (*accessor)()) { accessor(); }
};

// Fills "%1%", "%2%" ... of a text; text without placeholders is returned
// as it is and unused arguments are ignored.
StrAsc fill_placeholders(const StrAsc& text, std::initializer_list<StrAsc> arguments);

// The context of the file utilities and data-file header checks.
const LocalStringLoader& utils_strings();

}  // namespace Qel
