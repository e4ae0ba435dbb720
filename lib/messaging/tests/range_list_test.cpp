// The range list against a plain set of numbers, and its merges, cuts and
// wrapping spans.
#include "qel/messaging/settings/range_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

using Qel::RangeList;
using Ranges = RangeList::Ranges;

namespace {

constexpr uint32 top = std::numeric_limits<uint32>::max();

// Ordered, and no two ranges overlapping or touching.
bool well_formed(const RangeList& list) {
  for (size_t i = 0; i < list.ranges().size(); ++i) {
    const auto& r = list.ranges()[i];
    if (r.second < r.first) return false;
    if (i > 0 && uint64(list.ranges()[i - 1].second) + 1 >= r.first) return false;
  }
  return true;
}

std::set<uint32> numbers_of(const RangeList& list) {
  std::set<uint32> out;
  for (const auto& [b, e] : list)
    for (uint64 n = b; n <= e; ++n) out.insert(uint32(n));
  return out;
}

TEST(RangeList, AgreesWithASetOverRandomOperations) {
  std::mt19937 random(20261216);
  auto pick = [&](uint32 limit) { return uint32(random() % limit); };
  RangeList list;
  std::set<uint32> model;
  for (int step = 0; step < 100000; ++step) {
    const uint32 begin = pick(400);
    const uint32 end = begin + pick(24);
    switch (pick(5)) {
      case 0:
        list.add(begin, end);
        for (uint32 n = begin; n <= end; ++n) model.insert(n);
        break;
      case 1:
        list.remove(begin, end);
        for (uint32 n = begin; n <= end; ++n) model.erase(n);
        break;
      case 2:
        ASSERT_EQ(list.contains(begin), model.count(begin) != 0) << step;
        break;
      case 3: {
        const auto at = model.lower_bound(begin);
        ASSERT_EQ(list.overlaps(begin, end), at != model.end() && *at <= end) << step;
        break;
      }
      case 4:
        ASSERT_EQ(list.count(), uint32(model.size())) << step;
        break;
    }
    ASSERT_TRUE(well_formed(list)) << step;
    if (step % 64 == 0) {
      ASSERT_EQ(numbers_of(list), model) << step;
    }
  }
  EXPECT_EQ(numbers_of(list), model);
}

TEST(RangeList, MergesAndCuts) {
  RangeList list;
  list.add(5, 5);
  list.add(1, 3);
  list.add(4, 10);
  EXPECT_EQ(list.ranges(), (Ranges{{1, 10}}));
  list.remove(4, 6);
  EXPECT_EQ(list.ranges(), (Ranges{{1, 3}, {7, 10}}));
  list.add(20, 30);
  list.erase_overlapping(9, 20);
  EXPECT_EQ(list.ranges(), (Ranges{{1, 3}}));
  list.remove(0, top);
  EXPECT_TRUE(list.empty());

  // A span whose end is below its begin wraps; nothing touches across 2^32.
  list.add(top - 1, 1);
  EXPECT_EQ(list.ranges(), (Ranges{{0, 1}, {top - 1, top}}));
  EXPECT_EQ(list.count(), 4u);
  EXPECT_TRUE(list.overlaps(top, 0));
  list.remove(top, 0);
  EXPECT_EQ(list.ranges(), (Ranges{{1, 1}, {top - 1, top - 1}}));
  list.clear();
  list.add(0, top);
  EXPECT_EQ(list.count(), 0u);  // 2^32 numbers, modulo 2^32
}

TEST(RangeList, UnionDifferenceAndRotation) {
  RangeList a, b, result;
  a.add(1, 10);
  a.add(20, 30);
  b.add(5, 22);
  result.assign_union(a, b);
  EXPECT_EQ(result.ranges(), (Ranges{{1, 30}}));
  result.assign_difference(a, b);
  EXPECT_EQ(result.ranges(), (Ranges{{1, 4}, {23, 30}}));
  a.assign_difference(a, a);
  EXPECT_TRUE(a.empty());

  RangeList source;
  source.add(1, 3);
  source.add(10, 12);
  source.add(20, top);
  source.add(0, 0);  // merges into 1 to 3
  result.copy_rotated(source, 10);
  EXPECT_EQ(result.ranges(), (Ranges{{10, 12}, {20, top}, {0, 3}}));
  result.copy_rotated(source, 11);
  EXPECT_EQ(result.ranges(), (Ranges{{20, top}, {0, 3}, {10, 12}}));
  result.copy_rotated(source, 0);
  EXPECT_EQ(result.ranges(), source.ranges());
  result.copy_rotated(result, 15);  // from itself
  EXPECT_EQ(result.ranges(), (Ranges{{20, top}, {0, 3}, {10, 12}}));
}

}  // namespace
