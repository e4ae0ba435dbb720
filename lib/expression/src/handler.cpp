#include "qel/expression/handler.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <stdexcept>

#include "compiled.h"
#include "evaluation.h"
#include "qel/expression/factory.h"
#include "qel/expression/operators.h"
#include "support.h"

namespace Qel::Expression {

namespace detail {

// A result token lent to callers without a change of an atomic count. Each
// evaluation hands out a pointer with a control block of its own, made in
// the lease's buffer: the caller holds the only reference, so its release
// is the shared pointer's plain last release, and the block's deallocation
// (its last step) marks the lease free again. While the caller, a copy or a
// weak pointer still holds it, the block stays and the lease stays lent.
// The token lives as long as the lease; a lease still lent when its handler
// goes is kept in a list until its result is released.
struct ResultLease {
  explicit ResultLease(TokenPtr held) : token(std::move(held)) {}
  TokenPtr token;  // a result token we made, or a constant of the program
  alignas(std::max_align_t) unsigned char block[64];
  std::atomic<bool> lent{false};
};

}  // namespace detail

namespace {

using detail::ResultLease;

// Places the lent pointer's control block in the lease.
template <class T>
struct LeaseAllocator {
  using value_type = T;
  ResultLease* lease;
  explicit LeaseAllocator(ResultLease* to) noexcept : lease(to) {}
  template <class U>
  LeaseAllocator(const LeaseAllocator<U>& other) noexcept : lease(other.lease) {}
  T* allocate(std::size_t n) {
    static_assert(sizeof(T) <= sizeof(ResultLease::block) && alignof(T) <= alignof(std::max_align_t));
    if (n != 1) throw std::bad_alloc();
    return reinterpret_cast<T*>(lease->block);
  }
  // The last touch of the lease by the releasing thread.
  void deallocate(T*, std::size_t) noexcept { lease->lent.store(false, std::memory_order_release); }
  template <class U>
  bool operator==(const LeaseAllocator<U>& other) const noexcept {
    return lease == other.lease;
  }
};

struct KeepToken {  // the lease owns the token
  void operator()(Token*) const noexcept {}
};

// The lease's token, lent: the lease must be free.
TokenPtr lend(ResultLease& lease) {
  lease.lent.store(true, std::memory_order_relaxed);
  return TokenPtr(lease.token.get(), KeepToken{}, LeaseAllocator<Token>(&lease));
}

bool free_lease(ResultLease* lease) { return !lease->lent.load(std::memory_order_acquire); }

// Deletes the lease now, or once its result is released.
void retire(ResultLease* lease) {
  if (lease == nullptr) return;
  if (free_lease(lease)) {
    delete lease;
    return;
  }
  static std::mutex mutex;
  static auto* held = new std::vector<ResultLease*>;  // reachable to the end
  const std::lock_guard<std::mutex> lock(mutex);
  std::erase_if(*held, [](ResultLease* kept) {
    if (!free_lease(kept)) return false;
    delete kept;
    return true;
  });
  held->push_back(lease);
}

}  // namespace

ExpressionHandler::ExpressionHandler(TokenFactory* factory)
    : factory_(factory ? factory : new TokenFactory), owns_factory_(factory == nullptr),
      compiled_(std::make_unique<detail::CompiledProgram>()) {}

ExpressionHandler::~ExpressionHandler() {
  retire(constant_lease_);
  retire(operand_lease_);
  retire(program_lease_);
  if (owns_factory_) delete factory_;
}

void ExpressionHandler::tokenize(const char* utf8_text) {
  tokenize(detail::to_utf16(utf8_text ? utf8_text : ""));
}

void ExpressionHandler::tokenize(const std::u16string& text) {
  std::vector<LexItem> items;
  scan(items, text);
  std::vector<TokenEntry> infix;
  make_tokens(items, infix);
  to_postfix(infix);
  compiled_->compile(program_);
  set_compiled_current(true);
  // The last constant lent belongs to the old program: let it go.
  if (program_lease_ != nullptr && free_lease(program_lease_)) program_lease_->token.reset();
}

void ExpressionHandler::make_tokens(const std::vector<LexItem>& items, std::vector<TokenEntry>& infix) {
  infix.clear();
  variables_.clear();
  TokenPtr prev;
  for (const LexItem& item : items) {
    TokenPtr token;
    if (auto found = variables_.find(item.text); found != variables_.end()) {
      token = found->second;
    } else {
      token = factory_->make_token(prev, item.text, item.position);
      if (!token) throw ExcParseError(static_cast<std::int32_t>(item.position), "unrecognised token name");
      if (token->is_variable()) variables_.emplace(item.text, token);
    }
    infix.push_back(TokenEntry{token, item.position, static_cast<std::uint32_t>(item.text.size())});
    prev = std::move(token);
  }
}

namespace {

// NOT and unary minus: the operators written before their one operand.
bool is_prefix_operator(const Token& token) {
  return dynamic_cast<const NotOperator*>(&token) != nullptr || dynamic_cast<const Negation*>(&token) != nullptr;
}

}  // namespace

void ExpressionHandler::to_postfix(const std::vector<TokenEntry>& infix) {
  set_compiled_current(false);
  program_.clear();
  std::vector<TokenEntry> stack;
  auto parse_error = [](const TokenEntry& entry, const char* message) {
    return ExcParseError(static_cast<std::int32_t>(entry.position), message);
  };
  for (const TokenEntry& entry : infix) {
    const Token& t = *entry.token;
    if (t.is_comma()) {
      if (stack.empty()) continue;
      TokenEntry examined = stack.back();
      while (!stack.empty() && stack.back().token->get_precedence() < 9) {
        examined = stack.back();
        program_.push_back(examined.token);
        stack.pop_back();
      }
      if (!stack.empty()) examined = stack.back();
      if (!examined.token->is_left_paren()) throw parse_error(examined, "Commas must appear within parentheses");
      TokenEntry paren = stack.back();
      stack.pop_back();
      if (!stack.empty()) stack.back().token->add_argument();
      stack.push_back(std::move(paren));
    } else if (t.is_right_paren()) {
      if (stack.empty()) continue;
      TokenEntry last = stack.back();
      while (!stack.empty() && !stack.back().token->is_left_paren()) {
        last = stack.back();
        program_.push_back(last.token);
        stack.pop_back();
      }
      if (stack.empty()) throw parse_error(last, "Mismatched parenthesis");
      stack.pop_back();
    } else if (t.is_left_paren()) {
      if (!stack.empty()) stack.back().token->begin_arguments();
      stack.push_back(entry);
    } else if (t.is_operator()) {
      const std::uint16_t precedence = t.get_precedence();
      // A prefix operator has no left operand to complete, so it pops
      // nothing: "a AND NOT b" is "a b NOT AND", "x = NOT y" is "x y NOT =".
      while (!is_prefix_operator(t) && !stack.empty()) {
        const Token& s = *stack.back().token;
        if (s.is_left_paren()) break;
        const std::uint16_t top = s.get_precedence();
        if (top < precedence || (top == precedence && precedence >= 8)) break;
        program_.push_back(stack.back().token);
        stack.pop_back();
      }
      stack.push_back(entry);
    } else if (t.is_semicolon()) {
      for (; !stack.empty(); stack.pop_back())
        if (!stack.back().token->is_left_paren()) program_.push_back(stack.back().token);
    } else {
      program_.push_back(entry.token);
    }
  }
  for (; !stack.empty(); stack.pop_back()) {
    const TokenEntry& entry = stack.back();
    if (entry.token->is_left_paren() || entry.token->is_right_paren())
      throw parse_error(entry, "Mismatched parenthesis");
    program_.push_back(entry.token);
  }
}

[[gnu::noinline]] void ExpressionHandler::update_compiled() {
  if (!compiled_->matches(program_)) compiled_->compile(program_);
  set_compiled_current(true);
}

[[gnu::always_inline]] inline const detail::Slot* ExpressionHandler::run_compiled() {
  // As a rule: the typed steps at once (the program not empty, as they
  // were made for it).
  if (compiled_current_ && compiled_->live()) [[likely]]
    return compiled_->run_live();
  if (program_.empty()) throw ExcInvalidState();
  if (!compiled_current_) update_compiled();
  return compiled_->run();
}

namespace {

[[gnu::noinline]] void write_record(Operand& out, const detail::Slot& result) {
  out.set_value(result.record(), result.stamp);
}

}  // namespace

// Every field as Slot::record() gives it, without building a record when the
// token holds no text; the same fields the Operand setters would write.
inline void ExpressionHandler::write_result(Operand& out, const detail::Slot& result) {
  // (A token we made that a caller put into a program is watched: its
  // setter tells of the change.)
  if (result.whole || !out.value_.value_string.empty() || out.watched()) [[unlikely]] {
    write_record(out, result);
    return;
  }
  out.value_.kind = result.kind == kind_double || result.kind == kind_date ? result.kind : kind_int8;
  out.value_.value_double = result.value_double;
  out.value_.value_int8 = result.value_int8;
  out.stamp_ = result.stamp;
}

TokenPtr ExpressionHandler::program_result(std::size_t index) {
  const TokenPtr& token = program_[index];
  // The constant lent last time, as a rule.
  if (token && program_lease_ != nullptr && program_lease_->token == token && free_lease(program_lease_))
    return lend(*program_lease_);
  // Only a constant: the lease keeps the last one it lent alive, which must
  // not keep a variable's binding.
  const Operand* operand = token ? token->as_operand() : nullptr;
  if (operand == nullptr || !operand->is_constant()) return token;
  if (program_lease_ == nullptr) program_lease_ = new ResultLease(token);
  if (!free_lease(program_lease_)) return token;
  if (program_lease_->token != token) program_lease_->token = token;
  return lend(*program_lease_);
}

[[gnu::noinline]] TokenPtr ExpressionHandler::result_token(const detail::Slot& result) {
  if (result.origin == detail::Origin::from_program) return program_result(static_cast<std::size_t>(result.source));
  const bool constant = result.origin == detail::Origin::made_constant;
  ResultLease*& lease = constant ? constant_lease_ : operand_lease_;
  if (lease == nullptr) lease = new ResultLease(constant ? detail::new_constant() : detail::new_operand());
  if (free_lease(lease)) {
    write_result(static_cast<Operand&>(*lease->token), result);  // made by us
    return lend(*lease);
  }
  std::shared_ptr<Operand>& cached = constant ? constant_result_ : operand_result_;
  if (!cached || cached.use_count() != 1) {
    if (constant) cached = detail::new_constant();
    else cached = detail::new_operand();
  }
  write_result(*cached, result);
  return cached;
}

TokenPtr ExpressionHandler::evaluate() {
  const detail::Slot* result = run_compiled();
  if (result == nullptr) return evaluate_tokens();
  if (result->origin == detail::Origin::from_program) return program_result(static_cast<std::size_t>(result->source));
  // As a rule: the computed value into the result token we made, free again.
  ResultLease* lease = result->origin == detail::Origin::made_constant ? constant_lease_ : operand_lease_;
  if (lease != nullptr && free_lease(lease)) [[likely]] {
    write_result(static_cast<Operand&>(*lease->token), *result);
    return lend(*lease);
  }
  return result_token(*result);
}

EvaluatedValue ExpressionHandler::evaluate_value() {
  const detail::Slot* result = run_compiled();
  // A computed value, built in place as the one object returned.
  if (result != nullptr && result->origin != detail::Origin::from_program && result->whole == nullptr) [[likely]]
    return EvaluatedValue{true, OperandValue{result->kind, result->value_double, result->value_int8, {}},
                          result->stamp};
  // An operand token of the program that holds a value and no text: its
  // record as its reader gives it (a set variable's, a constant's).
  if (result != nullptr && result->origin == detail::Origin::from_program && !result->unset &&
      result->whole != nullptr && result->whole->value_string.empty()) {
    const OperandValue& record = *result->whole;
    return EvaluatedValue{true, OperandValue{record.kind, record.value_double, record.value_int8, {}}, result->stamp};
  }
  return value_of(result);
}

[[gnu::noinline]] EvaluatedValue ExpressionHandler::value_of(const detail::Slot* result) {
  EvaluatedValue value;  // the one object returned, built in place
  if (result && result->origin != detail::Origin::from_program) {
    value.has_value = true;
    result->copy_to(value.value);
    value.stamp = result->stamp;
    return value;
  }
  // An operand of the program itself (read with the checks of its reader),
  // or the token loop's result.
  // (The program's own token by reference: no count to change.)
  TokenPtr made;
  const TokenPtr& token = result ? program_[static_cast<std::size_t>(result->source)] : (made = evaluate_tokens());
  if (!token) return value;
  const Operand& operand = detail::operand_of(token, nullptr);
  const OperandValue& record = operand.get_value();
  value.has_value = true;
  value.value.kind = record.kind;
  value.value.value_double = record.value_double;
  value.value.value_int8 = record.value_int8;
  if (!record.value_string.empty()) value.value.value_string = record.value_string;
  value.stamp = operand.get_timestamp();
  return value;
}

TokenPtr ExpressionHandler::evaluate_tokens() {
  if (program_.empty()) throw ExcInvalidState();
  struct StackGuard {
    ValueStack& stack;
    ~StackGuard() { stack.clear(); }
  } guard{stack_};
  stack_.clear();
  for (std::size_t i = 0; i < program_.size(); ++i) {
    Token* token = program_[i].get();
    if (!token) detail::throw_null<Token>();
    if (!token->is_operator()) {
      stack_.push_back(program_[i]);
      continue;
    }
    token->evaluate(stack_, *this);
    if (token->is_directive()) {
      if (!stack_.empty()) throw ExcInvalidState();
      set_compiled_current(false);
      program_.erase(program_.begin(), program_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return nullptr;
    }
  }
  if (stack_.size() != 1) throw ExcInvalidState();
  return std::move(stack_.back());
}

bool ExpressionHandler::has_directive() const {
  for (const TokenPtr& token : program_)
    if (token && token->is_directive()) return true;
  return false;
}

void ExpressionHandler::set_order_option(std::int64_t option) {
  if (option < 1 || option > 4) throw std::invalid_argument("Invalid order option specified");
  options_.order_option = static_cast<std::int32_t>(option);
  options_.options_set = true;
}

std::shared_ptr<Variable> ExpressionHandler::find_variable(const std::u16string& name) const {
  auto found = variables_.find(name);
  if (found == variables_.end()) return nullptr;
  return std::dynamic_pointer_cast<Variable>(found->second);
}

}  // namespace Qel::Expression
