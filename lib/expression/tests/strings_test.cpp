// Text functions: byte positions, case-free searches, odd counts, errors.
#include "qel/expression/strings.h"
#include "test_support.h"

namespace {

using namespace qel_test;

TEST(StringFunctions, Results) {
  expect_results({
      {"Mid($\"abcdef\", 0, 2)", kind_string, "ab"},
      {"Mid($\"abcdef\", 3, -1)", kind_string, "cdef"},
      {"Mid($\"abcdef\", 3, 100)", kind_string, "cdef"},
      {"Mid($\"abc\", 5, 1)", kind_string, ""},
      {"Mid($\"abc\", 4294967297, 1)", kind_string, ""},
      {"Left($\"abc\", -1)", kind_string, "abc"},
      {"Left($\"abc\", 0)", kind_string, ""},
      {"Left($\"abcdef\", 2.9)", kind_string, "ab"},
      {"Right($\"abc\", -1)", kind_string, ""},
      {"Right($\"abc\", 5)", kind_string, "abc"},
      {"Right($\"abcdef\", 2)", kind_string, "ef"},
      {"Len(12)", kind_int8, "2"},
      {"Len($\"\xc3\xa9\")", kind_int8, "2"},
      {"Trim($\"  a b  \")", kind_string, "a b"},
      {"LTrim($\" x \")", kind_string, "x "},
      {"RTrim($\"\t\t\")", kind_string, ""},
      {"Space(3)", kind_string, "   "},
      {"Space(-1)", kind_string, ""},
      {"Space(1e15)", kind_string, ""},
      {"StrComp($\"abc\", $\"ABC\")", kind_int8, "0"},
      {"StrComp($\"ab\", $\"abc\")", kind_int8, "-1"},
      {"StrComp($\"b\", $\"A\")", kind_int8, "1"},
      {"StrComp($\"\", $\"\")", kind_int8, "0"},
      {"StrComp($\"\", $\"a\")", kind_int8, "-1"},
      {"StrComp($\"\xc3\", $\"a\")", kind_int8, "-1"},
      {"InStr(1, $\"Hello\", $\"L\")", kind_int8, "3"},
      {"InStr(4, $\"Hello\", $\"l\")", kind_int8, "4"},
      {"InStr(1, $\"abc\", $\"\")", kind_int8, "0"},
      {"InStr(9, $\"abc\", $\"a\")", kind_int8, "0"},
      {"InStr(-5, $\"abc\", $\"c\")", kind_int8, "3"},
      {"InStrRev(0, $\"abcabc\", $\"abc\")", kind_int8, "4"},
      {"InStrRev(6, $\"abcabc\", $\"abc\")", kind_int8, "1"},
      {"InStrRev(7, $\"abcabc\", $\"ABC\")", kind_int8, "4"},
      {"InStrRev(3, $\"abcabc\", $\"abc\")", kind_int8, "0"},
      {"Replace($\"aXbxc\", $\"x\", $\"-\", 1, 0)", kind_string, "a-b-c"},
      {"Replace($\"aaa\", $\"a\", $\"b\", 2, 1)", kind_string, "aba"},
      {"Replace($\"abc\", $\"\", $\"z\", 1, 0)", kind_string, "abc"},
      {"Replace($\"aa\", $\"a\", $\"aa\", 1, 0)", kind_string, "aaaa"},
      {"Replace($\"abc\", $\"c\", $\"z\", 9, 0)", kind_string, "abc"},
      {"StrReverse($\"abc\")", kind_string, "cba"},
  });
}

TEST(StringFunctions, Stamps) {
  const struct {
    const char* text;
    TimeStamp stamp;
  } rows[] = {{"InStr(a, b, $\"x\")", 2 * sec}, {"StrComp(a, b)", 5 * sec}, {"Mid(b, a, 1)", 5 * sec},
              {"Space(a)", 2 * sec}};
  for (const auto& row : rows) {
    ExpressionHandler h;
    h.tokenize(row.text);
    h.find_variable(u"a")->set_value_int8(1, 2 * sec);
    if (auto b = h.find_variable(u"b")) b->set_value_string("xyz", 5 * sec);
    EXPECT_EQ(std::dynamic_pointer_cast<Operand>(h.evaluate())->get_timestamp(), row.stamp) << row.text;
  }
}

TEST(StringFunctions, Errors) {
  expect_errors({
      {"InStr(1, 2)", "InStr requires three operands"},
      {"InStrRev(1, 2)", "InStrRev(offset, search, pattern) requires three operands"},
      {"Left(1)", "Left() requires two parameters"},
      {"Len()", "Len() requires one parameter"},
      {"LTrim()", "LTrim() requires one parameter"},
      {"Mid(1, 2)", "Mid() requires three parameters"},
      {"Replace(1, 2, 3, 4)", "Replace requires five parameters"},
      {"Right(1)", "Right() requires two paremeters"},
      {"RTrim()", "RTrim requires one parameter"},
      {"Space()", "Space() requires one parameter"},
      {"StrComp(1)", "two operands required for StrComp()"},
      {"StrReverse()", "StrReverse() requires one parameter"},
      {"Trim()", "Trim() requires one parameter"},
  });
}

}  // namespace
