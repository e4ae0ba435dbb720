// The component editors of the settings panels: one event handler per
// component, pushed onto its host window's handler chain, with a label row
// (name and status) above its control. The logic lives in CompEditorCore.
#pragma once

#include "qel/settings_panels/editor_core.h"
#include "qel/settings_panels/wx/address.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/spin.h"

#include <functional>
#include <optional>
#include <string>

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class wxDatePickerCtrl;
class wxDateEvent;

namespace PanelSettingsEditor2 {

class CompEditorBase : public wxEvtHandler, public CompEditorCore {
public:
  CompEditorBase(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  ~CompEditorBase() override;

  virtual void forget_controls() = 0;
  virtual void create_controls(wxWindow* parent, wxSizer* sizer) = 0;
  virtual void show_value() = 0;
  virtual void set_focus() = 0;
  virtual bool has_focus() = 0;
  // The name and status row above the control.
  virtual void create_label(wxWindow* parent, wxSizer* sizer);
  virtual void enable(bool flag) = 0;

  wxStaticText* get_label() const {
    controls_needed();
    return label;
  }
  wxStaticText* get_status() const {
    controls_needed();
    return status;
  }
  // Shows the status text kept while the controls were missing.
  void show_kept_status() {
    if (!status_text.empty()) show_status(status_text, has_error);
  }
  // Set while the editor waits on a page not shown yet for its controls.
  void set_awaiting_page(bool flag) { awaiting_page = flag; }
  bool is_awaiting_page() const { return awaiting_page; }

protected:
  void show_status(const std::string& text, bool is_error) override;
  // True when the id is one of the editor's controls.
  virtual bool owns(int id) const = 0;
  void on_set_focus(wxCommandEvent& event);

  // The accessors of the controls make them first when the page waits.
  void controls_needed() const {
    if (awaiting_page) host->make_controls_of(const_cast<CompEditorBase*>(this));
  }

  wxStaticText* label = nullptr;
  wxStaticText* status = nullptr;
  bool awaiting_page = false;
};

// The common part of the editors with one control.
template <class Control>
class SingleControlEditor : public CompEditorBase {
public:
  SingleControlEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
      : CompEditorBase(host, std::move(setting), std::move(component), position) {
    Bind(wxEVT_COMMAND_SET_FOCUS, &SingleControlEditor::on_set_focus, this);
  }
  void forget_controls() override { control = nullptr; }
  void set_focus() override {
    if (control) control->SetFocus();
  }
  bool has_focus() override { return control && wxWindow::FindFocus() == control; }
  void enable(bool flag) override {
    if (control) control->Enable(flag);
  }
  Control* get_control() const {
    this->controls_needed();
    return control;
  }

protected:
  bool owns(int id) const override { return control && id == control->GetId(); }
  Control* control = nullptr;
};

class BoolEditor : public SingleControlEditor<MyChoice> {
public:
  BoolEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;

protected:
  virtual void fill();
  virtual void on_choice_selected(wxCommandEvent& event);
};

class EnumEditor : public BoolEditor {
public:
  using BoolEditor::BoolEditor;
  void show_value() override;

protected:
  void fill() override;
  void on_choice_selected(wxCommandEvent& event) override;
};

class ChoiceEditor : public BoolEditor {
public:
  using BoolEditor::BoolEditor;
  void show_value() override;

protected:
  void fill() override;
  void on_choice_selected(wxCommandEvent& event) override;
};

class IntegerEditor : public SingleControlEditor<MySpinCtrl> {
public:
  IntegerEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;
  void set_focus() override;
  bool has_focus() override;

protected:
  void on_text_changed(wxCommandEvent& event);
};

// The editors whose control is a text field: a loading flag keeps
// show_value from storing back what it writes; each keystroke is stored.
template <class Control>
class TextFieldEditor : public SingleControlEditor<Control> {
public:
  using SingleControlEditor<Control>::SingleControlEditor;
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;

protected:
  // The field's text as the control's own value shows it.
  virtual wxString value_text();
  // Hands the field to the component; throws what the component throws.
  virtual void store_text() = 0;
  void on_text_changed(wxCommandEvent& event);
  bool loading = false;
};

// Edits the number in the user's decimal separator.
class FloatEditor : public TextFieldEditor<MyTextCtrl> {
public:
  FloatEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);

protected:
  wxString value_text() override;
  void store_text() override;
};

class IpAddrEditor : public TextFieldEditor<MyIpAddressCtrl> {
public:
  IpAddrEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);

protected:
  void store_text() override;
};

