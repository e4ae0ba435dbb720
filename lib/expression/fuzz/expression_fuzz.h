// Fuzz entry point of the expression language: expression texts come from
// device description files (validation rules, enable expressions). It takes
// one input and aborts only when a property that must hold for every input
// is broken; bad input itself must just be refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Fuzz {

// Compiles the bytes as UTF-8 expression text, gives every variable a fixed
// value and evaluates the program until it yields a value or fails (at most
// once per token, so directives are consumed): only ExcParseError, whose
// position must lie within the text, or another std::exception may leave.
// Every token of the program is also written as source text and, where it
// has one, as JavaScript.
int expression_one_input(const uint8_t* data, size_t size);

}  // namespace Qel::Fuzz
