// The node list's rows: labels, pictures and our own ordering by name.
#include "trellangraph/node_list.h"

#include <gtest/gtest.h>

using namespace TrellanGraph;

namespace {
std::vector<NodeListInput> sample() {
  return {{7, true, false, "", 0},          // the server's own node
          {1, false, true, "North", 44},
          {30, false, true, "alpha", 99},   // a type without a picture
          {4, false, false, "", 0},         // no network-map entry
          {9, false, true, "Beta\"<\\", 63},
          {2, false, true, "", 40}};        // an entry without a name
}
}  // namespace

TEST(NodeList, CanvasOrderLabelsAndPictures) {
  const auto rows = make_node_list(sample(), false);
  struct Expected {
    const char* label;
    int32 picture;
    uint16 address;
  } expected[] = {{" [7] ", -1, 7},           {" [1] North ", 44, 1},        {" [30] alpha ", 0, 30},
                  {" [4] ", 0, 4},            {" [9] Beta\"<\\ ", 63, 9},    {" [2]  ", 40, 2}};
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].label, expected[i].label) << i;
    EXPECT_EQ(rows[i].picture, expected[i].picture) << i;
    EXPECT_EQ(rows[i].address, expected[i].address) << i;
  }
}

TEST(NodeList, SortedByNameWithLettersFolded) {
  const auto rows = make_node_list(sample(), true);
  std::vector<std::string> labels;
  for (const auto& row : rows) labels.push_back(row.label);
  // Labels without a name begin with the blank of " [": they come first, by address text.
  const std::vector<std::string> expected = {" [2] ",  " [4] ",       " [7] ",
                                             "alpha  [30] ", "Beta\"<\\  [9] ", "North  [1] "};
  EXPECT_EQ(labels, expected);
  EXPECT_TRUE(has_node_picture(-1));
  EXPECT_FALSE(has_node_picture(71));
}
