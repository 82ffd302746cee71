/*
 * Tests effect_column, which chooses the channel whose effect column a row gives up. A free column
 * wins, taken in the order Noise, Wave, Pulse 2, Pulse 1. In a full row, the effect whose loss
 * harms least gives way. A speed, a jump or a break is never chosen, and a row holding only those
 * throws Error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "base/error.h"
#include "songfile/effect_column.h"
#include "songfile/module.h"

namespace tessivar::songfile {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

// Each cell carries a note and instrument 1, so only the effect and its parameter vary between
// cases.
Cell with(Effect effect, std::uint8_t param = 1) {
  Cell cell;
  cell.note = 24;
  cell.instrument = 1;
  cell.effect = effect;
  cell.param = param;
  return cell;
}

// In full rows, effects give way in the order vibrato, delay, cut, arpeggio, glide. Among the
// other effects, the free-column order of Noise, Wave, Pulse 2 decides.
TEST(EffectColumn, AnEmptyColumnFirstThenTheEffectWhoseLossHarmsLeast) {
  const Cell none;
  const Cell note_alone =
      with(Effect::arpeggio, 0);  // a note with no effect leaves the column free
  const Cell speed = with(Effect::set_speed, 6);
  const Cell jump = with(Effect::position_jump, 1);
  const Cell brk = with(Effect::pattern_break, 1);
  const Cell delay = with(Effect::note_delay, 2);
  const Cell cut = with(Effect::note_cut, 3);
  const Cell vibrato = with(Effect::vibrato, 0x41);
  const Cell arpeggio = with(Effect::arpeggio, 0x37);
  const Cell glide = with(Effect::tone_porta, 9);
  const Cell slide = with(Effect::volume_slide, 2);
  const struct {
    const char* name;
    std::array<Cell, CHANNEL_COUNT> row;  // Pulse 1, Pulse 2, Wave, Noise
    std::size_t chosen;
  } cases[] = {
      {"an empty row: Noise", {none, none, none, none}, NOISE},
      {"Noise and Wave busy: Pulse 2", {none, none, delay, speed}, PULSE_2},
      {"only Pulse 1 free", {note_alone, cut, arpeggio, delay}, PULSE_1},
      {"Wave before the pulses", {cut, cut, none, delay}, WAVE},
      {"full: a vibrato before a delay", {delay, vibrato, cut, delay}, PULSE_2},
      {"full: a delay before a cut", {cut, cut, cut, delay}, NOISE},
      {"full: a cut before an arpeggio", {arpeggio, cut, arpeggio, speed}, PULSE_2},
      {"full: an arpeggio before a glide", {glide, arpeggio, glide, speed}, PULSE_2},
      {"full: of other effects, Noise's order", {slide, glide, slide, brk}, WAVE},
      {"a speed, a jump and a break never give way", {speed, jump, brk, glide}, NOISE},
      {"nor beside a delay", {delay, speed, jump, brk}, PULSE_1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(effect_column(c.row), c.chosen);
  }
  // Every column holds an effect that never gives way, so no channel can be chosen.
  EXPECT_THAT(
      [&] {
        effect_column({speed, jump, brk, speed});
      },
      ThrowsMessage<Error>(HasSubstr("holds a speed, a jump or a break")));
}

}  // namespace
}  // namespace tessivar::songfile
