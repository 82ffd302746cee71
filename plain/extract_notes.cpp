/*
 * Throws the Error naming the track when its ticks run past MAX_TRACK_TICK.
 */
#include "plain/extract_notes.h"

#include <string>

#include "base/error.h"

namespace tessivar::detail {

void time_runs_past(int track) {
  throw Error("track " + std::to_string(track) + ": time runs past tick " +
              std::to_string(MAX_TRACK_TICK));
}

}  // namespace tessivar::detail
