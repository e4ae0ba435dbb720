#include "compiled.h"

#include <array>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "functions.h"
#include "operations.h"
#include "spatial.h"
#include "qel/expression/control.h"
#include "qel/expression/conversion.h"
#include "qel/expression/math.h"
#include "qel/expression/operators.h"
#include "qel/expression/statistics.h"
#include "qel/expression/time.h"

// A call that must be a jump (a step going on to the next one).
#if defined(__clang__)
#define QEL_TAIL_CALL [[clang::musttail]]
#else
#define QEL_TAIL_CALL
#endif

namespace Qel::Expression::detail {

OperandValue Slot::record() const {
  OperandValue value;
  copy_to(value);
  return value;
}

void Slot::copy_to(OperandValue& out) const {
  if (whole) {
    out = *whole;
    return;
  }
  out.kind = kind;
  out.value_double = value_double;
  out.value_int8 = value_int8;
  out.value_string.clear();
}

namespace {

// The result setters over a slot: a fresh record of the kind the operator
// token would have made.
struct SlotWriter {
  Slot& slot;
  Origin origin;
  void set(std::uint32_t kind, double d, std::int64_t i, TimeStamp stamp) {
    slot.kind = kind;
    slot.whole = nullptr;
    slot.unset = false;
    slot.origin = origin;
    slot.source = -1;
    slot.value_double = d;
    slot.value_int8 = i;
    slot.stamp = stamp;
  }
  void set_value_double(double value, TimeStamp stamp) { set(kind_double, value, 0, stamp); }
  void set_value_int8(std::int64_t value, TimeStamp stamp) { set(kind_int8, -1.0, value, stamp); }
  void set_value_date(std::int64_t value, TimeStamp stamp) { set(kind_date, -1.0, value, stamp); }
  void set_value_string(const std::string&, TimeStamp) { throw Fallback{}; }
};

// The math functions over slots, indexed by MathFunction.
using SlotMath = void (*)(const Slot& x, const Slot& y, SlotWriter& result);
template <std::size_t... I>
constexpr std::array<SlotMath, sizeof...(I)> make_slot_math(std::index_sequence<I...>) {
  return {&call_math<static_cast<MathFunction>(I), Slot, SlotWriter>...};
}
constexpr auto slot_math = make_slot_math(std::make_index_sequence<static_cast<std::size_t>(MathFunction::count_)>());

inline Origin math_origin(std::uint8_t function) {
  return makes_operand(static_cast<MathFunction>(function)) ? Origin::made_operand : Origin::made_constant;
}

template <class Compute>
inline void apply_unary(Slot* top, Origin origin, Compute compute) {
  SlotWriter writer{top[-1], origin};
  compute(top[-1], writer);
}

}  // namespace

inline void CompiledProgram::load(const Leaf& leaf, Slot& slot) {
  const OperandValue& value = leaf.operand->value_record();
  slot.unset = leaf.variable != nullptr && !leaf.variable->has_value();
  if (!slot.unset && (value.kind == kind_string || value.kind > kind_date)) throw Fallback{};
  slot.kind = value.kind;
  slot.whole = &value;
  slot.origin = Origin::from_program;
  slot.source = leaf.source;
  slot.value_double = value.value_double;
  slot.value_int8 = value.value_int8;
  slot.stamp = leaf.operand->get_timestamp();
}

namespace {

// The arguments a counting function's token was written with.
template <class T>
std::int32_t argument_count(const Token& token) {
  return static_cast<const T&>(token).get_argument_count();
}

}  // namespace

bool CompiledProgram::classify(const Token& token, Step& step) {
  static const struct {
    const std::type_info& type;
    Code code;
    std::int32_t count;
  } table[] = {
      {typeid(Addition), Code::add, 2},           {typeid(Subtraction), Code::subtract, 2},
      {typeid(Multiplication), Code::multiply, 2}, {typeid(Division), Code::divide, 2},
      {typeid(Modulo), Code::modulo, 2},          {typeid(Exponentiation), Code::power, 2},
      {typeid(IsEqual), Code::equal, 2},          {typeid(NotEqual), Code::not_equal, 2},
      {typeid(Greater), Code::greater, 2},        {typeid(Less), Code::less, 2},
      {typeid(GreaterEqual), Code::greater_equal, 2}, {typeid(LessEqual), Code::less_equal, 2},
      {typeid(AndOperator), Code::and_op, 2},     {typeid(OrOperator), Code::or_op, 2},
      {typeid(XOrOperator), Code::xor_op, 2},     {typeid(Equivalence), Code::eqv_op, 2},
      {typeid(Implication), Code::imp_op, 2},     {typeid(Negation), Code::negate, 1},
      {typeid(NotOperator), Code::not_op, 1},     {typeid(IIF), Code::iif, 3},
      {typeid(CsgnFunction), Code::negate, 1},  // CSGN is the negation
  };
  static const struct {
    const std::type_info& type;
    MathFunction function;
  } functions[] = {
      // clang-format off
      {typeid(ArcCosine), MathFunction::acos},       {typeid(ArcSine), MathFunction::asin},
      {typeid(ArcTangent), MathFunction::atan},      {typeid(Cosine), MathFunction::cos},
      {typeid(HyperbolicCosine), MathFunction::cosh}, {typeid(EtoPower), MathFunction::exp},
      {typeid(NaturalLog), MathFunction::log},       {typeid(LogBase10), MathFunction::log10},
      {typeid(Sine), MathFunction::sin},             {typeid(HyperbolicSine), MathFunction::sinh},
      {typeid(SquareRoot), MathFunction::sqrt},      {typeid(Tangent), MathFunction::tan},
      {typeid(HyperbolicTangent), MathFunction::tanh}, {typeid(ArcTangent2), MathFunction::atan2},
      {typeid(PwrFunction), MathFunction::pwr},      {typeid(Round), MathFunction::round},
      {typeid(Ceiling), MathFunction::ceiling},      {typeid(Floor), MathFunction::floor},
      {typeid(Int), MathFunction::int_part},         {typeid(Fix), MathFunction::fix},
      {typeid(AbsoluteValue), MathFunction::abs},    {typeid(Sign), MathFunction::sign},
      {typeid(FractionalPart), MathFunction::frac},  {typeid(IsFinite), MathFunction::is_finite},
      {typeid(ToFloat), MathFunction::to_float},     {typeid(ToInt), MathFunction::to_int},
      {typeid(Timestamp), MathFunction::timestamp},  {typeid(ToDate), MathFunction::to_date},
      // clang-format on
  };
  const std::type_info& type = typeid(token);
  step = Step{};
  if (type == typeid(Constant) || type == typeid(Operand) || type == typeid(Variable)) {
    step.b.operand = static_cast<const Operand*>(&token);
    if (type == typeid(Variable)) step.b.variable = static_cast<const Variable*>(&token);
    return true;
  }
  static const struct {
    const std::type_info& type;
    Code code;
    std::int32_t (*count)(const Token&);
  } spatial[] = {
      {typeid(AvgSpa), Code::avg_spa, &argument_count<AvgSpa>},
      {typeid(MaxSpa), Code::max_spa, &argument_count<MaxSpa>},
      {typeid(MinSpa), Code::min_spa, &argument_count<MinSpa>},
  };
  for (const auto& entry : spatial) {
    if (type != entry.type) continue;
    step.code = entry.code;
    step.count = entry.count(token);
    return step.count >= 1;
  }
  if (type == typeid(SetTimestamp)) {
    step.code = Code::set_stamp;
    step.count = 2;
    return true;
  }
  if (type == typeid(Switch)) {
    // Only counts that pass the token's own checks.
    const std::int32_t n = static_cast<const Switch&>(token).get_argument_count();
    if (n < 3 || n % 2 == 0) return false;
    step.code = Code::select;
    step.count = n;
    return true;
  }
  for (const auto& entry : table) {
    if (type == entry.type) {
      step.code = entry.code;
      step.count = entry.count;
      return true;
    }
  }
  for (const auto& entry : functions) {
    if (type == entry.type) {
      step.code = Code::math;
      step.count = takes_two(entry.function) ? 2 : 1;
      step.function = static_cast<std::uint8_t>(entry.function);
      return true;
    }
  }
  return false;
}

void CompiledProgram::compile(const Program& program) {
  tokens_ = program;
  addresses_.clear();
  for (const TokenPtr& token : program) addresses_.push_back(token.get());
  steps_.clear();
  tokens_steps_.clear();
  covered_ = false;
  typed_ready_ = false;
  live_generation_ = no_generation;
  checked_generation_ = no_generation;
  typed_made_ = false;
  typed_possible_ = false;
  typed_variables_.clear();
  typed_constants_.clear();
  typed_steps_.clear();
  std::size_t depth = 0, deepest = 0;
  for (std::size_t i = 0; i < program.size(); ++i) {
    Step step;
    if (!program[i] || !classify(*program[i], step)) return;
    if (step.code == Code::leaf) {
      step.b.source = static_cast<std::int32_t>(i);
      watch(*step.b.operand);
      ++depth;
    } else {
      if (depth < static_cast<std::size_t>(step.count)) return;
      depth -= static_cast<std::size_t>(step.count) - 1;
    }
    tokens_steps_.push_back(step);
    if (depth > deepest) deepest = depth;
    // A binary step takes the operand tokens just before it as its leaves.
    if (step.count == 2 && !stack_only(step.code) && !steps_.empty() && steps_.back().code == Code::leaf) {
      step.b = steps_.back().b;
      step.leaves = 1;
      steps_.pop_back();
      if (!steps_.empty() && steps_.back().code == Code::leaf) {
        step.a = steps_.back().b;
        step.leaves = 2;
        steps_.pop_back();
      }
    }
    steps_.push_back(step);
  }
  if (depth != 1) return;
  stack_.resize(deepest);
  covered_ = true;
  // Room for the typed steps, made later without allocating.
  typed_possible_ = true;
  std::size_t select_arguments = 0;
  for (const Step& step : tokens_steps_) {
    if (step.code == Code::set_stamp) typed_possible_ = false;
    if (step.code == Code::select || stack_only(step.code)) select_arguments += static_cast<std::size_t>(step.count);
  }
  const std::size_t n = tokens_steps_.size();
  typed_variables_.reserve(n);
  typed_constants_.reserve(n);
  typed_steps_.reserve(n + 1);
  typed_stack_.reserve(n);
  // The steps point into these: sized once, never moved.
  cells_.assign(n, Cell{});
  typed_doubles_.assign(n, 0.0);
  typed_refs_.assign(select_arguments, Ref{});
  typed_provenance_.assign(select_arguments, Provenance{});
}

bool CompiledProgram::ConstantCheck::same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// From now on a write of the token counts as a change (see live()).
void CompiledProgram::watch(const Operand& operand) {
  std::atomic_ref<bool> watched(operand.watched_);
  if (!watched.load(std::memory_order_relaxed)) watched.store(true, std::memory_order_relaxed);
}

bool CompiledProgram::matches(const Program& program) const {
  const std::size_t n = addresses_.size();
  if (program.size() != n) return false;
  const TokenPtr* tokens = program.data();
  const Token* const* addresses = addresses_.data();
  for (std::size_t i = 0; i < n; ++i)
    if (tokens[i].get() != addresses[i]) return false;
  return true;
}


// The value kinds the typed steps cover.
namespace {
constexpr std::uint32_t unset_kind = 0xFFFFFFFFu;
// A value a MaxSpa or MinSpa over numbers and whole numbers passes on: a
// number or a whole number, known only when it ran. Its cell holds the kind.
constexpr std::uint32_t kind_number = 0xFFFFFFFEu;
bool typed_kind(std::uint32_t kind) { return kind == kind_double || kind == kind_int8 || kind == kind_number; }

// A number read with a kind fixed when the step was made, answering as Slot.
struct TypedArg {
  const double value_double;
  const std::int64_t value_int8;
  const TimeStamp stamp;
  const std::uint32_t kind;
  std::uint32_t get_value_kind() const { return kind; }
  double get_value_double() const { return number_as_double(kind, value_double, value_int8); }
  std::int64_t get_value_int8() const { return number_as_int8(kind, value_double, value_int8); }
  std::int64_t get_value_nsec() const { return number_as_nsec(kind, value_double, value_int8); }
  std::string get_value_string() const { throw Fallback{}; }
  TimeStamp get_timestamp() const { return stamp; }
};
}  // namespace

struct CompiledProgram::TypedOps {
  using Fn = void (*)(const TypedStep&);

