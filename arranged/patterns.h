#pragma once

// What the arranged conversion's pattern stage (sections.h) makes: the distinct patterns, each
// stored once, and every channel's order list naming them in turn.

#include <array>
#include <cstdint>
#include <vector>

#include "songfile/module.h"

namespace tessivar {

struct PatternsAndOrders {
  std::vector<songfile::Pattern> patterns;  // pattern i is named i + 1 in the order lists
  std::array<std::vector<std::int64_t>, songfile::CHANNEL_COUNT> orders;
};

}  // namespace tessivar
