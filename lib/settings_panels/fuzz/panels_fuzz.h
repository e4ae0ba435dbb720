// Fuzz entry point of the controls' text rules: typed and pasted texts,
// page sources and links all come from outside. It aborts only when a
// property that must hold for every input is broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Fuzz {

int panels_text_rules_one_input(const uint8_t* data, size_t size);

}  // namespace Qel::Fuzz
