#include "qel/core/data_file_headers.h"
#include "qel/core/strings.h"

#include "qel/core/csv.h"
#include "qel/core/exceptions.h"
#include "qel/core/file_utils.h"
#include "qel/core/string_context.h"
#include "qel/core/utils.h"
#include "qel/xml/element.h"

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace Qel {

namespace {

constexpr uint32 sample_size = 1024;

enum TextId : uint32 {
  text_head_unreadable = 9,
  text_environment_fields = 10,
  text_file_type = 11,
  text_station = 12,
  text_table = 13,
  text_column_count = 14,
  text_column_names = 15,
  text_model = 16,
  text_serial = 17,
  text_os = 18,
  text_program_name = 19,
  text_program_signature = 20,
  text_units_columns = 21,
  text_units_field = 22,
  text_process_count = 23,
  text_process_columns = 24,
  text_units_count = 25,
  text_process_field = 26,
  text_type_count = 27,
  text_types = 28,
  text_target = 29,
  text_other_format = 30,
  text_too_large = 31,
};

const StrAsc& text(uint32 id) { return utils_strings()[id]; }

// A failed comparison: the outcome becomes -3 with this text.
[[noreturn]] void fail(uint32 id) { throw MsgExcept(text(id)); }

// The outcome and message of one comparison.
class Outcome {
public:
  explicit Outcome(StrAsc* message) : message_(message) {}
  void differ(int32 value, const StrAsc& what) {
    outcome_ = value;
    if (message_ == nullptr) return;
    if (!message_->empty()) *message_ += ",";
    *message_ += what;
  }
  int32 value() const { return outcome_; }

private:
  StrAsc* message_;
  int32 outcome_ = 1;
};

template <class Compare>
int32 guarded(StrAsc* message, Compare compare) {
  try {
    return compare();
  } catch (const std::exception& error) {
    if (message != nullptr) *message = error.what();
    return -3;
  }
}

// The lines of the existing file and of the target header.
struct HeaderLines {
  HeaderLines(std::FILE* file, const void* target, uint32 length)
      : file(file), target(std::string(static_cast<const char*>(target), length)) {}
  void read(CsvRec& existing, CsvRec& wanted) {
    existing.read(file);
    wanted.read(target);
  }
  std::FILE* file;
  std::istringstream target;
};

void compare_names(HeaderLines& lines, CsvRec& existing, CsvRec& wanted) {
  lines.read(existing, wanted);
  if (existing.size() != wanted.size()) fail(text_column_count);
  for (size_t i = 0; i < existing.size(); ++i)
    if (!Qel::same_ignoring_case(existing[i], wanted[i])) fail(text_column_names);
}

// Units or process strings, one per column.
void compare_per_column(HeaderLines& lines, const CsvRec& names, Outcome& outcome,
                        uint32 count_text, uint32 columns_text, uint32 field_text,
                        bool skip_record_columns) {
  CsvRec existing, wanted;
  lines.read(existing, wanted);
  if (existing.size() != wanted.size()) fail(count_text);
  if (existing.size() != names.size()) fail(columns_text);
  for (size_t i = 0; i < names.size(); ++i) {
    if (skip_record_columns &&
        (Qel::same_ignoring_case(names[i], StrAsc("TIMESTAMP")) || Qel::same_ignoring_case(names[i], StrAsc("RECORD"))))
      continue;
    if (!Qel::same_ignoring_case(existing[i], wanted[i]))
      outcome.differ(3, utils_strings().format(field_text, {names[i]}));
  }
}

int32 compare_table_header(std::FILE* file, const void* target, uint32 length, StrAsc* message,
                           const char* format, bool binary) {
  return guarded(message, [&] {
    Outcome outcome(message);
    HeaderLines lines(file, target, length);
    CsvRec existing, wanted;
    lines.read(existing, wanted);
    if (existing.size() < 8 || wanted.size() < 8) fail(text_environment_fields);
    if (!Qel::same_ignoring_case(existing[0], StrAsc(format)) || !Qel::same_ignoring_case(wanted[0], StrAsc(format)))
      fail(text_file_type);
    const uint32 identity[] = {text_model, text_serial, text_os, text_program_name,
                               text_program_signature};
    for (uint32 i = 0; i < 5; ++i)
      if (!Qel::same_ignoring_case(existing[2 + i], wanted[2 + i])) outcome.differ(2, text(identity[i]));
    if (!Qel::same_ignoring_case(existing[1], wanted[1])) outcome.differ(3, text(text_station));
    if (!Qel::same_ignoring_case(existing[7], wanted[7])) outcome.differ(3, text(text_table));
    CsvRec names, target_names;
    compare_names(lines, names, target_names);
    compare_per_column(lines, names, outcome, text_units_count, text_units_columns,
                       text_units_field, !binary);
    compare_per_column(lines, names, outcome, text_process_count, text_process_columns,
                       text_process_field, !binary);
    if (binary) {
      CsvRec types, target_types;
      lines.read(types, target_types);
      if (types.size() != target_types.size()) fail(text_type_count);
      for (size_t i = 0; i < types.size(); ++i)
        if (!Qel::same_ignoring_case(types[i], target_types[i])) fail(text_types);
    }
    return outcome.value();
  });
}

Xml::ElementPtr parse_head(const std::string& text) {
  std::istringstream in(text);
  Xml::ElementPtr head(new Xml::Element(u"head"));
  head->input(in);
  return head;
}

// A child's character data, or nothing when the child is missing.
bool child_text(StrAsc& out, const Xml::ElementPtr& parent, const char16_t* name) {
  auto found = parent->find_elem_iter(name);
  if (found == parent->end()) return false;
  out = (*found)->get_cdata_str();
  return true;
}

void compare_optional(Outcome& outcome, bool in_existing, const StrAsc& existing,
                      bool in_wanted, const StrAsc& wanted, int32 value, const StrAsc& what) {
  if (!in_existing && !in_wanted) return;
  if (in_existing != in_wanted || !Qel::same_ignoring_case(existing, wanted)) outcome.differ(value, what);
}

}  // namespace

const char* get_data_file_type_name(uint32 code) {
  static const char* const names[] = {"unknown", "TQACI1", "TQA5", "TQB1",     "TQB2",
                                      "TQB3",    "QELXML", "CSV",  "PRINTABLE", "BINARY"};
  return code < 10 ? names[code] : names[0];
}

uint32 detect_data_file_type(std::FILE* file, uint64* data_end) {
  uint8 sample[sample_size];
  file_seek(file, 0, SEEK_SET);
  const uint32 n = uint32(std::fread(sample, 1, sample_size, file));
  const int64 length = get_file_length(file);
  if (data_end != nullptr) *data_end = length < 0 ? 0 : uint64(length);
  uint32 i = 0;
  while (i < n && std::isspace(sample[i])) ++i;
  if (i >= n) return data_file_unknown;
  const uint8 c = sample[i];
  if (c == '"') {
    StrAsc token;
    for (uint32 j = i + 1; j < n && sample[j] != '"'; ++j) token += char(sample[j]);
    if (token == "TQACI1" || token == "TQAQEL" || token == "TQARI1") return data_file_tqaci1;
    if (token == "TQA5") return data_file_tqa5;
    if (token == "TQB1") return data_file_tqb1;
    if (token == "TQB2") return data_file_tqb2;
    if (token == "TQB3") return data_file_tqb3;
    if (!token.empty() && std::isdigit(uint8(token[0]))) return data_file_csv;
    return data_file_unknown;
  }
  if (std::isdigit(c) || c == ',') {
    for (uint32 j = i; j < n; ++j) {
      if (sample[j] == ' ') return data_file_printable;
      if (sample[j] == ',') return data_file_csv;
    }
    return data_file_unknown;
  }
  if (c == '<') {
    if (find_bytes(sample, n, reinterpret_cast<const uint8*>("<qelxml"), 7) >= n)
      return data_file_unknown;
    if (data_end != nullptr && length >= 0) {
      const int64 start = length > int64(sample_size) ? length - int64(sample_size) : 0;
      file_seek(file, start, SEEK_SET);
      const uint32 tail = uint32(std::fread(sample, 1, sample_size, file));
      const uint32 at = find_bytes(sample, tail, reinterpret_cast<const uint8*>("</data>"), 7);
      if (at < tail) *data_end = uint64(start) + at;
    }
    return data_file_qelxml;
  }
  return i + 2 < n ? data_file_binary : data_file_unknown;
}

int32 detect_data_file_type(const char* file_name, uint64* data_end) {
  std::FILE* file = open_file(file_name, "rb");
  if (file == nullptr) return -1;
  const uint32 type = detect_data_file_type(file, data_end);
  std::fclose(file);
  return int32(type);
}

int32 compare_tqaci1_header(std::FILE* file, const void* target, uint32 length,
                            StrAsc* message) {
  return guarded(message, [&] {
    Outcome outcome(message);
    HeaderLines lines(file, target, length);
    CsvRec existing, wanted;
    lines.read(existing, wanted);
    if (existing.size() < 3 || wanted.size() < 3) fail(text_environment_fields);
    if (!Qel::same_ignoring_case(existing[0], StrAsc("TQACI1")) ||
        !Qel::same_ignoring_case(wanted[0], StrAsc("TQACI1")))
      fail(text_file_type);
    if (!Qel::same_ignoring_case(existing[1], wanted[1])) outcome.differ(3, text(text_station));
    if (!Qel::same_ignoring_case(existing[2], wanted[2])) outcome.differ(3, text(text_table));
    CsvRec names, target_names;
    compare_names(lines, names, target_names);
    return outcome.value();
  });
}

int32 compare_tqa5_header(std::FILE* file, const void* target, uint32 length, StrAsc* message) {
  return compare_table_header(file, target, length, message, "TQA5", false);
}

int32 compare_tqb1_header(std::FILE* file, const void* target, uint32 length, StrAsc* message) {
  return compare_table_header(file, target, length, message, "TQB1", true);
}

void read_qelxml_head(StrAsc& head, std::FILE* file) {
  head = "";
  StrAsc token;
  int state = 0;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    const char ch = char(c);
    const bool blank = std::isspace(uint8(ch)) != 0;
    switch (state) {
      case 0:
        if (ch == '<') {
          token = "<";
          state = 1;
        }
        break;
      case 1:
        if (ch != '>' && !blank) {
          token += ch;
        } else if (token == "<head") {
          head = token;
          head += ch;
          token = "";
          state = 2;
        } else {
          token = "";
          state = 0;
        }
        break;
      case 2:
        head += ch;
        if (ch == '<') {
          token = "<";
          state = 3;
        }
        break;
      case 3:
        head += ch;
        if (ch == '/') {
          token += ch;
          state = 4;
        } else if (!blank) {
          state = 2;
        }
        break;
      case 4:
        head += ch;
        if (ch == '>') {
          state = token == "</head" ? 5 : 2;
          token = "";
        } else if (!blank) {
          token += ch;
        }
        break;
      default:
        break;
    }
    if (state == 5) {
      std::fgetc(file);  // the reader stops one character further on
      return;
    }
  }
  throw MsgExcept(text(text_head_unreadable));
}

