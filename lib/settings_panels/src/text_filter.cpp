#include "qel/settings_panels/text_filter.h"

#include <algorithm>

namespace Qel::Panels {

namespace {
// The toolkit's key codes of the editing keys that a filter never drops.
constexpr int key_back = 8, key_delete = 127, key_end = 312, key_home = 313, key_left = 314,
              key_right = 316;
}  // namespace

void CharacterFilter::set_list(std::u32string characters, bool refuse) {
  std::sort(characters.begin(), characters.end());
  list_ = std::move(characters);
  refuse_ = refuse;
}

bool CharacterFilter::passes(char32_t c) const {
  if (list_.empty()) return true;
  const bool listed = std::binary_search(list_.begin(), list_.end(), c);
  return refuse_ ? !listed : listed;
}

bool CharacterFilter::key_passes(int key_code, char32_t c, bool ctrl_or_alt) const {
  switch (key_code) {
    case key_back: case key_delete: case key_end: case key_home: case key_left: case key_right:
      return true;
    default:
      break;
  }
  if (ctrl_or_alt || list_.empty()) return true;
  return passes(c);
}

EditResult splice_paste(const std::u32string& value, std::size_t from, std::size_t to,
                        const std::u32string& clipboard, const CharacterFilter& filter) {
  from = std::min(from, value.size());
  to = std::clamp(to, from, value.size());
  EditResult out;
  out.text = value.substr(0, from);
  for (char32_t c : clipboard)
    if (filter.passes(c)) out.text.push_back(c);
  out.caret = out.text.size();
  out.text += value.substr(to);
  return out;
}

EditResult cut_selection(const std::u32string& value, std::size_t from, std::size_t to) {
  from = std::min(from, value.size());
  to = std::clamp(to, from, value.size());
  return {value.substr(0, from) + value.substr(to), from};
}

}  // namespace Qel::Panels
