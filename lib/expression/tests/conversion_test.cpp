// Number formatting and conversion functions.
#include "qel/expression/conversion.h"
#include "test_support.h"

namespace {

using namespace qel_test;

TEST(ConversionFunctions, Results) {
  expect_results({
      {"FormatFloat(3.14159, $\"%.2f\")", kind_string, "3.14"},
      {"FormatFloat(2.5, $\"%1%\")", kind_string, "2.5"},
      {"FormatFloat(3.14159, $\"%8.3f\")", kind_string, "   3.142"},
      {"FormatFloat(12.345, $\"U=%.1f V\")", kind_string, "U=12.3 V"},
      {"FormatFloat(12.34, $\"%5.1f%%\")", kind_string, " 12.3%"},
      {"FormatFloat(3.7, $\"%d\")", kind_string, "3.7"},
      {"FormatFloat(1234.5, $\"%.2f\")", kind_string, "1234.50"},
      {"FormatFloat(2.5, $\"%1% %1%\")", kind_string, "2.5 2.5"},
      {"FormatFloat(2.5, $\"12345 %6.1f 99999\")", kind_string, "12345    2.5 99999"},
      {"FormatFloat(1, $\"%|.1e|\")", kind_string, "1.0e+00"},
      {"FormatFloat(NAN, $\"%q\")", kind_string, "NAN"},
      {"FormatFloat(INF, $\"abc\")", kind_string, "INF"},
      {"FormatFloat(-INF, $\"%.2f\")", kind_string, "-INF"},
      {"FormatFloatL(NAN, $\"%.2f\")", kind_string, "NAN"},
      {"Hex(255)", kind_string, "ff"},
      {"Hex(0)", kind_string, "0"},
      {"Hex(-1)", kind_string, "ffffffff"},
      {"Hex(2.9)", kind_string, "2"},
      {"Hex(&H1FFFFFFFF + 1)", kind_string, "0"},
      {"HexToDec($\"FF\")", kind_int8, "255"},
      {"HexToDec($\"ffffffff\")", kind_int8, "-1"},
      {"HexToDec($\"80000000\")", kind_int8, "-2147483648"},
      {"HexToDec($\"7FFFFFFF\")", kind_int8, "2147483647"},
      {"HexToDec($\"0x10\")", kind_int8, "16"},
      {"HexToDec($\"  1A\")", kind_int8, "26"},
      {"HexToDec($\"1G\")", kind_int8, "1"},
      {"HexToDec($\"G\")", kind_int8, "0"},
      {"HexToDec($\"100000000\")", kind_int8, "-1"},
      {"HexToDec($\"-10\")", kind_int8, "-16"},
      {"HexToDec(16)", kind_int8, "22"},
      {"ToFloat($\"2.5\")", kind_double, "2.5"},
      {"ToFloat($\"abc\")", kind_double, "NAN"},
      {"ToFloat(3)", kind_double, "3"},
      {"ToInt(-2.9)", kind_int8, "-2"},
      {"ToInt(NAN)", kind_int8, "0"},
      {"ToInt(-INF)", kind_int8, "0"},
      {"ToInt($\"12.7\")", kind_int8, "12"},
      {"ToInt(1.0e30)", kind_int8, "-9223372036854775808"},
  });
}

TEST(ConversionFunctions, StampOfTheValue) {
  ExpressionHandler h;
  h.tokenize("FormatFloat(x, f)");
  h.find_variable(u"x")->set_value_double(1.5, 4 * sec);
  h.find_variable(u"f")->set_value_string("%.1f", 9 * sec);
  EXPECT_EQ(std::dynamic_pointer_cast<Operand>(h.evaluate())->get_timestamp(), 4 * sec);
}

TEST(ConversionFunctions, Errors) {
  expect_errors({
      {"FormatFloat(1)", "FormatFloat() requires two parameters"},
      {"FormatFloatL(1)", "FormatFloat() requires two parameters"},
      {"Hex()", "Hex(int) requires one integer argument"},
      {"HexToDec()", "HexToDec(str) requires one string argument"},
      {"ToFloat()", "ToFloat() requires one parameter"},
      {"ToInt()", "ToInt() requires one parameter"},
      {"FormatFloat(1, $\"%.100000000f\")", "FormatFloat() width or precision too large"},
      {"FormatFloat(1, $\"%|99999|\")", "FormatFloat() width or precision too large"},
  });
  // The format library's own errors; both arguments are gone.
  for (const char* format : {"abc", "%1% %2%", "%.2f %.2f", "%"}) {
    ExpressionHandler h;
    h.tokenize("FormatFloat(1, f)");
    h.find_variable(u"f")->set_value_string(format, 0);
    EXPECT_NE(error_of([&] { h.evaluate(); }), "no exception") << format;
  }
  ValueStack stack{D(1.0), S("abc")};
  ExpressionHandler handler;
  EXPECT_THROW(FormatFloat().evaluate(stack, handler), std::exception);
  EXPECT_TRUE(stack.empty());
  ValueStack not_operand{std::make_shared<ToInt>()};
  EXPECT_EQ(error_of([&] { ToInt().evaluate(not_operand, handler); }),
            "Expression syntax error - unable to perform ToInt");
}

}  // namespace
