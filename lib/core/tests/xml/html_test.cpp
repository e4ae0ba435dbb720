#include <gtest/gtest.h>

#include <sstream>

#include "qel/html/html.h"
#include "xml_test_util.h"

using namespace Qel::Html;
using xmltest::read_file;

namespace {

std::string write(Tag& tag) {
  std::ostringstream out;
  if (tag.format_start(out)) {
    tag.format_body(out);
    tag.format_end(out);
  }
  return out.str();
}

TagPtr text(const char* t, const char* name = "", bool formatted = false) {
  return TagPtr(new Text(StrAsc(t), StrAsc(name), formatted));
}

}  // namespace

TEST(Html, DocumentsMatchGoldenFiles) {
  Document report("Report");
  report.set_charset("UTF-8");
  report.set_charset("ISO-8859-1");  // the first character set stays
  EXPECT_EQ(write(report), read_file("tests/xml/data/report.html"));

  Document doc("placeholder");
  doc.set_title("Summary <1> & 'A'");
  doc.set_charset("UTF-8");
  doc.add_tag(text("Station \"North\" <2>", "h1"));
  Qel::SharedPtr<Table> table(new Table);
  table->add_attribute("border", "1");
  table->add_attribute("Border", "2");
  table->add_tag(text("a"));
  table->add_tag(text("b&c"));
  table->add_row();
  table->add_tag(text("d", "b"));
  doc.add_tag(TagPtr(table));
  Qel::SharedPtr<List> list(new List(true));
  list->add_tag(text("one"));
  list->add_tag(text("two"));
  doc.add_tag(TagPtr(list));
  Qel::SharedPtr<Empty> group(new Empty);
  group->add_new_tag("i", true)->add_tag(text("x"));
  doc.add_tag(TagPtr(group));
  TagPtr hidden = doc.add_new_tag("", false);
  hidden->add_tag(text("never written", "p"));
  Qel::SharedPtr<StringStreamTag> pre(new StringStreamTag("pre"));
  *pre << "n=" << 5;
  doc.add_tag(TagPtr(pre));
  EXPECT_EQ(write(doc), read_file("tests/xml/data/summary.html"));

  std::wostringstream wide;
  doc.format_start(wide);
  doc.format_body(wide);
  doc.format_end(wide);
  const std::string narrow = read_file("tests/xml/data/summary.html");
  EXPECT_EQ(wide.str(), std::wstring(narrow.begin(), narrow.end()));
}

TEST(Html, TextEscapingAndRefusedOperations) {
  // Text escapes only & < >: quotes and apostrophes stand as they are.
  EXPECT_EQ(write(*text("<&>\"'")), "&lt;&amp;&gt;\"'");
  EXPECT_EQ(write(*text("<&>", "", true)), "<&>");
  Text plain(StrAsc("a"));
  plain.set_text(StrAsc("<b>"));
  EXPECT_EQ(write(plain), "&lt;b&gt;");
  EXPECT_THROW(plain.add_tag(text("x")), Tag::invalid_tag_operation);
  EXPECT_THROW(plain.add_new_tag("p"), Tag::invalid_tag_operation);
  EXPECT_THROW(plain.add_attribute("a", "b"), Tag::invalid_tag_operation);
  EXPECT_EQ(write(plain), "&lt;b&gt;");
  StringStreamTag stream;
  EXPECT_THROW(stream.add_tag(text("x")), Tag::invalid_tag_operation);
  EXPECT_THROW(Empty().refuse(), Tag::invalid_tag_operation);

  Tag link("a", true);
  link.add_attribute("href", "x.html?a=1&b=\"2\"");
  EXPECT_EQ(write(link), "<a href=\"x.html?a=1&amp;b=&quot;2&quot;\"></a>");
}

TEST(Html, TablesPlaceChildrenInCellsOfTheLastRow) {
  Table table;
  for (const char* t : {"1", "2", "3"}) table.add_tag(text(t));
  table.add_row();
  table.add_tag(text("4"));
  ASSERT_EQ(table.children().size(), 2u);
  EXPECT_EQ(table.children().front()->children().size(), 3u);
  EXPECT_EQ(table.children().back()->children().size(), 1u);
  table.Tag::add_tag(TagPtr(new Tag("caption", false)));
  EXPECT_THROW(table.add_tag(text("5")), std::bad_cast);
  table.Tag::add_tag(TagPtr());
  EXPECT_THROW(table.add_tag(text("5")), Qel::SharedPtrException<TableRow>);
  std::ostringstream out;
  EXPECT_THROW(table.format_body(out), Qel::SharedPtrException<Tag>);
}
