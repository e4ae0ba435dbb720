// A compiled program: the postfix token list turned, once, into flat steps
// over a preallocated stack of plain value records. It covers operands, the
// operators, IIF and SelectSwitch; a program with any other token, or one
// whose stack counts do not work out, is left to the handler's token loop,
// and so is an evaluation that meets anything unusual (a text value, an
// unset variable read, an operator error): it is then run again by the
// token loop, which gives the result, time stamp or error text.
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

// One value on the compiled stack: the value record of an operand without
// text, its time stamp and where it came from. The readers answer as the
// Operand readers do; reading an unset variable's value falls back.
// (No member initialisers: every writer sets every field, and a slot made
// per step should cost nothing.)
struct Slot {
  double value_double;
  std::int64_t value_int8;
  TimeStamp stamp;
  // The operand's whole record when the value was read from a program token
  // (IIF passes it on whole, with any text left from an earlier value).
  const OperandValue* whole;
  std::uint32_t kind;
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
};

class CompiledProgram {
 public:
  // Rebuilds the steps for the program (keeping the storage).
  void compile(const Program& program);
  // Whether the steps were built from exactly these tokens.
  bool matches(const Program& program) const;
  // Runs the steps: the result, or null when the token loop has to run
  // instead. The result stays valid until the next run.
  const Slot* run() noexcept;
  bool covered() const { return covered_; }

 private:
  // The arithmetic codes come first, power last of them.
  enum class Code : std::uint8_t {
    leaf, add, subtract, multiply, divide, modulo, power, equal, not_equal, greater, less,
    greater_equal, less_equal, and_op, or_op, xor_op, eqv_op, imp_op, negate, not_op, iif, select
  };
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
    Leaf a, b;                // a leaf step pushes b
  };
  [[gnu::always_inline]] static inline void load(const Leaf& leaf, Slot& slot);
  static bool classify(const Token& token, Step& step);
  void run_steps();

  Program tokens_;  // held, so that no token the steps point to goes away
  std::vector<const Token*> addresses_;  // the same, compared before each run
  std::vector<Step> steps_;
  std::vector<Slot> stack_;
  bool covered_ = false;
};

}  // namespace Qel::Expression::detail
