// Loading translations from string files and writing the English ones.
#include "qel/core/file_system.h"
#include "qel/core/strings.h"
#include "qel/core/file_utils.h"
#include "qel/core/languages.h"
#include "qel/core/string_context.h"
#include "qel/core/utils.h"
#include "qel/platform/files.h"
#include "qel/xml/element.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Qel {

namespace {

using Contexts = std::vector<LocalStringLoader*>;

// Runs of consecutive contexts whose key (product or context name) is equal.
std::vector<Contexts> runs(const Contexts& contexts, bool by_product) {
  std::vector<Contexts> result;
  for (LocalStringLoader* context : contexts) {
    const StrAsc& key = by_product ? context->get_product_name() : context->get_context_name();
    if (result.empty() ||
        !Qel::same_ignoring_case(
            by_product ? result.back().front()->get_product_name() : result.back().front()->get_context_name(), key))
      result.emplace_back();
    result.back().push_back(context);
  }
  return result;
}

StrAsc product_folder(const StrAsc& base, const StrAsc& product, const StrAsc& version) {
  StrAsc folder = base;
  if (folder.last() != '/' && folder.last() != '\\') folder += '/';
  folder += product;
  folder += '/';
  folder += version;
  return folder;
}

// The string files of a folder, each given to the handler as its bytes.
template <class Handler>
void for_each_string_file(const StrAsc& folder, Handler handler) {
  std::list<Win32::FileSystemObject> entries;
  Win32::FileSystemObject(folder.c_str()).get_children(entries, "*.str");
  for (const Win32::FileSystemObject& entry : entries) {
    if (!entry.exists || entry.is_directory()) continue;
    StrAsc name;
    entry.get_complete_name(name);
    try {
      Win32::ReadOnlyFileMapping mapping(name.c_str());
      const uint64 size = mapping.get_file_size();
      if (size > 0xFFFFFFFFull) continue;
      const void* bytes = mapping.open_view(0, 0, 0);
      handler(static_cast<const char*>(bytes), uint32(size));
    } catch (const std::exception&) {
      // A file that cannot be read or parsed is left at that point.
    }
  }
}

// The value of an attribute in a start tag: from one byte after "=" to the
// next quote or the end of the tag.
bool header_value(std::string& value, const char* tag, uint32 length, const char* name) {
  const uint32 name_length = uint32(std::strlen(name));
  const uint32 at = find_bytes(reinterpret_cast<const uint8*>(tag), length,
                               reinterpret_cast<const uint8*>(name), name_length);
  if (at >= length) return false;
  uint32 start = at + name_length + 1;
  value.clear();
  while (start < length && tag[start] != '\'' && tag[start] != '"') value += tag[start++];
  return true;
}

void apply_file(const Contexts& run, const char* bytes, uint32 length, uint32 language) {
  std::istringstream in(std::string(bytes, length));
  Xml::Element root;
  root.input(in);
  const std::vector<Contexts> name_runs = runs(run, false);
  for (const Xml::ElementPtr& group : root) {
    if (!(group->get_name() == StrUni(u"group"))) continue;
    const StrAsc group_name = group->get_attr_str(u"name");
    const Contexts* targets = nullptr;
    for (const Contexts& name_run : name_runs)
      if (Qel::same_ignoring_case(name_run.front()->get_context_name(), group_name)) targets = &name_run;
    if (targets == nullptr) continue;
    for (const Xml::ElementPtr& string : *group) {
      auto translated = string->find_elem_iter(u"translated");
      if (translated == string->end()) continue;
      const StrAsc text = (*translated)->get_cdata_str();
      const uint32 id = string->get_attr_uint4(u"name");
      for (LocalStringLoader* context : *targets) {
        auto& strings = StringFileAccess::strings(*context);
        auto entry = strings.find(id);
        if (entry != strings.end()) entry->second.translated_text = text;
        StringFileAccess::set_language(*context, language);
      }
    }
  }
}

Xml::ElementPtr make_tree(const Contexts& run, uint32 language, bool pseudo) {
  Xml::ElementPtr root(new Xml::Element(u"stringfile"));
  root->set_attr_str(u"product", run.front()->get_product_name());
  root->set_attr_str(u"version", run.front()->get_version_text());
  root->set_attr_uint4(u"languageid", language);
  for (const Contexts& name_run : runs(run, false)) {
    Xml::ElementPtr group = root->add_element(u"group");
    group->set_attr_str(u"name", name_run.front()->get_context_name());
    for (LocalStringLoader* context : name_run) {
      for (const auto& [id, entry] : context->get_strings()) {
        Xml::ElementPtr string = group->add_element(u"string");
        string->set_attr_uint4(u"name", id);
        string->add_element(u"english", StrUni(entry.english_text));
        StrAsc translated;
        if (pseudo) {
          translated = entry.english_text;
          if (!entry.unmarked) {
            translated += "_";
            translated += StrAsc(std::to_string(id));
          }
        }
        string->add_element(u"translated", StrUni(translated));
        string->add_element(u"context", StrUni(entry.note_text));
      }
    }
  }
  return root;
}

// Written under a temporary name and renamed into place, so that a failed
// write leaves the earlier file whole. A file that cannot be written is not
// reported: the writer goes on with the next one.
void write_tree(const StrAsc& file_name, const Xml::ElementPtr& root) {
  std::ostringstream out;
  out << "<?xml version='1.0'?>\r\n";
  root->output(out, true, 0, true, false);
  out << "\r\n\r\n";
  qel::platform::write_file_atomically(native_path(file_name.c_str()), out.str(), 0644, nullptr);
}

}  // namespace


