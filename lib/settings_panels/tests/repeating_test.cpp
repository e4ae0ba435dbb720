// Repeating settings in the settings panel: the two displays, the levels
// dialog and the level dialog, driven through wxModalDialogHook.
#include "panel_fixture.h"

#include "qel/settings_panels/wx/repeating.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace paneltest;
using Qel::Panels::to_utf8;

namespace {

std::string value_of(const ManagerHandle& m, uint16_t id) {
  std::ostringstream out;
  m->get_setting(id)->format(out, false);
  return out.str();
}

void click(wxWindow* target, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(target);
  target->GetEventHandler()->ProcessEvent(event);
}

void menu(wxWindow* target, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  target->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST(RepeatingEditor, GridOrTextDisplay) {
  PanelWindow w;
  w.device->set(7, "10\n<b>\n20\nB\n30\nC\n");
  w.start();
  auto* table = dynamic_cast<RepeatingEditor*>(w.editor_named("Table"));
  auto* scan = dynamic_cast<RepeatingEditor*>(w.editor_named("Scan"));
  ASSERT_TRUE(table && scan);
  ASSERT_NE(table->get_table(), nullptr);
  EXPECT_EQ(table->get_text(), nullptr);
  EXPECT_EQ(table->get_table()->GetMinSize().y, 200);
  std::string html = table->get_table_html();
  std::erase(html, '\n');
  SCOPED_TRACE(html);
  EXPECT_NE(html.find("<table border=\"1\">"), std::string::npos);
  EXPECT_NE(html.find("<b>X</b>"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;"), std::string::npos);  // values are escaped
  ASSERT_NE(scan->get_text(), nullptr);
  EXPECT_EQ(scan->get_table(), nullptr);
  EXPECT_EQ(scan->get_text()->GetMinSize().y, 75);
  EXPECT_NE(scan->get_edit(), nullptr);
  w.panel->get_notebook()->SetSelection(1);
  save_screenshot(w.frame, "repeating_editor");
}

TEST(RepeatingEditor, FixedRepeatOffersOkCancelAndEditOnly) {
  PanelWindow w;
  w.start();
  auto* scan = dynamic_cast<RepeatingEditor*>(w.editor_named("Scan"));
  bool seen = false;
  w.modal.handler = [&](wxDialog* d) {
    auto* levels = dynamic_cast<DlgRepeatingLevels*>(d);
    if (!levels) return int(wxID_CANCEL);
    seen = true;
    EXPECT_EQ(levels->get_add(), nullptr);
    EXPECT_EQ(levels->get_delete(), nullptr);
    EXPECT_TRUE(levels->get_edit()->IsEnabled());
    menu(levels, DlgRepeatingLevels::id_add);  // the Insert key
    menu(levels, DlgRepeatingLevels::id_delete);
    EXPECT_EQ(levels->get_grid()->GetNumberRows(), 3);
    return int(wxID_OK);
  };
  click(w.panel, scan->get_edit()->GetId());
  EXPECT_TRUE(seen);
}

TEST(RepeatingEditor, AddAfterCursorLimitsAndCancelLeavesTheSetting) {
  PanelWindow w;
  w.start();
  const std::string before = value_of(w.manager, 7);
  auto* table = dynamic_cast<RepeatingEditor*>(w.editor_named("Table"));
  int level_dialogs = 0;
  w.modal.handler = [&](wxDialog* d) {
    if (auto* level = dynamic_cast<DlgRepeatLevel*>(d)) {
      ++level_dialogs;
      EXPECT_EQ(level->get_editors().size(), 2u);
      return int(wxID_OK);
    }
    auto* levels = dynamic_cast<DlgRepeatingLevels*>(d);
    if (!levels) return int(wxID_CANCEL);
    MyGrid* grid = levels->get_grid();
    EXPECT_EQ(grid->GetNumberRows(), 3);
    grid->SetGridCursor(1, 0);
    levels->add_level();
    EXPECT_EQ(grid->GetNumberRows(), 4);
    EXPECT_EQ(grid->GetGridCursorRow(), 2);
    EXPECT_EQ(grid->GetCellValue(2, 0), "0");
    EXPECT_EQ(grid->GetCellValue(3, 0), "30");
    EXPECT_FALSE(levels->get_add()->IsEnabled());  // repeat count 4 reached
    menu(levels, DlgRepeatingLevels::id_add);      // the key is refused too
    EXPECT_EQ(grid->GetNumberRows(), 4);
    levels->Show();
    save_screenshot(levels, "repeating_levels");
    levels->Hide();
    return int(wxID_CANCEL);
  };
  click(w.panel, table->get_edit()->GetId());
  EXPECT_EQ(level_dialogs, 1);
  EXPECT_EQ(value_of(w.manager, 7), before);
  EXPECT_FALSE(w.manager->has_changes());
}

TEST(RepeatingEditor, DeleteKeepsTheMinimumAndOkStores) {
  PanelWindow w;
  w.device->set(7, "10\nA\n");
  w.start();
  auto* table = dynamic_cast<RepeatingEditor*>(w.editor_named("Table"));
  w.modal.handler = [&](wxDialog* d) {
    auto* levels = dynamic_cast<DlgRepeatingLevels*>(d);
    if (!levels) return int(wxID_OK);
    EXPECT_FALSE(levels->get_delete()->IsEnabled());  // minimum 1
    menu(levels, DlgRepeatingLevels::id_delete);
    EXPECT_EQ(levels->get_grid()->GetNumberRows(), 1);
    levels->get_grid()->SetGridCursor(0, 0);
    levels->add_level();
    EXPECT_EQ(levels->get_grid()->GetNumberRows(), 2);
    return int(wxID_OK);
  };
  click(w.panel, table->get_edit()->GetId());
  EXPECT_EQ(w.manager->get_setting(7)->get_levels(), 2u);
  EXPECT_TRUE(w.manager->has_changes());
  EXPECT_TRUE(w.enabled(SettingsEditor::id_apply));
}
