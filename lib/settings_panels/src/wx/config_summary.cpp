#include "qel/settings_panels/wx/config_summary.h"

#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "qel/settings_panels/wx/common_text.h"

#include <exception>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/html/htmprint.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace PanelSettingsEditor2 {

namespace {

using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

void summary_dlg_print(wxHtmlEasyPrinting* printer, const std::string& html) {
  if (printer && !html.empty()) html_print_hook()(printer, to_wx(html));
}

// A 10 x 10 spacer, then the button.
MyButton* summary_dlg_button(wxWindow* parent, wxSizer* row, int id, const wxString& label) {
  auto* button = Qel::Panels::NamedButton<MyButton>(parent, "button", label, id);
  row->Add(10, 10);
  row->Add(button);
  return button;
}

}  // namespace

SummaryFilePicker& summary_file_picker() {
  static SummaryFilePicker picker = [](wxWindow* parent, const wxString& message, const std::string& folder,
                                       const std::string& default_name, bool save) -> std::optional<std::string> {
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(parent, message, to_wx(folder), to_wx(default_name), "*.xml", style, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return to_utf8(dialog.GetPath());
  };
  return picker;
}

HtmlPrintHook& html_print_hook() {
  static HtmlPrintHook hook = [](wxHtmlEasyPrinting* printer, const wxString& html) {
    printer->PrintText(html, wxString());
  };
  return hook;
}

int preview_on_memory_dc(const wxString& html, wxBitmap* page) {
  // A4 at 96 dots per inch, printer and screen alike.
  const int width = 794, height = 1123;
  wxBitmap bitmap(width, height, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  wxHtmlPrintout printout("summary");
  printout.SetHtmlText(html, wxString(), true);
  printout.SetDC(&dc);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(96, 96);
  printout.SetPageSizePixels(width, height);
  printout.SetPaperRectPixels(wxRect(0, 0, width, height));
  printout.SetPageSizeMM(210, 297);
  printout.OnPreparePrinting();
  int min_page = 0, max_page = 0, from = 0, to = 0;
  printout.GetPageInfo(&min_page, &max_page, &from, &to);
  if (max_page >= 1) {
    printout.OnBeginPrinting();
    printout.OnBeginDocument(1, max_page);
    printout.OnPrintPage(1);
    printout.OnEndDocument();
    printout.OnEndPrinting();
  }
  printout.SetDC(nullptr);
  dc.SelectObject(wxNullBitmap);
  if (page) *page = bitmap;
  return max_page;
}

bool confirm_protected_export(wxWindow* parent, const Qel::Devorra::ConfigSummary& summary) {
  if (!has_protected_values(summary)) return true;
  const auto& texts = Qel::Panels::config_summary_strings();
  return prompt(parent, to_wx(texts[3].to_string()), to_wx(texts[4].to_string()),
                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES;
}

// ---- the summary dialog

DlgConfigSummary::DlgConfigSummary(wxWindow* parent, const wxString& title, ConfigSummaryHandle summary_in,
                                   wxHtmlEasyPrinting* printer, const std::string& folder)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER, "dialog"),
      summary(std::move(summary_in)),
      printer(printer),
      folder(folder) {
  if (!summary) throw Qel::SharedPtrException<Qel::Devorra::ConfigSummary>();
  html = new wxHtmlWindow(this, id_html, wxDefaultPosition, wxSize(500, 400), wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO,
                          "htmlWindow");
  page_text = render_html(*summary_page(*summary));
  html->SetPage(to_wx(page_text));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(10, 10);
  column->Add(html, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  column->SetItemMinSize(html, 400, 300);
  column->Add(10, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  summary_dlg_button(this, row, wxID_OK, Qel::Panels::common_text(1));
  summary_dlg_button(this, row, id_save, Qel::Panels::common_text(6));
  if (printer) summary_dlg_button(this, row, id_print, Qel::Panels::common_text(3));
  summary_dlg_button(this, row, id_compare, Qel::Panels::common_text(30));
  column->Add(row);
  column->Add(10, 10);
  SetSizerAndFit(column);
  Centre();
  Bind(wxEVT_BUTTON, &DlgConfigSummary::on_ok, this, wxID_OK);
  Bind(wxEVT_BUTTON, &DlgConfigSummary::on_save, this, id_save);
  Bind(wxEVT_BUTTON, &DlgConfigSummary::on_print, this, id_print);
  Bind(wxEVT_BUTTON, &DlgConfigSummary::on_compare, this, id_compare);
}

void DlgConfigSummary::on_ok(wxCommandEvent&) { EndModal(wxID_OK); }

void DlgConfigSummary::on_save(wxCommandEvent&) {
  const auto& texts = Qel::Panels::config_summary_strings();
  const auto path =
      summary_file_picker()(this, to_wx(texts[1].to_string()), folder, summary_default_name(*summary), true);
  if (!path) return;
  if (!confirm_protected_export(this, *summary)) return;
  try {
    summary->save(*path);
  } catch (const std::exception& e) {
    prompt(this, to_wx(std::string(e.what())), to_wx(texts[2].to_string()), wxOK | wxICON_ERROR);
  }
}

void DlgConfigSummary::on_print(wxCommandEvent&) {
  if (!printer || !confirm_protected_export(this, *summary)) return;
  summary_dlg_print(printer, render_html(*summary_page(*summary)));
}

void DlgConfigSummary::on_compare(wxCommandEvent&) {
  try {
    const auto path = summary_file_picker()(this, Qel::Panels::common_text(31), folder, std::string(), false);
    if (!path) return;
    DlgConfigCompare compare(this, summary->library, summary, ConfigSummaryHandle(), std::string(), *path, printer);
    compare.Centre();
    compare.ShowModal();
  } catch (const std::exception&) {
    // A comparison that cannot be opened is not reported.
  }
}

// ---- the browser

DlgConfigBrowser::DlgConfigBrowser(wxWindow* parent, const wxString& title, Qel::Devorra::LibraryHandle library_in,
                                   int pick_mode_in, wxHtmlEasyPrinting* printer, const std::string& folder,
                                   const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER, "dialog"),
      library(std::move(library_in)),
      pick_mode(pick_mode_in == 1),
      printer(printer) {
  auto* dir = new wxDirPickerCtrl(this, id_dir, wxString(), "Select a directory", wxDefaultPosition, wxDefaultSize,
                                  wxDIRP_DIR_MUST_EXIST | wxDIRP_USE_TEXTCTRL, wxDefaultValidator, "dirpicker");
  list = new wxListBox(this, id_list, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL,
                       wxDefaultValidator, "listBox");
  preview = new MyHtmlWindow(this, id_preview, wxDefaultPosition, wxDefaultSize,
                             wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO, "htmlwindow");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new MyButton(this, wxID_OK, Qel::Panels::common_text(1));
  ok->SetDefault();
  buttons->Add(ok);
  if (pick_mode) {
    summary_dlg_button(this, buttons, wxID_CANCEL, Qel::Panels::common_text(2));
    ok->Disable();
  } else if (printer) {
    summary_dlg_button(this, buttons, id_print, Qel::Panels::common_text(3))->Disable();
  }
  summary_dlg_button(this, buttons, id_back, Qel::Panels::common_text(5))->Disable();
  summary_dlg_button(this, buttons, id_forward, Qel::Panels::common_text(4))->Disable();
  summary_dlg_button(this, buttons, id_compare, Qel::Panels::common_text(30))->Disable();

  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(dir, 0, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(list, 2, wxEXPAND);
  row->SetItemMinSize(list, 150, -1);
  row->Add(10, 10);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(preview, 1, wxEXPAND);
  column->SetItemMinSize(preview, 400, 400);
  column->Add(10, 10);
  column->Add(buttons);
  row->Add(column, 5, wxEXPAND);
  main->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(main);
  if (size != wxDefaultSize) SetSize(size);

  Bind(wxEVT_BUTTON, &DlgConfigBrowser::on_ok, this, wxID_OK);
  Bind(wxEVT_BUTTON, &DlgConfigBrowser::on_cancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &DlgConfigBrowser::on_print, this, id_print);
  Bind(wxEVT_BUTTON, &DlgConfigBrowser::on_back, this, id_back);
  Bind(wxEVT_BUTTON, &DlgConfigBrowser::on_forward, this, id_forward);
  Bind(wxEVT_BUTTON, &DlgConfigBrowser::on_compare, this, id_compare);
  Bind(wxEVT_DIRPICKER_CHANGED, &DlgConfigBrowser::on_dir_changed, this, id_dir);
  Bind(wxEVT_LISTBOX, &DlgConfigBrowser::on_file_selected, this, id_list);
  picker = dir;
  set_directory(folder, true);
}

void DlgConfigBrowser::enable(int id, bool flag) {
  if (wxWindow* window = FindWindow(id)) window->Enable(flag);
}

std::string DlgConfigBrowser::get_selected_file() const { return history.current(); }

std::string DlgConfigBrowser::get_directory() const { return picker ? to_utf8(picker->GetPath()) : std::string(); }

void DlgConfigBrowser::set_directory(const std::string& folder, bool set_picker) {
  if (set_picker && picker) picker->SetPath(to_wx(folder));
  files = list_summary_files(folder);
  list->Clear();
  for (const auto& entry : files) list->Append(to_wx(entry.get_name().to_string()));
}

void DlgConfigBrowser::show_file(size_t index, bool select) {
  enable(id_print, false);
  if (pick_mode) enable(wxID_OK, false);
  enable(id_compare, false);
  SummaryPreview shown;
  if (index < files.size()) {
    shown = preview_summary_file(entry_path(files[index]), library);
  } else {
    shown = preview_summary_file(std::string(), library);
  }
  if (shown.ok()) {
    if (!navigating) {
      history.viewed(entry_path(files[index]));
      enable(id_back, history.can_back());
      enable(id_forward, false);
    }
    enable(id_print, true);
    enable(wxID_OK, true);
    enable(id_compare, true);
  }
  preview->set_document(*shown.document);
  printable_text = render_html(*shown.document);
  if (select && index < files.size()) list->SetSelection(int(index));
}

void DlgConfigBrowser::show_history_entry(const std::string& path) {
  navigating = true;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  if (folder != get_directory()) set_directory(folder, true);
  for (size_t i = 0; i < files.size(); ++i)
    if (StrAsc(entry_path(files[i]).c_str()).compare(StrAsc(path.c_str()), false) == 0) {
      show_file(i, true);
      break;
    }
}

void DlgConfigBrowser::on_ok(wxCommandEvent&) { EndModal(wxID_OK); }

void DlgConfigBrowser::on_cancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void DlgConfigBrowser::on_print(wxCommandEvent&) { summary_dlg_print(printer, printable_text); }

void DlgConfigBrowser::on_back(wxCommandEvent&) {
  const auto path = history.back();
  if (!path) return;
  show_history_entry(*path);
  enable(id_back, history.get_position() > 0);
  enable(id_forward, true);
  navigating = false;
}

void DlgConfigBrowser::on_forward(wxCommandEvent&) {
  const auto path = history.forward();
  if (!path) return;
  show_history_entry(*path);
  enable(id_back, history.get_position() > 0);
  enable(id_forward, history.can_forward());
  navigating = false;
}

void DlgConfigBrowser::on_compare(wxCommandEvent&) {
  try {
    const auto path = summary_file_picker()(this, Qel::Panels::common_text(31), get_directory(), std::string(), false);
    if (!path) return;
    DlgConfigCompare compare(this, library, ConfigSummaryHandle(), ConfigSummaryHandle(), get_selected_file(), *path,
                             printer);
    compare.ShowModal();
  } catch (const std::exception&) {
    // A comparison that cannot be opened is not reported.
  }
}

void DlgConfigBrowser::on_dir_changed(wxFileDirPickerEvent&) {
  if (!picker) return;
  set_directory(get_directory(), false);
  if (!files.empty()) show_file(0, true);
}

void DlgConfigBrowser::on_file_selected(wxCommandEvent&) {
  const int selected = list->GetSelection();
  if (selected != wxNOT_FOUND) show_file(size_t(selected), false);
}

// ---- the comparison

DlgConfigCompare::DlgConfigCompare(wxWindow* parent, Qel::Devorra::LibraryHandle library,
                                   ConfigSummaryHandle first_summary, ConfigSummaryHandle second_summary,
                                   const std::string& first_name, const std::string& second_name,
                                   wxHtmlEasyPrinting* printer)
    : wxDialog(parent, wxID_ANY, to_wx(Qel::Panels::config_compare_strings()[1].to_string()), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      printer(printer) {
  html = new MyHtmlWindow(this, id_html, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO,
                          "htmlwindow");
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(html, 1, wxEXPAND | wxALL, 10);
  column->SetItemMinSize(html, 400, 300);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new MyButton(this, wxID_OK, Qel::Panels::common_text(1));
  ok->SetDefault();
  row->Add(ok);
  if (printer) summary_dlg_button(this, row, id_print, Qel::Panels::common_text(3));
  column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, &DlgConfigCompare::on_print, this, id_print);

  // Each summary on its own: a file that cannot be read does not keep the
  // other from being read (nor named as not valid).
  first = first_summary ? compare_record(*first_summary, first_name) : read_compare_record(first_name, library);
  second = second_summary ? compare_record(*second_summary, second_name) : read_compare_record(second_name, library);
  make_report();
}

void DlgConfigCompare::make_report() {
  report = make_compare_report(first, second);
  report_text = render_html(*report);
  html->set_document(*report);
}

void DlgConfigCompare::on_print(wxCommandEvent&) {
  if (report) summary_dlg_print(printer, report_text);
}

// ---- the panel's service

ConfigSummaryHandle config_summary_of(const SummaryHandle& handle) {
  auto* device = dynamic_cast<DeviceSummary*>(handle.get_rep());
  return device ? device->summary : ConfigSummaryHandle();
}

SummaryHandle DeviceSummaryService::build(Qel::Devorra::SettingsManager& manager, bool for_commit) {
  return SummaryHandle(new DeviceSummary(ConfigSummaryHandle(new Qel::Devorra::ConfigSummary(manager, for_commit))));
}

SummaryHandle DeviceSummaryService::read_and_apply(const std::string& path, Qel::Devorra::SettingsManager& manager) {
  ConfigSummaryHandle summary(new Qel::Devorra::ConfigSummary(path, manager.get_library()));
  summary->apply(manager, false);
  return SummaryHandle(new DeviceSummary(summary));
}

void DeviceSummaryService::complete(SummaryHandle& summary, Qel::Devorra::SettingsManager& manager) {
  if (auto config = config_summary_of(summary)) config->add_errors(manager);
}

void DeviceSummaryService::show(wxWindow* parent, const wxString& caption, SummaryHandle& summary,
                                wxHtmlEasyPrinting* printer, const std::string& folder) {
  auto config = config_summary_of(summary);
  if (!config) return;
  DlgConfigSummary dialog(parent, caption, config, printer, folder);
  dialog.ShowModal();
}

std::optional<std::string> DeviceSummaryService::pick(wxWindow* parent, const wxString& caption,
                                                      const std::string& folder) {
  (void)parent;
  (void)caption;
  (void)folder;
  // Without a library no summary can be read.
  return std::nullopt;
}

std::optional<std::string> DeviceSummaryService::pick_for(wxWindow* parent, const wxString& caption,
                                                          const std::string& folder,
                                                          Qel::Devorra::SettingsManager& manager) {
  DlgConfigBrowser browser(parent, caption, manager.get_library(), 1, nullptr, folder);
  if (browser.ShowModal() != wxID_OK) return std::nullopt;
  return browser.get_selected_file();
}

}  // namespace PanelSettingsEditor2
