// The summary dialog, the configuration browser and the comparison over
// summaries of the synthetic device type 44 (tests/data/summaries of the
// device-configuration model), and the panel's Summary and Read File
// through them. File dialogs are answered through summary_file_picker(),
// printing goes to a preview on a memory DC.
#include "panel_fixture.h"

#include "qel/device_config/config_summary.h"
#include "qel/settings_panels/wx/config_summary.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/html/htmprint.h>
#include <wx/listbox.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace paneltest;
using Qel::Devorra::ConfigSummary;
using Qel::Panels::to_utf8;

namespace {

Qel::Devorra::LibraryHandle sum_library() {
  return Qel::Devorra::LibraryHandle(
      new Qel::Devorra::LibraryManager(std::string(QEL_DEVORRA_TEST_DATA) + "/summaries"));
}

// A summary of type 44 with a label, a count and a secret.
ConfigSummaryHandle sum_sample(const Qel::Devorra::LibraryHandle& library, const std::string& label,
                               const std::string& count = "3") {
  ConfigSummaryHandle summary(new ConfigSummary(library, 44, 1));
  summary->timestamp = Qel::LgrDate::from_str("2025-01-01T10:00:00");
  summary->add_setting(1)->input(label + "\n", false);
  summary->add_setting(2)->input(count, false);
  summary->add_setting(4)->input("hunter2\n", false);
  return summary;
}

std::string sum_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of its own for each test (the tests run side by side).
std::string sum_folder(const std::string& name) {
  const std::string folder =
      (std::filesystem::path(::testing::TempDir()) / ("k3-" + name + "-" + std::to_string(getpid())))
          .lexically_normal()
          .string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Answers the summaries' file dialogs and records what they offered.
struct PickerAnswers {
  PickerAnswers() {
    kept = summary_file_picker();
    summary_file_picker() = [this](wxWindow*, const wxString& message, const std::string& folder,
                                   const std::string& default_name, bool save) -> std::optional<std::string> {
      asked.push_back({to_utf8(message), folder, default_name, save});
      if (answers.empty()) return std::nullopt;
      auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
  }
  ~PickerAnswers() { summary_file_picker() = kept; }
  struct Asked {
    std::string message, folder, default_name;
    bool save;
  };
  std::vector<std::optional<std::string>> answers;
  std::vector<Asked> asked;
  SummaryFilePicker kept;
};

// Prints into a preview on a memory DC and keeps what it printed.
struct PrintRecorder {
  explicit PrintRecorder(std::string shot) : shot(std::move(shot)) {
    kept = html_print_hook();
    html_print_hook() = [this](wxHtmlEasyPrinting*, const wxString& html) {
      printed.push_back(to_utf8(html));
      wxBitmap page;
      pages = preview_on_memory_dc(html, &page);
      if (page.IsOk()) save_image(page.ConvertToImage(), this->shot);
    };
  }
  ~PrintRecorder() { html_print_hook() = kept; }
  std::string shot;
  std::vector<std::string> printed;
  int pages = 0;
  HtmlPrintHook kept;
};

bool sum_enabled(wxWindow* dialog, int id) {
  wxWindow* w = dialog->FindWindow(id);
  return w && w->IsEnabled();
}

void sum_click(wxWindow* dialog, int id) {
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(dialog->FindWindow(id));
  dialog->GetEventHandler()->ProcessEvent(e);
}

}  // namespace

TEST(ConfigSummaryDialogs, SummarySavesPrintsAndAsksBeforeProtectedValues) {
  auto library = sum_library();
  auto summary = sum_sample(library, "Gauge <1>");
  const std::string folder = sum_folder("summary");
  PickerAnswers files;
  PrintRecorder printer("summary_print");
  ModalAnswers boxes;
  wxHtmlEasyPrinting service("summary");  // the hook prints instead
  auto* dialog = new DlgConfigSummary(nullptr, "Summary", summary, &service, folder);
  dialog->Show();
  pump(50);
  const std::string& page = dialog->get_page_text();
  EXPECT_NE(page.find("Gauge &lt;1&gt;"), std::string::npos);
  EXPECT_NE(page.find("value is protected"), std::string::npos);
  EXPECT_EQ(page.find("hunter2"), std::string::npos);
  save_screenshot(dialog, "dlg_config_summary");

  // The default name has no serial number and no double hyphen; declining
  // the question about protected values writes nothing.
  const std::string path = folder + "/saved.xml";
  files.answers = {path, path, folder + "/missing/x.xml"};
  boxes.answers = {wxID_NO, wxID_YES, wxID_YES, wxID_OK};
  sum_click(dialog, DlgConfigSummary::id_save);
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].default_name, "Sim <Sum>-20250101.xml");
  EXPECT_EQ(files.asked[0].folder, folder);
  EXPECT_EQ(files.asked[0].message, "Choose a Save File Name");
  EXPECT_TRUE(files.asked[0].save);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(to_utf8(boxes.texts[0]).find("protected values"), std::string::npos);

