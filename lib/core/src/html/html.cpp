#include "qel/html/html.h"

#include <typeinfo>

namespace Qel::Html {

StrAsc escape(const StrAsc& text) {
  StrAsc rtn;
  for (char c : text) {
    switch (c) {
      case '&': rtn.append("&amp;"); break;
      case '<': rtn.append("&lt;"); break;
      case '>': rtn.append("&gt;"); break;
      case '"': rtn.append("&quot;"); break;
      case '\'': rtn.append("&#39;"); break;
      default: rtn.append(c); break;
    }
  }
  return rtn;
}

StrAsc escape_text(const StrAsc& text) {
  StrAsc rtn;
  for (char c : text) {
    switch (c) {
      case '&':
        rtn.append("&amp;");
        break;
      case '<':
        rtn.append("&lt;");
        break;
      case '>':
        rtn.append("&gt;");
        break;
      default:
        rtn.append(c);
        break;
    }
  }
  return rtn;
}

// ---- Tag

void Tag::add_attribute(const StrAsc& name, const StrAsc& value) { attributes_[name] = value; }

TagPtr Tag::add_new_tag(const StrAsc& name, bool is_inline) {
  return add_tag(TagPtr(new Tag(name, is_inline)));
}

TagPtr Tag::add_tag(TagPtr child) {
  children_.push_back(child);
  return child;
}

template <class Stream> bool Tag::write_start(Stream& out) {
  if (name_.empty()) return false;
  if (!inline_) out << std::endl;
  out << '<' << name_;
  for (const auto& [name, value] : attributes_) out << ' ' << name << "=\"" << escape(value) << '"';
  out << '>';
  if (!inline_) out << std::endl;
  return true;
}

template <class Stream> void Tag::write_body(Stream& out) {
  for (auto& child : children_) {
    Tag& c = *child;  // a null child throws
    if (c.format_start(out)) {
      c.format_body(out);
      c.format_end(out);
    }
  }
}

template <class Stream> void Tag::write_end(Stream& out) {
  if (!inline_) out << std::endl;
  out << "</" << name_ << '>';
  if (!inline_) out << std::endl;
}

bool Tag::format_start(std::wostream& out) { return write_start(out); }
bool Tag::format_start(std::ostream& out) { return write_start(out); }
void Tag::format_body(std::wostream& out) { write_body(out); }
void Tag::format_body(std::ostream& out) { write_body(out); }
void Tag::format_end(std::wostream& out) { write_end(out); }
void Tag::format_end(std::ostream& out) { write_end(out); }

// ---- Text

Text::Text(const StrAsc& text, const StrAsc& name, bool formatted)
    : Tag(name, false), text_(formatted ? text : escape_text(text)), formatted_(formatted) {}

void Text::add_attribute(const StrAsc&, const StrAsc&) { throw invalid_tag_operation(); }
TagPtr Text::add_tag(TagPtr child) {
  child.clear();
  throw invalid_tag_operation();
}
bool Text::format_start(std::wostream& out) {
  if (!name_.empty()) write_start(out);
  return true;
}
bool Text::format_start(std::ostream& out) {
  if (!name_.empty()) write_start(out);
  return true;
}
void Text::format_body(std::wostream& out) { out << text_; }
void Text::format_body(std::ostream& out) { out << text_; }
void Text::format_end(std::wostream& out) {
  if (!name_.empty()) write_end(out);
}
void Text::format_end(std::ostream& out) {
  if (!name_.empty()) write_end(out);
}
void Text::set_text(const StrAsc& text) { text_ = formatted_ ? text : escape_text(text); }

// ---- Empty

bool Empty::format_start(std::wostream&) { return true; }
bool Empty::format_start(std::ostream&) { return true; }
void Empty::format_end(std::wostream&) {}
void Empty::format_end(std::ostream&) {}
void Empty::refuse() { throw invalid_tag_operation(); }

// ---- List and table

TagPtr List::add_tag(TagPtr child) {
  TagPtr item(new Tag("li", false));
  children_.push_back(item);
  return item->add_tag(child);
}

TagPtr TableRow::add_tag(TagPtr child) {
  TagPtr cell(new Tag("td", true));
  cell->add_tag(child);
  children_.push_back(cell);
  return child;
}

TagPtr Table::add_tag(TagPtr child) {
  if (children_.empty()) children_.push_back(TagPtr(new TableRow));
  TableRow* row = dynamic_cast<TableRow*>(children_.back().get_rep());
  if (row == nullptr) {
    if (children_.back().get_rep() == nullptr) throw Qel::SharedPtrException<TableRow>();
    throw std::bad_cast();
  }
  return row->add_tag(child);
}

Qel::SharedPtr<TableRow> Table::add_row() {
  Qel::SharedPtr<TableRow> row(new TableRow);
  children_.push_back(TagPtr(row));
  return row;
}

// ---- StringStreamTag

void StringStreamTag::add_attribute(const StrAsc&, const StrAsc&) { throw invalid_tag_operation(); }
TagPtr StringStreamTag::add_tag(TagPtr child) {
  child.clear();
  throw invalid_tag_operation();
}
bool StringStreamTag::format_start(std::wostream& out) {
  if (!name_.empty()) write_start(out);
  return true;
}
bool StringStreamTag::format_start(std::ostream& out) {
  if (!name_.empty()) write_start(out);
  return true;
}
void StringStreamTag::format_body(std::wostream& out) { out << str(); }
void StringStreamTag::format_body(std::ostream& out) { out << str(); }
void StringStreamTag::format_end(std::wostream& out) {
  if (!name_.empty()) write_end(out);
}
void StringStreamTag::format_end(std::ostream& out) {
  if (!name_.empty()) write_end(out);
}

// ---- Document

Document::Document(const char* title) : Tag("html", false), head_(new Tag("head", false)) {
  children_.push_back(head_);
  TagPtr title_tag = head_->add_new_tag("title", true);
  title_.bind(new Text(StrAsc(title), StrAsc(), false));
  title_tag->add_tag(TagPtr(title_));
  body_.bind(new Tag("body", false));
  children_.push_back(body_);
}

TagPtr Document::add_tag(TagPtr child) { return body_->add_tag(child); }

void Document::set_title(const char* title) { title_->set_text(StrAsc(title)); }

void Document::set_charset(const StrAsc& charset) {
  if (meta_.get_rep() != nullptr) return;
  meta_ = head_->add_new_tag("meta", false);
  meta_->add_attribute("http-equiv", "Content-Type");
  meta_->add_attribute("content", StrAsc("text/html; charset=") + charset);
}

}  // namespace Qel::Html
