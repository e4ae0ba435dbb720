#include "qel/json/json.h"

#include <charconv>
#include <typeinfo>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qel/core/float_text.h"
#include "../xml/text_util.h"

namespace Qel::Json {

namespace {

constexpr int end_of_input = -1;

// Reads one character and counts it.
inline int get(std::streambuf* sb, std::istream& in, uint32_t* row, uint32_t* column) {
  const int c = sb->sbumpc();
  if (c == std::char_traits<char>::eof()) {
    in.setstate(std::ios::eofbit);
    return end_of_input;
  }
  if (column != nullptr) ++*column;
  if (row != nullptr && c == '\n') {
    if (column != nullptr) *column = 0;
    ++*row;
  }
  return c;
}

// Counts a run of characters taken without get, the way get counts them.
void count_run(const char* p, const char* q, uint32_t* row, uint32_t* column) {
  // as in get, a line break resets the column only where lines are counted
  const XmlDetail::LineBreaks breaks =
      row != nullptr ? XmlDetail::find_line_breaks(p, q) : XmlDetail::LineBreaks();
  if (row != nullptr) *row += breaks.count;
  if (column == nullptr) return;
  if (breaks.last != nullptr) *column = uint32_t(q - breaks.last - 1);
  else *column += uint32_t(q - p);
}

inline bool is_space(int c) { return c != end_of_input && XmlDetail::is_space(c); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool ends_scalar(int c) { return is_space(c) || c == ',' || c == ']' || c == '}'; }

[[noreturn]] void fail(const char* detail, const uint32_t* row, const uint32_t* column) {
  throw parse_exception(StrAsc(detail), row, column);
}

// Counts the nesting of arrays and objects being read on this thread.
class DepthGuard {
public:
  DepthGuard(const uint32_t* row, const uint32_t* column) {
    if (++depth_ > max_depth) {
      --depth_;
      fail("nesting too deep", row, column);
    }
  }
  ~DepthGuard() { --depth_; }

private:
  static thread_local int depth_;
};
thread_local int DepthGuard::depth_ = 0;

// A new value of the kind that c starts, or null when c starts none.
ValueBase* value_for(int c) {
  switch (c) {
    case '"': return new String;
    case '[': return new Array;
    case '{': return new Object;
    case 't': case 'f': return new Boolean;
    case 'n': return new Null;
    default:
      if (is_digit(c) || c == '+' || c == '-' || c == '.') return new Number;
      return nullptr;
  }
}

void indent(std::ostream& out, int32_t level) {
  out << '\n';
  for (int32_t i = 0; i < level; ++i) out << "  ";
}

}  // namespace

parse_exception::parse_exception(const StrAsc& detail, const uint32_t* row,
                                 const uint32_t* column) {
  std::string text = "JSON Parsing Exception";
  if (row != nullptr && column != nullptr)
    text += " at (" + std::to_string(*row + 1) + ", " + std::to_string(*column + 1) + ")";
  text += ": ";
  text.append(detail.storage(), detail.length());
  message_ = StrAsc(text);
}

// ---- writing

template <typename Stream, typename Char> static void escape_to(Stream& out, const StrUni& text) {
  const auto flags = out.flags();
  static const char hex[] = "0123456789abcdef";
  for (char16_t c : text) {
    const char* escape = nullptr;
    switch (c) {
      case 0x08: escape = "\\b"; break;
      case 0x09: escape = "\\t"; break;
      case 0x0A: escape = "\\n"; break;
      case 0x0C: escape = "\\f"; break;
      case 0x0D: escape = "\\r"; break;
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      default: break;
    }
    if (escape != nullptr) {
      for (; *escape != 0; ++escape) out.put(Char(*escape));
    } else if (c < 32 || c > 126) {
      const char text4[] = {'\\', 'u', hex[c >> 12], hex[(c >> 8) & 15], hex[(c >> 4) & 15],
                            hex[c & 15]};
      for (char t : text4) out.put(Char(t));
    } else {
      out.put(Char(c));
    }
  }
  out.flags(flags);
}

void format_string(std::ostream& out, const StrUni& text) { escape_to<std::ostream, char>(out, text); }
void format_string(std::wostream& out, const StrUni& text) {
  escape_to<std::wostream, wchar_t>(out, text);
}

static void write_quoted(std::ostream& out, const StrAsc& utf8) {
  StrUni wide;
  wide.append_utf8(utf8);
  out.put('"');
  format_string(out, wide);
  out.put('"');
}

void Null::format(std::ostream& out, bool, int32_t) const { out << "null"; }
void Boolean::format(std::ostream& out, bool, int32_t) const { out << (value_ ? "true" : "false"); }
void Number::format(std::ostream& out, bool, int32_t) const {
  Qel::float_to_stream(out, value_, 15, true);
}
void String::format(std::ostream& out, bool, int32_t) const { write_quoted(out, value_); }

void Date::format(std::ostream& out, bool, int32_t) const {
  value_.format(out, StrAsc("\"%Y-%m-%dT%H:%M:%S%x\""));
}

void Array::format(std::ostream& out, bool pretty, int32_t level) const {
  out << '[';
  for (auto it = elements_.begin(); it != elements_.end(); ++it) {
    if (it != elements_.begin()) out << ',';
    if (pretty) indent(out, level + 1);
    if (it->get_rep() == nullptr) out << "null";
    else (*it)->format(out, pretty, level + 1);
  }
  if (pretty) indent(out, level);
  out << ']';
}

void Object::format(std::ostream& out, bool pretty, int32_t level) const {
  out << '{';
  for (auto it = properties_.begin(); it != properties_.end(); ++it) {
    if (it != properties_.begin()) out << ',';
    if (pretty) indent(out, level + 1);
    write_quoted(out, it->first);
    out << ": ";
    if (it->second.get_rep() == nullptr) out << "null";
    else it->second->format(out, pretty, level + 1);
  }
  if (pretty) indent(out, level);
  out << '}';
}

// ---- copying and properties

ValueBase* Array::clone() const {
  Array* copy = new Array;
  try {
    for (const auto& e : elements_) copy->elements_.push_back(ValuePtr(e->clone()));
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

ValueBase* Object::clone() const {
  Object* copy = new Object;
  try {
    for (const auto& [name, value] : properties_)
      copy->properties_.emplace_back(name, ValuePtr(value->clone()));
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

Object::iterator Object::find(const StrAsc& name) {
  for (auto it = properties_.begin(); it != properties_.end(); ++it) {
    if (it->first.length() == name.length() && it->first.compare(name, false) == 0) return it;
  }
  return properties_.end();
}

Object::const_iterator Object::find(const StrAsc& name) const {
  return const_cast<Object*>(this)->find(name);
}

ValuePtr& Object::operator[](const StrAsc& name) {
  auto it = find(name);
  if (it != properties_.end()) return it->second;
  properties_.emplace_back(name, ValuePtr());
  return properties_.back().second;
}

const ValuePtr& Object::at(const StrAsc& name) const {
  auto it = find(name);
  if (it == properties_.end()) throw std::out_of_range("property does not exist");
  return it->second;
}

void Object::erase(const StrAsc& name) {
  auto it = find(name);
  if (it != properties_.end()) properties_.erase(it);
}

Object::iterator Object::set_property(const StrAsc& name, const ValuePtr& value, bool replace) {
  if (replace) {
    auto it = find(name);
    if (it != properties_.end()) {
      it->second = value;
      return it;
    }
  }
  properties_.emplace_back(name, value);
  return std::prev(properties_.end());
}

Qel::LgrDate Object::get_date(const StrAsc& name) const {
  const ValuePtr& value = at(name);
  if (const auto* text = dynamic_cast<const String*>(value.get_rep()))
    return Qel::LgrDate::from_str(text->get_value().c_str());
  if (value.get_rep() == nullptr) throw Qel::SharedPtrException<Date>();
  const auto* date = dynamic_cast<const Date*>(value.get_rep());
  if (date == nullptr) throw std::bad_cast();
  return date->get_value();
}

// ---- reading

char Null::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  std::streambuf* sb = in.rdbuf();
  // the characters of the literal are not counted
  int c = static_cast<unsigned char>(first);
  if (is_space(c)) {
    do c = get(sb, in, nullptr, nullptr);
    while (is_space(c));
  }
  if (c != 'n') fail("invalid null syntax", row, column);
  for (char letter : {'u', 'l', 'l'}) {
    if (get(sb, in, nullptr, nullptr) != letter) fail("invalid null syntax", row, column);
  }
  c = get(sb, in, nullptr, nullptr);
  if (!ends_scalar(c)) fail("invalid null syntax", row, column);
  return char(c);
}

char Boolean::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  std::streambuf* sb = in.rdbuf();
  int c = static_cast<unsigned char>(first);
  if (is_space(c)) {
    c = get(sb, in, row, column);
    if (c != 't' && c != 'f') fail("invalid boolean syntax", row, column);
  } else if (c != 't' && c != 'f') {
    fail("invalid character before a boolean", row, column);
  }
  const bool value = c == 't';
  for (const char* rest = value ? "rue" : "alse"; *rest != 0; ++rest) {
    if (get(sb, in, row, column) != *rest) fail("invalid boolean syntax", row, column);
  }
  c = get(sb, in, row, column);
  if (!ends_scalar(c)) fail("invalid boolean syntax", row, column);
  value_ = value;
  return char(c);
}

char Number::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  enum { before_number, after_sign, integer, fraction, exponent, exponent_sign, exponent_digits };
  std::streambuf* sb = in.rdbuf();
  std::string text;
  auto append = [&](int c) { text += char(c); };
  int state;
  const int f = static_cast<unsigned char>(first);
  if (f == '+' || f == '-') state = after_sign;
  else if (is_digit(f)) state = integer;
  else if (f == '.') state = fraction;
  else if (f == 0 || is_space(f)) state = before_number;
  else fail("invalid start of number", row, column);
  if (f != 0) append(f);

  int c;
  for (;;) {
    c = get(sb, in, row, column);
    if (c == end_of_input) fail("syntax error parsing a number", row, column);
    bool done = false;
    switch (state) {
      case before_number:
        if (c == '+' || c == '-') state = after_sign;
        else if (is_digit(c)) state = integer;
        else if (c == '.') state = fraction;
        else if (!is_space(c)) fail("invalid character preceding a number", row, column);
        append(c);
        break;
      case after_sign:
        if (is_digit(c)) state = integer;
        else if (c == '.') state = fraction;
        else fail("invalid character following the numeric sign", row, column);
        append(c);
        break;
      case integer:
        if (is_digit(c)) append(c);
        else if (c == '.') append(c), state = fraction;
        else if (c == 'e' || c == 'E') append(c), state = exponent;
        else if (ends_scalar(c)) done = true;
        else fail("invalid character within the integer portion of a number", row, column);
        break;
      case fraction:
        if (is_digit(c)) append(c);
        else if (c == 'e' || c == 'E') append(c), state = exponent;
        else if (ends_scalar(c)) done = true;
        else fail("invalid character within the fractional part of a number", row, column);
        break;
      case exponent:
        if (c == '+' || c == '-') append(c), state = exponent_sign;
        else if (is_digit(c)) append(c), state = exponent_digits;
        else fail("invalid character within the exponent of a number", row, column);
        break;
      case exponent_sign:
        if (is_digit(c)) append(c), state = exponent_digits;
        else fail("invalid character within a number exponent", row, column);
        break;
      case exponent_digits:
        if (is_digit(c)) append(c);
        else if (ends_scalar(c)) done = true;
        else fail("invalid character within a number exponent", row, column);
        break;
    }
    if (done) break;
  }
  // the classic-locale conversion: leading white space and a plus sign are
  // accepted, a text that does not convert leaves 0
  size_t start = 0;
  while (start < text.size() && XmlDetail::is_space(text[start])) ++start;
  if (start < text.size() && text[start] == '+') ++start;
  double value = 0;
  if (std::from_chars(text.data() + start, text.data() + text.size(), value).ec != std::errc())
    value = 0;
  value_ = value;
  return char(c);
}

namespace {

// Reads a string's text after its opening quote into out.
void read_string_body(std::istream& in, StrAsc& out, uint32_t* row, uint32_t* column) {
  std::streambuf* sb = in.rdbuf();
  char run[256];
  size_t n = 0;
  auto flush = [&] {
    if (n > 0) out.append(run, uint32_t(n));
    n = 0;
  };
  for (;;) {
    // plain text that the stream buffer holds is taken in place
    const char* p = XmlDetail::GetArea::next(sb);
    const char* e = XmlDetail::GetArea::end(sb);
    const char* q = p;
    while (q < e && *q != '"' && *q != '\\') ++q;
    if (q != p) {
      flush();
      count_run(p, q, row, column);
      out.append(p, uint32_t(q - p));
      XmlDetail::GetArea::advance(sb, size_t(q - p));
    }
    int c = get(sb, in, row, column);
    if (c == end_of_input) fail("improperly terminated string value", row, column);
    if (c == '"') {
      flush();
      return;
    }
    if (c != '\\') {
      if (n == sizeof(run)) flush();
      run[n++] = char(c);
      continue;
    }
    flush();
    c = get(sb, in, row, column);
    switch (c) {
      case end_of_input: fail("improperly terminated string value", row, column);
      case '"': case '/': case '\\': case '\'': out.append(char(c)); break;
      case 'b': out.append('\b'); break;
      case 'f': out.append('\f'); break;
      case 'n': out.append('\n'); break;
      case 'r': out.append('\r'); break;
      case 't': out.append('\t'); break;
      case 'u': {
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
          c = get(sb, in, row, column);
          if (c == end_of_input) fail("improperly terminated string value", row, column);
          int digit = is_digit(c) ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : -1;
          if (digit < 0) fail("invalid unicode sequence in a string", row, column);
          unit = unit * 16 + uint32_t(digit);
        }
        out.append_code_point(unit);
        break;
      }
      default: fail("invalid escape sequence in a string", row, column);
    }
  }
}

}  // namespace

char String::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  value_.clear();
  int c = static_cast<unsigned char>(first);
  if (is_space(c)) {
    std::streambuf* sb = in.rdbuf();
    do c = get(sb, in, row, column);
    while (is_space(c));
    if (c == end_of_input) fail("improperly terminated string value", row, column);
    if (c != '"') fail("invalid character preceding a string value.", row, column);
  } else if (c != '"') {
    fail("invalid string syntax", row, column);
  }
  read_string_body(in, value_, row, column);
  return '"';
}

char Date::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  String text;
  const char r = text.parse(in, first, row, column);
  value_ = Qel::LgrDate::from_str(text.get_value().c_str());
  return r;
}

