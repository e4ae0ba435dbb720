#include "qel/xml/event_parser.h"
#include "qel/core/strings.h"

#include <limits>
#include <stdexcept>

#include "qel/xml/element.h"
#include "text_util.h"

namespace Qel::Xml {

using EventParserHelpers::ParserContext;

namespace {

StrUni utf8(const std::string& bytes) { return XmlDetail::from_utf8(bytes); }
StrUni utf8(const StrAsc& bytes) { return XmlDetail::from_utf8({bytes.storage(), bytes.length()}); }

bool is_xmlns(const char* p, size_t n) { return Qel::same_ignoring_case(std::string_view(p, n), "xmlns"); }

}  // namespace

void EventParser::fail(const char* fault) const {
  throw ParsingError(StrAsc(fault), int32_t(line_), int32_t(column_));
}

StrUni EventParser::look_up(const StrAsc& prefix) const {
  const StrUni key = utf8(prefix);
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
    const ParserContext& context = **it;
    auto found = context.namespaces.find(key);
    if (found != context.namespaces.end()) return found->second;
  }
  return StrUni();
}

int EventParser::next(std::istream& in) {
  elem_name_.clear();
  elem_namespace_.clear();
  attr_name_.clear();
  attr_namespace_.clear();
  value_.clear();
  if (contexts_.empty()) contexts_.push_back(ContextPtr(new ParserContext()));
  std::streambuf* sb = in.rdbuf();
  if (sb == nullptr) fail("syntax error");

  auto decode_buffer = [&](StrUni& out) {
    decode_entities(out, buffer_.data(), uint32_t(buffer_.size()));
  };
  auto seek_back = [&](ParserContext& context) {
    if (std::streamoff(sb->pubseekpos(context.start_position, std::ios::in)) !=
        std::streamoff(context.start_position))
      fail("syntax error");
    offset_ = context.start_offset;
    buffer_.clear();
    context.prefix.clear();
    context.state = 36;
  };
  auto resolve = [&](ParserContext& context) {
    context.ns = look_up(context.prefix);
    context.name = utf8(buffer_);
    elem_name_ = context.name;
    elem_namespace_ = context.ns;
  };
  auto pop = [&]() { contexts_.pop_back(); };

  for (;;) {
    int ci = sb->sbumpc();
    const bool eof = ci == std::char_traits<char>::eof();
    if (!eof) {
      ++offset_;
      if (offset_ > counted_) {
        counted_ = offset_;
        if (ci == '\n') {
          ++line_;
          column_ = 0;
        } else {
          ++column_;
        }
      }
    } else {
      in.setstate(std::ios::eofbit);
    }
    const char c = char(ci);
    const bool space = !eof && XmlDetail::is_space(ci);
    ParserContext& context = *contexts_.back();
    switch (context.state) {
      case 0:
        if (eof) fail("syntax error");
        if (c == '<') context.state = 3;
        else if (!space) fail("invalid state tag");
        break;
      case 3:
        if (eof) fail("incomplete tag");
        if (c == '?') context.state = 35;
        else if (c == '!') context.state = 22;
        else if (c == '/') {
          if (contexts_.size() > 1) pop();
          buffer_.clear();
          contexts_.back()->state = 45;
        } else if (!space) {
          context.start_offset = offset_ - 1;
          context.start_position =
              std::streamoff(sb->pubseekoff(0, std::ios::cur, std::ios::in)) - 1;
          context.state = 5;
        }
        break;
      case 5:
        if (eof) fail("incomplete tag");
        if (c == '>') seek_back(context);
        else if (space) context.state = 6;
        break;
      case 6:
        if (eof) fail("incomplete tag");
        if (c == '/' || c == '>') seek_back(context);
        else if (c == 'x') context.state = 7;
        else if (!space) context.state = 17;
        break;
      case 7: case 8: case 9: case 10:
        if (eof) fail("incomplete tag");
        context.state = c == "mlns"[context.state - 7] ? context.state + 1 : 17;
        break;
      case 11:
        if (eof) fail("incomplete tag");
        if (c == ':' || space || c == '=') {
          context.prefix.clear();
          context.state = c == '=' ? 13 : 12;
        } else {
          context.state = 17;
        }
        break;
      case 12:
        if (eof) fail("incomplete tag");
        if (c == '=') context.state = 13;
        else if (!space) context.prefix.append(c);
        break;
      case 13: case 14:
        if (eof) fail("syntax error");
        if (c == '\'') context.state = 15;
        else if (c == '"') context.state = 16;
        else if (space) context.state = 14;
        else fail("improperly quoted namespace");
        buffer_.clear();
        break;
      case 15: case 16:
        if (eof) fail("incomplete tag");
        if (c == (context.state == 15 ? '\'' : '"')) {
          context.namespaces[utf8(context.prefix)] = utf8(buffer_);
          buffer_.clear();
          context.state = 6;
        } else if (c == '\'' || c == '"') {
          fail("improperly quoted namespace");
        } else {
          buffer_ += c;
        }
        break;
      case 17:
        if (eof) fail("incomplete tag");
        if (c == '=') context.state = 18;
        break;
      case 18:
        if (eof) fail("incomplete tag");
        if (c == '\'') context.state = 19;
        else if (c == '"') context.state = 20;
        else if (!space) fail("improperly quoted attribute");
        break;
      case 19: case 20:
        if (eof) fail("incomplete tag");
        if (c == (context.state == 19 ? '\'' : '"')) context.state = 6;
        break;
      case 22:
        if (eof) fail("improper cdata encoding");
        context.state = c == '[' ? 26 : c == '-' ? 23 : 35;
        break;
      case 23:
        if (eof) fail("improper comment encoding");
        context.state = c == '-' ? 24 : 35;
        break;
      case 24:
        if (eof) fail("improper comment encoding");
        if (c == '-') context.state = 25;
        break;
      case 25:
        if (eof) fail("improper comment encoding");
        context.state = c == '-' ? 35 : 24;
        break;
      case 26: case 27: case 28: case 29: case 30:
        if (eof) fail("improperly encoded CDATA");
        context.state = c == "CDATA"[context.state - 26] ? context.state + 1 : 35;
        break;
      case 31:
        if (eof) fail("improperly encoded CDATA");
        if (c == '[') {
          buffer_.clear();
          context.state = 32;
        } else {
          context.state = 35;
        }
        break;
      case 32:
        if (eof) fail("improperly encoded CDATA");
        if (c == ']') context.state = 33;
        else buffer_ += c;
        break;
      case 33:
        if (eof) fail("improperly encoded CDATA");
        if (c == ']') {
          context.state = 34;
        } else {
          buffer_ += ']';
          buffer_ += c;
          context.state = 32;
        }
        break;
      case 34:
        if (eof) fail("improperly encoded CDATA");
        if (c == '>') {
          if (contexts_.size() >= 2) pop();
          contexts_.back()->state = 43;
        } else {
          buffer_ += "]]";
          buffer_ += c;
          context.state = 32;
        }
        break;
      case 35:
        if (eof) fail("incomplete tag");
        if (c == '>') {
          if (contexts_.size() == 1) context.state = 0;
          else pop();
        }
        break;
      case 36:
        if (eof) fail("incomplete tag");
        if (c == ':') {
          context.prefix.assign(buffer_.data(), uint32_t(buffer_.size()));
          buffer_.clear();
        } else if (c == '/') {
          resolve(context);
          context.state = 44;
          return start_of_element;
        } else if (space) {
          resolve(context);
          context.state = 37;
          return start_of_element;
        } else if (c == '>') {
          resolve(context);
          buffer_.clear();
          value_.clear();
          context.state = 43;
          return start_of_element;
        } else {
          buffer_ += c;
        }
        break;
      case 37:
        if (eof) fail("incomplete tag");
        if (c == '/') context.state = 44;
        else if (c == '>') {
          buffer_.clear();
          context.state = 43;
        } else if (!space) {
          context.prefix.clear();
          buffer_.clear();
          buffer_ += c;
          context.state = 38;
        }
        break;
      case 38:
        if (eof) fail("incomplete tag");
        if (c == ':') {
          context.prefix.assign(buffer_.data(), uint32_t(buffer_.size()));
          buffer_.clear();
        } else if (c == '=') {
          if (!is_xmlns(context.prefix.storage(), context.prefix.length()) &&
              !is_xmlns(buffer_.data(), buffer_.size())) {
            attr_namespace_ = look_up(context.prefix);
            attr_name_ = utf8(buffer_);
          } else {
            attr_name_.clear();
            attr_namespace_.clear();
          }
          context.state = 39;
        } else if (!space) {
          buffer_ += c;
        }
        break;
      case 39:
        if (eof) fail("syntax error");
        if (c == '\'' || c == '"' || space) {
          buffer_.clear();
          context.state = c == '\'' ? 42 : c == '"' ? 41 : 40;
        } else {
          fail("improperly marked attribute");
        }
        break;
      case 40:
        if (eof) fail("syntax error");
        if (c == '"') context.state = 41;
        else if (c == '\'') context.state = 42;
        else if (!space) fail("improperly marked attribute");
        break;
      case 41: case 42:
        if (eof) fail("incomplete tag");
        if (c == (context.state == 41 ? '"' : '\'')) {
          const bool report = !attr_name_.empty();
          if (report) {
            elem_name_ = context.name;
            elem_namespace_ = context.ns;
            value_.clear();
            decode_buffer(value_);
          }
          buffer_.clear();
          context.prefix.clear();
          context.state = 37;
          if (report) return attribute;
        } else {
          buffer_ += c;
        }
        break;
      case 43:
        if (eof) fail("incomplete tag");
        if (c == '<') {
          decode_buffer(value_);
          buffer_.clear();
          contexts_.push_back(ContextPtr(new ParserContext()));
          contexts_.back()->state = 3;
          attr_name_.clear();
          attr_namespace_.clear();
        } else if (!space || !buffer_.empty()) {
          buffer_ += c;
        }
        break;
      case 44: case 46:
        if (eof) fail("syntax error");
        if (c == '>') {
          buffer_.clear();
          context.state = 47;
          elem_name_ = context.name;
          elem_namespace_ = context.ns;
          if (contexts_.size() > 1) {
            pop();
            return end_of_element;
          }
          return end_of_document;
        } else if (!space) {
          fail("improperly terminated element");
        }
        break;
      case 45:
        if (eof) fail("improperly terminated element");
        if (c == ':') {
          buffer_.clear();
        } else if (c == '>' || space) {
          if (!XmlDetail::names_equal(utf8(buffer_), context.name))
            fail("wrong element termination name");
          buffer_.clear();
          if (c == '>') {
            context.state = 47;
            elem_name_ = context.name;
            elem_namespace_ = context.ns;
            if (contexts_.size() < 2) return end_of_document;
            pop();
            return end_of_element;
          }
          context.state = 46;
        } else {
          buffer_ += c;
        }
        break;
      default:
        if (eof) fail("syntax error");
        break;
    }
  }
}

