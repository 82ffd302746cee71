#pragma once

#include <cstdint>

namespace tessivar {

// n / d rounded to the nearest integer, exact halves to the even one; n >= 0, d > 0.
inline std::int64_t divide_half_even(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  const std::int64_t r = n % d;
  const std::int64_t rest = d - r;  // r compared with d / 2 without doubling it
  if (r > rest || (r == rest && q % 2 != 0)) return q + 1;
  return q;
}

}  // namespace tessivar