  sum_click(dialog, DlgConfigSummary::id_save);
  const std::string saved = sum_file_text(path);
  EXPECT_NE(saved.find("<component name=\"Pass\" protected=\"true\""), std::string::npos);
  EXPECT_EQ(saved.find("hunter2"), std::string::npos);

  // A file that cannot be written: the reason in a box, the dialog stays.
  sum_click(dialog, DlgConfigSummary::id_save);
  ASSERT_EQ(boxes.texts.size(), 4u);
  EXPECT_FALSE(to_utf8(boxes.texts[3]).empty());
  EXPECT_TRUE(dialog->IsShown());

  // Print asks as well, then prints the page on the preview.
  boxes.answers = {wxID_NO, wxID_YES};
  sum_click(dialog, DlgConfigSummary::id_print);
  EXPECT_TRUE(printer.printed.empty());
  sum_click(dialog, DlgConfigSummary::id_print);
  ASSERT_EQ(printer.printed.size(), 1u);
  EXPECT_EQ(printer.printed[0], page);
  EXPECT_EQ(printer.pages, 1);

  // Without a printing service there is no Print button.
  auto* plain = new DlgConfigSummary(nullptr, "Summary", summary, nullptr, folder);
  EXPECT_EQ(plain->FindWindow(DlgConfigSummary::id_print), nullptr);
  plain->Destroy();
  dialog->Destroy();
  pump(20);
  std::filesystem::remove_all(folder);
}

