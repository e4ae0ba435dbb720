// What the summary dialog, the configuration browser and the comparison
// need of configuration summaries, decided without a window: the summary's
// page, the browser's preview of a file (or its failure page), the summary
// files of a folder, the default name of a saved summary, whether a summary
// holds protected values, and the comparison's records of a summary (each
// file read on its own, a failure kept with its reason).
#pragma once

#include "qel/core/file_system.h"
#include "qel/core/shared_ptr.h"
#include "qel/device_config/config_summary.h"
#include "qel/html/html.h"
#include "qel/settings_panels/summary_compare.h"

#include <deque>
#include <string>

namespace PanelSettingsEditor2 {

using ConfigSummaryHandle = Qel::Devorra::ConfigSummaryHandle;
using HtmlDocumentHandle = Qel::SharedPtr<Qel::Html::Document>;

// The summary as a page: a document with an empty title filled by the
// summary (protected values show as "value is protected").
HtmlDocumentHandle summary_page(Qel::Devorra::ConfigSummary& summary);

// The browser's preview of one summary file.
struct SummaryPreview {
  HtmlDocumentHandle document;
  ConfigSummaryHandle summary;  // empty when the file could not be read
  std::string failure;          // the reason, when it could not be read
  bool ok() const { return bool(summary); }
};
// "Generated from: <path><br>" and the summary's page, or the failure page
// ("File Read Failure" as title and heading, the reason below).
SummaryPreview preview_summary_file(const std::string& path, const Qel::Devorra::LibraryHandle& library);

// The "*.xml" files of a folder, in the order the listing gives them
// (folders left out); none when the folder cannot be read.
std::deque<Qel::Win32::FileSystemObject> list_summary_files(const std::string& folder);
// The full path of a listed entry.
std::string entry_path(const Qel::Win32::FileSystemObject& entry);

// "<model>[-<serial>]-YYYYMMDD.xml" for the summary's time of capture.
std::string summary_default_name(const Qel::Devorra::ConfigSummary& summary);

// Whether the summary holds settings whose values are secret (passwords,
// private keys): a saved or printed summary shows a placeholder for them.
bool has_protected_values(const Qel::Devorra::ConfigSummary& summary);

// The comparison's record of a summary given as an object. Protected values
// take no part in its text form: no summary file holds them.
CompareSummary compare_record(Qel::Devorra::ConfigSummary& summary, const std::string& file_name);
// Reads a summary file for the comparison; a failure is kept as the
// record's reason and does not stop the other file from being read.
CompareSummary read_compare_record(const std::string& file_name, const Qel::Devorra::LibraryHandle& library);

}  // namespace PanelSettingsEditor2