  // The result setters over a cell, as SlotWriter sets a slot.
  // The field a number does not use keeps what the step's cell was given
  // when the steps were made (0, or -1.0 for a whole number): a step writes
  // one kind only.
  struct Writer {
    Cell& out;
    void set_value_double(double value, TimeStamp stamp) {
      out.value_double = value;
      out.stamp = stamp;
      out.kind = kind_double;
    }
    void set_value_int8(std::int64_t value, TimeStamp stamp) {
      out.value_int8 = value;
      out.stamp = stamp;
      out.kind = kind_int8;
    }
    void set_value_date(std::int64_t value, TimeStamp stamp) { out = Cell{-1.0, value, stamp, kind_date}; }
    void set_value_string(const std::string&, TimeStamp) { throw Fallback{}; }
  };

  // A cell of that kind as an argument (a kind_number cell whole).
  static Ref cell_ref(Cell& cell, std::uint32_t kind) {
    if (kind == kind_double) return Ref{&cell.value_double, &cell.stamp, kind};
    if (kind == kind_int8) return Ref{&cell.value_int8, &cell.stamp, kind};
    return Ref{&cell, &cell.stamp, kind};
  }

  template <std::uint32_t K>
  static TypedArg arg(const Ref& ref) {
    if constexpr (K == kind_double) {
      return TypedArg{*static_cast<const double*>(ref.value), 0, *ref.stamp, K};
    } else if constexpr (K == kind_int8) {
      return TypedArg{-1.0, *static_cast<const std::int64_t*>(ref.value), *ref.stamp, K};
    } else {
      const Cell& cell = *static_cast<const Cell*>(ref.value);
      return TypedArg{cell.value_double, cell.value_int8, cell.stamp, cell.kind};
    }
  }

