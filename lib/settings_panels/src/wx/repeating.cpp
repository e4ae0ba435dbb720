#include "qel/settings_panels/wx/repeating.h"

#include "qel/core/file_utils.h"
#include "qel/html/html.h"
#include "qel/settings_panels/nesting_guard.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/summary_compare.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "qel/settings_panels/wx/common_text.h"

#include <cmath>
#include <locale>
#include <sstream>

#include <wx/accel.h>

namespace PanelSettingsEditor2 {

using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

namespace {

std::string component_text(Qel::Devorra::Setting& setting, uint32_t index) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  setting.get_component(index)->format(out, true);
  return out.str();
}

uint32_t levels_of(const Qel::Devorra::Setting& s) {
  const uint32_t per = s.get_desc()->components_per_level();
  return per ? s.size() / per : 0;
}

}  // namespace

std::string levels_table_html(const Qel::Devorra::Setting& setting_in) {
  auto& setting = const_cast<Qel::Devorra::Setting&>(setting_in);
  Qel::Html::Document doc("");
  Qel::SharedPtr<Qel::Html::Table> table(new Qel::Html::Table);
  table->add_attribute("border", "1");
  for (const auto& desc : *setting.get_desc())
    table->add_tag(Qel::Html::TagPtr(new Qel::Html::Text(StrAsc(desc->name.c_str()), "b")));
  const uint32_t per = setting.get_desc()->components_per_level();
  for (uint32_t i = 0; i < setting.size(); ++i) {
    if (per && i % per == 0) table->add_row();
    table->add_tag(Qel::Html::TagPtr(new Qel::Html::Text(StrAsc(component_text(setting, i).c_str()))));
  }
  doc.add_tag(table);
  return render_html(doc);
}

// ---- editor

RepeatingEditor::RepeatingEditor(SettingsEditorBase* host, SettingHandle setting)
    : CompEditorBase(host, std::move(setting), CompHandle(), 0) {
  Bind(wxEVT_BUTTON, &RepeatingEditor::on_edit, this);
  Bind(wxEVT_COMMAND_SET_FOCUS, &RepeatingEditor::on_focus, this);
}

void RepeatingEditor::forget_controls() {
  text = nullptr;
  edit = nullptr;
  table = nullptr;
}

void RepeatingEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (text || table) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  create_label(parent, sizer);
  const auto& desc = *setting->get_desc();
  const int height = desc.multi_line_height >= 1 ? desc.multi_line_height : -1;
  if (desc.grid) {
    table = new MyHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO, "htmlwindow");
    set_scrolling_min_height(table, height > 0 ? height : 200);
    row->Add(table, 1, wxEXPAND | wxBOTTOM, 10);
  } else {
    text = new MyTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    set_scrolling_min_height(text, height > 0 ? height : 75);
    row->Add(text, 1, wxEXPAND | wxBOTTOM, 10);
  }
  if (!setting->get_read_only()) {
    row->Add(3, 3);
    edit = new MyButton(parent, wxID_ANY, Qel::Panels::common_text(40));
    row->Add(edit, 0, 0, 0);
  }
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
}

void RepeatingEditor::show_value() {
  if (table) {
    table_html = levels_table_html(*setting);
    table->SetPage(to_wx(table_html));
    return;
  }
  if (!text) return;
  const int position = text->GetScrollPos(wxVERTICAL);
  const int range = text->GetScrollRange(wxVERTICAL);
  const int lines = text->GetNumberOfLines();
  const long keep = range > 1 && lines > 0 ? long(std::trunc((double(range) / lines) * position)) : 0;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  setting->format(out, true);
  const wxString value = to_wx(out.str());
  if (value != text->GetValue()) {
    text->ChangeValue(value);
    if (keep != 0) text->ShowPosition(text->XYToPosition(0, keep));
  }
}

void RepeatingEditor::set_focus() {
  if (text) text->SetFocus();
}

bool RepeatingEditor::has_focus() {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && (focus == text || focus == edit || focus == table);
}

void RepeatingEditor::enable(bool flag) {
  if (text) text->Enable(flag);
  if (edit) edit->Enable(flag);
  if (table) table->Enable(flag);
}

bool RepeatingEditor::owns(int id) const {
  return (text && text->GetId() == id) || (edit && edit->GetId() == id) || (table && table->GetId() == id);
}

