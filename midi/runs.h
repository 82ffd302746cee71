#pragma once

// Lists read track by track come as runs: each track's items in the order its events come,
// which is the order of their ticks. Ordering the ties inside each run, then merging neighbouring
// runs pairwise, is cheaper than sorting the whole list, and as stable.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace tessivar::runs {

// Orders the items of [begin, end) that share a tick by `less`, keeping equal ones in order;
// the ticks (`tick_of`) already ascend.
template <class Iterator, class TickOf, class Less>
void order_ties(Iterator begin, Iterator end, TickOf tick_of, Less less) {
  while (begin != end) {
    Iterator tie_end = std::next(begin);
    while (tie_end != end && tick_of(*tie_end) == tick_of(*begin)) ++tie_end;
    if (!std::is_sorted(begin, tie_end, less)) std::stable_sort(begin, tie_end, less);
    begin = tie_end;
  }
}

namespace detail {

// Merges the sorted neighbours items[begin, middle) and items[middle, end) in place through a
// copy of the shorter one; `buffer` is reused by every merge. Stable: of equal items, those of
// the first run come first.
template <class T, class Less>
void merge_neighbours(std::vector<T>& items, std::size_t begin, std::size_t middle, std::size_t end,
                      std::vector<T>& buffer, Less less) {
  if (!less(items[middle], items[middle - 1])) return;  // already in order
  // Through pointers, which the stores cannot move: the vectors' own are read again after each.
  T* const at = items.data();
  if (middle - begin <= end - middle) {
    buffer.assign(at + begin, at + middle);
    const T* l = buffer.data();
    const T* const l_end = l + buffer.size();
    T* r = at + middle;
    T* const r_end = at + end;
    T* out = at + begin;
    while (l != l_end && r != r_end) {
      const bool right = less(*r, *l);
      *out++ = *(right ? r : l);
      r += right;
      l += !right;
    }
    while (l != l_end) *out++ = *l++;
  } else {
    buffer.assign(at + middle, at + end);
    const T* const r_begin = buffer.data();
    const T* r = r_begin + buffer.size();
    T* const l_begin = at + begin;
    T* l = at + middle;
    T* out = at + end;
    while (l != l_begin && r != r_begin) {
      const bool left = less(r[-1], l[-1]);
      *--out = left ? l[-1] : r[-1];
      l -= left;
      r -= !left;
    }
    while (r != r_begin) *--out = *--r;
  }
}

}  // namespace detail

// Merges the sorted runs that start at the offsets `starts` (ascending; the last run ends with
// the list), pairwise, until one run is left.
template <class T, class Less>
void merge_runs(std::vector<T>& items, std::vector<std::size_t> starts, Less less) {
  if (starts.size() < 2) return;
  std::vector<T> buffer;
  buffer.reserve(items.size() / 2);  // never grown: each copy is the shorter of two runs
  while (starts.size() > 1) {
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < starts.size(); i += 2) {
      merged.push_back(starts[i]);
      if (i + 1 < starts.size()) {
        const std::size_t end = i + 2 < starts.size() ? starts[i + 2] : items.size();
        detail::merge_neighbours(items, starts[i], starts[i + 1], end, buffer, less);
      }
    }
    starts.swap(merged);
  }
}

}  // namespace tessivar::runs