  // A value passed on (IIF, SelectSwitch) as the cell of a value computed
  // in its kind holds it.
  template <std::uint32_t K>
  static void pass_on(const Ref& ref, TimeStamp stamp, Cell& out) {
    if constexpr (K == kind_double) {
      out = Cell{*static_cast<const double*>(ref.value), 0, stamp, K};
    } else if constexpr (K == kind_int8) {
      out = Cell{-1.0, *static_cast<const std::int64_t*>(ref.value), stamp, K};
    } else {
      const TypedArg value = read(ref);
      if (value.kind == kind_double)
        out = Cell{value.value_double, 0, stamp, kind_double};
      else
        out = Cell{-1.0, value.value_int8, stamp, kind_int8};
    }
  }

  // Each step goes on to the next one itself (the steps lie in one array,
  // the last one the end), as a jump: no loop, no return between steps.
  template <Fn Body>
  [[gnu::flatten]] static void chained(const TypedStep& step) {
    Body(step);
    const TypedStep& next = (&step)[1];
    QEL_TAIL_CALL return next.run(next);
  }
  static void end(const TypedStep&) {}

  // ^ as power_values computes it, the call of pow() out of the way.
  [[gnu::noinline]] static void power_call(Cell& out, double x, double y, TimeStamp stamp) {
    Writer{out}.set_value_double(std::pow(x, y), stamp);
  }
  static void power_step(const BinaryArgs<TypedArg>& ops, Cell& out) {
    const double x = ops.left->get_value_double(), y = ops.right->get_value_double();
    if (squares_exactly(x, y))
      Writer{out}.set_value_double(x * x, ops.stamp);
    else
      power_call(out, x, y, ops.stamp);
  }

  // x ^ 2, the exponent a constant 2 (b, read for its time stamp): as
  // power_step computes it, y known.
  template <std::uint32_t K>
  [[gnu::flatten]] static void square(const TypedStep& step) {
    const TypedArg x = arg<K>(step.a);
    const double value = x.get_value_double();
    const TimeStamp stamp = later_of(x.stamp, *step.b.stamp);
    if (squares_exactly(value, 2.0))
      Writer{*step.out}.set_value_double(value * value, stamp);
    else
      power_call(*step.out, value, 2.0, stamp);
  }

  [[gnu::noinline]] static double pow_call(double x, double y) { return std::pow(x, y); }

  // +, -, *, / over two doubles, as the operators compute them.
  template <Code C>
  static double arithmetic(double l, double r) {
    if constexpr (C == Code::add)
      return l + r;
    else if constexpr (C == Code::subtract)
      return l - r;
    else if constexpr (C == Code::multiply)
      return l * r;
    else
      return r != 0 ? l / r : zero_divisor(l == 0);
  }

  // Two steps of double arithmetic in one: the first (C1 over a and b, or
  // the square of a when C1 is power) goes into the second (C2) as its left
  // or (Right) its right argument, c the other one. Each value and time
  // stamp is the one the two steps compute: the first result stays a double
  // of its own (no contraction into a fused multiply-add).
  template <Code C1, Code C2, bool Right>
  [[gnu::flatten]] static void fused(const TypedStep& step) {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    const double a = *static_cast<const double*>(step.a.value);
    const TimeStamp first_stamp = later_of(*step.a.stamp, *step.b.stamp);
    double first;
    if constexpr (C1 == Code::power)
      first = squares_exactly(a, 2.0) ? a * a : pow_call(a, 2.0);
    else
      first = arithmetic<C1>(a, *static_cast<const double*>(step.b.value));
    const double c = *static_cast<const double*>(step.c.value);
    if constexpr (Right)
      Writer{*step.out}.set_value_double(arithmetic<C2>(c, first), later_of(*step.c.stamp, first_stamp));
    else
      Writer{*step.out}.set_value_double(arithmetic<C2>(first, c), later_of(first_stamp, *step.c.stamp));
  }

