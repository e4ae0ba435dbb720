#include "qel/json/json.h"

#include <charconv>
#include <typeinfo>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qel/core/float_text.h"
#include "qel/platform/codepage.h"
#include "../xml/text_util.h"

namespace Qel::Json {

namespace {

constexpr int end_of_input = -1;

inline bool is_space(int c) { return c != end_of_input && XmlDetail::is_space(c); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool ends_scalar(int c) { return is_space(c) || c == ',' || c == ']' || c == '}'; }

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

Array::~Array() {
  while (!elements_.empty()) elements_.pop_back();
}

Object::~Object() {
  while (!properties_.empty()) properties_.pop_back();
}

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

namespace Detail {

// The characters the value readers take. Where the stream buffer holds bytes
// ready to be read (its get area), they are taken straight from there and
// their rows and columns counted in runs, when the counters are looked at
// (a fault, a buffer refill, the end of the reading); otherwise one at a
// time through the buffer, each counted as it is taken. Either way every
// character is counted as Qel::Json::count_position describes, and when the
// reading ends, however it ends, the stream buffer has given exactly the
// characters read.
class JsonSource {
public:
  JsonSource(std::istream& in, uint32_t* row, uint32_t* column)
      : in_(in), sb_(in.rdbuf()), row_(row), column_(column) {
    take_area();
  }
  ~JsonSource() { give_back(); }
  JsonSource(const JsonSource&) = delete;
  JsonSource& operator=(const JsonSource&) = delete;

  // The next character, counted; end_of_input when the input has ended.
  int get() {
    if (next_ < end_) return static_cast<unsigned char>(*next_++);
    return get_slow(true);
  }
  // The next character, not counted (the literal null). Only after count().
  int get_uncounted() {
    if (next_ < end_) {
      const int c = static_cast<unsigned char>(*next_++);
      counted_ = next_;
      return c;
    }
    return get_slow(false);
  }

  // Brings the row and column counters up to date.
  void count() {
    if (counted_ == next_) return;
    const char* p = counted_;
    const char* q = next_;
    counted_ = next_;
    // as for a single character, a line break resets the column only where
    // lines are counted
    const XmlDetail::LineBreaks breaks =
        row_ != nullptr ? XmlDetail::find_line_breaks(p, q) : XmlDetail::LineBreaks();
    if (row_ != nullptr) *row_ += breaks.count;
    if (column_ == nullptr) return;
    if (breaks.last != nullptr) *column_ = uint32_t(q - breaks.last - 1);
    else *column_ += uint32_t(q - p);
  }

  [[noreturn]] void fail(const char* detail) {
    count();
    throw parse_exception(StrAsc(detail), row_, column_);
  }
  [[noreturn]] void fail(const char* detail, const StrAsc& name) {
    count();
    std::string text(detail);
    text.append(name.storage(), name.length());
    throw parse_exception(StrAsc(text), row_, column_);
  }

  // The bytes of the get area not taken yet; take_to consumes up to q.
  const char* next() const { return next_; }
  const char* end() const { return end_; }
  void take_to(const char* q) { next_ = q; }

private:
  int get_slow(bool counted) {
    give_back();
    const int c = sb_->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      take_area();
      return end_of_input;
    }
    if (counted) {
      if (column_ != nullptr) ++*column_;
      if (row_ != nullptr && c == '\n') {
        if (column_ != nullptr) *column_ = 0;
        ++*row_;
      }
    }
    take_area();  // a refill may have given a new area
    return c;
  }
  // Counts what was taken from the area and consumes it in the buffer.
  void give_back() {
    count();
    const char* g = XmlDetail::GetArea::next(sb_);
    if (next_ != g) XmlDetail::GetArea::advance(sb_, size_t(next_ - g));
  }
  void take_area() {
    next_ = counted_ = XmlDetail::GetArea::next(sb_);
    end_ = XmlDetail::GetArea::end(sb_);
  }

  std::istream& in_;
  std::streambuf* sb_;
  uint32_t* row_;
  uint32_t* column_;
  const char* next_ = nullptr;     // next byte of the area to take
  const char* end_ = nullptr;      // end of the area
  const char* counted_ = nullptr;  // bytes taken before it are counted
};

// A value made by the reader: its shared count lies in its own block, behind
// it, and goes with it (one allocation instead of two).
template <class T>
struct CountedValue final : T {
  Qel::Detail::AtomicCount count{1, true};
};

struct Reading {
  static char null(JsonSource& src, char first);
  static char boolean(Boolean& value, JsonSource& src, char first);
  static char number(Number& value, JsonSource& src, char first);
  static char string(String& value, JsonSource& src, char first);
  static void string_body(StrAsc& out, JsonSource& src);
  static char array(Array& value, JsonSource& src, char first);
  static char object(Object& value, JsonSource& src, char first);

  // Makes the value that c starts, hands it to store (a ValuePtr's
  // constructor arguments: the value and its count) and reads it with c as
  // first. type receives its kind. c must start a value (starts_value).
  template <class Store>
  static char new_value(JsonSource& src, int c, Store&& store, int32_t& type);
  template <class T, class Store>
  static T* make(Store& store);
};

}  // namespace Detail

namespace {

// Counts the nesting of arrays and objects being read on this thread.
class JsonDepthGuard {
public:
  explicit JsonDepthGuard(Detail::JsonSource& src) {
    if (++depth_ > max_depth) {
      --depth_;
      src.fail("nesting too deep");
    }
  }
  ~JsonDepthGuard() { --depth_; }
  JsonDepthGuard(const JsonDepthGuard&) = delete;
  JsonDepthGuard& operator=(const JsonDepthGuard&) = delete;

private:
  static thread_local int depth_;
};
thread_local int JsonDepthGuard::depth_ = 0;

// Whether c starts a value inside an array or object.
inline bool starts_value(int c) {
  switch (c) {
    case '"': case '[': case '{': case 't': case 'f': case 'n': case '+': case '-': case '.':
      return true;
    default:
      return is_digit(c);
  }
}

// The text of a number: kept on the stack unless it is unusually long.
class JsonNumberText {
public:
  void add(int c) {
    if (length_ < sizeof small_) {
      small_[length_++] = char(c);
      return;
    }
    if (length_ == sizeof small_) large_.assign(small_, length_);
    large_ += char(c);
    ++length_;
  }
  const char* begin() const { return length_ <= sizeof small_ ? small_ : large_.data(); }
  const char* end() const { return begin() + length_; }

private:
  char small_[64];
  size_t length_ = 0;
  std::string large_;
};

}  // namespace

namespace Detail {

template <class T, class Store>
T* Reading::make(Store& store) {
  auto* value = new CountedValue<T>;
  try {
    store(static_cast<ValueBase*>(value), &value->count);
  } catch (...) {
    delete value;
    throw;
  }
  return value;  // owned by the pointer from here on, also when its reading fails
}

template <class Store>
char Reading::new_value(JsonSource& src, int c, Store&& store, int32_t& type) {
  const char first = char(c);
  switch (c) {
    case '"':
      type = ValueBase::type_string;
      return string(*make<String>(store), src, first);
    case '[':
      type = ValueBase::type_array;
      return array(*make<Array>(store), src, first);
    case '{':
      type = ValueBase::type_object;
      return object(*make<Object>(store), src, first);
    case 't': case 'f':
      type = ValueBase::type_boolean;
      return boolean(*make<Boolean>(store), src, first);
    case 'n':
      type = ValueBase::type_null;
      make<Null>(store);
      return null(src, first);
    default:
      type = ValueBase::type_number;
      return number(*make<Number>(store), src, first);
  }
}

char Reading::null(JsonSource& src, char first) {
  // the characters of the literal are not counted
  src.count();
  int c = static_cast<unsigned char>(first);
  if (is_space(c)) {
    do c = src.get_uncounted();
    while (is_space(c));
  }
  if (c != 'n') src.fail("invalid null syntax");
  for (char letter : {'u', 'l', 'l'}) {
    if (src.get_uncounted() != letter) src.fail("invalid null syntax");
  }
  c = src.get_uncounted();
  if (!ends_scalar(c)) src.fail("invalid null syntax");
  return char(c);
}

char Reading::boolean(Boolean& value, JsonSource& src, char first) {
  int c = static_cast<unsigned char>(first);
  if (is_space(c)) {
    c = src.get();
    if (c != 't' && c != 'f') src.fail("invalid boolean syntax");
  } else if (c != 't' && c != 'f') {
    src.fail("invalid character before a boolean");
  }
  const bool result = c == 't';
  for (const char* rest = result ? "rue" : "alse"; *rest != 0; ++rest) {
    if (src.get() != *rest) src.fail("invalid boolean syntax");
  }
  c = src.get();
  if (!ends_scalar(c)) src.fail("invalid boolean syntax");
  value.value_ = result;
  return char(c);
}

char Reading::number(Number& value, JsonSource& src, char first) {
  enum { before_number, after_sign, integer, fraction, exponent, exponent_sign, exponent_digits };
  JsonNumberText text;
  int state;
  const int f = static_cast<unsigned char>(first);
  if (f == '+' || f == '-') state = after_sign;
  else if (is_digit(f)) state = integer;
  else if (f == '.') state = fraction;
  else if (f == 0 || is_space(f)) state = before_number;
  else src.fail("invalid start of number");
  if (f != 0) text.add(f);

  int c;
  for (;;) {
    c = src.get();
    if (c == end_of_input) src.fail("syntax error parsing a number");
    if (is_digit(c) && state != before_number && state != after_sign && state != exponent &&
        state != exponent_sign) {
      text.add(c);  // the usual case: one more digit
      continue;
    }
    bool done = false;
    switch (state) {
      case before_number:
        if (c == '+' || c == '-') state = after_sign;
        else if (is_digit(c)) state = integer;
        else if (c == '.') state = fraction;
        else if (!is_space(c)) src.fail("invalid character preceding a number");
        text.add(c);
        break;
      case after_sign:
        if (is_digit(c)) state = integer;
        else if (c == '.') state = fraction;
        else src.fail("invalid character following the numeric sign");
        text.add(c);
        break;
      case integer:
        if (c == '.') text.add(c), state = fraction;
        else if (c == 'e' || c == 'E') text.add(c), state = exponent;
        else if (ends_scalar(c)) done = true;
        else src.fail("invalid character within the integer portion of a number");
        break;
      case fraction:
        if (c == 'e' || c == 'E') text.add(c), state = exponent;
        else if (ends_scalar(c)) done = true;
        else src.fail("invalid character within the fractional part of a number");
        break;
      case exponent:
        if (c == '+' || c == '-') text.add(c), state = exponent_sign;
        else if (is_digit(c)) text.add(c), state = exponent_digits;
        else src.fail("invalid character within the exponent of a number");
        break;
      case exponent_sign:
        if (is_digit(c)) text.add(c), state = exponent_digits;
        else src.fail("invalid character within a number exponent");
        break;
      case exponent_digits:
        if (ends_scalar(c)) done = true;
        else src.fail("invalid character within a number exponent");
        break;
    }
    if (done) break;
  }
  // the classic-locale conversion: leading white space and a plus sign are
  // accepted, a text that does not convert leaves 0
  const char* start = text.begin();
  const char* stop = text.end();
  while (start < stop && XmlDetail::is_space(*start)) ++start;
  if (start < stop && *start == '+') ++start;
  double result = 0;
  if (std::from_chars(start, stop, result).ec != std::errc()) result = 0;
  value.value_ = result;
  return char(c);
}

void Reading::string_body(StrAsc& out, JsonSource& src) {
  // characters taken one at a time are gathered before they are appended
  char run[256];
  size_t n = 0;
  auto flush = [&] {
    if (n > 0) out.append(run, uint32_t(n));
    n = 0;
  };
  for (;;) {
    // plain text that the stream buffer holds is taken in place
    const char* p = src.next();
    const char* e = src.end();
    const char* q = p;
    while (q < e && *q != '"' && *q != '\\') ++q;
    if (q != p) {
      flush();
      out.append(p, uint32_t(q - p));
      src.take_to(q);
    }
    int c = src.get();
    if (c == end_of_input) {
      flush();  // a string that fails keeps what was read of it
      src.fail("improperly terminated string value");
    }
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
    c = src.get();
    switch (c) {
      case end_of_input: src.fail("improperly terminated string value");
      case '"': case '/': case '\\': case '\'': out.append(char(c)); break;
      case 'b': out.append('\b'); break;
      case 'f': out.append('\f'); break;
      case 'n': out.append('\n'); break;
      case 'r': out.append('\r'); break;
      case 't': out.append('\t'); break;
      case 'u': {
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
          c = src.get();
          if (c == end_of_input) src.fail("improperly terminated string value");
          const int digit = qel::platform::codepage::hex_digit_value(c);
          if (digit < 0) src.fail("invalid unicode sequence in a string");
          unit = unit * 16 + uint32_t(digit);
        }
        out.append_code_point(unit);
        break;
      }
      default: src.fail("invalid escape sequence in a string");
    }
  }
}

char Reading::string(String& value, JsonSource& src, char first) {
  value.value_.clear();
  int c = static_cast<unsigned char>(first);
  if (is_space(c)) {
    do c = src.get();
    while (is_space(c));
    if (c == end_of_input) src.fail("improperly terminated string value");
    if (c != '"') src.fail("invalid character preceding a string value.");
  } else if (c != '"') {
    src.fail("invalid string syntax");
  }
  string_body(value.value_, src);
  return '"';
}

char Reading::array(Array& value, JsonSource& src, char first) {
  enum { before_array, value_expected, after_value };
  value.elements_.clear();
  JsonDepthGuard guard(src);
  const int f = static_cast<unsigned char>(first);
  int state;
  if (f == '[') state = value_expected;
  else if (f == 0 || is_space(f)) state = before_array;
  else src.fail("invalid character preceding an array");
  auto store = [&value](ValueBase* element, Qel::Detail::AtomicCount* count) {
    value.elements_.emplace_back(element, count);
  };
  for (;;) {
    const int c = src.get();
    if (c == end_of_input) src.fail("invalid array syntax");
    switch (state) {
      case before_array:
        if (c == '[') state = value_expected;
        else if (!is_space(c)) src.fail("invalid character preceding an array");
        break;
      case value_expected: {
        if (c == ']') return ']';
        if (is_space(c)) break;
        if (!starts_value(c)) src.fail("invalid character between array values");
        int32_t type;
        const char r = new_value(src, c, store, type);
        if (type != ValueBase::type_array && r == ']') return ']';
        state = r == ',' ? value_expected : after_value;
        break;
      }
      case after_value:
        if (c == ',') state = value_expected;
        else if (c == ']') return ']';
        else if (!is_space(c)) src.fail("invalid character following array values");
        break;
    }
  }
}

char Reading::object(Object& value, JsonSource& src, char first) {
  enum { before_object, name_expected, colon_expected, value_expected, after_value };
  value.properties_.clear();
  JsonDepthGuard guard(src);
  int state = first == '{' ? name_expected : before_object;
  StrAsc name;
  // every pair is appended, also when the name is there already
  auto store = [&value, &name](ValueBase* element, Qel::Detail::AtomicCount* count) {
    value.properties_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(name)),
                                   std::forward_as_tuple(element, count));
  };
  for (;;) {
    const int c = src.get();
    if (c == end_of_input) src.fail("premature end of object input");
    switch (state) {
      case before_object:
        if (c == '{') state = name_expected;
        else if (!is_space(c)) src.fail("opening brace not found");
        break;
      case name_expected:
        if (c == '"') {
          name.clear();
          try {
            string_body(name, src);
          } catch (const std::exception&) {
            src.fail("a value name was not terminated");
          }
          state = colon_expected;
        } else if (c == '}') {
          return '}';
        } else if (!is_space(c)) {
          src.fail("value name not found");
        }
        break;
      case colon_expected:
        if (c == ':') state = value_expected;
        else if (!is_space(c)) src.fail("error before value: ", name);
        break;
      case value_expected: {
        if (is_space(c)) break;
        if (!starts_value(c)) src.fail("invalid value type for: ", name);
        int32_t type;
        const char r = new_value(src, c, store, type);
        if (r == ',') state = name_expected;
        else if (r == '}' && type != ValueBase::type_object) return '}';
        else state = after_value;
        break;
      }
      case after_value:
        if (c == ',') state = name_expected;
        else if (c == '}') return '}';
        else if (!is_space(c)) src.fail("invalid post-value termination");
        break;
    }
  }
}

}  // namespace Detail

