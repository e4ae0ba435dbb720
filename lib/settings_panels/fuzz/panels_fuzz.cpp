#include "panels_fuzz.h"
#include "qel/core/strings.h"

#include "qel/core/streams.h"
#include "qel/settings_panels/address_text.h"
#include "qel/settings_panels/panel_rules.h"
#include "qel/settings_panels/ssid_list.h"
#include "qel/settings_panels/summary_compare.h"
#include "qel/xml/element.h"
#include "qel/settings_panels/html_text.h"
#include "qel/settings_panels/spin_rules.h"
#include "qel/settings_panels/text_filter.h"
#include "qel/settings_panels/time_fields.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace Qel::Fuzz {

namespace {
// A pick setting of the Wi-Fi picker: name, level and flag per record.
Qel::SharedPtr<Qel::Devorra::Setting> pick_setting() {
  static const Qel::Devorra::SettingDescHandle desc = [] {
    const std::string xml = R"(<setting id="9" name="Nets" repeat-count="16"><string name="N" length="32"/>)"
                            R"(<float name="Db"/><uint1 name="E"/></setting>)";
    Qel::Xml::ElementPtr root(new Qel::Xml::Element);
    Qel::IBuffStream in(xml.data(), uint32_t(xml.size()));
    root->input(in);
    Qel::Devorra::SettingDescHandle d(new Qel::Devorra::SettingDesc);
    d->read(*root, "");
    return d;
  }();
  return Qel::SharedPtr<Qel::Devorra::Setting>(new Qel::Devorra::Setting(desc));
}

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

  // The settings panel's rules over any text.
  const int distance = PanelSettingsEditor2::approximate_distance(text, "frq");
  require(distance >= -1 && distance <= int(std::max<size_t>(text.size(), 3)));
  require(PanelSettingsEditor2::insert_error_block(text, {text}).size() ==
          2 * text.size() + std::string("<font color=\"red\"><hr><br><hr></font><br>").size());

  // The device's network list: whatever it holds, the merge keeps one entry
  // per name and drops nothing it was given.
  auto pick = pick_setting();
  try {
    pick->input(text, false);
  } catch (const std::exception&) {
  }
  const auto layout = DlgDevorraSsidHelpers::make_layout(3, 0, 1, 2);
  if (const auto records = DlgDevorraSsidHelpers::read_records(*pick, layout)) {
    std::deque<DlgDevorraSsidHelpers::ServiceHandle> list;
    DlgDevorraSsidHelpers::merge(list, *records);
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j) require(!Qel::same_ignoring_case(list[i]->ssid, list[j]->ssid));
    for (const auto& r : *records) {
      bool found = false;
      for (const auto& n : list) found = found || Qel::same_ignoring_case(n->ssid, r.name);
      require(found);
    }
  }

  // The comparison report never carries an outside text as markup.
  PanelSettingsEditor2::CompareSummary a, b;
  a.present = b.present = true;
  a.file_name = "<fuzz" + text;
  a.settings.push_back({1, text, false, false, text, ""});
  const std::string report = PanelSettingsEditor2::render_html(*PanelSettingsEditor2::make_compare_report(a, b));
  require(report.find("<fuzz") == std::string::npos);

  // A shown help file lies inside the help folder.
  const LinkRoute route = route_help_link(text, "/nonexistent-help/book/");
  if (route.action == LinkAction::show) require(route.target.rfind("/nonexistent-help/book/", 0) == 0);
  if (route.action == LinkAction::browser) require(route.target == text);
  return 0;
}

}  // namespace Qel::Fuzz
