#include "layout_fuzz.h"

#include "trellangraph/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace TrellanGraph::Fuzz {

namespace {
void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "plain reader property broken: %s\n", what);
  std::abort();
}
}  // namespace

int plain_reader_one_input(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PlainGraph graph = read_plain(text);
  const auto lines = std::size_t(std::count(text.begin(), text.end(), '\n'));
  check(graph.nodes.size() + graph.edges.size() <= lines, "more records than lines");
  std::mt19937 random(7);
  const Placement placement = place_plain(graph, 96.0, 96.0, 0, 0, random);
  for (const NodePlace& node : placement.nodes) {
    check(std::isfinite(node.x) && std::isfinite(node.y), "position not finite");
    check(node.x >= 0 && node.y >= 0, "negative position");
  }
  return 0;
}

}  // namespace TrellanGraph::Fuzz
