#include "qel/expression/strings.h"

#include <algorithm>
#include <cstring>

#include "evaluation.h"
#include "qel/core/process.h"
#include "qel/expression/factory.h"

namespace Qel::Expression {

using namespace detail;

namespace {

template <std::size_t N>
std::array<TokenPtr, N> take_checked(ValueStack& stack, const char* count_error) {
  if (stack.size() < N) throw_msg(count_error);
  return take<N>(stack);
}

std::string text_of(const TokenPtr& token) { return operand_of(token, nullptr).get_value_string(); }
std::int64_t int_of(const TokenPtr& token) { return operand_of(token, nullptr).get_value_int8(); }
TimeStamp stamp_of(const TokenPtr& token) { return operand_of(token, nullptr).get_timestamp(); }

void push_text(ValueStack& stack, std::string text, TimeStamp stamp) {
  auto result = new_constant();
  result->set_value_string(text, stamp);
  stack.push_back(std::move(result));
}

void push_integer(ValueStack& stack, std::int64_t value, TimeStamp stamp) {
  auto result = new_constant();
  result->set_value_int8(value, stamp);
  stack.push_back(std::move(result));
}

bool matches_at(const std::string& text, std::size_t at, std::string_view pattern) {
  for (std::size_t k = 0; k < pattern.size(); ++k)
    if (fold_ascii(text[at + k]) != fold_ascii(pattern[k])) return false;
  return true;
}

// A pattern ends at its first NUL byte.
std::string_view pattern_of(const std::string& text) { return {text.c_str(), std::strlen(text.c_str())}; }

// The first match at or after the 0-based position from, or npos.
std::size_t find_folded(const std::string& text, std::string_view pattern, std::size_t from) {
  if (pattern.empty() || pattern.size() > text.size()) return std::string::npos;
  for (std::size_t i = from; i + pattern.size() <= text.size(); ++i)
    if (matches_at(text, i, pattern)) return i;
  return std::string::npos;
}

// A 1-based start as a 0-based position; at most 0 counts as 1.
std::size_t start_position(std::int64_t start) { return start <= 0 ? 0 : static_cast<std::size_t>(start - 1); }

bool is_white(char c) { return c == ' ' || (c >= 9 && c <= 13); }

enum class TrimSide { left, right, both };

void trim(ValueStack& stack, const char* count_error, TrimSide side) {
  const auto args = take_checked<1>(stack, count_error);
  const std::string s = text_of(args[0]);
  std::size_t begin = 0, end = s.size();
  if (side != TrimSide::right)
    while (begin < end && is_white(s[begin])) ++begin;
  if (side != TrimSide::left)
    while (end > begin && is_white(s[end - 1])) --end;
  push_text(stack, s.substr(begin, end - begin), stamp_of(args[0]));
}

const std::vector<const char16_t*> source{u"source"};
const std::vector<const char16_t*> search_names{u"start", u"source", u"pattern"};

}  // namespace

const FunctionInfo InStr::info{"InStr", cat_text, 3, 3, search_names, {}};
const FunctionInfo InStrRev::info{"InStrRev", cat_text, 3, 3, search_names, {}};
const FunctionInfo Left::info{"Left", cat_text, 2, 2, {u"source", u"count"}, {}};
const FunctionInfo Len::info{"Len", cat_text, 1, 1, {u"string"}, {}};
const FunctionInfo LTrim::info{"LTrim", cat_text, 1, 1, source, {}};
const FunctionInfo Mid::info{"Mid", cat_text, 3, 3, {u"source", u"start", u"count"}, {}};
const FunctionInfo Replace::info{
    "Replace", cat_text, 5, 5, {u"source", u"pattern", u"replacement", u"start", u"count"}, {}};
const FunctionInfo Right::info{"Right", cat_text, 2, 2, {u"source", u"count"}, {}};
const FunctionInfo RTrim::info{"RTrim", cat_text, 1, 1, source, {}};
const FunctionInfo Space::info{"Space", cat_text, 1, 1, {u"count"}, {}};
const FunctionInfo StrComp::info{"StrComp", cat_text, 2, 2, {u"string1", u"string2"}, {}};
const FunctionInfo StrReverse::info{"StrReverse", cat_text, 1, 1, source, {}};
const FunctionInfo Trim::info{"Trim", cat_text, 1, 1, source, {}};

void Mid::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<3>(stack, "Mid() requires three parameters");
  const std::string s = text_of(args[0]);
  const std::size_t start = start_position(int_of(args[1]));
  const std::int64_t count = int_of(args[2]);
  std::string result;
  if (start < s.size()) {
    const std::size_t rest = s.size() - start;
    result = s.substr(start, count < 0 || static_cast<std::uint64_t>(count) >= rest ? rest
                                                                                      : static_cast<std::size_t>(count));
  }
  push_text(stack, std::move(result), stamp_of(args[0]));
}

void Left::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<2>(stack, "Left() requires two parameters");
  const std::string s = text_of(args[0]);
  const std::int64_t count = int_of(args[1]);
  const std::size_t n = count < 0 ? s.size() : static_cast<std::size_t>(std::min<std::uint64_t>(count, s.size()));
  push_text(stack, s.substr(0, n), stamp_of(args[0]));
}

