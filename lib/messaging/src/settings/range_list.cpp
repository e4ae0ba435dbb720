#include "qel/messaging/settings/range_list.h"

#include <algorithm>
#include <limits>

namespace Qel {

namespace {

constexpr uint32 top = std::numeric_limits<uint32>::max();

// True when the two ranges share a number or one begins right after the
// other ends (without wrapping past 2^32 - 1).
bool joins(const RangeList::Range& a, const RangeList::Range& b) {
  return uint64(a.first) <= uint64(b.second) + 1 && uint64(b.first) <= uint64(a.second) + 1;
}

// The first range that ends at or after n.
template <class Ranges>
auto first_ending_at_or_after(Ranges& ranges, uint32 n) {
  return std::lower_bound(ranges.begin(), ranges.end(), n,
                          [](const RangeList::Range& r, uint32 value) { return r.second < value; });
}

}  // namespace

void RangeList::add(uint32 begin, uint32 end) {
  if (end < begin) {
    add(begin, top);
    add(0, end);
    return;
  }
  const Range fresh(begin, end);
  if (ranges_.empty()) {
    ranges_.push_back(fresh);
    return;
  }
  auto at = std::lower_bound(ranges_.begin(), ranges_.end(), begin,
                             [](const Range& r, uint32 value) { return r.first < value; });
  auto taken = at == ranges_.begin() ? at : at - 1;
  if (joins(*taken, fresh)) {
    taken->first = std::min(taken->first, begin);
    taken->second = std::max(taken->second, end);
  } else {
    taken = ranges_.insert(at, fresh);
  }
  auto next = taken + 1;
  auto last = next;
  while (last != ranges_.end() && joins(*taken, *last)) {
    taken->second = std::max(taken->second, last->second);
    ++last;
  }
  ranges_.erase(next, last);
}

void RangeList::remove(uint32 begin, uint32 end) {
  if (end < begin) {
    remove(begin, top);
    remove(0, end);
    return;
  }
  auto it = first_ending_at_or_after(ranges_, begin);
  if (it == ranges_.end() || it->first > end) return;
  if (it->first < begin && it->second > end) {
    // The span lies inside one range: split it in two.
    const Range upper(end + 1, it->second);
    it->second = begin - 1;
    ranges_.insert(it + 1, upper);
    return;
  }
  if (it->first < begin) {
    it->second = begin - 1;
    ++it;
  }
  auto last = it;
  while (last != ranges_.end() && last->second <= end) ++last;
  if (last != ranges_.end() && last->first <= end) last->first = end + 1;
  ranges_.erase(it, last);
}

bool RangeList::contains(uint32 n) const { return overlaps(n, n); }

bool RangeList::overlaps(uint32 begin, uint32 end) const {
  if (end < begin) return overlaps(begin, top) || overlaps(0, end);
  const auto it = first_ending_at_or_after(ranges_, begin);
  return it != ranges_.end() && it->first <= end;
}

void RangeList::erase_overlapping(uint32 begin, uint32 end) {
  if (end < begin) {
    erase_overlapping(begin, top);
    erase_overlapping(0, end);
    return;
  }
  const auto first = first_ending_at_or_after(ranges_, begin);
  auto last = first;
  while (last != ranges_.end() && last->first <= end) ++last;
  ranges_.erase(first, last);
}

uint32 RangeList::count() const {
  uint32 total = 0;
  for (const auto& r : ranges_) total += r.second - r.first + 1;
  return total;
}

void RangeList::assign_union(const RangeList& a, const RangeList& b) {
  RangeList result(a);
  for (const auto& r : b.ranges_) result.add(r.first, r.second);
  ranges_ = std::move(result.ranges_);
}

void RangeList::assign_difference(const RangeList& a, const RangeList& b) {
  RangeList result(a);
  for (const auto& r : b.ranges_) result.remove(r.first, r.second);
  ranges_ = std::move(result.ranges_);
}

void RangeList::copy_rotated(const RangeList& source, uint32 start) {
  const Ranges from = source.ranges_;
  ranges_.clear();
  const auto first = std::lower_bound(from.begin(), from.end(), start,
                                      [](const Range& r, uint32 value) { return r.first < value; });
  const std::size_t offset = std::size_t(first - from.begin());
  for (std::size_t i = 0; i < from.size(); ++i) {
    const Range& r = from[(offset + i) % from.size()];
    if (!ranges_.empty() && ranges_.back().second != top && r.first == ranges_.back().second + 1)
      ranges_.back().second = r.second;
    else
      ranges_.push_back(r);
  }
}

}  // namespace Qel