  template <Code C1, Code C2>
  static Fn fused_side(bool right) {
    return right ? &chained<&fused<C1, C2, true>> : &chained<&fused<C1, C2, false>>;
  }
  template <Code C1>
  static Fn fused_second(Code c2, bool right) {
    switch (c2) {
      case Code::add:
        return fused_side<C1, Code::add>(right);
      case Code::subtract:
        return fused_side<C1, Code::subtract>(right);
      case Code::multiply:
        return fused_side<C1, Code::multiply>(right);
      default:
        return fused_side<C1, Code::divide>(right);
    }
  }
  // The step of the two in one (c1 add, subtract, multiply, divide or, as
  // the square, power; c2 one of the first four).
  static Fn fused_step(Code c1, Code c2, bool right) {
    switch (c1) {
      case Code::add:
        return fused_second<Code::add>(c2, right);
      case Code::subtract:
        return fused_second<Code::subtract>(c2, right);
      case Code::multiply:
        return fused_second<Code::multiply>(c2, right);
      case Code::divide:
        return fused_second<Code::divide>(c2, right);
      default:
        return fused_second<Code::power>(c2, right);
    }
  }

  static Fn square_step(std::uint32_t kind) {
    return kind == kind_double ? &chained<&square<kind_double>> : &chained<&square<kind_int8>>;
  }

  template <Code C, std::uint32_t KL, std::uint32_t KR>
  [[gnu::flatten]] static void binary(const TypedStep& step) {
    const TypedArg left = arg<KL>(step.a);
    const TypedArg right = arg<KR>(step.b);
    Writer writer{*step.out};
    const BinaryArgs<TypedArg> ops(left, right);
    if constexpr (C == Code::add) add_values(ops, writer);
    else if constexpr (C == Code::subtract) subtract_values(ops, writer);
    else if constexpr (C == Code::multiply) multiply_values(ops, writer);
    else if constexpr (C == Code::divide) divide_values(ops, writer);
    else if constexpr (C == Code::modulo) modulo_values(ops, writer);
    else if constexpr (C == Code::power)
      power_step(ops, *step.out);
    else if constexpr (C == Code::equal) compare_values(ops, Relation::equal, writer);
    else if constexpr (C == Code::not_equal) compare_values(ops, Relation::not_equal, writer);
    else if constexpr (C == Code::greater) compare_values(ops, Relation::greater, writer);
    else if constexpr (C == Code::less) compare_values(ops, Relation::less, writer);
    else if constexpr (C == Code::greater_equal) compare_values(ops, Relation::greater_equal, writer);
    else if constexpr (C == Code::less_equal) compare_values(ops, Relation::less_equal, writer);
    else if constexpr (C == Code::and_op) logical_values(ops, Logic::and_op, writer);
    else if constexpr (C == Code::or_op) logical_values(ops, Logic::or_op, writer);
    else if constexpr (C == Code::xor_op) logical_values(ops, Logic::xor_op, writer);
    else if constexpr (C == Code::eqv_op) logical_values(ops, Logic::eqv_op, writer);
    else logical_values(ops, Logic::imp_op, writer);
  }

  template <Code C, std::uint32_t K>
  [[gnu::flatten]] static void unary(const TypedStep& step) {
    Writer writer{*step.out};
    if constexpr (C == Code::negate)
      negate_value(arg<K>(step.a), writer);
    else
      not_value(arg<K>(step.a), writer);
  }

  // Every argument has been computed; only the chosen one is read.
  // A branch, not a selected address: the chosen value is read while the
  // condition is still being computed, where the condition is predictable.
  template <std::uint32_t KC, std::uint32_t KV>
  [[gnu::flatten]] static void iif(const TypedStep& step) {
    const TimeStamp latest = later_of(later_of(*step.a.stamp, *step.b.stamp), *step.c.stamp);
    if (__builtin_expect(arg<KC>(step.a).get_value_int8() != 0, 1)) {
      const TimeStamp own = *step.b.stamp;
      pass_on<KV>(step.b, own != 0 ? own : latest, *step.out);
    } else {
      const TimeStamp own = *step.c.stamp;
      pass_on<KV>(step.c, own != 0 ? own : latest, *step.out);
      __asm__ volatile("");  // keeps the two arms apart
    }
  }

  // Argument `chosen` of a SelectSwitch, MaxSpa or MinSpa travels on with
  // its own time stamp; as the result, it also tells where it came from.
  template <std::uint32_t KV, bool Result>
  static void pass_chosen(const TypedStep& step, std::int32_t chosen) {
    const Ref& value = step.args[chosen];
    pass_on<KV>(value, *value.stamp, *step.out);
    if constexpr (Result) {
      Slot& result = static_cast<Slot&>(*step.out);
      const Provenance& from = step.provenance[chosen];
      result.whole = from.whole;
      result.source = from.source;
      result.origin = from.origin;
    }
  }

  // The first true predicate in source order selects its value, else the
  // default.
  template <std::uint32_t KV, bool Result>
  [[gnu::flatten]] static void select(const TypedStep& step) {
    const Ref* args = step.args;
    std::int32_t chosen = step.count - 1;
    for (std::int32_t k = 0; k + 1 < step.count; k += 2) {
      const Ref& predicate = args[k];
      // A double reads as a whole number other than 0 unless it lies
      // strictly between -1 and 1 (NaN and the infinities read as -1).
      const bool truth = predicate.kind == kind_double
                             ? !(std::fabs(*static_cast<const double*>(predicate.value)) < 1.0)
                             : *static_cast<const std::int64_t*>(predicate.value) != 0;
      if (truth) {
        chosen = k + 1;
        break;
      }
    }
    pass_chosen<KV, Result>(step, chosen);
  }

  // An argument of any typed kind, told when it runs (the spatial statistics).
  static TypedArg read(const Ref& ref) {
    if (ref.kind == kind_double) return arg<kind_double>(ref);
    if (ref.kind == kind_int8) return arg<kind_int8>(ref);
    return arg<kind_number>(ref);
  }

  // AvgSpa: the mean of the finite arguments, the last one written first.
  [[gnu::flatten]] static void average(const TypedStep& step) {
    const Ref* args = step.args;
    const std::int32_t n = step.count;
    const SpatialMean mean = spatial_mean(n, [args, n](std::int32_t k) { return read(args[n - 1 - k]); });
    *step.out = Cell{mean.value, 0, mean.latest, kind_double};
  }