TEST(ConfigSummaryDialogs, BrowserHistoryPreviewAndPickMode) {
  auto library = sum_library();
  const std::string folder = sum_folder("browser");
  const std::string other = sum_folder("browser-other");
  for (const char* name : {"A", "B", "C", "D"}) sum_sample(library, name)->save(folder + "/" + name + ".xml");
  std::ofstream(folder + "/zz-bad.xml") << "<not-a-summary/>";
  std::ofstream(folder + "/notes.txt") << "ignored";
  sum_sample(library, "E")->save(other + "/E.xml");

  auto* browser = new DlgConfigBrowser(nullptr, "Browse", library, 1, nullptr, folder);
  browser->Show();
  ASSERT_EQ(browser->get_list()->GetCount(), 5u);
  EXPECT_EQ(to_utf8(browser->get_list()->GetString(0)), "A.xml");
  EXPECT_EQ(browser->get_list()->GetSelection(), wxNOT_FOUND);  // nothing previewed yet
  EXPECT_FALSE(sum_enabled(browser, wxID_OK));
  EXPECT_FALSE(sum_enabled(browser, DlgConfigBrowser::id_compare));
  EXPECT_EQ(browser->FindWindow(DlgConfigBrowser::id_print), nullptr);  // pick mode

  auto select = [&](int index) {
    browser->get_list()->SetSelection(index);
    wxCommandEvent e(wxEVT_LISTBOX, DlgConfigBrowser::id_list);
    e.SetInt(index);
    e.SetEventObject(browser->get_list());
    browser->GetEventHandler()->ProcessEvent(e);
  };
  select(0);
  EXPECT_TRUE(sum_enabled(browser, wxID_OK));
  EXPECT_FALSE(sum_enabled(browser, DlgConfigBrowser::id_back));
  EXPECT_NE(browser->get_printable_text().find("Generated from: " + folder + "/A.xml<br>"), std::string::npos);
  select(1);
  select(2);
  sum_click(browser, DlgConfigBrowser::id_back);
  sum_click(browser, DlgConfigBrowser::id_back);
  EXPECT_EQ(browser->get_selected_file(), folder + "/A.xml");
  EXPECT_EQ(browser->get_list()->GetSelection(), 0);
  EXPECT_FALSE(sum_enabled(browser, DlgConfigBrowser::id_back));
  EXPECT_TRUE(sum_enabled(browser, DlgConfigBrowser::id_forward));
  select(3);  // D drops B and C
  EXPECT_FALSE(sum_enabled(browser, DlgConfigBrowser::id_forward));
  EXPECT_EQ(browser->get_history().get_entries().size(), 2u);
  sum_click(browser, DlgConfigBrowser::id_back);
  EXPECT_EQ(browser->get_selected_file(), folder + "/A.xml");
  sum_click(browser, DlgConfigBrowser::id_forward);
  EXPECT_EQ(browser->get_selected_file(), folder + "/D.xml");
  save_screenshot(browser, "dlg_config_browser");

  // A file that is no summary: the failure in the preview, OK disabled
  // although earlier files were shown, the history unchanged.
  select(4);
  EXPECT_NE(browser->get_printable_text().find("File Read Failure"), std::string::npos);
  EXPECT_FALSE(sum_enabled(browser, wxID_OK));
  EXPECT_FALSE(sum_enabled(browser, DlgConfigBrowser::id_compare));
  EXPECT_EQ(browser->get_history().get_entries().size(), 2u);
  save_screenshot(browser, "dlg_config_browser_failure");

  // Another folder, then Back into the first one switches the list back.
  browser->get_picker()->SetPath(Qel::Panels::to_wx(other));
  wxFileDirPickerEvent changed(wxEVT_DIRPICKER_CHANGED, browser->get_picker(), DlgConfigBrowser::id_dir,
                               Qel::Panels::to_wx(other));
  browser->GetEventHandler()->ProcessEvent(changed);
  ASSERT_EQ(browser->get_list()->GetCount(), 1u);
  EXPECT_EQ(browser->get_selected_file(), other + "/E.xml");
  sum_click(browser, DlgConfigBrowser::id_back);
  EXPECT_EQ(browser->get_directory(), folder);
  EXPECT_EQ(browser->get_list()->GetCount(), 5u);
  EXPECT_EQ(browser->get_selected_file(), folder + "/D.xml");

  // A folder without summaries: an empty list and no automatic preview.
  const std::string before = browser->get_printable_text();
  const std::string empty = sum_folder("browser-empty");
  browser->get_picker()->SetPath(Qel::Panels::to_wx(empty));
  wxFileDirPickerEvent none(wxEVT_DIRPICKER_CHANGED, browser->get_picker(), DlgConfigBrowser::id_dir,
                            Qel::Panels::to_wx(empty));
  browser->GetEventHandler()->ProcessEvent(none);
  EXPECT_EQ(browser->get_list()->GetCount(), 0u);
  EXPECT_EQ(browser->get_printable_text(), before);
  browser->Destroy();

  // Outside pick mode with a printer: Print follows the preview and prints
  // the previewed text.
  PrintRecorder printer("browser_print");
  wxHtmlEasyPrinting service("browser");
  auto* viewer = new DlgConfigBrowser(nullptr, "Browse", library, 0, &service, folder);
  EXPECT_FALSE(sum_enabled(viewer, DlgConfigBrowser::id_print));
  EXPECT_EQ(viewer->FindWindow(wxID_CANCEL), nullptr);
  viewer->show_file(1, true);
  EXPECT_TRUE(sum_enabled(viewer, DlgConfigBrowser::id_print));
  sum_click(viewer, DlgConfigBrowser::id_print);
  ASSERT_EQ(printer.printed.size(), 1u);
  EXPECT_EQ(printer.printed[0], viewer->get_printable_text());
  EXPECT_GE(printer.pages, 1);
  viewer->Destroy();
  pump(20);
  for (const auto& f : {folder, other, empty}) std::filesystem::remove_all(f);
}