bool LocalStringLoader::read_file_header(FileHeader& header, const void* bytes, uint32 length) {
  header.product_name = "";
  header.version_text = "";
  header.language_id = 0;
  const uint8* data = static_cast<const uint8*>(bytes);
  const uint32 start = find_bytes(data, length, reinterpret_cast<const uint8*>("<stringfile"), 11);
  if (start >= length) return false;
  const uint32 end = find_bytes(data + start, length - start, reinterpret_cast<const uint8*>(">"), 1);
  if (end >= length - start) return false;
  const char* tag = reinterpret_cast<const char*>(data + start);
  std::string product, version, language;
  if (!header_value(product, tag, end, "product=") ||
      !header_value(version, tag, end, "version=") ||
      !header_value(language, tag, end, "languageid="))
    return false;
  header.product_name = StrAsc(product);
  header.version_text = StrAsc(version);
  header.language_id = uint32(std::strtoul(language.c_str(), nullptr, 10));
  return true;
}

void LocalStringLoader::load_string_files(const StrAsc& base_folder, uint32 wanted) {
  const std::list<LocalStringLoader*> all = registered();
  const Contexts contexts(all.begin(), all.end());
  for (LocalStringLoader* context : contexts) context->clear_translations();
  for (const Contexts& run : runs(contexts, true)) {
    LocalStringLoader* first = run.front();
    const StrAsc folder =
        product_folder(base_folder, first->get_product_name(), first->get_version_text());
    for_each_string_file(folder, [&](const char* bytes, uint32 length) {
      FileHeader header;
      if (!read_file_header(header, bytes, length)) return;
      const uint32 language = header.language_id;
      if (language != wanted && (language & 0x3FF) != (wanted & 0x3FF)) return;
      if (!language_id_matches(wanted, language, first->get_context_language_id())) return;
      if (!Qel::same_ignoring_case(header.version_text, first->get_version_text())) return;
      apply_file(run, bytes, length, language);
    });
  }
}

void LocalStringLoader::write_string_files(const StrAsc& base_folder, bool pseudo_translation) {
  const std::list<LocalStringLoader*> all = registered();
  const Contexts contexts(all.begin(), all.end());
  for (const Contexts& run : runs(contexts, true)) {
    LocalStringLoader* first = run.front();
    const StrAsc folder =
        product_folder(base_folder, first->get_product_name(), first->get_version_text());
    create_nested_dir(folder.c_str());
    StrAsc stem = folder;
    stem += '/';
    stem += first->get_product_name();
    stem += "_";
    stem += first->get_version_text();
    write_tree(stem + "_english.str", make_tree(run, 1033, false));
    if (pseudo_translation) write_tree(stem + "_sp-ar.str", make_tree(run, 11274, true));
  }
}

void LocalStringLoader::list_languages(std::list<uint32>& languages, const StrAsc& product_name,
                                       const StrAsc& version_text, const StrAsc& base_folder) {
  languages.clear();
  languages.push_back(1033);
  const std::list<LocalStringLoader*> all = registered();
  for_each_string_file(
      product_folder(base_folder, product_name, version_text),
      [&](const char* bytes, uint32 length) {
        FileHeader header;
        if (!read_file_header(header, bytes, length)) return;
        for (uint32 known : languages)
          if (known == header.language_id) return;
        for (LocalStringLoader* context : all) {
          if (!Qel::same_ignoring_case(context->get_product_name(), header.product_name)) continue;
          if (Qel::same_ignoring_case(context->get_version_text(), header.version_text))
            languages.push_back(header.language_id);
          return;
        }
      });
}

}  // namespace Qel
