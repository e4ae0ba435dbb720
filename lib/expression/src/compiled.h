// A compiled program: the postfix token list turned, once, into flat steps
// over a preallocated stack of plain value records. It covers operands, the
// operators, IIF, SelectSwitch, the numeric math functions, SetTimestamp and
// the spatial statistics (AvgSpa, MaxSpa, MinSpa); a program with any other
// token, or one whose stack counts do not work out, is left to the handler's
// token loop, and so is an evaluation that meets anything unusual (a text
// value, an unset variable read, an operator error): it is then run again by
// the token loop, which gives the result, time stamp or error text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/expression/token.h"
#include "support.h"

namespace Qel::Expression::detail {

// Thrown inside a compiled run when the token loop has to take over.
struct Fallback {};

// Which token the token loop would have produced for a value.
enum class Origin : std::uint8_t { made_constant, made_operand, from_program };

// A plain value: the number fields of a value record, its time stamp and
// kind. The typed steps write these; a slot begins with one.
struct Cell {
  double value_double;
  std::int64_t value_int8;
  TimeStamp stamp;
  std::uint32_t kind;
};

// One value on the compiled stack: the value record of an operand without
// text, its time stamp and where it came from. The readers answer as the
// Operand readers do; reading an unset variable's value falls back.
// (No member initialisers: every writer sets every field, and a slot made
// per step should cost nothing.)
struct Slot : Cell {
  // The operand's whole record when the value was read from a program token
  // (IIF passes it on whole, with any text left from an earlier value).
  const OperandValue* whole;
  std::int32_t source;  // index in the program when origin is from_program
  bool unset;
  Origin origin;

