// The configuration summary dialogs: DlgConfigSummary (one summary as a
// page; Save, Print, Compare), DlgConfigBrowser (the summaries of a folder
// with a preview and a history; in pick mode the user chooses one file) and
// DlgConfigCompare (the report of two summaries), and the panel's summary
// service over them. Saving and printing ask first when the summary holds
// protected values; those are written as a placeholder, never in clear.
#pragma once

#include "qel/settings_panels/browser_history.h"
#include "qel/settings_panels/summary_pages.h"
#include "qel/settings_panels/wx/html.h"
#include "qel/settings_panels/wx/settings_editor.h"

#include <functional>
#include <optional>
#include <string>

#include <wx/dialog.h>

class wxBitmap;
class wxDirPickerCtrl;
class wxFileDirPickerEvent;
class wxHtmlEasyPrinting;
class wxListBox;

namespace PanelSettingsEditor2 {

// The file dialogs of the summaries ("*.xml"): a save dialog that asks
// before overwriting, or an open dialog for an existing file. Replaceable
// so that tests can answer them.
using SummaryFilePicker = std::function<std::optional<std::string>(
    wxWindow* parent, const wxString& message, const std::string& folder, const std::string& default_name, bool save)>;
SummaryFilePicker& summary_file_picker();

// Hands HTML text to the printing service (its print-text operation with
// an empty base path). Replaceable so that tests print to a preview.
using HtmlPrintHook = std::function<void(wxHtmlEasyPrinting* printer, const wxString& html)>;
HtmlPrintHook& html_print_hook();

// Lays the HTML text out as a printout on a memory DC of A4 size at 96 dpi
// (a print preview without a printer); draws page 1 into `page` when given
// and returns the number of pages.
int preview_on_memory_dc(const wxString& html, wxBitmap* page);

// Asks before a summary with protected values is saved or printed; true
// when the user goes on (always true without protected values).
bool confirm_protected_export(wxWindow* parent, const Qel::Devorra::ConfigSummary& summary);

class DlgConfigSummary : public wxDialog {
public:
  enum Ids { id_html = 10999, id_print = 11000, id_save = 11001, id_compare = 11002 };
  DlgConfigSummary(wxWindow* parent, const wxString& title, ConfigSummaryHandle summary, wxHtmlEasyPrinting* printer,
                   const std::string& folder);

  void on_ok(wxCommandEvent& event);
  void on_save(wxCommandEvent& event);
  void on_print(wxCommandEvent& event);
  void on_compare(wxCommandEvent& event);

  wxHtmlWindow* get_html() const { return html; }
  const std::string& get_page_text() const { return page_text; }

private:
  ConfigSummaryHandle summary;
  wxHtmlEasyPrinting* printer;
  std::string folder;
  wxHtmlWindow* html;
  std::string page_text;
};

class DlgConfigBrowser : public wxDialog {
public:
  enum Ids {
    id_dir = 10022,
    id_list = 10023,
    id_preview = 10024,
    id_print = 10025,
    id_back = 10026,
    id_forward = 10027,
    id_compare = 10028,
  };
  DlgConfigBrowser(wxWindow* parent, const wxString& title, Qel::Devorra::LibraryHandle library, int pick_mode,
                   wxHtmlEasyPrinting* printer, const std::string& folder, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

  std::string get_selected_file() const;
  std::string get_directory() const;
  void set_directory(const std::string& folder, bool set_picker);
  void show_file(size_t index, bool select);

  void on_ok(wxCommandEvent& event);
  void on_cancel(wxCommandEvent& event);
  void on_print(wxCommandEvent& event);
  void on_back(wxCommandEvent& event);
  void on_forward(wxCommandEvent& event);
  void on_compare(wxCommandEvent& event);
  void on_dir_changed(wxFileDirPickerEvent& event);
  void on_file_selected(wxCommandEvent& event);

  const std::deque<Qel::Win32::FileSystemObject>& get_files() const { return files; }
  const BrowserHistory& get_history() const { return history; }
  const std::string& get_printable_text() const { return printable_text; }
  wxListBox* get_list() const { return list; }
  MyHtmlWindow* get_preview() const { return preview; }
  wxDirPickerCtrl* get_picker() const { return picker; }

private:
  // Shows a history entry (Back and Forward): its folder, then the file.
  void show_history_entry(const std::string& path);
  void enable(int id, bool flag);

  Qel::Devorra::LibraryHandle library;
  bool pick_mode;
  wxHtmlEasyPrinting* printer;
  wxDirPickerCtrl* picker = nullptr;
  wxListBox* list = nullptr;
  MyHtmlWindow* preview = nullptr;
  std::deque<Qel::Win32::FileSystemObject> files;
  BrowserHistory history;
  bool navigating = false;
  std::string printable_text;
};

class DlgConfigCompare : public wxDialog {
public:
  enum Ids { id_html = 7999, id_print = 8000 };
  // An absent summary is read from its file name; each file is read on its
  // own and each failure is reported with its reason.
  DlgConfigCompare(wxWindow* parent, Qel::Devorra::LibraryHandle library, ConfigSummaryHandle first,
                   ConfigSummaryHandle second, const std::string& first_name, const std::string& second_name,
                   wxHtmlEasyPrinting* printer);

  void make_report();
  void on_print(wxCommandEvent& event);
  const std::string& get_report_text() const { return report_text; }
  MyHtmlWindow* get_html() const { return html; }

private:
  CompareSummary first;
  CompareSummary second;
  wxHtmlEasyPrinting* printer;
  HtmlDocumentHandle report;
  std::string report_text;
  MyHtmlWindow* html;
};

// A panel's summary as a configuration summary.
class DeviceSummary : public PanelSummary {
public:
  explicit DeviceSummary(ConfigSummaryHandle summary) : summary(std::move(summary)) {}
  ConfigSummaryHandle summary;
};
// The configuration summary of a panel's summary handle (empty for none).
ConfigSummaryHandle config_summary_of(const SummaryHandle& handle);

// The panel's summaries: built from the manager, read and applied, shown
// in DlgConfigSummary, picked in DlgConfigBrowser. The panel uses it unless
// a host installs another into summary_service().
class DeviceSummaryService : public SummaryService {
public:
  SummaryHandle build(Qel::Devorra::SettingsManager& manager, bool for_commit) override;
  SummaryHandle read_and_apply(const std::string& path, Qel::Devorra::SettingsManager& manager) override;
  void complete(SummaryHandle& summary, Qel::Devorra::SettingsManager& manager) override;
  void show(wxWindow* parent, const wxString& caption, SummaryHandle& summary, wxHtmlEasyPrinting* printer,
            const std::string& folder) override;
  std::optional<std::string> pick(wxWindow* parent, const wxString& caption, const std::string& folder) override;
  std::optional<std::string> pick_for(wxWindow* parent, const wxString& caption, const std::string& folder,
                                      Qel::Devorra::SettingsManager& manager) override;
};

}  // namespace PanelSettingsEditor2
