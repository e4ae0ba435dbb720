#include "quorvel/client/TextLookup.h"

#include <atomic>

namespace quorvel {

namespace {
std::atomic<TTextLookup> gLookup{nullptr};
}  // namespace

void SetTextLookup(TTextLookup lookup) { gLookup.store(lookup); }

std::string LookUpText(std::string_view id, std::string_view group, const std::string& def) {
    const TTextLookup lookup = gLookup.load();
    return lookup ? lookup(id, group, def) : def;
}

}  // namespace quorvel