  // MaxSpa, MinSpa: the argument with the extreme finite value travels on.
  // None finite: the token stamps its NaN with the clock, which the token
  // loop reads.
  template <Code C, std::uint32_t KV, bool Result>
  [[gnu::flatten]] static void extreme(const TypedStep& step) {
    const Ref* args = step.args;
    const std::int32_t n = step.count;
    const std::int32_t best = spatial_extreme(
        n, [args, n](std::int32_t k) { return read(args[n - 1 - k]); }, C == Code::max_spa);
    if (best < 0) throw Fallback{};
    const std::int32_t chosen = n - 1 - best;
    pass_chosen<KV, Result>(step, chosen);
  }

  template <MathFunction F, std::uint32_t KX, std::uint32_t KY>
  [[gnu::flatten]] static void math(const TypedStep& step) {
    const TypedArg x = arg<KX>(step.a);
    const TypedArg y = arg<KY>(step.b);
    Writer writer{*step.out};
    call_math<F>(x, y, writer);
  }

  // The math function's step over these kinds (a one-argument function
  // reads its argument as both).
  template <std::size_t I>
  static Fn math_entry(std::uint32_t kx, std::uint32_t ky) {
    constexpr auto F = static_cast<MathFunction>(I);
    if (kx == kind_double)
      return ky == kind_double ? &chained<&math<F, kind_double, kind_double>>
                               : &chained<&math<F, kind_double, kind_int8>>;
    return ky == kind_double ? &chained<&math<F, kind_int8, kind_double>> : &chained<&math<F, kind_int8, kind_int8>>;
  }
  template <std::size_t... I>
  static Fn math_for(std::uint8_t function, std::uint32_t kx, std::uint32_t ky, std::index_sequence<I...>) {
    using Entry = Fn (*)(std::uint32_t, std::uint32_t);
    static constexpr Entry entries[] = {&math_entry<I>...};
    return entries[function](kx, ky);
  }
  static Fn math_step(std::uint8_t function, std::uint32_t kx, std::uint32_t ky) {
    return math_for(function, kx, ky, std::make_index_sequence<static_cast<std::size_t>(MathFunction::count_)>());
  }

  template <Code C>
  static Fn binary_for(std::uint32_t kl, std::uint32_t kr) {
    if (kl == kind_double) return binary_right<C, kind_double>(kr);
    if (kl == kind_int8) return binary_right<C, kind_int8>(kr);
    return binary_right<C, kind_number>(kr);
  }
  template <Code C, std::uint32_t KL>
  static Fn binary_right(std::uint32_t kr) {
    if (kr == kind_double) return &chained<&binary<C, KL, kind_double>>;
    if (kr == kind_int8) return &chained<&binary<C, KL, kind_int8>>;
    return &chained<&binary<C, KL, kind_number>>;
  }

  // The step for a binary operator over these kinds, or null where its
  // result's kind depends on the values (whole-number division).
  static Fn binary_step(Code code, std::uint32_t kl, std::uint32_t kr) {
    const bool whole_numbers = kl != kind_double && kr != kind_double;
    switch (code) {
      case Code::add: return binary_for<Code::add>(kl, kr);
      case Code::subtract: return binary_for<Code::subtract>(kl, kr);
      case Code::multiply: return binary_for<Code::multiply>(kl, kr);
      case Code::divide: return whole_numbers ? nullptr : binary_for<Code::divide>(kl, kr);
      case Code::modulo: return whole_numbers ? nullptr : binary_for<Code::modulo>(kl, kr);
      case Code::power: return binary_for<Code::power>(kl, kr);
      case Code::equal: return binary_for<Code::equal>(kl, kr);
      case Code::not_equal: return binary_for<Code::not_equal>(kl, kr);
      case Code::greater: return binary_for<Code::greater>(kl, kr);
      case Code::less: return binary_for<Code::less>(kl, kr);
      case Code::greater_equal: return binary_for<Code::greater_equal>(kl, kr);
      case Code::less_equal: return binary_for<Code::less_equal>(kl, kr);
      case Code::and_op: return binary_for<Code::and_op>(kl, kr);
      case Code::or_op: return binary_for<Code::or_op>(kl, kr);
      case Code::xor_op: return binary_for<Code::xor_op>(kl, kr);
      case Code::eqv_op: return binary_for<Code::eqv_op>(kl, kr);
      case Code::imp_op: return binary_for<Code::imp_op>(kl, kr);
      default: return nullptr;
    }
  }

  static Fn unary_step(Code code, std::uint32_t kind) {
    const bool d = kind == kind_double;
    if (code == Code::negate)
      return d ? &chained<&unary<Code::negate, kind_double>> : &chained<&unary<Code::negate, kind_int8>>;
    return d ? &chained<&unary<Code::not_op, kind_double>> : &chained<&unary<Code::not_op, kind_int8>>;
  }

  static Fn iif_step(std::uint32_t kc, std::uint32_t kv) {
    if (kc == kind_double)
      return kv == kind_double ? &chained<&iif<kind_double, kind_double>> : &chained<&iif<kind_double, kind_int8>>;
    return kv == kind_double ? &chained<&iif<kind_int8, kind_double>> : &chained<&iif<kind_int8, kind_int8>>;
  }

  template <Code C>
  static Fn extreme_for(std::uint32_t kv, bool result) {
    if (kv == kind_double)
      return result ? &chained<&extreme<C, kind_double, true>> : &chained<&extreme<C, kind_double, false>>;
    if (kv == kind_int8)
      return result ? &chained<&extreme<C, kind_int8, true>> : &chained<&extreme<C, kind_int8, false>>;
    return result ? &chained<&extreme<C, kind_number, true>> : &chained<&extreme<C, kind_number, false>>;
  }
  static Fn extreme_step(Code code, std::uint32_t kv, bool result) {
    return code == Code::max_spa ? extreme_for<Code::max_spa>(kv, result) : extreme_for<Code::min_spa>(kv, result);
  }

  static Fn select_step(std::uint32_t kv, bool result) {
    if (kv == kind_double) return result ? &chained<&select<kind_double, true>> : &chained<&select<kind_double, false>>;
    return result ? &chained<&select<kind_int8, true>> : &chained<&select<kind_int8, false>>;
  }

