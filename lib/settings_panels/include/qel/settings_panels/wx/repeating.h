// A setting with repeat levels: its editor (all levels as text or as a
// table, and an Edit button), the levels dialog (a grid of levels with
// Edit, Add and Delete) and the dialog of one level with ordinary editors.
// Every dialog works on a copy; the panel's setting changes only when the
// levels dialog ends with OK.
#pragma once

#include "qel/settings_panels/wx/settings_editor.h"
#include "qel/settings_panels/wx/spin.h"

#include <wx/dialog.h>

namespace PanelSettingsEditor2 {

class RepeatingEditor : public CompEditorBase {
public:
  RepeatingEditor(SettingsEditorBase* host, SettingHandle setting);
  void forget_controls() override;
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;
  void set_focus() override;
  bool has_focus() override;
  void enable(bool flag) override;
  MyTextCtrl* get_text() const {
    controls_needed();
    return text;
  }
  MyButton* get_edit() const {
    controls_needed();
    return edit;
  }
  MyHtmlWindow* get_table() const {
    controls_needed();
    return table;
  }
  const std::string& get_table_html() const { return table_html; }

protected:
  bool owns(int id) const override;
  void on_edit(wxCommandEvent& event);
  void on_focus(wxCommandEvent& event);
  MyTextCtrl* text = nullptr;
  MyButton* edit = nullptr;
  MyHtmlWindow* table = nullptr;
  std::string table_html;
};

// The setting's levels as an HTML table (border 1, bold header of the
// component names, one row per level); every text escaped.
std::string levels_table_html(const Qel::Devorra::Setting& setting);

class DlgRepeatingLevels : public wxDialog {
public:
  enum Ids { id_grid = 9774, id_add = 9775, id_edit = 9776, id_delete = 9777 };
  DlgRepeatingLevels(wxWindow* parent, SettingHandle setting);

  void refresh();
  void edit_level();
  void add_level();
  void delete_level();
  MyGrid* get_grid() const { return grid; }
  wxButton* get_add() const { return add; }
  wxButton* get_delete() const { return remove; }
  wxButton* get_edit() const { return edit; }
  const SettingHandle& get_setting() const { return setting; }

private:
  bool can_add_delete() const;
  void on_select_cell(wxGridEvent& event);

  SettingHandle setting;
  MyGrid* grid = nullptr;
  MyLinkedHtmlWindow* help = nullptr;
  wxButton* edit = nullptr;
  wxButton* add = nullptr;
  wxButton* remove = nullptr;
};

class DlgRepeatLevel : public wxDialog, public EditorHost {
public:
  DlgRepeatLevel(wxWindow* parent, SettingHandle level, int column);
  ~DlgRepeatLevel() override;

  void show_help(const std::string& text, bool is_link) override;
  void on_editor_focused(CompEditorCore*) override {}
  void on_component_changed(CompEditorCore* editor) override;
  bool can_apply() override { return true; }
  void revalidate() override {}
  SettingsManagerHandle get_settings_manager() override { return SettingsManagerHandle(); }
  bool set_auto_refresh(bool) override { return false; }
  bool get_auto_refresh() override { return false; }
  SettingsPanel* get_panel() const { return panel; }
  const SettingHandle& get_level() const { return level; }

private:
  SettingHandle level;
  SettingsPanel* panel = nullptr;
  MyLinkedHtmlWindow* help = nullptr;
  wxButton* ok = nullptr;
};

}  // namespace PanelSettingsEditor2