TEST(ConfigSummaryDialogs, CompareReadsEachFileOnItsOwn) {
  auto library = sum_library();
  const std::string folder = sum_folder("compare");
  const std::string second = folder + "/second.xml";
  sum_sample(library, "Gauge", "4")->save(second);
  PickerAnswers files;
  files.answers = {second};
  ModalAnswers boxes;
  std::string report;
  boxes.handler = [&](wxDialog* d) {
    if (auto* compare = dynamic_cast<DlgConfigCompare*>(d)) report = compare->get_report_text();
    return int(wxID_OK);
  };
  // From the summary dialog: the summary on screen against a file.
  auto* dialog = new DlgConfigSummary(nullptr, "Summary", sum_sample(library, "Gauge", "3"), nullptr, folder);
  dialog->Show();
  sum_click(dialog, DlgConfigSummary::id_compare);
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_FALSE(files.asked[0].save);
  EXPECT_EQ(files.asked[0].message, "Select a Summary to Compare");
  EXPECT_NE(report.find("Comparison Results"), std::string::npos) << report;
  EXPECT_NE(report.find("<p>Setting <tt>Count</tt> values differ:</p>"), std::string::npos) << report;
  const size_t first_name = report.find("the first summary");
  ASSERT_NE(first_name, std::string::npos) << report;
  EXPECT_NE(report.find(second, first_name), std::string::npos) << report;
  auto* shown = new DlgConfigCompare(nullptr, library, sum_sample(library, "Gauge", "3"), ConfigSummaryHandle(),
                                     std::string(), second, nullptr);
  shown->Show();
  pump(50);
  EXPECT_EQ(shown->get_report_text(), report);
  save_screenshot(shown, "dlg_config_compare");
  shown->Destroy();
  dialog->Destroy();

  // Two files that cannot be read: each is named as not valid.
  const std::string bad = folder + "/bad.xml";
  std::ofstream(bad) << "<device-config device-type=\"999\"/>";
  DlgConfigCompare both(nullptr, library, ConfigSummaryHandle(), ConfigSummaryHandle(), folder + "/gone.xml", bad,
                        nullptr);
  const std::string& text = both.get_report_text();
  EXPECT_NE(text.find("<p>Error: " + folder + "/gone.xml is not valid.</p>"), std::string::npos) << text;
  EXPECT_NE(text.find("<p>Error: " + bad + " is not valid.</p>"), std::string::npos) << text;
  EXPECT_EQ(text.find("could not be read"), std::string::npos) << text;
  EXPECT_EQ(both.FindWindow(DlgConfigCompare::id_print), nullptr);
  pump(20);
  std::filesystem::remove_all(folder);
}

TEST(ConfigSummaryDialogs, PanelShowsAndReadsSummariesThroughTheDialogs) {
  PanelWindow w;
  w.start();
  const std::string folder = sum_folder("panel");
  // A saved summary of the device with another frequency.
  w.manager->get_setting(1)->input("250", false);
  ConfigSummary(*w.manager, false).save(folder + "/SIM-PANEL-20250101.xml");
  w.manager->get_setting(1)->input("100", false);

  std::string caption;
  w.modal.handler = [&](wxDialog* d) {
    caption = to_utf8(d->GetTitle());
    if (auto* summary = dynamic_cast<DlgConfigSummary*>(d)) {
      EXPECT_NE(summary->get_page_text().find("Frequency"), std::string::npos);
    }
    if (auto* browser = dynamic_cast<DlgConfigBrowser*>(d)) {
      EXPECT_EQ(browser->get_directory(), "/tmp");  // the panel's summary folder
      browser->set_directory(folder, true);
      browser->show_file(0, true);
    }
    return int(wxID_OK);
  };
  w.command(SettingsEditor::id_summary, wxEVT_BUTTON);
  EXPECT_EQ(caption, "Current Device Settings Summary");
  w.command(SettingsEditor::id_load, wxEVT_BUTTON);
  EXPECT_EQ(caption, "Choose a summary file");
  std::ostringstream value;
  w.manager->get_setting(1)->format(value, false);
  EXPECT_EQ(value.str().substr(0, 3), "250");
  EXPECT_TRUE(w.enabled(SettingsEditor::id_apply));
  std::filesystem::remove_all(folder);
}