  // The kind a step writes over arguments of these kinds (for the steps
  // made here it does not depend on the values).
  static std::uint32_t result_kind(Fn run, std::uint32_t kx, std::uint32_t ky) {
    // A kind_number argument is tried as either kind; where the kinds
    // written differ, there is none.
    std::uint32_t kind = unset_kind;
    for (const std::uint32_t ax : {kind_double, kind_int8}) {
      for (const std::uint32_t ay : {kind_double, kind_int8}) {
        if ((kx != kind_number && ax != kx) || (ky != kind_number && ay != ky)) continue;
        Cell in[2] = {{1.0, 1, 0, ax}, {1.0, 1, 0, ay}};
        Cell out{};
        TypedStep sample[2] = {};  // the step, then the end
        sample[0].run = run;
        sample[0].out = &out;
        sample[0].a = cell_ref(in[0], kx);
        sample[0].b = cell_ref(in[1], ky);
        sample[1].run = &end;
        run(sample[0]);
        if (kind != unset_kind && out.kind != kind) return unset_kind;
        kind = out.kind;
      }
    }
    return kind;
  }
};

bool CompiledProgram::make_typed() {
  typed_ready_ = false;
  typed_steps_.clear();
  typed_stack_.clear();
  typed_variables_.clear();
  typed_constants_.clear();
  // Each variable once, every other operand token, with the kind it holds
  // now (an unset variable none).
  bool numbers = true;
  for (const Step& step : tokens_steps_) {
    if (step.code != Code::leaf) continue;
    const std::uint32_t kind = step.b.operand->value_record().kind;
    if (step.b.variable != nullptr) {
      bool known = false;
      for (const KindCheck<Variable>& leaf : typed_variables_) known = known || leaf.token == step.b.variable;
      if (known) continue;
      const bool set = step.b.variable->has_value();
      typed_variables_.push_back({step.b.variable, set ? kind : unset_kind});
      numbers = numbers && set && (kind == kind_double || kind == kind_int8);
    } else {
      const OperandValue& value = step.b.operand->value_record();
      typed_constants_.push_back(
          {step.b.operand, kind, value.value_double, value.value_int8, step.b.operand->get_timestamp()});
      numbers = numbers && (kind == kind_double || kind == kind_int8);
    }
  }
  if (!numbers) return false;
  std::size_t next_cell = 0, next_arg = 0, next_double = 0;
  // A whole-number constant beside a double in +, -, *, / or ^ is read as
  // the double it gives, made once (the constant checks keep its value).
  const auto read_as_double = [this, &next_double](TypedEntry& entry) {
    if (entry.constant == nullptr || entry.ref.kind != kind_int8) return;
    double& value = typed_doubles_[next_double++];
    value = static_cast<double>(entry.constant->value_record().value_int8);
    entry.ref = Ref{&value, entry.ref.stamp, kind_double};
  };
  // The constant 2, whole or double.
  const auto is_two = [](const TypedEntry& entry) {
    if (entry.constant == nullptr) return false;
    const OperandValue& value = entry.constant->value_record();
    return (value.kind == kind_int8 && value.value_int8 == 2) ||
           (value.kind == kind_double && ConstantCheck::same_bits(value.value_double, 2.0));
  };
  Fusable previous;  // the step made last, when it is double arithmetic
  const auto pop = [this] {
    const TypedEntry entry = typed_stack_.back();
    typed_stack_.pop_back();
    return entry;
  };
  for (std::size_t i = 0; i < tokens_steps_.size(); ++i) {
    const Step& step = tokens_steps_[i];
    if (step.code == Code::leaf) {
      const Operand& operand = *step.b.operand;
      const OperandValue& value = operand.value_;
      const void* field = value.kind == kind_double ? static_cast<const void*>(&value.value_double) : &value.value_int8;
      typed_stack_.push_back({{field, &operand.stamp_, value.kind},
                              {&value, step.b.source, Origin::from_program},
                              true,
                              step.b.variable == nullptr ? &operand : nullptr});
      continue;  // (a step made just before stays open to fusion)
    }
    Fusable made_now;  // what this step offers the next one
    const bool last = i + 1 == tokens_steps_.size();
    TypedStep made{};
    made.out = last ? static_cast<Cell*>(&typed_result_) : &cells_[next_cell++];
    TypedEntry result{{}, {nullptr, -1, Origin::made_constant}, false};
    std::uint32_t kind = kind_double;
    if (step.code == Code::math) {
      const TypedEntry y = pop();
      const TypedEntry x = step.count == 2 ? pop() : y;
      if (x.ref.kind == kind_number || y.ref.kind == kind_number) return false;
      made.run = TypedOps::math_step(step.function, x.ref.kind, y.ref.kind);
      made.a = x.ref;
      made.b = y.ref;
      result.from.origin = math_origin(step.function);
      kind = TypedOps::result_kind(made.run, x.ref.kind, y.ref.kind);
    } else if (step.count == 2 && !stack_only(step.code)) {
      TypedEntry right = pop(), left = pop();
      const bool arithmetic = step.code == Code::add || step.code == Code::subtract || step.code == Code::multiply ||
                              step.code == Code::divide;
      if (arithmetic || step.code == Code::power) {
        if (left.ref.kind == kind_double) read_as_double(right);
        if (right.ref.kind == kind_double) read_as_double(left);
      }
      made.a = left.ref;
      made.b = right.ref;
      const bool doubles = left.ref.kind == kind_double && right.ref.kind == kind_double;
      if (step.code == Code::power && is_two(right) && (left.ref.kind == kind_double || left.ref.kind == kind_int8)) {
        made.run = TypedOps::square_step(left.ref.kind);
        kind = kind_double;
        if (left.ref.kind == kind_double) made_now = Fusable{Code::power, left.ref, right.ref, made.out};
      } else if (arithmetic && doubles && previous.code != Code::leaf &&
                 (left.ref.value == &previous.out->value_double || right.ref.value == &previous.out->value_double)) {
        // The step made last goes into this one: one step for both.
        const bool right_side = right.ref.value == &previous.out->value_double;
        made.run = TypedOps::fused_step(previous.code, step.code, right_side);
        made.c = right_side ? left.ref : right.ref;
        made.a = previous.a;
        made.b = previous.b;
        typed_steps_.pop_back();
        kind = kind_double;
      } else {
        made.run = TypedOps::binary_step(step.code, left.ref.kind, right.ref.kind);
        if (!made.run) return false;
        kind = TypedOps::result_kind(made.run, left.ref.kind, right.ref.kind);
        if (arithmetic && doubles) made_now = Fusable{step.code, left.ref, right.ref, made.out};
      }
      if (step.code == Code::imp_op || step.code == Code::modulo || step.code == Code::power)
        result.from.origin = Origin::made_operand;
    } else if (step.code == Code::negate || step.code == Code::not_op) {
      const TypedEntry x = pop();
      if (x.ref.kind == kind_number) return false;
      made.run = TypedOps::unary_step(step.code, x.ref.kind);
      made.a = x.ref;
      kind = x.ref.kind;
      if (step.code == Code::not_op) result.from.origin = Origin::made_operand;
    } else if (step.code == Code::iif) {
      const TypedEntry if_false = pop(), if_true = pop(), condition = pop();
      if (if_true.ref.kind != if_false.ref.kind || if_true.ref.kind == kind_number) return false;
      if (condition.ref.kind == kind_number) return false;
      made.run = TypedOps::iif_step(condition.ref.kind, if_true.ref.kind);
      made.a = condition.ref;
      made.b = if_true.ref;
      made.c = if_false.ref;
      kind = if_true.ref.kind;
      result.whole = if_true.whole || if_false.whole;
      result.from.origin = Origin::made_operand;
    } else if (step.code == Code::select || step.code == Code::avg_spa || step.code == Code::max_spa ||
               step.code == Code::min_spa) {
      // The arguments in source order. The values a SelectSwitch, MaxSpa or
      // MinSpa passes on are all of one kind.
      const auto n = static_cast<std::size_t>(step.count);
      Ref* args = &typed_refs_[next_arg];
      Provenance* provenance = &typed_provenance_[next_arg];
      next_arg += n;
      const bool passes_on = step.code != Code::avg_spa;
      bool whole = false, one_origin = true;
      std::uint32_t passed_kind = unset_kind;
      for (std::size_t k = n; k-- > 0;) {  // the last first
        const TypedEntry entry = pop();
        args[k] = entry.ref;
        provenance[k] = entry.from;
        if (step.code == Code::select && entry.ref.kind == kind_number) return false;
        if (!passes_on || (step.code == Code::select && k % 2 == 0 && k + 1 != n)) continue;  // not passed on
        // A MaxSpa or MinSpa over values of both kinds passes on either.
        if (passed_kind != unset_kind && entry.ref.kind != passed_kind) {
          if (step.code == Code::select) return false;
          passed_kind = kind_number;
        } else if (passed_kind == unset_kind) {
          passed_kind = entry.ref.kind;
        }
        whole = whole || entry.whole;
        if (k + 1 == n) result.from.origin = entry.from.origin;  // the first met
        one_origin = one_origin && entry.from.origin == result.from.origin;
        // As the result, a value passed on whole must be the operand token itself.
        if (last && entry.whole && entry.from.source < 0) return false;
      }
      made.args = args;
      made.provenance = provenance;
      made.count = step.count;
      if (passes_on) {
        made.run = step.code == Code::select ? TypedOps::select_step(passed_kind, last)
                                             : TypedOps::extreme_step(step.code, passed_kind, last);
        kind = passed_kind;
        // As the result, it says where its value came from. Passed on again
        // by a later step, a value that may have come from more than one
        // kind of place is left to the general steps, as one that may be a
        // token's whole record is.
        result.whole = (whole || !one_origin) && !last;
      } else {
        made.run = &TypedOps::chained<&TypedOps::average>;
        result.from.origin = Origin::made_operand;
      }
    } else {
      return false;
    }
    if (!typed_kind(kind)) return false;
    // The cell as a value of that kind holds it (a kind_number cell is written whole).
    *made.out = kind == kind_int8 ? Cell{-1.0, 0, 0, kind_int8} : Cell{0.0, 0, 0, kind_double};
    result.ref = TypedOps::cell_ref(*made.out, kind);
    typed_steps_.push_back(made);
    typed_stack_.push_back(result);
    previous = made_now;
  }
  // A result that may be an operand token's own record (with its text) is
  // left to the general steps.
  if (typed_stack_.size() != 1 || typed_steps_.empty() || typed_stack_.back().whole) return false;
  TypedStep end{};
  end.run = &TypedOps::end;
  typed_steps_.push_back(end);
  typed_result_.whole = nullptr;
  typed_result_.source = -1;
  typed_result_.unset = false;
  typed_result_.origin = typed_stack_.back().from.origin;
  typed_ready_ = true;
  return true;
}

inline const Slot* CompiledProgram::run_typed() {
  const std::uint64_t generation = watched_generation();
  if (!typed_made_ || (checked_generation_ != generation && !leaves_hold())) {
    // New kinds: the steps for them (none when they are not covered).
    typed_made_ = true;
    live_generation_ = no_generation;
    checked_generation_ = generation;
    if (!make_typed()) return nullptr;
  } else {
    checked_generation_ = generation;
    if (!typed_ready_) return nullptr;  // these kinds are not covered
  }
  live_generation_ = generation;
  typed_steps_.front().run(typed_steps_.front());
  return &typed_result_;
}

const Slot* CompiledProgram::run_other() noexcept {
  if (!covered_) return nullptr;
  try {
    if (typed_enabled_ && typed_possible_)
      if (const Slot* result = run_typed()) return result;
    run_steps();
    return stack_.data();
  } catch (...) {
    return nullptr;
  }
}

// SetTimestamp and the spatial statistics.
void CompiledProgram::run_stack_only(const Step& step, Slot*& top) {
  Slot* first = top - step.count;
  if (step.code == Code::set_stamp) {
    // The value whole, as the token copies its record, with the second
    // argument read as the time stamp (first, as the token reads it).
    const TimeStamp stamp = first[1].get_value_nsec();
    first[0].check();
    first[0].origin = Origin::made_operand;
    first[0].source = -1;
    first[0].stamp = stamp;
  } else {
    // The tokens' order: the last argument first.
    const auto at = [first, n = step.count](std::int32_t k) -> const Slot& { return first[n - 1 - k]; };
    if (step.code == Code::avg_spa) {
      const SpatialMean mean = spatial_mean(step.count, at);
      SlotWriter writer{*first, Origin::made_operand};
      writer.set_value_double(mean.value, mean.latest);
    } else {
      const std::int32_t best = spatial_extreme(step.count, at, step.code == Code::max_spa);
      // None finite: the token stamps its NaN with the clock, which the
      // token loop reads.
      if (best < 0) throw Fallback{};
      *first = at(best);  // the argument itself travels on
    }
  }
  top = first + 1;
}

void CompiledProgram::run_steps() {
  Slot* top = stack_.data();
  Slot leaves[2];  // operand tokens a binary step reads itself
  constexpr Origin constant = Origin::made_constant;
  constexpr Origin operand = Origin::made_operand;
  for (const Step& step : steps_) {
    if (step.code == Code::leaf) {
      load(step.b, *top++);
      continue;
    }
    if (stack_only(step.code)) {
      run_stack_only(step, top);
      continue;
    }
    if (step.count == 2) {
      // The arguments, from the stack or read from operand tokens; the
      // result takes the left argument's place (every rule reads its
      // arguments before it calls its one setter).
      const Slot* left;
      const Slot* right;
      Slot* result;
      if (step.leaves == 0) {
        left = result = top - 2;
        right = top - 1;
        --top;
      } else if (step.leaves == 1) {
        load(step.b, leaves[1]);
        left = result = top - 1;
        right = &leaves[1];
      } else {
        load(step.a, leaves[0]);
        load(step.b, leaves[1]);
        left = &leaves[0];
        right = &leaves[1];
        result = top++;
      }
      if (step.code == Code::math) {
        SlotWriter writer{*result, math_origin(step.function)};
        slot_math[step.function](*left, *right, writer);
        continue;
      }
      const bool modulo_or_power = step.code == Code::modulo || step.code == Code::power;
      SlotWriter writer{*result, step.code == Code::imp_op || modulo_or_power ? operand : constant};
      // When one argument is a double and neither is a text, +, -, *, / and
      // ^ all compute in doubles.
      if (step.code <= Code::power && step.code != Code::modulo &&
          (left->kind == kind_double || right->kind == kind_double) && left->kind <= kind_date &&
          right->kind <= kind_date && left->kind != kind_string && right->kind != kind_string &&
          !left->unset && !right->unset) {
        const double l = number_as_double(left->kind, left->value_double, left->value_int8);
        const double r = number_as_double(right->kind, right->value_double, right->value_int8);
        const TimeStamp stamp = later_of(left->stamp, right->stamp);
        double value;
        switch (step.code) {
          case Code::add: value = l + r; break;
          case Code::subtract: value = l - r; break;
          case Code::multiply: value = l * r; break;
          case Code::divide: value = r != 0 ? l / r : zero_divisor(l == 0); break;
          default: value = power(l, r); break;
        }
        writer.set_value_double(value, stamp);
        continue;
      }
      const BinaryArgs<Slot> ops(*left, *right);
      switch (step.code) {
        case Code::add: add_values(ops, writer); break;
        case Code::subtract: subtract_values(ops, writer); break;
        case Code::multiply: multiply_values(ops, writer); break;
        case Code::divide: divide_values(ops, writer); break;
        case Code::modulo: modulo_values(ops, writer); break;
        case Code::power: power_values(ops, writer); break;
        case Code::equal: compare_values(ops, Relation::equal, writer); break;
        case Code::not_equal: compare_values(ops, Relation::not_equal, writer); break;
        case Code::greater: compare_values(ops, Relation::greater, writer); break;
        case Code::less: compare_values(ops, Relation::less, writer); break;
        case Code::greater_equal: compare_values(ops, Relation::greater_equal, writer); break;
        case Code::less_equal: compare_values(ops, Relation::less_equal, writer); break;
        case Code::and_op: logical_values(ops, Logic::and_op, writer); break;
        case Code::or_op: logical_values(ops, Logic::or_op, writer); break;
        case Code::xor_op: logical_values(ops, Logic::xor_op, writer); break;
        case Code::eqv_op: logical_values(ops, Logic::eqv_op, writer); break;
        case Code::imp_op: logical_values(ops, Logic::imp_op, writer); break;
        default: throw Fallback{};
      }
      continue;
    }
    switch (step.code) {
      case Code::negate: apply_unary(top, constant, negate_value<Slot, SlotWriter>); break;
      case Code::not_op: apply_unary(top, operand, not_value<Slot, SlotWriter>); break;
      case Code::math: {
        SlotWriter writer{top[-1], math_origin(step.function)};
        slot_math[step.function](top[-1], top[-1], writer);
        break;
      }
      case Code::iif: {
        // Every argument has been computed; only the chosen one is read.
        Slot& condition = top[-3];
        const Slot& if_true = top[-2];
        const Slot& if_false = top[-1];
        const TimeStamp latest = later_of(later_of(condition.stamp, if_true.stamp), if_false.stamp);
        const Slot& chosen = condition.get_value_int8() != 0 ? if_true : if_false;
        chosen.check();
        Slot made = chosen;
        made.origin = operand;
        made.source = -1;
        made.stamp = chosen.stamp != 0 ? chosen.stamp : latest;
        condition = made;
        top -= 2;
        break;
      }
      case Code::select: {
        // The first true predicate in source order selects its value; the
        // value itself travels on, as the token pushes its argument.
        Slot* first = top - step.count;
        const Slot* chosen = &top[-1];
        for (std::int32_t k = 0; k < (step.count - 1) / 2; ++k) {
          if (first[2 * k].get_value_int8() != 0) {
            chosen = &first[2 * k + 1];
            break;
          }
        }
        *first = *chosen;
        top = first + 1;
        break;
      }
      default: throw Fallback{};
    }
  }
}

}  // namespace Qel::Expression::detail
