// Validation of a settings manager's components against the rules of their
// descriptions, compiled with a token factory that adds SettingVal,
// CompValue and ValidWepPassword to the expression language.
#include "qel/core/lgr_date.h"
#include "qel/core/strings.h"
#include "qel/core/utils.h"
#include "qel/device_config/settings_manager.h"
#include "qel/expression/factory.h"
#include "qel/expression/handler.h"
#include "qel/expression/token.h"
#include "text_util.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace Qel::Devorra {
namespace {

using Qel::Expression::ExpressionHandler;
using Qel::Expression::Operand;
using Qel::Expression::TokenPtr;
using Qel::Expression::ValueStack;

Expression::TimeStamp now_stamp() { return Qel::LgrDate::now().get_nanoseconds(); }

TokenPtr pop(ValueStack& stack) {
  TokenPtr top = stack.back();
  stack.pop_back();
  return top;
}

const Operand& operand_of(const TokenPtr& token) {
  const Operand* operand = token ? token->as_operand() : nullptr;
  if (operand == nullptr) throw Qel::SharedPtrException<Operand>();
  return *operand;
}

// The value a component gives to an expression operand.
void set_component_value(Operand& operand, SettingComp::CompBase& component) {
  const Expression::TimeStamp stamp = now_stamp();
  const int32_t type = component.get_comp_type();
  if (type >= 1 && type <= 3)
    operand.set_value_int8(int64_t(component.get_uint4()), stamp);
  else if ((type >= 4 && type <= 6) || (type >= 10 && type <= 12))
    operand.set_value_int8(int64_t(component.get_int4()), stamp);
  else if (type == 8 || type == 9)
    operand.set_value_double(component.get_double(), stamp);
  else
    operand.set_value_string(component.get_str(), stamp);
}

class SettingValFunction : public Expression::Function {
public:
  explicit SettingValFunction(SettingsManager* manager) : manager(manager) {}
  void evaluate(ValueStack& stack, ExpressionHandler&) override {
    if (stack.empty()) throw std::invalid_argument("expected the setting ID");
    const uint16_t id = uint16_t(operand_of(pop(stack)).get_value_int8());
    std::ostringstream text;
    manager->get_setting(id)->format(text, false);
    auto result = std::make_shared<Operand>();
    result->set_value_string(text.str(), now_stamp());
    stack.push_back(result);
  }
  void format(std::ostream& out) const override { out << "SettingVal"; }
  TokenPtr clone() const override { return std::make_shared<SettingValFunction>(manager); }
  int32_t get_min_arguments() const override { return 1; }
  const char16_t* get_argument_name(int32_t) const override { return u"settingId"; }

private:
  SettingsManager* manager;
};

class CompValFunction : public Expression::Function {
public:
  explicit CompValFunction(SettingsManager* manager) : manager(manager) {}
  void evaluate(ValueStack& stack, ExpressionHandler&) override {
    if (stack.size() < 2) throw std::invalid_argument("CompValue(settingId, compNo) requires two operands");
    const int64_t index = operand_of(pop(stack)).get_value_int8();
    const uint16_t id = uint16_t(operand_of(pop(stack)).get_value_int8());
    SettingHandle setting = manager->get_setting(id);
    if (index < 0 || index >= int64_t(setting->size())) throw std::out_of_range("invalid deque<T> subscript");
    auto result = std::make_shared<Operand>(-1.0, 0);
    set_component_value(*result, *setting->get_component(uint32_t(index)));
    stack.push_back(result);
  }
  void format(std::ostream& out) const override { out << "CompValue"; }
  TokenPtr clone() const override { return std::make_shared<CompValFunction>(manager); }
  int32_t get_min_arguments() const override { return 2; }
  const char16_t* get_argument_name(int32_t index) const override {
    if (index == 0) return u"setting_id";
    if (index == 1) return u"comp_index";
    throw std::invalid_argument("invalid argument index");
  }

private:
  SettingsManager* manager;
};

class ValidWepFunction : public Expression::Function {
public:
  void evaluate(ValueStack& stack, ExpressionHandler&) override {
    if (stack.empty()) throw std::invalid_argument("ValidWepPassword(password) requires one operand");
    const Operand& value = operand_of(pop(stack));
    const bool valid = Qel::is_valid_wep_password(StrAsc(value.get_value_string().c_str()));
    stack.push_back(std::make_shared<Operand>(valid ? -1.0 : 0.0, value.get_timestamp()));
  }
  void format(std::ostream& out) const override { out << "ValidWepPassword"; }
  TokenPtr clone() const override { return std::make_shared<ValidWepFunction>(); }
  int32_t get_min_arguments() const override { return 1; }
  const char16_t* get_argument_name(int32_t) const override { return u"password"; }
};

}  // namespace

