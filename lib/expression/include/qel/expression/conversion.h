// Number formatting and conversion functions of the expression language.
#pragma once

#include "qel/expression/function.h"

namespace Qel::Expression {

class TokenFactory;

QEL_EXPRESSION_FUNCTION(FormatFloat)
QEL_EXPRESSION_FUNCTION(FormatFloatL)
QEL_EXPRESSION_FUNCTION(Hex)
QEL_EXPRESSION_FUNCTION(HexToDec)
QEL_EXPRESSION_FUNCTION(ToFloat)
QEL_EXPRESSION_FUNCTION(ToInt)

void add_conversion_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
