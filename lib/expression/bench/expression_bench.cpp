// Compile and evaluate figures of typical expressions, with and without
// function calls, side by side with muparser on the same expressions. After
// the usual output a table lists evaluations per second and the ratio of the
// two. The process has started a thread before anything is measured, as the
// programs have (a shared pointer's count is then changed atomically).
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "qel/expression/factory.h"
#include "qel/expression/handler.h"

namespace {

using namespace Qel::Expression;

struct Case {
  const char* label;
  const char* qel;
  const char* mu;
};

const Case cases[] = {
    {"scale", "a * 2 + b", "a * 2 + b"},
    {"arith", "(a + b) * (a - b) / 2", "(a + b) * (a - b) / 2"},
    {"power", "a ^ 2 + b ^ 2 - 2 * a * b", "a ^ 2 + b ^ 2 - 2 * a * b"},
    {"choice", "IIF(a > 5, a * 2, b - 1)", "a > 5 ? a * 2 : b - 1"},
    {"logic", "(a > 1) AND (b < 10) OR (a = b)", "(a > 1) && (b < 10) || (a == b)"},
    // With function calls.
    {"funcs", "SQR(a) + ABS(b - a)", "sqrt(a) + abs(b - a)"},
    {"trig", "SIN(a) ^ 2 + COS(b) ^ 2", "sin(a) ^ 2 + cos(b) ^ 2"},
    {"funcif", "IIF(ABS(a - b) > 2, LN(a), EXP(b / 10))", "abs(a - b) > 2 ? ln(a) : exp(b / 10)"},
    {"select", "SelectSwitch(b > a, 1, a > 100, 2, 3)", "b > a ? 1 : (a > 100 ? 2 : 3)"},
    {"sign", "SGN(a - b) * ABS(a) + SQR(b)", "sign(a - b) * abs(a) + sqrt(b)"},
    {"spatial", "AvgSpa(a, b, a * b) + MaxSpa(a, b) - MinSpa(a, b, 1)", "avg(a, b, a * b) + max(a, b) - min(a, b, 1)"},
};

void QelCompile(benchmark::State& state) {
  const Case& c = cases[state.range(0)];
  TokenFactory factory;
  ExpressionHandler handler(&factory);
  for (auto _ : state) {
    handler.tokenize(c.qel);
    benchmark::DoNotOptimize(handler.program().data());
  }
  state.SetLabel(c.label);
  state.SetItemsProcessed(state.iterations());
}

void MuCompile(benchmark::State& state) {
  const Case& c = cases[state.range(0)];
  double a = 7, b = 3;
  mu::Parser parser;  // made once, as the handler's factory is
  parser.DefineVar("a", &a);
  parser.DefineVar("b", &b);
  for (auto _ : state) {
    parser.SetExpr(c.mu);
    benchmark::DoNotOptimize(parser.Eval());  // muparser builds its byte code on the first Eval
  }
  state.SetLabel(c.label);
  state.SetItemsProcessed(state.iterations());
}

// Evaluates case state.range(0) with a changing a, through evaluate (the
// result token or the plain value).
template <class Evaluate>
void qel_evaluate(benchmark::State& state, Evaluate evaluate) {
  const Case& c = cases[state.range(0)];
  ExpressionHandler handler;
  handler.tokenize(c.qel);
  auto a = handler.find_variable(u"a");
  auto b = handler.find_variable(u"b");
  // As muparser's loop: b stays 3, a moves on by one each time.
  b->set_value_double(3, 0);
  double x = 0;
  for (auto _ : state) {
    x += 1;
    a->set_value_double(x, 0);
    evaluate(handler);
  }
  state.SetLabel(c.label);
  state.SetItemsProcessed(state.iterations());
}

void QelEvaluate(benchmark::State& state) {
  qel_evaluate(state, [](ExpressionHandler& handler) { benchmark::DoNotOptimize(handler.evaluate()); });
}

void QelEvaluateValue(benchmark::State& state) {
  qel_evaluate(state, [](ExpressionHandler& handler) {
    benchmark::DoNotOptimize(handler.evaluate_value().value.value_double);
  });
}

// muparser over a and b with the case's expression, its byte code built.
void prepare_mu(mu::Parser& parser, const Case& c, double& a, double& b) {
  parser.DefineVar("a", &a);
  parser.DefineVar("b", &b);
  parser.SetExpr(c.mu);
  parser.Eval();
}

void MuEvaluate(benchmark::State& state) {
  const Case& c = cases[state.range(0)];
  double a = 0, b = 3;
  mu::Parser parser;
  prepare_mu(parser, c, a, b);
  for (auto _ : state) {
    a += 1;
    benchmark::DoNotOptimize(parser.Eval());
  }
  state.SetLabel(c.label);
  state.SetItemsProcessed(state.iterations());
}

constexpr int case_count = sizeof cases / sizeof cases[0];
BENCHMARK(QelCompile)->DenseRange(0, case_count - 1);
BENCHMARK(MuCompile)->DenseRange(0, case_count - 1);
BENCHMARK(QelEvaluate)->DenseRange(0, case_count - 1);
BENCHMARK(QelEvaluateValue)->DenseRange(0, case_count - 1);
BENCHMARK(MuEvaluate)->DenseRange(0, case_count - 1);

// Keeps the rate of every run for the closing table.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("items_per_second");
      if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

// "--count CASE qel|token|mu" evaluates case CASE 100000 times (qel through
// evaluate_value(), token through evaluate()) in
// evaluate_loop() and prints nothing else, for counting instructions under
// callgrind (--toggle-collect='*evaluate_loop*'): a figure the load of the
// machine does not move.
[[gnu::noinline]] double evaluate_loop(const Case& c, const std::string& which) {
  double sum = 0;
  if (which != "mu") {
    ExpressionHandler handler;
    handler.tokenize(c.qel);
    auto a = handler.find_variable(u"a");
    handler.find_variable(u"b")->set_value_double(3, 0);
    const bool token = which == "token";
    for (int i = 0; i < 100000; ++i) {
      a->set_value_double(i, 0);
      if (token) sum += handler.evaluate()->as_operand()->get_value_double();
      else sum += handler.evaluate_value().value.value_double;
    }
  } else {
    double a = 0, b = 3;
    mu::Parser parser;
    prepare_mu(parser, c, a, b);
    for (int i = 0; i < 100000; ++i) {
      a = i;
      sum += parser.Eval();
    }
  }
  return sum;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--count") {
    const int index = std::atoi(argv[2]);
    if (index < 0 || index >= case_count) return 2;
    benchmark::DoNotOptimize(evaluate_loop(cases[index], argv[3]));
    return 0;
  }
  std::thread([] {}).join();  // the process is threaded from here on, as the programs are
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-8s %-13s %14s %14s %8s\n", "case", "step", "qel per s", "muparser per s", "ratio");
  for (int i = 0; i < case_count; ++i) {
    for (const char* step : {"Compile", "Evaluate", "EvaluateValue"}) {
      const std::string suffix = "/" + std::to_string(i);
      const double qel = reporter.rates["Qel" + std::string(step) + suffix];
      // evaluate_value() is set beside muparser's evaluation.
      const std::string mu_step = std::string(step) == "Compile" ? "Compile" : "Evaluate";
      const double mu = reporter.rates["Mu" + mu_step + suffix];
      if (qel > 0 && mu > 0)
        std::printf("%-8s %-13s %14.0f %14.0f %8.3f\n", cases[i].label, step, qel, mu, qel / mu);
    }
  }
  benchmark::Shutdown();
  return 0;
}
