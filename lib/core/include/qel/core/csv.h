// One record of comma-separated fields.
#pragma once

#include "qel/core/strings.h"

#include <cstdio>
#include <iosfwd>
#include <vector>

namespace Qel {

// Reads one line: commas separate fields, double quotes group text that
// holds commas (they are not stored), a backslash makes the next character
// literal, carriage returns are dropped. Remembers which fields were quoted.
template <class Str, class Char>
class BasicCsvRec : public std::vector<Str> {
public:
  BasicCsvRec() = default;
  virtual ~BasicCsvRec() = default;

  // True when the stored field of that index contained a quoted stretch.
  bool was_quoted(uint32 index) const;
  int32 get_field_count() const { return field_count_; }

protected:
  void reset();
  // Processes one character; true when it ends the record.
  bool process(Char c, int32 max_fields);
  int32 finish(int32 max_fields);

private:
  void end_field(int32 max_fields);

  Char previous_ = 0;
  bool in_quotes_ = false;
  Str field_;
  int32 field_count_ = 0;
  std::vector<uint32> quoted_fields_;
  bool field_quoted_ = false;
  bool comma_seen_ = false;
};

class CsvRec : public BasicCsvRec<StrAsc, char> {
public:
  // Reads one record; returns the number of fields seen (also those past
  // max_fields, which are not stored).
  int32 read(std::istream& in, int32 max_fields = -1);
  int32 read(std::FILE* in, int32 max_fields = -1);
};

class CsvRecUni : public BasicCsvRec<StrUni, char16_t> {
public:
  int32 read(std::wistream& in, int32 max_fields = -1);
};

}  // namespace Qel