char Array::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  enum { before_array, value_expected, after_value };
  elements_.clear();
  DepthGuard guard(row, column);
  std::streambuf* sb = in.rdbuf();
  const int f = static_cast<unsigned char>(first);
  int state;
  if (f == '[') state = value_expected;
  else if (f == 0 || is_space(f)) state = before_array;
  else fail("invalid character preceding an array", row, column);
  for (;;) {
    const int c = get(sb, in, row, column);
    if (c == end_of_input) fail("invalid array syntax", row, column);
    switch (state) {
      case before_array:
        if (c == '[') state = value_expected;
        else if (!is_space(c)) fail("invalid character preceding an array", row, column);
        break;
      case value_expected: {
        if (c == ']') return ']';
        if (is_space(c)) break;
        ValueBase* raw = value_for(c);
        if (raw == nullptr) fail("invalid character between array values", row, column);
        elements_.emplace_back(raw);  // owned from here on, also when its reading fails
        const char r = raw->parse(in, char(c), row, column);
        if (raw->get_type() != type_array && r == ']') return ']';
        state = r == ',' ? value_expected : after_value;
        break;
      }
      case after_value:
        if (c == ',') state = value_expected;
        else if (c == ']') return ']';
        else if (!is_space(c)) fail("invalid character following array values", row, column);
        break;
    }
  }
}

