// The comparison report of two configuration summaries, built from plain
// records so that it can be tested without summary files: settings matched
// by identifier, read-only and ignore-summary settings left out, one-sided
// settings and differing text forms reported. Every name, path, value and
// error text is escaped before it goes into the page.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/html/html.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PanelSettingsEditor2 {

struct CompareSetting {
  uint16_t id = 0;
  std::string name;
  bool read_only = false;
  bool ignore_summary = false;
  std::string text;  // the setting's text form (levels and components on lines)
  std::string html;  // the setting's value as HTML, already escaped by the model
};

struct CompareSummary {
  bool present = false;       // read (or given) successfully
  std::string file_name;      // empty for a summary given as an object
  std::string failure;        // why reading it failed, when not present
  uint16_t device_type = 0;
  std::string model_no;
  std::vector<std::string> load_errors;
  std::vector<CompareSetting> settings;
};

// The name of a summary in the report: its file name, else "the first
// summary" or "the second summary".
std::string summary_name(const CompareSummary& summary, bool first);

// Builds the report: load errors, then the results or the device-type
// mismatch; a summary that could not be read is named with its reason.
Qel::SharedPtr<Qel::Html::Document> make_compare_report(const CompareSummary& first, const CompareSummary& second);

// The document as narrow HTML text.
std::string render_html(Qel::Html::Document& document);

}  // namespace PanelSettingsEditor2
