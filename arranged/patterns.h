#pragma once

// The arranged conversion's last stage: the channels' rows cut into patterns of 64, each
// distinct pattern stored once, and every channel's order list naming its patterns in turn.

#include <array>
#include <cstdint>
#include <vector>

#include "arranged/cells.h"
#include "songfile/module.h"

namespace tessivar {

struct PatternsAndOrders {
  std::vector<songfile::Pattern> patterns;  // pattern i is named i + 1 in the order lists
  std::array<std::vector<std::int64_t>, songfile::CHANNEL_COUNT> orders;
};

// `columns` hold whole patterns (a multiple of 64 rows each).
PatternsAndOrders store_patterns(const Columns& columns);

}  // namespace tessivar
