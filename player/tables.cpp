#include "player/tables.h"

#include <array>
#include <cmath>
#include <string>

#include "base/error.h"

namespace tessivar::player {

namespace {

// Note code 0 is the tracker's C-3, 65.4 Hz on a pulse channel.
constexpr std::array<std::uint16_t, 72> PERIODS = {
    44,   156,  262,  363,  457,  547,  631,  710,  786,  854,  923,  986,  1046, 1102, 1155,
    1205, 1253, 1297, 1339, 1379, 1417, 1452, 1486, 1517, 1546, 1575, 1602, 1627, 1650, 1673,
    1694, 1714, 1732, 1750, 1767, 1783, 1798, 1812, 1825, 1837, 1849, 1860, 1871, 1881, 1890,
    1899, 1907, 1915, 1923, 1930, 1936, 1943, 1949, 1954, 1959, 1964, 1969, 1974, 1978, 1982,
    1985, 1988, 1992, 1995, 1998, 2001, 2004, 2006, 2009, 2011, 2013, 2015};

constexpr double C3_HZ = 65.40639132514966;

}  // namespace

double tick_rate(const songfile::Module& module) {
  if (!module.timer_tempo) return VBLANK_HZ;
  if (module.timer_divider < 0 || module.timer_divider > 255) {
    throw Error("timer divider " + std::to_string(module.timer_divider) + " is outside 0 to 255");
  }
  return TIMER_CLOCK_HZ / static_cast<double>(256 - module.timer_divider);
}

std::uint16_t note_period(int note) {
  // The driver doubles the code in a byte to index its table of words, so codes from 128 on
  // come round to the start; past the table's 72 entries it reads the zeros that follow it.
  const auto index = static_cast<std::size_t>(static_cast<std::uint8_t>(note) & 0x7F);
  return index < PERIODS.size() ? PERIODS[index] : 0;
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
