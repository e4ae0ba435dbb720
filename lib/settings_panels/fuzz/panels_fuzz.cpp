#include "panels_fuzz.h"

#include "qel/settings_panels/address_text.h"
#include "qel/settings_panels/html_text.h"
#include "qel/settings_panels/spin_rules.h"
#include "qel/settings_panels/text_filter.h"
#include "qel/settings_panels/time_fields.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Qel::Fuzz {

namespace {
void require_at(bool property, int line) {
  if (!property) {
    std::fprintf(stderr, "text rules: property of line %d broken\n", line);
    std::abort();
  }
}
}  // namespace
#define require(property) require_at(property, __LINE__)

int panels_text_rules_one_input(const uint8_t* data, size_t size) {
  using namespace Qel::Panels;
  const std::string text(reinterpret_cast<const char*>(data), size);

  // A completed address is a complete address; a complete one stays.
  if (const auto v4 = complete_ipv4_text(text)) {
    require(is_valid_ipv4_text(*v4, true));
    if (is_valid_ipv4_text(text, true)) require(*v4 == text);
  }
  if (const auto v6 = complete_ipv6_text(text)) require(is_valid_ipv6_text(*v6, false));
  if (is_valid_ipv6_text(text, true)) require(is_valid_ipv6_text(text, false));

  // The framed page keeps the source: whole, or with only the declaration
  // put in after its "<head>".
  std::string framed = frame_html_page(text, page_charset());
  if (framed.find(text) == std::string::npos) {
    const std::string meta = "\n<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n";
    const std::size_t at = framed.find(meta);
    require(at != std::string::npos);
    framed.erase(at, meta.size());
    require(framed == text);
  }

  // Paste keeps the text around the selection and only passing characters.
  const CharacterFilter digits(U"0123456789", false);
  std::u32string clipboard(text.begin(), text.end());
  const EditResult pasted = splice_paste(U"ab", size % 3, size % 5, clipboard, digits);
  require(pasted.caret <= pasted.text.size());
  for (std::size_t i = 0; i < pasted.caret; ++i)
    require(i < std::min<std::size_t>(size % 3, 2) || (pasted.text[i] >= U'0' && pasted.text[i] <= U'9'));

  // Leaving a number field always ends within the range.
  SpinModel spin(1, 4094, 100);
  spin.edit(text);
  spin.leave(text);
  require(spin.value() >= 1 && spin.value() <= 4094);
  require(leading_number(text) <= 0xFFFFFFFFu);
  // The whole unsigned 32-bit range of an integer editor holds the same way,
  // and a whole number reads back as the text's leading number.
  SpinModel wide(0, 4294967295LL, 0);
  wide.edit(text);
  wide.leave(text);
  require(wide.value() >= 0 && wide.value() <= 4294967295LL);
  int64 whole = 0;
  if (whole_number(text, whole)) require(whole == leading_int64(text));

  // A shown help file lies inside the help folder.
  const LinkRoute route = route_help_link(text, "/nonexistent-help/book/");
  if (route.action == LinkAction::show) require(route.target.rfind("/nonexistent-help/book/", 0) == 0);
  if (route.action == LinkAction::browser) require(route.target == text);
  return 0;
}

}  // namespace Qel::Fuzz
