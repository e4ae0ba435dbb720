#include "qel/core/csv.h"

#include <algorithm>
#include <istream>

namespace Qel {

template <class Str, class Char>
bool BasicCsvRec<Str, Char>::was_quoted(uint32 index) const {
  return std::binary_search(quoted_fields_.begin(), quoted_fields_.end(), index);
}

template <class Str, class Char>
void BasicCsvRec<Str, Char>::reset() {
  this->clear();
  quoted_fields_.clear();
  previous_ = 0;
  in_quotes_ = false;
  field_quoted_ = false;
  comma_seen_ = false;
  field_count_ = 0;
  field_.clear();
}

template <class Str, class Char>
void BasicCsvRec<Str, Char>::end_field(int32 max_fields) {
  ++field_count_;
  if (max_fields < 0 || field_count_ <= max_fields) {
    this->push_back(field_);
    if (field_quoted_) quoted_fields_.push_back(uint32(this->size() - 1));
  }
  field_quoted_ = false;
  field_.clear();
  comma_seen_ = true;
}

template <class Str, class Char>
bool BasicCsvRec<Str, Char>::process(Char c, int32 max_fields) {
  bool record_ended = false;
  if (previous_ == Char('\\')) {
    field_.append(c);
    // An escaped backslash escapes the character after it as well.
    previous_ = c;
    return false;
  }
  if (c == Char('\n')) {
    record_ended = true;
  } else if (c == Char('\r') || c == Char('\\')) {
    // dropped; a backslash makes the next character literal
  } else if (c == Char('"')) {
    in_quotes_ = !in_quotes_;
    if (in_quotes_) field_quoted_ = true;
  } else if (c == Char(',') && !in_quotes_) {
    end_field(max_fields);
  } else {
    field_.append(c);
  }
  previous_ = c;
  return record_ended;
}

template <class Str, class Char>
int32 BasicCsvRec<Str, Char>::finish(int32 max_fields) {
  end_field(max_fields);
  return field_count_;
}

template class BasicCsvRec<StrAsc, char>;
template class BasicCsvRec<StrUni, char16_t>;

int32 CsvRec::read(std::istream& in, int32 max_fields) {
  reset();
  char c;
  while (in.get(c))
    if (process(c, max_fields)) break;
  return finish(max_fields);
}

int32 CsvRec::read(std::FILE* in, int32 max_fields) {
  reset();
  char c;
  while (std::fread(&c, 1, 1, in) == 1)
    if (process(c, max_fields)) break;
  return finish(max_fields);
}

int32 CsvRecUni::read(std::wistream& in, int32 max_fields) {
  reset();
  wchar_t c;
  while (in.get(c)) {
    const auto code = static_cast<uint32>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {
      // Characters above U+FFFF are stored as surrogate pairs.
      process(char16_t(0xD800 | ((code - 0x10000) >> 10)), max_fields);
      if (process(char16_t(0xDC00 | ((code - 0x10000) & 0x3FF)), max_fields)) break;
    } else if (process(char16_t(code), max_fields)) {
      break;
    }
  }
  return finish(max_fields);
}

}  // namespace Qel