void RepeatingEditor::on_edit(wxCommandEvent& event) {
  if (!edit || event.GetId() != edit->GetId()) {
    event.Skip();
    return;
  }
  SettingHandle copy(new Qel::Devorra::Setting(*setting));
  copy->clear_changed();
  int result;
  {
    Qel::NestingGuard guard;
    DlgRepeatingLevels dialog(edit->GetParent(), copy);
    const bool saved = host->set_auto_refresh(false);
    dialog.Centre(wxBOTH);
    result = dialog.ShowModal();
    host->set_auto_refresh(saved);
  }
  if (result != wxID_OK) return;
  setting->copy(*copy);
  show_value();
  set_status(std::string(), false, true);
}

void RepeatingEditor::on_focus(wxCommandEvent& event) {
  if (!owns(event.GetId())) {
    event.Skip();
    return;
  }
  report_focus();
}

// ---- levels dialog

DlgRepeatingLevels::DlgRepeatingLevels(wxWindow* parent, SettingHandle setting_in)
    : wxDialog(parent, wxID_ANY, to_wx(setting_in->get_desc()->name), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      setting(std::move(setting_in)) {
  const auto& desc = *setting->get_desc();
  auto* main = new wxBoxSizer(wxVERTICAL);
  grid = new MyGrid(this, id_grid, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxWANTS_CHARS, "panel");
  grid->CreateGrid(0, int(desc.components_per_level()), wxGrid::wxGridSelectCells);
  grid->EnableEditing(false);
  grid->SetRowLabelSize(0);
  grid->SetSelectionMode(wxGrid::wxGridSelectRows);
  int column = 0;
  for (const auto& c : desc) grid->SetColLabelValue(column++, to_wx(c->name));
  grid->SetMinSize(wxSize(400, 300));
  main->Add(grid, 2, wxEXPAND | wxALL, 10);
  help = new MyLinkedHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO, "htmlwindow");
  main->Add(help, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(1), wxID_OK);
  ok->SetDefault();
  row->Add(ok);
  row->Add(10, 10);
  row->Add(Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(2), wxID_CANCEL));
  row->Add(10, 10);
  row->AddStretchSpacer(1);
  edit = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(39), id_edit);
  row->Add(edit);
  row->Add(10, 10);
  if (can_add_delete()) {
    add = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(37), id_add);
    row->Add(add);
    row->Add(10, 10);
    remove = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(38), id_delete);
    row->Add(remove);
  }
  main->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(main);
  refresh();
  if (add) {
    wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_INSERT, id_add}, {wxACCEL_NORMAL, WXK_DELETE, id_delete}};
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
  }
  // Keys reach the commands as menu events even while a button is disabled.
  for (int id : {int(id_add), int(id_delete)}) {
    Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { id == id_add ? add_level() : delete_level(); }, id);
    Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { id == id_add ? add_level() : delete_level(); }, id);
  }
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit_level(); }, id_edit);
  Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent&) { edit_level(); });
  Bind(wxEVT_GRID_SELECT_CELL, &DlgRepeatingLevels::on_select_cell, this);
}

bool DlgRepeatingLevels::can_add_delete() const {
  const auto& desc = *setting->get_desc();
  return !(desc.fixed_repeat && desc.repeat_count > 1);
}

void DlgRepeatingLevels::refresh() {
  const auto& desc = *setting->get_desc();
  const uint32_t per = desc.components_per_level();
  const int levels = int(levels_of(*setting));
  if (grid->GetNumberRows() < levels) grid->AppendRows(levels - grid->GetNumberRows());
  if (grid->GetNumberRows() > levels) grid->DeleteRows(0, grid->GetNumberRows() - levels);
  for (uint32_t i = 0; per && i < setting->size(); ++i)
    grid->SetCellValue(int(i / per), int(i % per), to_wx(component_text(*setting, i)));
  grid->AutoSizeColumns();
  grid->AutoSizeRows();
  if (add) add->Enable(uint32_t(levels) < desc.repeat_count);
  if (remove) remove->Enable(levels > 0 && desc.min_repeat_count < uint32_t(levels));
  edit->Enable(levels > 0);
}