int32 compare_qelxml_header(std::FILE* file, const void* target, uint32 length,
                            StrAsc* message) {
  return guarded(message, [&] {
    Outcome outcome(message);
    StrAsc head_text;
    read_qelxml_head(head_text, file);
    const Xml::ElementPtr existing = parse_head(head_text.to_string());
    const uint8* bytes = static_cast<const uint8*>(target);
    const uint32 at = find_bytes(bytes, length, reinterpret_cast<const uint8*>("<head"), 5);
    if (at >= length) fail(text_target);
    const Xml::ElementPtr wanted =
        parse_head(std::string(reinterpret_cast<const char*>(bytes) + at, length - at));

    const Xml::ElementPtr env = existing->find_elem(u"environment");
    const Xml::ElementPtr target_env = wanted->find_elem(u"environment");
    if (!Qel::same_ignoring_case(env->find_elem(u"station-name")->get_cdata_str(),
                                 target_env->find_elem(u"station-name")->get_cdata_str()))
      outcome.differ(3, text(text_station));
    if (!Qel::same_ignoring_case(env->find_elem(u"table-name")->get_cdata_str(),
                                 target_env->find_elem(u"table-name")->get_cdata_str()))
      outcome.differ(3, text(text_table));
    struct Identity {
      const char16_t* name;
      uint32 text_id;
      int32 value;
    };
    for (const Identity& field : {Identity{u"model", text_model, 3},
                                  Identity{u"serial-no", text_serial, 2},
                                  Identity{u"os-version", text_os, 2},
                                  Identity{u"dld-name", text_program_name, 2},
                                  Identity{u"dld-sig", text_program_signature, 2}}) {
      StrAsc a, b;
      const bool in_a = child_text(a, env, field.name);
      const bool in_b = child_text(b, target_env, field.name);
      compare_optional(outcome, in_a, a, in_b, b, field.value, text(field.text_id));
    }
    const Xml::ElementPtr fields = existing->find_elem(u"fields");
    const Xml::ElementPtr target_fields = wanted->find_elem(u"fields");
    if (fields->size() != target_fields->size()) fail(text_column_count);
    auto other = target_fields->begin();
    for (const Xml::ElementPtr& field : *fields) {
      const Xml::ElementPtr& wanted_field = *other++;
      const StrAsc name = field->get_attr_str(u"name");
      if (!Qel::same_ignoring_case(name, wanted_field->get_attr_str(u"name"))) fail(text_column_names);
      if (!Qel::same_ignoring_case(field->get_attr_str(u"type"), wanted_field->get_attr_str(u"type"))) fail(text_types);
      for (const auto& [attribute, text_id] :
           {std::pair{u"units", text_units_field}, std::pair{u"process", text_process_field}}) {
        const bool in_a = field->has_attribute(attribute);
        const bool in_b = wanted_field->has_attribute(attribute);
        compare_optional(outcome, in_a, in_a ? field->get_attr_str(attribute) : StrAsc(), in_b,
                         in_b ? wanted_field->get_attr_str(attribute) : StrAsc(), 3,
                         utils_strings().format(text_id, {name}));
      }
    }
    return outcome.value();
  });
}

