// The look-up of a user text (string id, group, English default) for the
// parts of the client that stand below the string loader: the loader
// installs itself when it is created; until then a text is its default.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

using TTextLookup = std::string (*)(std::string_view id, std::string_view group, const std::string& def);

void SetTextLookup(TTextLookup lookup);
std::string LookUpText(std::string_view id, std::string_view group, const std::string& def);

}  // namespace quorvel
