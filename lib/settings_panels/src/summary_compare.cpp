#include "qel/settings_panels/summary_compare.h"

#include "qel/settings_panels/strings.h"

#include <set>
#include <sstream>

namespace PanelSettingsEditor2 {

namespace {

using Qel::Html::Tag;
using Qel::Html::TagPtr;
using Qel::Html::Text;

StrAsc esc(const std::string& text) { return Qel::Html::escape(StrAsc(text.c_str())); }

TagPtr fragment(const StrAsc& html) { return TagPtr(new Text(html, StrAsc(), true)); }

const Qel::LocalStringLoader& texts() { return Qel::Panels::config_compare_strings(); }

void add_load_errors(Qel::Html::Document& doc, const std::string& name, const std::vector<std::string>& errors) {
  TagPtr font(new Tag("font"));
  font->add_attribute("color", "red");
  TagPtr bold(new Tag("b", true));
  bold->add_tag(fragment(texts().format(10, {esc(name)})));
  font->add_tag(bold);
  TagPtr list(new Qel::Html::List(false));
  for (const std::string& e : errors) list->add_tag(TagPtr(new Text(StrAsc(e.c_str()))));
  font->add_tag(list);
  doc.add_tag(font);
}

// One pass: the settings of this side against the other's; returns the
// number of value differences.
int compare_pass(Qel::Html::Document& doc, const CompareSummary& self, const std::string& self_name,
                 const CompareSummary& other, const std::string& other_name, std::set<uint16_t>& handled) {
  int differences = 0;
  for (const CompareSetting& s : self.settings) {
    if (!handled.insert(s.id).second) continue;
    if (s.read_only || s.ignore_summary) continue;
    const CompareSetting* match = nullptr;
    for (const CompareSetting& t : other.settings)
      if (t.id == s.id) {
        match = &t;
        break;
      }
    if (!match) {
      doc.add_tag(fragment(texts().format(8, {esc(s.name), esc(self_name), esc(other_name)})));
      continue;
    }
    if (match->text == s.text) continue;
    TagPtr bold(new Tag("b", true));
    bold->add_tag(fragment(texts().format(11, {esc(s.name)})));
    doc.add_tag(bold);
    TagPtr quote(new Tag("blockquote"));
    quote->add_tag(TagPtr(new Text(StrAsc(self_name.c_str()), "p")));
    TagPtr a(new Tag("blockquote"));
    a->add_tag(fragment(StrAsc(s.html.c_str())));
    quote->add_tag(a);
    quote->add_tag(TagPtr(new Text(StrAsc(other_name.c_str()), "p")));
    TagPtr b(new Tag("blockquote"));
    b->add_tag(fragment(StrAsc(match->html.c_str())));
    quote->add_tag(b);
    doc.add_tag(quote);
    ++differences;
  }
  return differences;
}

}  // namespace

std::string summary_name(const CompareSummary& summary, bool first) {
  if (!summary.file_name.empty()) return summary.file_name;
  return texts()[first ? 3 : 4].to_string();
}

Qel::SharedPtr<Qel::Html::Document> make_compare_report(const CompareSummary& first, const CompareSummary& second) {
  Qel::SharedPtr<Qel::Html::Document> doc(new Qel::Html::Document(""));
  const std::string first_name = summary_name(first, true);
  const std::string second_name = summary_name(second, false);
  if (first.present && second.present) {
    if (!first.load_errors.empty()) add_load_errors(*doc, first_name, first.load_errors);
    if (!second.load_errors.empty()) add_load_errors(*doc, second_name, second.load_errors);
    if (first.device_type == second.device_type) {
      doc->add_tag(TagPtr(new Text(texts()[6], "h1")));
      std::set<uint16_t> handled;
      int differences = compare_pass(*doc, first, first_name, second, second_name, handled);
      differences += compare_pass(*doc, second, second_name, first, first_name, handled);
      if (differences == 0) doc->add_tag(fragment(texts()[9]));
    } else {
      doc->add_tag(fragment(texts().format(
          5, {esc(first_name), esc(first.model_no), esc(second_name), esc(second.model_no)})));
    }
  }
  // Each summary that could not be read is named as not valid.
  for (const auto* s : {&first, &second}) {
    if (s->present) continue;
    doc->add_tag(fragment(texts().format(2, {esc(s == &first ? first_name : second_name)})));
  }
  return doc;
}

std::string render_html(Qel::Html::Document& document) {
  std::ostringstream out;
  document.format_start(out);
  document.format_body(out);
  document.format_end(out);
  return out.str();
}

}  // namespace PanelSettingsEditor2
