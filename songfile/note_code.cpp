#include "songfile/note_code.h"

#include <utility>

namespace tessivar::songfile {

namespace {

constexpr std::int64_t BASE = -24;

// Floor division and its non-negative remainder, for any sign of the numerator.
std::pair<std::int64_t, std::int64_t> floor_divmod(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  std::int64_t r = a % b;
  if (r < 0) {
    --q;
    r += b;
  }
  return {q, r};
}

}  // namespace

int midi_to_uge(std::int64_t midi_note, std::int64_t octave_shift) {
  // n = midi_note + BASE + 12*shift = 12*k + pc, with pc the pitch class and
  // k = octave + BASE/12 + shift. Only k's range matters: below 0 the note folds up to
  // octave 0, above 5 down to octave 5. Compare instead of adding, so nothing overflows.
  const auto [octave, pc] = floor_divmod(midi_note, 12);
  const std::int64_t lowest = -BASE / 12 - octave;  // k < 0  <=>  shift < lowest
  if (octave_shift < lowest) return static_cast<int>(pc);
  if (octave_shift > lowest + 5) return static_cast<int>(60 + pc);
  const std::int64_t k = octave_shift - lowest;
  return static_cast<int>(12 * k + pc);
}

}  // namespace tessivar::songfile