namespace {

[[noreturn]] void conversion_error() { throw std::invalid_argument("value conversion error"); }

template <typename T> T parse_number(const StrUni& value) {
  auto v = XmlDetail::read_number<T>(XmlDetail::to_u16(value));
  if (!v) conversion_error();
  return *v;
}

}  // namespace

bool EventParser::parse_bool() const {
  if (XmlDetail::names_equal(value_, StrUni(u"true"))) return true;
  if (XmlDetail::names_equal(value_, StrUni(u"false"))) return false;
  return parse_int4() != 0;
}
int16_t EventParser::parse_int2() const { return parse_number<int16_t>(value_); }
uint16_t EventParser::parse_uint2() const { return parse_number<uint16_t>(value_); }
int32_t EventParser::parse_int4() const { return parse_number<int32_t>(value_); }
uint32_t EventParser::parse_uint4() const { return parse_number<uint32_t>(value_); }
int64_t EventParser::parse_int8() const { return parse_number<int64_t>(value_); }
double EventParser::parse_double() const {
  return XmlDetail::text_to_double(XmlDetail::to_u16(value_));
}

Qel::LgrDate EventParser::parse_lgrdate() const {
  return Qel::LgrDate::from_str(XmlDetail::to_utf8(value_).c_str());
}

}  // namespace Qel::Xml
