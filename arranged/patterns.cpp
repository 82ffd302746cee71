/*
 * Cuts each channel's column into pattern-length slices and stores each distinct slice once in
 * result.patterns. Each channel's order list names its slices by their 1-based pattern index. A
 * hash of a slice's cells picks the candidate patterns from a map, and a full comparison confirms
 * a match, so colliding hashes cost only an extra comparison. Identical slices on different
 * channels share one pattern.
 */
#include "arranged/patterns.h"

#include <algorithm>
#include <unordered_map>

namespace tessivar {

namespace {

constexpr std::size_t ROWS = songfile::ROWS_PER_PATTERN;

std::uint64_t pattern_hash(const songfile::Pattern& pattern) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const songfile::Cell& cell : pattern) {
    const std::uint64_t word = std::uint64_t{cell.note} | std::uint64_t{cell.instrument} << 8 |
                               std::uint64_t(cell.effect) << 16 | std::uint64_t{cell.param} << 24;
    hash = (hash ^ word) * 0x100000001b3;
  }
  return hash;
}

}  // namespace

PatternsAndOrders store_patterns(const Columns& columns) {
  PatternsAndOrders result;
  std::unordered_map<std::uint64_t, std::vector<std::int64_t>> seen;
  // Every column must hold at least count * ROWS rows. The integer division leaves any trailing
  // partial pattern unstored.
  const std::size_t count = columns[0].size() / ROWS;
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    result.orders[c].reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      songfile::Pattern pattern;
      std::copy_n(columns[c].begin() + static_cast<std::ptrdiff_t>(k * ROWS), ROWS,
                  pattern.begin());
      auto& candidates = seen[pattern_hash(pattern)];
      std::int64_t index = 0;
      for (const std::int64_t i : candidates) {
        if (result.patterns[static_cast<std::size_t>(i - 1)] == pattern) {
          index = i;
          break;
        }
      }
      if (index == 0) {
        result.patterns.push_back(pattern);
        index = static_cast<std::int64_t>(result.patterns.size());
        candidates.push_back(index);
      }
      result.orders[c].push_back(index);
    }
  }
  return result;
}

}  // namespace tessivar
