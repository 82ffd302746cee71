#include "player/tables.h"

#include <cmath>
#include <string>

#include "base/error.h"

namespace tessivar::player {

namespace {

constexpr double C3_HZ = 65.40639132514966;

}  // namespace

double tick_rate(const songfile::Module& module) {
  if (!module.timer_tempo) return VBLANK_HZ;
  if (module.timer_divider < 0 || module.timer_divider > 255) {
    throw Error("timer divider " + std::to_string(module.timer_divider) + " is outside 0 to 255");
  }
  return TIMER_CLOCK_HZ / static_cast<double>(256 - module.timer_divider);
}

int note_of_period(std::uint16_t period) {
  return static_cast<int>(std::lround(12.0 * std::log2(pulse_hz(period) / C3_HZ)));
}

double pulse_hz(std::uint16_t period) {
  return 131072.0 / (2048 - (period & 0x7FF));
}

double wave_hz(std::uint16_t period) {
  return 65536.0 / (2048 - (period & 0x7FF));
}

std::uint8_t noise_poly(int note) {
  // Low notes get long shifts: the code counts down from 63, and past 7 its two low bits pick
  // the divisor 4..7 and the rest the shift. The shift's byte is nibble-swapped into place, so
  // for codes above 63 its high bits land in the divisor's.
  const auto a = static_cast<std::uint8_t>(63 - note);
  if (a < 7) return a;
  const auto shift = static_cast<std::uint8_t>((a >> 2) - 1);
  const auto swapped = static_cast<std::uint8_t>(shift << 4 | shift >> 4);
  return static_cast<std::uint8_t>(((a & 3) + 4) | swapped);
}

double noise_clock_hz(std::uint8_t poly) {
  const int shift = poly >> 4;
  if (shift >= 14) return 0.0;
  const int code = poly & 7;
  const double divisor = code == 0 ? 0.5 : code;
  return 262144.0 / (divisor * static_cast<double>(1 << shift));
}

}  // namespace tessivar::player
