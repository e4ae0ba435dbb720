#include "qel/settings_panels/summary_pages.h"

#include "qel/settings_panels/browser_history.h"
#include "qel/settings_panels/strings.h"

#include <ctime>
#include <exception>
#include <list>
#include <sstream>

namespace PanelSettingsEditor2 {

namespace {

using Qel::Html::Text;
using Qel::Html::TagPtr;

StrAsc summary_pages_asc(const std::string& text) { return StrAsc(text.c_str()); }

}  // namespace

HtmlDocumentHandle summary_page(Qel::Devorra::ConfigSummary& summary) {
  HtmlDocumentHandle document(new Qel::Html::Document(""));
  summary.make_html(*document);
  return document;
}

SummaryPreview preview_summary_file(const std::string& path, const Qel::Devorra::LibraryHandle& library) {
  SummaryPreview preview;
  preview.document = HtmlDocumentHandle(new Qel::Html::Document(""));
  try {
    ConfigSummaryHandle summary(new Qel::Devorra::ConfigSummary(path, library));
    // The path is the user's: escaped, unlike the fixed texts around it.
    const auto& browser = Qel::Panels::config_browser_strings();
    preview.document->add_tag(TagPtr(new Text(browser[1], "", true)));
    preview.document->add_tag(TagPtr(new Text(summary_pages_asc(path))));
    preview.document->add_tag(TagPtr(new Text("<br>", "", true)));
    summary->make_html(*preview.document);
    preview.summary = summary;
  } catch (const std::exception& e) {
    const StrAsc title = Qel::Panels::config_browser_strings()[2];
    preview.document = HtmlDocumentHandle(new Qel::Html::Document(title.c_str()));
    preview.document->add_tag(TagPtr(new Text(title, "h1")));
    preview.document->add_tag(TagPtr(new Text(StrAsc(e.what()), "pre")));
    preview.failure = e.what();
  }
  return preview;
}

std::deque<Qel::Win32::FileSystemObject> list_summary_files(const std::string& folder) {
  std::deque<Qel::Win32::FileSystemObject> files;
  if (folder.empty()) return files;
  Qel::Win32::FileSystemObject dir(folder.c_str());
  std::list<Qel::Win32::FileSystemObject> children;
  dir.get_children(children, "*.xml");
  for (auto& child : children)
    if (!child.is_directory()) files.push_back(child);
  return files;
}

std::string entry_path(const Qel::Win32::FileSystemObject& entry) {
  return join_path(entry.get_directory().to_string(), entry.get_name().to_string());
}

std::string summary_default_name(const Qel::Devorra::ConfigSummary& summary) {
  std::tm captured{};
  summary.timestamp.to_tm(captured);
  const std::string& model = summary.model_name.empty() ? summary.model_no : summary.model_name;
  return summary_file_name(model, summary.serial_no, captured);
}

bool has_protected_values(const Qel::Devorra::ConfigSummary& summary) {
  for (const auto& setting : summary.settings)
    if (setting->has_protected_value()) return true;
  return false;
}

CompareSummary compare_record(Qel::Devorra::ConfigSummary& summary, const std::string& file_name) {
  CompareSummary record;
  record.present = true;
  record.file_name = file_name;
  record.device_type = summary.device_type;
  record.model_no = summary.model_no;
  record.load_errors.assign(summary.errors.begin(), summary.errors.end());
  for (const auto& setting : summary.settings) {
    CompareSetting entry;
    const auto& desc = setting->get_desc();
    entry.id = desc->id;
    entry.name = desc->name;
    entry.read_only = setting->get_read_only();
    entry.ignore_summary = desc->ignore_summary;
    std::ostringstream text;
    if (setting->has_protected_value()) {
      // A summary file never holds a secret (read back, it is the
      // component's initial value), so secrets take no part in the
      // comparison: both sides show "value is protected" anyway.
      text.imbue(std::locale::classic());
      for (auto it = setting->components_begin(); it != setting->components_end(); ++it) {
        text << (*it)->level << ':';
        if ((*it)->is_password())
          text << "protected";
        else
          (*it)->format(text, false);
        text << '\n';
      }
    } else {
      setting->format(text, false);
    }
    entry.text = text.str();
    Qel::Html::Empty value;
    setting->format_html(value);
    std::ostringstream html;
    value.format_body(html);
    entry.html = html.str();
    record.settings.push_back(std::move(entry));
  }
  return record;
}

CompareSummary read_compare_record(const std::string& file_name, const Qel::Devorra::LibraryHandle& library) {
  try {
    Qel::Devorra::ConfigSummary summary(file_name, library);
    return compare_record(summary, file_name);
  } catch (const std::exception& e) {
    CompareSummary record;
    record.file_name = file_name;
    record.failure = e.what();
    return record;
  }
}

}  // namespace PanelSettingsEditor2
