#include "songfile/driver_clock.h"

#include <array>
#include <cstddef>

namespace tessivar::songfile {

namespace {

// Note code 0 is the tracker's C-3, 65.4 Hz on a pulse channel.
constexpr std::array<std::uint16_t, 72> PERIODS = {
    44,   156,  262,  363,  457,  547,  631,  710,  786,  854,  923,  986,  1046, 1102, 1155,
    1205, 1253, 1297, 1339, 1379, 1417, 1452, 1486, 1517, 1546, 1575, 1602, 1627, 1650, 1673,
    1694, 1714, 1732, 1750, 1767, 1783, 1798, 1812, 1825, 1837, 1849, 1860, 1871, 1881, 1890,
    1899, 1907, 1915, 1923, 1930, 1936, 1943, 1949, 1954, 1959, 1964, 1969, 1974, 1978, 1982,
    1985, 1988, 1992, 1995, 1998, 2001, 2004, 2006, 2009, 2011, 2013, 2015};

}  // namespace

std::uint16_t note_period(int note) {
  // The driver doubles the code in a byte to index its table of words, so codes from 128 on
  // come round to the start; past the table's 72 entries it reads the zeros that follow it.
  const auto index = static_cast<std::size_t>(static_cast<std::uint8_t>(note) & 0x7F);
  return index < PERIODS.size() ? PERIODS[index] : 0;
}

}  // namespace tessivar::songfile
