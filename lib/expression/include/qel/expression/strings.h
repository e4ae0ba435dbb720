// Text functions of the expression language. Lengths, positions and counts
// are in bytes and 1-based; searches and comparisons ignore ASCII case.
#pragma once

#include "qel/expression/math.h"

namespace Qel::Expression {

QEL_EXPRESSION_FUNCTION(InStr)
QEL_EXPRESSION_FUNCTION(InStrRev)
QEL_EXPRESSION_FUNCTION(Left)
QEL_EXPRESSION_FUNCTION(Len)
QEL_EXPRESSION_FUNCTION(LTrim)
QEL_EXPRESSION_FUNCTION(Mid)
QEL_EXPRESSION_FUNCTION(Replace)
QEL_EXPRESSION_FUNCTION(Right)
QEL_EXPRESSION_FUNCTION(RTrim)
QEL_EXPRESSION_FUNCTION(Space)
QEL_EXPRESSION_FUNCTION(StrComp)
QEL_EXPRESSION_FUNCTION(StrReverse)
QEL_EXPRESSION_FUNCTION(Trim)

// Longest text "Space" and "Replace" build; a "Space" count at or above it
// gives the empty text, a "Replace" result beyond it is refused.
inline constexpr std::int64_t max_built_text = std::int64_t{1} << 28;

void add_string_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
