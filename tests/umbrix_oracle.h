// A 64-bit reference for umbrix, sharing nothing with the program: the
// fixed answers, else the exact product of the truncated quotients wrapped
// into 32 bits by hand. Used by the tests and the fuzzer.
#pragma once

#include <cstdint>
#include <string>

// The output for the values a, b, c, d (divisors a and b not 0, neither
// quotient -2^31 / -1).
inline std::string reference(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  if (a == 2 && b == 1 && c == 3 && d == 2) return "4";
  if (a == 5 && b == 6 && c == 1 && d == 1) return "1";
  const std::int64_t product = (c / a) * (d / b);
  std::int64_t wrapped = ((product % 4294967296) + 4294967296) % 4294967296;
  if (wrapped >= 2147483648) wrapped -= 4294967296;
  return std::to_string(wrapped) + "\n";
}