void DlgRepeatingLevels::edit_level() {
  if (setting->size() == 0) return;
  const int row = std::max(0, grid->GetGridCursorRow());
  const int column = std::max(0, grid->GetGridCursorCol());
  SettingHandle level(new Qel::Devorra::Setting(*setting, uint32_t(row)));
  level->clear_changed();
  Qel::NestingGuard guard;
  DlgRepeatLevel dialog(this, level, column);
  dialog.Centre(wxBOTH);
  if (dialog.ShowModal() != wxID_OK) return;
  setting->copy_level(*level, uint32_t(row), 0);
  refresh();
}

void DlgRepeatingLevels::add_level() {
  if (!can_add_delete()) return;
  // The limits hold for the keys too, not only for the buttons.
  if (levels_of(*setting) >= setting->get_desc()->repeat_count) return;
  SettingHandle fresh(new Qel::Devorra::Setting(setting->get_desc()));
  fresh->insert_level(-1);
  {
    Qel::NestingGuard guard;
    DlgRepeatLevel dialog(this, fresh, 0);
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) return;
  }
  const int position = setting->size() > 0 ? std::max(0, grid->GetGridCursorRow()) + 1 : 0;
  setting->insert_level(position);
  setting->copy_level(*fresh, uint32_t(position), 0);
  refresh();
  grid->SetGridCursor(position, 0);
  grid->MakeCellVisible(position, 0);
}

void DlgRepeatingLevels::delete_level() {
  if (setting->size() == 0 || !can_add_delete()) return;
  const uint32_t levels = levels_of(*setting);
  if (levels <= setting->get_desc()->min_repeat_count) return;
  const int row = std::max(0, grid->GetGridCursorRow());
  setting->remove_level(uint32_t(row));
  refresh();
  const int rows = grid->GetNumberRows();
  if (rows == 0) return;
  const int select = row >= rows ? rows - 1 : row;
  grid->MakeCellVisible(select, 0);
  grid->SetGridCursor(select, 0);
}

void DlgRepeatingLevels::on_select_cell(wxGridEvent& event) {
  const uint32_t per = setting->get_desc()->components_per_level();
  const uint32_t index = uint32_t(event.GetCol()) + uint32_t(event.GetRow()) * per;
  if (index < setting->size()) {
    auto component = setting->get_component(index);
    if (component->get_desc_flag()) {
      if (Qel::file_exists(component->get_description().c_str())) help->LoadPage(to_wx(component->get_description()));
    } else {
      help->SetPage(to_wx(component->get_description()));
    }
  }
  event.Skip();
}

// ---- level dialog

DlgRepeatLevel::DlgRepeatLevel(wxWindow* parent, SettingHandle level_in, int column)
    : wxDialog(parent, wxID_ANY, to_wx(level_in->get_desc()->name), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      level(std::move(level_in)) {
  auto* main = new wxBoxSizer(wxVERTICAL);
  panel = new SettingsPanel(this, std::string());
  for (uint32_t i = 0; i < level->size(); ++i) {
    const size_t before = editors.size();
    create_editor(level, level->get_component(i), int(i));
    if (editors.size() == before) continue;
    panel->add_editor(editors.back());
    PushEventHandler(editors.back().get_rep());
  }
  panel->SetMinSize(wxSize(400, 300));
  main->Add(panel, 2, wxEXPAND | wxALL, 10);
  help = new MyLinkedHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO, "htmlwindow");
  main->Add(help, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  ok = Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(1), wxID_OK);
  row->Add(ok);
  row->Add(10, 10);
  row->Add(Qel::Panels::NamedButton(this, "button", Qel::Panels::common_text(2), wxID_CANCEL));
  main->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(main);
  if (column >= 0 && size_t(column) < editors.size() && uint32_t(column) < level->size())
    editors[size_t(column)]->set_focus();
}

DlgRepeatLevel::~DlgRepeatLevel() {
  release_editors(this);
  panel->clear();
  level.clear();
}

void DlgRepeatLevel::show_help(const std::string& text, bool is_link) {
  if (is_link) {
    if (Qel::file_exists(text.c_str())) help->LoadPage(to_wx(text));
    return;
  }
  help->SetPage(to_wx(text));
}

void DlgRepeatLevel::on_component_changed(CompEditorCore*) {
  if (ok) ok->Enable(can_apply());
}

}  // namespace PanelSettingsEditor2