int32 check_data_file_header(const char* file_name, uint32 expected_type,
                             const void* target_header, uint32 target_length, uint64* data_end,
                             StrAsc* message, int64 size_limit) {
  std::FILE* file = open_file(file_name, "rb");
  if (file == nullptr) return -1;
  int32 outcome;
  const int64 length = get_file_length(file);
  if (size_limit > 0 && length >= size_limit) {
    if (message != nullptr)
      *message = utils_strings().format(text_too_large, {StrAsc(std::to_string(size_limit))});
    outcome = -5;
  } else {
    const uint32 type = detect_data_file_type(file, data_end);
    if (type != expected_type) {
      if (message != nullptr)
        *message = utils_strings().format(text_other_format,
                                          {StrAsc(get_data_file_type_name(type)),
                                           StrAsc(get_data_file_type_name(expected_type))});
      outcome = -2;
    } else {
      file_seek(file, 0, SEEK_SET);
      switch (type) {
        case data_file_tqaci1:
          outcome = compare_tqaci1_header(file, target_header, target_length, message);
          break;
        case data_file_tqa5:
          outcome = compare_tqa5_header(file, target_header, target_length, message);
          break;
        case data_file_tqb1:
          outcome = compare_tqb1_header(file, target_header, target_length, message);
          break;
        case data_file_qelxml:
          outcome = compare_qelxml_header(file, target_header, target_length, message);
          break;
        case data_file_tqb2:
        case data_file_tqb3:
          outcome = -4;
          break;
        case data_file_unknown:
          outcome = 0;
          break;
        default:
          outcome = 1;
          break;
      }
    }
  }
  std::fclose(file);
  return outcome;
}

}  // namespace Qel
