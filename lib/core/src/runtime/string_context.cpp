#include "qel/core/string_context.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace Qel {

namespace {

// Zero-initialised, so valid before any static constructor runs.
std::vector<LocalStringLoader*>* context_registry = nullptr;
uint32 current_language_id = 0;

bool sorts_before(const LocalStringLoader* a, const LocalStringLoader* b) {
  const int product = a->get_product_name().compare(b->get_product_name(), false);
  if (product != 0) return product < 0;
  return a->get_context_name().compare(b->get_context_name(), false) < 0;
}

// The placeholder numbers of a text ("%3%" gives 3).
std::multiset<uint32> placeholders(const StrAsc& text) {
  std::multiset<uint32> numbers;
  const char* p = text.c_str();
  for (uint32 i = 0; i < text.length(); ++i) {
    if (p[i] != '%') continue;
    uint32 j = i + 1;
    uint32 number = 0;
    while (j < text.length() && p[j] >= '0' && p[j] <= '9' && j - i < 4)
      number = number * 10 + uint32(p[j++] - '0');
    if (j > i + 1 && j < text.length() && p[j] == '%') {
      numbers.insert(number);
      i = j;
    }
  }
  return numbers;
}

}  // namespace

StrAsc fill_placeholders(const StrAsc& text, std::initializer_list<StrAsc> arguments) {
  StrAsc result;
  const char* p = text.c_str();
  const std::vector<StrAsc> values(arguments);
  for (uint32 i = 0; i < text.length(); ++i) {
    if (p[i] == '%') {
      uint32 j = i + 1;
      uint32 number = 0;
      while (j < text.length() && p[j] >= '0' && p[j] <= '9' && j - i < 4)
        number = number * 10 + uint32(p[j++] - '0');
      if (j > i + 1 && j < text.length() && p[j] == '%' && number >= 1 &&
          number <= values.size()) {
        result += values[number - 1];
        i = j;
        continue;
      }
    }
    result += p[i];
  }
  return result;
}

LocalStringLoader::LocalStringLoader(const StrAsc& product, const StrAsc& version,
                                     const StrAsc& context, const DefaultString* table)
    : product_name(product), version_text(version), context_name(context), language_id(0) {
  for (const DefaultString* row = table; row != nullptr && row->id != 0; ++row) {
    if (string_map.count(row->id) != 0) continue;
    Entry& entry = string_map[row->id];
    entry.english_text = row->english_text == nullptr ? "" : row->english_text;
    entry.note_text = row->note_text == nullptr ? "" : row->note_text;
    entry.unmarked = row->unmarked;
  }
  if (context_registry == nullptr) context_registry = new std::vector<LocalStringLoader*>;
  auto position = context_registry->begin();
  while (position != context_registry->end() && !sorts_before(this, *position)) ++position;
  context_registry->insert(position, this);
}

LocalStringLoader::~LocalStringLoader() {
  if (context_registry == nullptr) return;
  std::erase(*context_registry, this);
  if (context_registry->empty()) {
    delete context_registry;
    context_registry = nullptr;
  }
}

const StrAsc& LocalStringLoader::operator[](uint32 id) const {
  auto found = string_map.find(id);
  if (found == string_map.end()) throw std::invalid_argument("Invalid key value");
  const Entry& entry = found->second;
  return entry.translated_text.empty() ? entry.english_text : entry.translated_text;
}

StrAsc LocalStringLoader::format(uint32 id, std::initializer_list<StrAsc> arguments) const {
  auto found = string_map.find(id);
  if (found == string_map.end()) return StrAsc();
  const Entry& entry = found->second;
  const StrAsc* text = &entry.english_text;
  if (!entry.translated_text.empty() &&
      placeholders(entry.translated_text) == placeholders(entry.english_text))
    text = &entry.translated_text;
  return fill_placeholders(*text, arguments);
}

void LocalStringLoader::clear_translations() {
  language_id = 0;
  for (auto& [id, entry] : string_map) entry.translated_text = "";
}

uint32 LocalStringLoader::get_language_id() { return current_language_id; }

std::list<LocalStringLoader*> LocalStringLoader::registered() {
  if (context_registry == nullptr) return {};
  return {context_registry->begin(), context_registry->end()};
}

void StringFileAccess::set_language(LocalStringLoader& context, uint32 language) {
  context.language_id = language;
  current_language_id = language;
}

std::map<uint32, LocalStringLoader::Entry>& StringFileAccess::strings(LocalStringLoader& context) {
  return context.string_map;
}

const LocalStringLoader& utils_strings() {
  static const LocalStringLoader::DefaultString table[] = {
      {1, "File read error", nullptr, false},
      {2, "File write error", nullptr, false},
      {4, "Unable to create %1% directory", "%1% is the directory path", false},
      {5, "%1% is not a directory", nullptr, false},
      {6, "temporary file creation failed", nullptr, false},
      {9, "Unable to parse the XML header in the file", nullptr, false},
      {10, "invalid number of fields in the environment line", nullptr, false},
      {11, "invalid file type specified", nullptr, false},
      {12, "the station names don't match", nullptr, false},
      {13, "the table names don't match", nullptr, false},
      {14, "the number of columns doesn't match", nullptr, false},
      {15, "some column names don't match", nullptr, false},
      {16, "the model numbers don't match", nullptr, false},
      {17, "the serial numbers don't match", nullptr, false},
      {18, "the OS versions don't match", nullptr, false},
      {19, "the program names don't match", nullptr, false},
      {20, "the program signatures don't match", nullptr, false},
      {21, "the number of units strings doesn't match the columns count", nullptr, false},
      {22, "the units for field %1% don't match", nullptr, false},
      {23, "the number of process strings doesn't match", nullptr, false},
      {24, "the number of process strings doesn't match the columns count", nullptr, false},
      {25, "the number of units strings doesn't match", nullptr, false},
      {26, "the process strings for field %1% don't match", nullptr, false},
      {27, "the number of data types doesn't match", nullptr, false},
      {28, "one or more data types don't match", nullptr, false},
      {29, "invalid target header", nullptr, false},
      {30, "the existing format, %1%, is not the same as the expected format, %2%", nullptr,
       false},
      {31, "the file is larger than %1% bytes", nullptr, false},
      {0, nullptr, nullptr, false}};
  static const LocalStringLoader context("mirextools", "1.23", "Qel::UtilsStrings", table);
  return context;
}

namespace {
// Registered at start-up, so that it is written with every string file.
const StringContextAtStart utils_strings_at_start(utils_strings);
}  // namespace

}  // namespace Qel