void Right::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<2>(stack, "Right() requires two paremeters");
  const std::string s = text_of(args[0]);
  const std::int64_t count = int_of(args[1]);
  const std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, s.size()));
  push_text(stack, s.substr(s.size() - n), stamp_of(args[0]));
}

void Len::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<1>(stack, "Len() requires one parameter");
  push_integer(stack, static_cast<std::int64_t>(text_of(args[0]).size()), stamp_of(args[0]));
}

void LTrim::evaluate(ValueStack& stack, ExpressionHandler&) {
  trim(stack, "LTrim() requires one parameter", TrimSide::left);
}
void RTrim::evaluate(ValueStack& stack, ExpressionHandler&) {
  trim(stack, "RTrim requires one parameter", TrimSide::right);
}
void Trim::evaluate(ValueStack& stack, ExpressionHandler&) {
  trim(stack, "Trim() requires one parameter", TrimSide::both);
}

void Space::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<1>(stack, "Space() requires one parameter");
  const std::int64_t count = int_of(args[0]);
  const auto limit = static_cast<std::int64_t>(
      std::min<std::uint64_t>(Qel::get_avail_virtual_memory(), static_cast<std::uint64_t>(max_built_text)));
  push_text(stack, count < 0 || count >= limit ? std::string() : std::string(static_cast<std::size_t>(count), ' '),
            stamp_of(args[0]));
}

void StrReverse::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<1>(stack, "StrReverse() requires one parameter");
  std::string s = text_of(args[0]);
  std::reverse(s.begin(), s.end());
  push_text(stack, std::move(s), stamp_of(args[0]));
}

void StrComp::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<2>(stack, "two operands required for StrComp()");
  const std::string a = text_of(args[0]), b = text_of(args[1]);
  const int result = compare_folded(a, b);
  push_integer(stack, result, later_of(stamp_of(args[0]), stamp_of(args[1])));
}

void InStr::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<3>(stack, "InStr requires three operands");
  const std::string text = text_of(args[1]), pattern = text_of(args[2]);
  const std::size_t found = find_folded(text, pattern_of(pattern), start_position(int_of(args[0])));
  push_integer(stack, found == std::string::npos ? 0 : static_cast<std::int64_t>(found) + 1, stamp_of(args[0]));
}

void InStrRev::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<3>(stack, "InStrRev(offset, search, pattern) requires three operands");
  const std::string text = text_of(args[1]), pattern_text = text_of(args[2]);
  const std::string_view pattern = pattern_of(pattern_text);
  const std::int64_t offset = int_of(args[0]);
  const std::uint64_t limit = offset <= 0 ? text.size() : std::min<std::uint64_t>(offset - 1, text.size());
  std::int64_t result = 0;
  if (!pattern.empty() && pattern.size() <= limit) {
    for (std::size_t i = static_cast<std::size_t>(limit) - pattern.size() + 1; i-- > 0;) {
      if (matches_at(text, i, pattern)) {
        result = static_cast<std::int64_t>(i) + 1;
        break;
      }
    }
  }
  push_integer(stack, result, stamp_of(args[0]));
}

void Replace::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto args = take_checked<5>(stack, "Replace requires five parameters");
  const std::string text = text_of(args[0]), search_text = text_of(args[1]), replacement = text_of(args[2]);
  const std::string_view search = pattern_of(search_text);
  const std::int64_t limit = int_of(args[4]);
  std::size_t position = start_position(int_of(args[3]));
  if (search.empty() || position > text.size()) {
    push_text(stack, text, stamp_of(args[0]));
    return;
  }
  std::string result = text.substr(0, position);
  std::int64_t done = 0;
  for (std::size_t found; (limit <= 0 || done < limit) &&
                          (found = find_folded(text, search, position)) != std::string::npos;
       ++done) {
    if (result.size() + (found - position) + replacement.size() > static_cast<std::size_t>(max_built_text))
      throw_msg("Replace() result too long");
    result.append(text, position, found - position).append(replacement);
    position = found + search.size();
  }
  result.append(text, position, std::string::npos);
  push_text(stack, std::move(result), stamp_of(args[0]));
}

void add_string_tokens(TokenFactory& factory) {
  const struct {
    const char16_t* name;
    TokenPtr token;
  } entries[] = {
      {u"InStr", std::make_shared<InStr>()}, {u"InStrRev", std::make_shared<InStrRev>()},
      {u"Left", std::make_shared<Left>()},   {u"Len", std::make_shared<Len>()},
      {u"LTrim", std::make_shared<LTrim>()}, {u"Mid", std::make_shared<Mid>()},
      {u"Replace", std::make_shared<Replace>()}, {u"Right", std::make_shared<Right>()},
      {u"RTrim", std::make_shared<RTrim>()}, {u"Space", std::make_shared<Space>()},
      {u"StrComp", std::make_shared<StrComp>()}, {u"StrReverse", std::make_shared<StrReverse>()},
      {u"Trim", std::make_shared<Trim>()},
  };
  for (const auto& entry : entries) factory.add_token(entry.name, entry.token);
}

}  // namespace Qel::Expression
