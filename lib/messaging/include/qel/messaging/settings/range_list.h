// A set of unsigned 32-bit numbers kept as closed ranges, ordered by their
// begin, none overlapping or touching another (a range ending at n and one
// beginning at n + 1 are merged; nothing touches across the wrap at 2^32).
#pragma once

#include "qel/core/types.h"

#include <utility>
#include <vector>

namespace Qel {

class RangeList {
public:
  using Range = std::pair<uint32, uint32>;  // begin, end (both included)
  using Ranges = std::vector<Range>;

  // A span whose end is below its begin wraps: begin to 2^32 - 1 and 0 to end.
  void add(uint32 begin, uint32 end);
  void remove(uint32 begin, uint32 end);
  bool contains(uint32 n) const;
  // True when a range shares a number with begin to end.
  bool overlaps(uint32 begin, uint32 end) const;
  // Drops every whole range that shares a number with begin to end.
  void erase_overlapping(uint32 begin, uint32 end);
  // The number of numbers in the set, modulo 2^32.
  uint32 count() const;
  // This becomes a with every range of b added (or removed).
  void assign_union(const RangeList& a, const RangeList& b);
  void assign_difference(const RangeList& a, const RangeList& b);
  // The ranges of source from the first whose begin is at least start,
  // then those before it, merging a range into the previous one when it
  // begins one above that range's end. The result is ordered from start.
  void copy_rotated(const RangeList& source, uint32 start);

  void clear() { ranges_.clear(); }
  bool empty() const { return ranges_.empty(); }
  const Ranges& ranges() const { return ranges_; }
  Ranges::const_iterator begin() const { return ranges_.begin(); }
  Ranges::const_iterator end() const { return ranges_.end(); }
  bool operator==(const RangeList& other) const { return ranges_ == other.ranges_; }

private:
  Ranges ranges_;
};

}  // namespace Qel