class ValidateFactory : public Expression::TokenFactory {
public:
  explicit ValidateFactory(SettingsManager* manager) : manager(manager) {}
  TokenPtr make_token(const TokenPtr& prev, const std::u16string& text, uint32_t position) override {
    if (Qel::same_ignoring_case(text, u"SettingVal") || Qel::same_ignoring_case(text, u"SettingValue"))
      return std::make_shared<SettingValFunction>(manager);
    if (Qel::same_ignoring_case(text, u"CompValue") || Qel::same_ignoring_case(text, u"CompVal"))
      return std::make_shared<CompValFunction>(manager);
    if (text == u"ValidWepPassword") return std::make_shared<ValidWepFunction>();
    return TokenFactory::make_token(prev, text, position);
  }

private:
  SettingsManager* manager;
};

namespace {

// One line in the program's log for a rule that cannot be checked, so the
// author of the device description can find it.
void log_unchecked_rule(const std::string& setting_name, const SettingComp::CompBase& component,
                        const std::string& predicate, const char* why) {
  std::clog << "Validation rule \"" << predicate << "\" of " << setting_name << "." << component.get_name()
            << " cannot be checked and passes: " << why << '\n';
}

}  // namespace

bool SettingsManager::validate(std::list<std::string>& list) {
  list.clear();
  if (!validate_factory) validate_factory = std::make_shared<ValidateFactory>(this);
  for (SettingHandle& setting : settings) {
    const std::string& setting_name = setting->get_desc()->name;
    for (auto it = setting->components_begin(); it != setting->components_end(); ++it) {
      SettingComp::CompBase& component = **it;
      const auto& rules = component.get_validation_rules();
      // A rule that cannot be checked (it does not compile, or reads a
      // setting the device does not report) passes: it ends this
      // component's checks without a message, and is named in the log once.
      if (component.compiled_rules.empty() && !rules.empty()) {
        bool compile_failed = false;
        for (const SettingComp::ValidationRule& rule : rules) {
          auto handler = std::make_shared<ExpressionHandler>(validate_factory.get());
          try {
            handler->tokenize(rule.predicate.c_str());
          } catch (const std::exception& e) {
            log_unchecked_rule(setting_name, component, rule.predicate, e.what());
            // Kept as an empty handler: the rules after it are never
            // compiled, and the component is not compiled again.
            component.compiled_rules.emplace_back(nullptr, rule.message);
            compile_failed = true;
            break;
          }
          component.compiled_rules.emplace_back(handler, rule.message);
        }
        // The failed compilation ends this validation's checks of the
        // component; the rules compiled before it count from the next one.
        if (compile_failed) continue;
      }
      for (size_t index = 0; index < component.compiled_rules.size(); ++index) {
        auto& [handler, message] = component.compiled_rules[index];
        if (!handler) break;
        try {
          for (auto& [name, variable] : handler->variables())
            if (Qel::same_ignoring_case(name, u"value"))
              if (auto* operand = dynamic_cast<Operand*>(variable.get())) set_component_value(*operand, component);
          TokenPtr result = handler->evaluate();
          if (result == nullptr) throw Qel::SharedPtrException<Operand>();
          if (operand_of(result).get_value_int8() != 0) list.push_back(message);
        } catch (const std::exception& e) {
          if (unchecked_rules_logged.insert(handler.get()).second)
            log_unchecked_rule(setting_name, component, index < rules.size() ? rules[index].predicate : "", e.what());
          break;
        }
      }
    }
  }
  return list.empty();
}

}  // namespace Qel::Devorra
