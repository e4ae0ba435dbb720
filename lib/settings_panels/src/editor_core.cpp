#include "qel/settings_panels/editor_core.h"

#include "qel/core/lgr_date.h"
#include "qel/settings_panels/strings.h"

#include <sstream>
#include <stdexcept>

namespace PanelSettingsEditor2 {

namespace Ex = Qel::Expression;

namespace {

std::string text(uint32_t id, std::initializer_list<::StrAsc> args) {
  return Qel::Panels::settings_editor_strings().format(id, args).c_str();
}

Ex::TimeStamp now_stamp() { return Qel::LgrDate::now().get_nanoseconds(); }

Qel::Devorra::Setting& setting_of(CompEditorCore* editor, uint16_t id) {
  SettingsManagerHandle manager = editor->get_host()->get_settings_manager();
  // An empty manager raises the shared pointer's exception.
  SettingHandle found = manager->get_setting(id);
  return *found.operator->();
}

}  // namespace

CompEditorCore::CompEditorCore(SettingsEditorBase* host, SettingHandle setting, CompHandle component,
                               int position)
    : setting(std::move(setting)), component(std::move(component)), position(position), host(host) {}

CompEditorCore::~CompEditorCore() {
  expression_functions.reset();
  enable_expression.reset();
}

bool CompEditorCore::is_read_only() const {
  if (setting->get_read_only()) return true;
  return component && component->is_read_only();
}

std::string CompEditorCore::label_text() const {
  return component ? component->get_name() : setting->get_desc()->name;
}

std::string CompEditorCore::name_for_errors() const { return label_text(); }

void CompEditorCore::show_status(const std::string&, bool) {}

bool CompEditorCore::is_enabled() {
  try {
    if (!enable_expression) {
      const std::string& expr =
          component ? component->get_enable_expr() : setting->get_desc()->enable_expr;
      if (expr.empty()) return true;
      auto functions = std::make_shared<EnableExpressionTokenFactory>(this);
      expression_functions = functions;
      enable_expression = std::make_shared<Ex::ExpressionHandler>(functions.get());
      enable_expression->tokenize(expr.c_str());
    }
    Ex::TokenPtr result = enable_expression->evaluate();
    const Ex::Operand* operand = result ? result->as_operand() : nullptr;
    if (!operand) return true;
    return operand->get_value_int8() != 0;
  } catch (const std::exception&) {
    return true;
  }
}

void CompEditorCore::set_status(const std::string& message, bool is_error, bool notify) {
  has_error = is_error;
  const bool changed = setting->has_changed();
  status_text = changed && message.empty() ? std::string("*") : message;
  show_status(status_text, is_error);
  if (notify) host->set_auto_refresh(false);
  if (setting->has_changed()) host->on_component_changed(this);
}

void CompEditorCore::store(const std::function<void()>& action, bool range_errors_too) {
  std::string message;
  try {
    action();
  } catch (const std::invalid_argument& e) {
    message = text(34, {e.what()});
  } catch (const std::out_of_range& e) {
    message = text(33, {e.what()});
  } catch (const std::range_error& e) {
    message = range_errors_too ? text(33, {e.what()}) : text(35, {name_for_errors().c_str(), e.what()});
  } catch (const std::exception& e) {
    message = text(35, {name_for_errors().c_str(), e.what()});
  }
  set_status(message, !message.empty(), true);
}

void CompEditorCore::report_focus() {
  if (component) {
    host->show_help(component->get_description(), component->get_desc_flag());
  } else {
    const auto& desc = *setting->get_desc().operator->();
    try {
      host->show_help(desc.comp_help_text(""), desc.comp_help_is_link(""));
    } catch (const std::invalid_argument&) {
      // A setting without components has no help.
    }
  }
  host->on_editor_focused(this);
}

// ---- enable-expression functions ----

EnableExpressionTokenFactory::EnableExpressionTokenFactory(CompEditorCore* editor) : editor(editor) {}

Ex::TokenPtr EnableExpressionTokenFactory::make_token(const Ex::TokenPtr& prev, const std::u16string& text,
                                                      std::uint32_t position) {
  if (Ex::names_equal(text, u"CompPos")) return std::make_shared<FuncComponentPos>(editor);
  if (Ex::names_equal(text, u"SettingVal")) return std::make_shared<FuncSettingVal>(editor);
  if (Ex::names_equal(text, u"CompValue")) return std::make_shared<FuncCompValue>(editor);
  return TokenFactory::make_token(prev, text, position);
}

void FuncComponentPos::evaluate(Ex::ValueStack& stack, Ex::ExpressionHandler&) {
  stack.push_back(std::make_shared<Ex::Operand>(double(unsigned(editor->get_position())), now_stamp()));
}
void FuncComponentPos::format(std::ostream& out) const { out << "CompPos()"; }
Ex::TokenPtr FuncComponentPos::clone() const { return std::make_shared<FuncComponentPos>(editor); }
const char16_t* FuncComponentPos::get_argument_name(std::int32_t) const {
  throw std::invalid_argument("invalid argument index");
}

void FuncSettingVal::evaluate(Ex::ValueStack& stack, Ex::ExpressionHandler&) {
  if (stack.empty()) throw std::invalid_argument("expected the setting id");
  Ex::TokenPtr top = std::move(stack.back());
  stack.pop_back();
  const Ex::Operand* id = top ? top->as_operand() : nullptr;
  if (!id) throw std::invalid_argument("expected the setting id");
  const auto& setting = setting_of(editor, uint16_t(id->get_value_int8()));
  std::ostringstream out;
  out.imbue(std::locale::classic());
  setting.format(out, true);
  auto result = std::make_shared<Ex::Operand>();
  result->set_value_string(out.str(), now_stamp());
  stack.push_back(result);
}
void FuncSettingVal::format(std::ostream& out) const { out << "SettingVal()"; }
Ex::TokenPtr FuncSettingVal::clone() const { return std::make_shared<FuncSettingVal>(editor); }
const char16_t* FuncSettingVal::get_argument_name(std::int32_t index) const {
  if (index == 0) return u"id";
  throw std::invalid_argument("invalid argument index");
}

void FuncCompValue::evaluate(Ex::ValueStack& stack, Ex::ExpressionHandler&) {
  if (stack.size() < 2) throw std::invalid_argument("CompValue(setting_id, comp_no) requires two operands");
  Ex::TokenPtr comp_no = std::move(stack.back());
  stack.pop_back();
  Ex::TokenPtr setting_id = std::move(stack.back());
  stack.pop_back();
  const Ex::Operand* comp_operand = comp_no ? comp_no->as_operand() : nullptr;
  const Ex::Operand* id_operand = setting_id ? setting_id->as_operand() : nullptr;
  if (!comp_operand || !id_operand)
    throw std::invalid_argument("CompValue(setting_id, comp_no) requires two operands");
  auto result = std::make_shared<Ex::Operand>(-1.0, 0);
  const auto& setting = setting_of(editor, uint16_t(id_operand->get_value_int8() & 0xFFFF));
  const int64_t index = comp_operand->get_value_int8();
  if (index < 0 || uint64_t(index) >= setting.components.size())
    throw std::out_of_range("invalid deque<T> subscript");
  auto& comp = *setting.components[size_t(index)].operator->();
  const int32_t type = comp.get_comp_type();
  if (type >= 1 && type <= 12) {
    result->set_value_double(comp.get_double(), now_stamp());
  } else {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    comp.format(out, true);
    result->set_value_string(out.str(), now_stamp());
  }
  stack.push_back(result);
}
void FuncCompValue::format(std::ostream& out) const { out << "CompValue()"; }
Ex::TokenPtr FuncCompValue::clone() const { return std::make_shared<FuncCompValue>(editor); }
const char16_t* FuncCompValue::get_argument_name(std::int32_t index) const {
  if (index == 0) return u"setting_id";
  if (index == 1) return u"comp_index";
  throw std::invalid_argument("invalid argument index");
}

}  // namespace PanelSettingsEditor2