char Object::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  enum { before_object, name_expected, colon_expected, value_expected, after_value };
  properties_.clear();
  DepthGuard guard(row, column);
  std::streambuf* sb = in.rdbuf();
  int state = first == '{' ? name_expected : before_object;
  StrAsc name;
  auto name_text = [&](const char* detail) {
    std::string text(detail);
    text.append(name.storage(), name.length());
    throw parse_exception(StrAsc(text), row, column);
  };
  for (;;) {
    const int c = get(sb, in, row, column);
    if (c == end_of_input) fail("premature end of object input", row, column);
    switch (state) {
      case before_object:
        if (c == '{') state = name_expected;
        else if (!is_space(c)) fail("opening brace not found", row, column);
        break;
      case name_expected:
        if (c == '"') {
          name.clear();
          try {
            read_string_body(in, name, row, column);
          } catch (const std::exception&) {
            fail("a value name was not terminated", row, column);
          }
          state = colon_expected;
        } else if (c == '}') {
          return '}';
        } else if (!is_space(c)) {
          fail("value name not found", row, column);
        }
        break;
      case colon_expected:
        if (c == ':') state = value_expected;
        else if (!is_space(c)) name_text("error before value: ");
        break;
      case value_expected: {
        if (is_space(c)) break;
        ValueBase* raw = value_for(c);
        if (raw == nullptr) name_text("invalid value type for: ");
        properties_.emplace_back(name, raw);  // appended even when the name is there
        const char r = raw->parse(in, char(c), row, column);
        if (r == ',') state = name_expected;
        else if (r == '}' && raw->get_type() != type_object) return '}';
        else state = after_value;
        break;
      }
      case after_value:
        if (c == ',') state = name_expected;
        else if (c == '}') return '}';
        else if (!is_space(c)) fail("invalid post-value termination", row, column);
        break;
    }
  }
}

ValuePtr read_document(std::istream& in, uint32_t* row, uint32_t* column) {
  std::streambuf* sb = in.rdbuf();
  int c;
  do c = get(sb, in, row, column);
  while (is_space(c));
  if (c == end_of_input) fail("no value found", row, column);
  ValueBase* raw = value_for(c);
  if (raw == nullptr) fail("no value found", row, column);
  ValuePtr value(raw);
  int r = static_cast<unsigned char>(raw->parse(in, char(c), row, column));
  const int type = raw->get_type();
  if (type == ValueBase::type_null || type == ValueBase::type_boolean ||
      type == ValueBase::type_number) {
    if (!is_space(r)) fail("unexpected text after the value", row, column);
  }
  do r = get(sb, in, row, column);
  while (is_space(r));
  if (r != end_of_input) fail("unexpected text after the value", row, column);
  return value;
}

}  // namespace Qel::Json