class IpAddr6Editor : public TextFieldEditor<MyIp6AddressCtrl> {
public:
  IpAddr6Editor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);

protected:
  void store_text() override;
};

// The file picker of the browse and load buttons: the chosen path, or none
// when the user cancelled. Replaceable so that tests can answer it.
using FilePicker = std::function<std::optional<std::string>(wxWindow* parent, const std::string& message)>;
FilePicker& file_picker();

class StringEditor : public CompEditorBase {
public:
  StringEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  void forget_controls() override;
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;
  void set_focus() override;
  bool has_focus() override;
  void enable(bool flag) override;
  MyTextCtrl* get_control() const {
    this->controls_needed();
    return control;
  }
  MyTextCtrl* get_confirm() const {
    this->controls_needed();
    return confirm;
  }
  MyButton* get_browse() const {
    this->controls_needed();
    return browse;
  }

protected:
  bool owns(int id) const override;
  void on_text_changed(wxCommandEvent& event);
  void on_browse(wxCommandEvent& event);
  // Reads the text into the component (or the setting) and sets the status.
  void parse_text(const std::string& value);
  MyTextCtrl* control = nullptr;
  MyTextCtrl* confirm = nullptr;
  MyButton* browse = nullptr;
  bool loading = false;
  bool multi_line = false;
};

// The network picker of the SSID editor: the chosen name, or none. The
// settings panel installs the Wi-Fi list dialog here.
using SsidPicker = std::function<std::optional<std::string>(wxWindow* parent, SettingsManagerHandle manager,
                                                           CompHandle component, const std::string& title)>;
SsidPicker& ssid_picker();

class SsidEditor : public CompEditorBase {
public:
  SsidEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  void forget_controls() override;
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;
  void set_focus() override;
  bool has_focus() override;
  void enable(bool flag) override;
  MyTextCtrl* get_control() const {
    this->controls_needed();
    return control;
  }
  MyButton* get_browse() const {
    this->controls_needed();
    return browse;
  }

protected:
  bool owns(int id) const override;
  void on_text_changed(wxCommandEvent& event);
  void on_browse(wxCommandEvent& event);
  void store_name(const std::string& name);
  MyTextCtrl* control = nullptr;
  MyButton* browse = nullptr;
  bool loading = false;
};

class TimeStampEditor : public CompEditorBase {
public:
  TimeStampEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  void forget_controls() override;
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;
  void set_focus() override;
  bool has_focus() override;
  void enable(bool flag) override;
  wxDatePickerCtrl* get_date() const {
    this->controls_needed();
    return date;
  }
  TimeInputControl* get_time() const {
    this->controls_needed();
    return time;
  }

protected:
  bool owns(int id) const override;
  void on_time_changed(wxCommandEvent& event);
  void on_date_changed(wxDateEvent& event);
  bool loading = false;
  wxDatePickerCtrl* date = nullptr;
  TimeInputControl* time = nullptr;
};

class TlsFileEditor : public CompEditorBase {
public:
  TlsFileEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position,
                uint32_t load_text);
  void forget_controls() override;
  void create_controls(wxWindow* parent, wxSizer* sizer) override;
  void show_value() override;
  void set_focus() override;
  bool has_focus() override;
  void enable(bool flag) override;
  MyButton* get_load() const {
    this->controls_needed();
    return load;
  }
  MyButton* get_clear() const {
    this->controls_needed();
    return clear;
  }

protected:
  bool owns(int id) const override;
  void on_button(wxCommandEvent& event);
  MyButton* load = nullptr;
  MyButton* clear = nullptr;
  uint32_t load_text;
};

class TlsKeyEditor : public TlsFileEditor {
public:
  TlsKeyEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
};

class TlsCertificateEditor : public TlsFileEditor {
public:
  TlsCertificateEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
};

}  // namespace PanelSettingsEditor2
