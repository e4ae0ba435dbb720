// Character lists of the filtered text fields and the text edits that the
// fields do themselves (paste of filtered clipboard text, cut).
#pragma once

#include <cstddef>
#include <string>

namespace Qel::Panels {

class CharacterFilter {
public:
  CharacterFilter() = default;
  // refuse true: the listed characters are dropped; false: only they pass.
  CharacterFilter(std::u32string characters, bool refuse) { set_list(std::move(characters), refuse); }
  void set_list(std::u32string characters, bool refuse);
  void set_refuse(bool refuse) { refuse_ = refuse; }
  bool is_refusing() const { return refuse_; }
  bool empty() const { return list_.empty(); }
  // Whether a typed or pasted character is kept.
  bool passes(char32_t c) const;
  // Whether a key typed without Ctrl or Alt is kept: the editing keys
  // (Backspace, Delete, Home, End, Left, Right) always pass.
  bool key_passes(int key_code, char32_t c, bool ctrl_or_alt) const;

private:
  std::u32string list_;  // sorted
  bool refuse_ = true;
};

struct EditResult {
  std::u32string text;
  std::size_t caret = 0;
};

// Paste: the selection [from, to) goes; the clipboard characters that pass
// the filter are inserted there; the caret ends right after them.
EditResult splice_paste(const std::u32string& value, std::size_t from, std::size_t to,
                        const std::u32string& clipboard, const CharacterFilter& filter);
// Cut: the selection goes; the caret stays where the selection began.
EditResult cut_selection(const std::u32string& value, std::size_t from, std::size_t to);

}  // namespace Qel::Panels
