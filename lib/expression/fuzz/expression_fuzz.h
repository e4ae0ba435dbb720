// Fuzz entry point of the expression compiler and evaluators, and the
// comparison of the compiled evaluation with the token loop it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qel::Fuzz {

// Compiles the text into three handlers (a parse error whose position lies
// outside the text is answered as a difference; the clock functions read a
// fixed clock meanwhile) and, for each seed below seeds,
// gives every variable a value chosen by the seed (numbers of each kind,
// texts, NaN, infinities, unset, with varying time stamps; seeds 0 to 195
// give the first two variables every pair) and evaluates rounds times by
// evaluate(), by evaluate_value() and by the token loop alone; the compiled
// program's typed steps are also run beside its general steps. Answers ""
// when all agree every time (result class, kind, value, time stamp, or
// error type and text), else the first difference.
std::string compare_evaluators(const std::string& text, unsigned seeds, int rounds = 2);

// The typed steps the text's compiled program runs as, with every variable
// set to a double (0 when it runs none): where steps are taken into one.
int typed_steps(const std::string& text);

// The input is the expression text (at most 4096 bytes are read); it is
// compared over seeds 0 to 195 and a disagreement aborts, as does a parse error whose position
// lies outside the text (only std::exceptions may leave compiling).
int expression_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace Qel::Fuzz