char Null::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  return Detail::Reading::null(src, first);
}

char Boolean::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  return Detail::Reading::boolean(*this, src, first);
}

char Number::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  return Detail::Reading::number(*this, src, first);
}

char String::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  return Detail::Reading::string(*this, src, first);
}

char Date::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  String text;
  const char r = text.parse(in, first, row, column);
  value_ = Qel::LgrDate::from_str(text.get_value().c_str());
  return r;
}

char Array::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  return Detail::Reading::array(*this, src, first);
}

char Object::parse(std::istream& in, char first, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  return Detail::Reading::object(*this, src, first);
}

ValuePtr read_document(std::istream& in, uint32_t* row, uint32_t* column) {
  Detail::JsonSource src(in, row, column);
  int c;
  do c = src.get();
  while (is_space(c));
  if (c == end_of_input || !starts_value(c)) src.fail("no value found");
  ValuePtr value;
  auto store = [&value](ValueBase* made, Qel::Detail::AtomicCount* count) {
    value = ValuePtr(made, count);
  };
  int32_t type;
  int r = static_cast<unsigned char>(Detail::Reading::new_value(src, c, store, type));
  if (type == ValueBase::type_null || type == ValueBase::type_boolean ||
      type == ValueBase::type_number) {
    if (!is_space(r)) src.fail("unexpected text after the value");
  }
  do r = src.get();
  while (is_space(r));
  if (r != end_of_input) src.fail("unexpected text after the value");
  return value;
}

}  // namespace Qel::Json
