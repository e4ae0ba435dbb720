// What every component editor of the settings panels shares without a
// window: the editor host interface, the label and status logic of a store,
// and the enable expression with its three functions over the settings.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/device_config/setting.h"
#include "qel/expression/factory.h"
#include "qel/expression/handler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace PanelSettingsEditor2 {

using SettingHandle = Qel::SharedPtr<Qel::Devorra::Setting>;
using CompHandle = Qel::Devorra::SettingComp::CompHandle;

// What the editors ask of a settings manager: the setting with an
// identifier (std::invalid_argument "Invalid setting identifier" otherwise).
class SettingsSource {
public:
  virtual ~SettingsSource() = default;
  virtual SettingHandle get_setting(uint16_t id) = 0;
};
using SettingsManagerHandle = Qel::SharedPtr<SettingsSource>;

class CompEditorCore;

// The editor host: the settings panel or the repeat-level dialog.
class SettingsEditorBase {
public:
  virtual ~SettingsEditorBase() = default;
  virtual void show_help(const std::string& text, bool is_link) = 0;
  virtual void on_editor_focused(CompEditorCore* editor) = 0;
  virtual void on_component_changed(CompEditorCore* editor) = 0;
  // True when there is something to apply and every value is valid.
  virtual bool can_apply() { return false; }
  // Runs the validation rules and refreshes every editor's enabled state.
  virtual void revalidate() {}
  // Empty for a host without a settings manager.
  virtual SettingsManagerHandle get_settings_manager() = 0;
  // Returns the previous flag.
  virtual bool set_auto_refresh(bool flag) = 0;
  virtual bool get_auto_refresh() { return false; }
  // Makes the controls of an editor whose page has not been shown yet (the
  // panel builds a tab's controls when the tab is first shown).
  virtual void make_controls_of(CompEditorCore* editor) { (void)editor; }
};

class CompEditorCore {
public:
  CompEditorCore(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position);
  CompEditorCore(const CompEditorCore&) = delete;
  CompEditorCore& operator=(const CompEditorCore&) = delete;
  virtual ~CompEditorCore();

  // The enable expression, compiled on the first call; true without one and
  // whenever it fails to compile or to evaluate.
  bool is_enabled();
  // Records the outcome of a store and tells the host (see the README).
  void set_status(const std::string& message, bool is_error, bool notify);
  // Runs a store into the component; success gives the empty status,
  // std::invalid_argument text 34, std::out_of_range (and with
  // range_errors_too std::range_error) text 33, any other exception text 35.
  void store(const std::function<void()>& action, bool range_errors_too = false);
  // The host's help for this editor's component (the setting's first
  // component for a whole-setting editor), then the focus report.
  void report_focus();

  std::string label_text() const;
  const std::string& get_status_text() const { return status_text; }
  bool get_has_error() const { return has_error; }
  int get_position() const { return position; }
  SettingsEditorBase* get_host() const { return host; }
  const SettingHandle& get_setting() const { return setting; }
  const CompHandle& get_component() const { return component; }
  bool is_read_only() const;
  // Points the editor at the manager's new objects after the settings were
  // read again (the component stays empty for a whole-setting editor).
  void rebind(SettingHandle new_setting, CompHandle new_component) {
    setting = std::move(new_setting);
    component = std::move(new_component);
  }

protected:
  // Shows the status text beside the label (red while is_error).
  virtual void show_status(const std::string& text, bool is_error);
  std::string name_for_errors() const;

  SettingHandle setting;
  CompHandle component;
  int position;
  SettingsEditorBase* host;
  bool has_error = false;
  std::string status_text;
  std::shared_ptr<Qel::Expression::ExpressionHandler> enable_expression;
  std::shared_ptr<Qel::Expression::TokenFactory> expression_functions;
};

// The token factory of one editor's enable expression: the language's names
// plus CompValue, CompPos and SettingVal bound to the editor.
class EnableExpressionTokenFactory : public Qel::Expression::TokenFactory {
public:
  explicit EnableExpressionTokenFactory(CompEditorCore* editor);
  Qel::Expression::TokenPtr make_token(const Qel::Expression::TokenPtr& prev, const std::u16string& text,
                                       std::uint32_t position) override;

private:
  CompEditorCore* editor;
};

class FuncCompValue : public Qel::Expression::Function {
public:
  explicit FuncCompValue(CompEditorCore* editor) : editor(editor) {}
  void evaluate(Qel::Expression::ValueStack& stack, Qel::Expression::ExpressionHandler& handler) override;
  void format(std::ostream& out) const override;
  Qel::Expression::TokenPtr clone() const override;
  std::int32_t get_min_arguments() const override { return 2; }
  const char16_t* get_argument_name(std::int32_t index) const override;

private:
  CompEditorCore* editor;
};

class FuncComponentPos : public Qel::Expression::Function {
public:
  explicit FuncComponentPos(CompEditorCore* editor) : editor(editor) {}
  void evaluate(Qel::Expression::ValueStack& stack, Qel::Expression::ExpressionHandler& handler) override;
  void format(std::ostream& out) const override;
  Qel::Expression::TokenPtr clone() const override;
  std::int32_t get_min_arguments() const override { return 0; }
  const char16_t* get_argument_name(std::int32_t index) const override;

private:
  CompEditorCore* editor;
};

class FuncSettingVal : public Qel::Expression::Function {
public:
  explicit FuncSettingVal(CompEditorCore* editor) : editor(editor) {}
  void evaluate(Qel::Expression::ValueStack& stack, Qel::Expression::ExpressionHandler& handler) override;
  void format(std::ostream& out) const override;
  Qel::Expression::TokenPtr clone() const override;
  std::int32_t get_min_arguments() const override { return 1; }
  const char16_t* get_argument_name(std::int32_t index) const override;

private:
  CompEditorCore* editor;
};

}  // namespace PanelSettingsEditor2
