// HTML tag trees that the tools build in memory and write as text.
#pragma once

#include <exception>
#include <list>
#include <map>
#include <ostream>

#include "qel/core/streams.h"
#include "qel/xml/base_types.h"

namespace Qel::Html {

class Tag;
using TagPtr = Qel::SharedPtr<Tag>;

// Replaces & < > " ' by their references (attribute values and pages
// built as text).
StrAsc escape(const StrAsc& text);
// Replaces & < > by their references: the escaping of text content, where
// quotes and apostrophes stand as they are.
StrAsc escape_text(const StrAsc& text);

class Tag {
public:
  class invalid_tag_operation : public std::exception {
  public:
    const char* what() const noexcept override {
      return "An invalid operation was attempted on a tag";
    }
  };

  explicit Tag(const StrAsc& name = StrAsc(), bool is_inline = false)
      : name_(name), inline_(is_inline) {}
  Tag(const Tag&) = delete;
  Tag& operator=(const Tag&) = delete;
  virtual ~Tag() = default;

  // Called before a tag is written; does nothing in every tag class.
  virtual void prepare() {}
  // Sets an attribute; names that differ only in case are one attribute.
  virtual void add_attribute(const StrAsc& name, const StrAsc& value);
  virtual TagPtr add_new_tag(const StrAsc& name, bool is_inline = false);
  virtual TagPtr add_tag(TagPtr child);
  // The start tag; false (and nothing written) for a nameless tag.
  virtual bool format_start(std::wostream& out);
  virtual bool format_start(std::ostream& out);
  virtual void format_body(std::wostream& out);
  virtual void format_body(std::ostream& out);
  virtual void format_end(std::wostream& out);
  virtual void format_end(std::ostream& out);

  const StrAsc& get_name() const { return name_; }
  bool is_inline() const { return inline_; }
  const std::list<TagPtr>& children() const { return children_; }
  const std::map<StrAsc, StrAsc>& attributes() const { return attributes_; }

protected:
  template <class Stream> bool write_start(Stream& out);
  template <class Stream> void write_body(Stream& out);
  template <class Stream> void write_end(Stream& out);

  std::list<TagPtr> children_;
  std::map<StrAsc, StrAsc> attributes_;
  StrAsc name_;
  bool inline_;
};

// Text, inside a tag of the given name when one is given.
class Text : public Tag {
public:
  // Unless formatted, & < > are replaced by their references.
  explicit Text(const StrAsc& text, const StrAsc& name = StrAsc(), bool formatted = false);
  void add_attribute(const StrAsc& name, const StrAsc& value) override;
  TagPtr add_tag(TagPtr child) override;
  bool format_start(std::wostream& out) override;
  bool format_start(std::ostream& out) override;
  void format_body(std::wostream& out) override;
  void format_body(std::ostream& out) override;
  void format_end(std::wostream& out) override;
  void format_end(std::ostream& out) override;
  // Replaces the text, escaped like the text given at construction.
  void set_text(const StrAsc& text);
  const StrAsc& get_text() const { return text_; }

private:
  StrAsc text_;
  bool formatted_;
};

// A nameless container that writes only its children.
class Empty : public Tag {
public:
  Empty() : Tag(StrAsc(), true) {}
  bool format_start(std::wostream& out) override;
  bool format_start(std::ostream& out) override;
  void format_end(std::wostream& out) override;
  void format_end(std::ostream& out) override;
  // Always throws invalid_tag_operation.
  void refuse();
};

// "ol" or "ul"; each child is wrapped in an "li".
class List : public Tag {
public:
  explicit List(bool ordered) : Tag(ordered ? "ol" : "ul", false) {}
  TagPtr add_tag(TagPtr child) override;
};

class TableRow : public Tag {
public:
  TableRow() : Tag("tr", false) {}
  // Wraps the child in a new inline "td".
  TagPtr add_tag(TagPtr child) override;
};

class Table : public Tag {
public:
  Table() : Tag("table", false) {}
  // Puts the child into a new cell of the last row.
  TagPtr add_tag(TagPtr child) override;
  Qel::SharedPtr<TableRow> add_row();
};

// A tag whose body is written like a string stream.
class StringStreamTag : public Tag, public Qel::OStrAscStream {
public:
  explicit StringStreamTag(const StrAsc& name = StrAsc()) : Tag(name, false) {}
  void add_attribute(const StrAsc& name, const StrAsc& value) override;
  TagPtr add_tag(TagPtr child) override;
  bool format_start(std::wostream& out) override;
  bool format_start(std::ostream& out) override;
  void format_body(std::wostream& out) override;
  void format_body(std::ostream& out) override;
  void format_end(std::wostream& out) override;
  void format_end(std::ostream& out) override;
};

// A page: "html" with "head" (holding "title") and "body".
class Document : public Tag {
public:
  explicit Document(const char* title);
  // Adds to the body.
  TagPtr add_tag(TagPtr child) override;
  void set_title(const char* title);
  // Adds the character-set declaration to the head once.
  void set_charset(const StrAsc& charset);

private:
  Qel::SharedPtr<Text> title_;
  TagPtr head_;
  TagPtr body_;
  TagPtr meta_;
};

}  // namespace Qel::Html