  void check() const {
    if (unset) throw Fallback{};
  }
  std::uint32_t get_value_kind() const {
    check();
    return kind;
  }
  double get_value_double() const {
    check();
    return number_as_double(kind, value_double, value_int8);
  }
  std::int64_t get_value_int8() const {
    check();
    return number_as_int8(kind, value_double, value_int8);
  }
  std::int64_t get_value_nsec() const {
    check();
    return number_as_nsec(kind, value_double, value_int8);
  }
  std::string get_value_string() const { throw Fallback{}; }
  TimeStamp get_timestamp() const { return stamp; }
  OperandValue record() const;
  void copy_to(OperandValue& out) const;  // the same into a record kept
};

class CompiledProgram {
public:
  // Rebuilds the steps for the program (keeping the storage).
  void compile(const Program& program);
  // Whether the steps were built from exactly these tokens.
  bool matches(const Program& program) const;
  // Runs the steps: the result, or null when the token loop has to run
  // instead. The result stays valid until the next run.
  const Slot* run() noexcept {
    if (live()) [[likely]]
      return run_live();
    return run_other();
  }
  // Whether the typed steps made last time run at once: no operand token
  // they read has changed since they were found to hold (as a rule).
  bool live() const { return live_generation_ == watched_generation(); }
  // Runs them (live() must hold): the result, or null when the token loop
  // has to run instead.
  [[gnu::always_inline]] const Slot* run_live() noexcept {
    try {
      typed_steps_.front().run(typed_steps_.front());  // each step runs the next
      return &typed_result_;
    } catch (...) {
      return nullptr;
    }
  }
  bool covered() const { return covered_; }
  // The typed steps made last (0 when none), for the tests of what is fused.
  std::size_t typed_step_count() const { return typed_ready_ ? typed_steps_.size() - 1 : 0; }
  // Whether run() may take the typed steps (on by default); off, every run
  // takes the general steps, so that the two can be compared.
  void set_typed(bool on) {
    typed_enabled_ = on;
    if (!on) live_generation_ = no_generation;
  }

private:
  static constexpr std::uint64_t no_generation = ~std::uint64_t{0};  // never reached
  // The arithmetic codes come first, power last of them.
  // clang-format off
  enum class Code : std::uint8_t {
    leaf, add, subtract, multiply, divide, modulo, power, equal, not_equal, greater, less,
    greater_equal, less_equal, and_op, or_op, xor_op, eqv_op, imp_op, negate, not_op, iif, select,
    math,  // a function of functions.h, by Step::function
    avg_spa, max_spa, min_spa,  // the spatial statistics over Step::count arguments
    set_stamp                   // SetTimestamp: a value with another time stamp
  };
  // clang-format on
  // The steps over their arguments on the stack only, never leaves.
  static bool stack_only(Code code) { return code >= Code::avg_spa; }
  // An operand token of the program read straight into a slot.
  struct Leaf {
    const Operand* operand = nullptr;
    const Variable* variable = nullptr;  // the same token when it is a variable
    std::int32_t source = -1;            // its index in the program
  };
  struct Step {
    Code code = Code::leaf;
    // A binary step whose right argument, or both, are operand tokens reads
    // them itself instead of taking them from the stack.
    std::uint8_t leaves = 0;  // 0, 1 (right: b) or 2 (left: a, right: b)
    std::int32_t count = 0;   // arguments taken from the stack
    std::uint8_t function = 0;  // a MathFunction for Code::math
    Leaf a, b;                // a leaf step pushes b
  };
  // The typed steps: for the kinds the operand tokens hold now (numbers and
  // whole numbers, all set), every step's argument and result kinds are
  // known, so each step is one function that reads its arguments where they
  // lie (an operand token's own field, or the cell an earlier step wrote)
  // and writes its own cell, the last one the result slot. A run first
  // checks that every operand token still holds the kind the steps were made
  // for; they are made again when a kind changes. Whatever they do not cover
  // (texts, dates, unset values, whole-number division, SetTimestamp, a
  // MaxSpa or MinSpa with no finite value, a result that is an operand
  // token's whole record)
  // runs the general steps.
  struct Ref {  // where a typed argument lies: its number field of the known kind
    const void* value;
    const TimeStamp* stamp;
    std::uint32_t kind;
  };
  // Where each value a SelectSwitch, MaxSpa or MinSpa passes on came from,
  // for the result.
  struct Provenance {
    const OperandValue* whole;
    std::int32_t source;
    Origin origin;
  };
  struct TypedStep {
    void (*run)(const TypedStep& step);
    Cell* out;
    Ref a, b, c;
    const Ref* args;               // SelectSwitch: its arguments in source order
    const Provenance* provenance;  // and, when it gives the result, its values'
    std::int32_t count;
  };
  template <class T>
  struct KindCheck {  // an operand token and the kind it held
    const T* token;
    std::uint32_t kind;
  };
  // An operand token that is not a variable, with its whole value: steps
  // may be made for the value itself (a whole number read as a double once,
  // a square for an exponent of 2).
  struct ConstantCheck {
    const Operand* token;
    std::uint32_t kind;
    double value_double;
    std::int64_t value_int8;
    TimeStamp stamp;
    bool holds() const {
      const OperandValue& now = token->value_record();
      return now.kind == kind && same_bits(now.value_double, value_double) && now.value_int8 == value_int8 &&
             token->get_timestamp() == stamp;
    }
    static bool same_bits(double a, double b);
  };
  struct TypedOps;  // the typed step functions (compiled.cpp)
  struct TypedEntry {  // a value while the typed steps are made
    Ref ref;
    Provenance from;
    bool whole;  // may be an operand token's own record
    const Operand* constant = nullptr;  // the operand token when it is not a variable
  };
  // A step of double arithmetic just made, which the next step may take
  // into itself when it reads the step's cell.
  struct Fusable {
    Code code = Code::leaf;  // none
    Ref a, b;
    const Cell* out = nullptr;
  };
  [[gnu::always_inline]] static inline void load(const Leaf& leaf, Slot& slot);
  static bool classify(const Token& token, Step& step);
  static void watch(const Operand& operand);
  static void run_stack_only(const Step& step, Slot*& top);
  void run_steps();
  [[gnu::always_inline]] inline const Slot* run_typed();
  // Whether every operand token still holds the kind the typed steps were made for.
  bool leaves_hold() const {
    for (const KindCheck<Variable>& leaf : typed_variables_)
      if (leaf.token->value_record().kind != leaf.kind || !leaf.token->has_value()) return false;
    for (const ConstantCheck& leaf : typed_constants_)
      if (!leaf.holds()) return false;
    return true;
  }
  const Slot* run_other() noexcept;  // run() when the typed steps made last are not ready
  bool make_typed();

  std::vector<Step> tokens_steps_;  // one step per token, leaves not taken into their operators
  // The operand tokens, checked when one of them changed: each variable
  // once (set, of that kind), and the other operand tokens (the same value).
  std::vector<KindCheck<Variable>> typed_variables_;
  std::vector<ConstantCheck> typed_constants_;
  std::vector<double> typed_doubles_;  // whole-number constants read as doubles
  std::vector<TypedStep> typed_steps_;
  std::vector<Cell> cells_;                   // one per step
  std::vector<Ref> typed_refs_;               // the arguments of SelectSwitch and the spatial statistics
  std::vector<Provenance> typed_provenance_;  // where those arguments came from
  std::vector<TypedEntry> typed_stack_;
  bool typed_made_ = false;  // the checks hold the kinds of the last attempt
  // The count of changes (watched_generation) at which the checks last
  // held: the same count means they hold still.
  std::uint64_t checked_generation_ = no_generation;
  bool typed_ready_ = false;     // typed steps built for the kinds in the checks
  bool typed_possible_ = false;  // the program's tokens allow typed steps at all
  bool typed_enabled_ = true;
  // Typed steps ready and enabled, and the checks held at this count:
  // run() takes them at once while the count stands.
  std::uint64_t live_generation_ = no_generation;
  Slot typed_result_{};  // the last typed step writes its cell

  Program tokens_;  // held, so that no token the steps point to goes away
  std::vector<const Token*> addresses_;  // the same, compared before each run
  std::vector<Step> steps_;
  std::vector<Slot> stack_;
  bool covered_ = false;
};

}  // namespace Qel::Expression::detail
