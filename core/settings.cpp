/*
 * Refuses thresholds unless Pulse 2's lies strictly below Pulse 1's; equal values also throw.
 */
#include "core/settings.h"

#include "base/error.h"

namespace tessivar {

void check_thresholds(std::int64_t p1_threshold, std::int64_t p2_threshold) {
  if (p2_threshold >= p1_threshold) {
    throw Error("Pulse 2 threshold must be lower than Pulse 1 threshold.");
  }
}

}  // namespace tessivar
