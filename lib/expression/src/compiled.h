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
    // As a rule: the typed steps made last time, the operand tokens still
    // of the kinds they were made for.
    if (typed_live_ && leaves_hold()) [[likely]] {
      try {
        typed_steps_.front().run(typed_steps_.front());  // each step runs the next
        return &typed_result_;
      } catch (...) {
        return nullptr;
      }
    }
    return run_other();
  }
  bool covered() const { return covered_; }
  // Whether run() may take the typed steps (on by default); off, every run
  // takes the general steps, so that the two can be compared.
  void set_typed(bool on) {
    typed_enabled_ = on;
    typed_live_ = typed_live_ && on;
  }

private:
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
  struct TypedOps;  // the typed step functions (compiled.cpp)
  struct TypedEntry {  // a value while the typed steps are made
    Ref ref;
    Provenance from;
    bool whole;  // may be an operand token's own record
  };
  [[gnu::always_inline]] static inline void load(const Leaf& leaf, Slot& slot);
  static bool classify(const Token& token, Step& step);
  static void run_stack_only(const Step& step, Slot*& top);
  void run_steps();
  [[gnu::always_inline]] inline const Slot* run_typed();
  // Whether every operand token still holds the kind the typed steps were made for.
  bool leaves_hold() const {
    for (const KindCheck<Variable>& leaf : typed_variables_)
      if (leaf.token->value_record().kind != leaf.kind || !leaf.token->has_value()) return false;
    for (const KindCheck<Operand>& leaf : typed_constants_)
      if (leaf.token->value_record().kind != leaf.kind) return false;
    return true;
  }
  const Slot* run_other() noexcept;  // run() when the typed steps made last are not ready
  bool make_typed();

  std::vector<Step> tokens_steps_;  // one step per token, leaves not taken into their operators
  // The operand tokens, checked before each run: each variable once (set,
  // of that kind), and the other operand tokens (of that kind).
  std::vector<KindCheck<Variable>> typed_variables_;
  std::vector<KindCheck<Operand>> typed_constants_;
  std::vector<TypedStep> typed_steps_;
  std::vector<Cell> cells_;                   // one per step
  std::vector<Ref> typed_refs_;               // the arguments of SelectSwitch and the spatial statistics
  std::vector<Provenance> typed_provenance_;  // where those arguments came from
  std::vector<TypedEntry> typed_stack_;
  bool typed_made_ = false;      // the checks hold the kinds of the last attempt
  bool typed_ready_ = false;     // typed steps built for the kinds in the checks
  bool typed_possible_ = false;  // the program's tokens allow typed steps at all
  bool typed_enabled_ = true;
  bool typed_live_ = false;  // typed steps ready and enabled: run() takes them after the check
  Slot typed_result_{};      // the last typed step writes its cell

  Program tokens_;  // held, so that no token the steps point to goes away
  std::vector<const Token*> addresses_;  // the same, compared before each run
  std::vector<Step> steps_;
  std::vector<Slot> stack_;
  bool covered_ = false;
};

}  // namespace Qel::Expression::detail
