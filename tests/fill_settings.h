// Every way the counter fill can go, for the tests and the differential
// fuzzer: the defaults; always by `rec`; always merging, into lists only or
// into tables whenever the values allow (of 16-bit totals where they fit,
// or always of 32); never merging; and a mix; the root's numbers indexed
// by their first 3 or 5 digits, or not at all.
#pragma once

#include <string>

#include "fill.h"

inline constexpr queries::FillThresholds fillSettings[] = {
    {},
    {1u << 30, 128, 8},
    {0, 1u << 30, 0, 1 << 16, 3},
    {0, 1u << 30, 1u << 30, 0, 5},
    {0, 1u << 30, 1u << 30, 1 << 16, 0},
    {0, 0, 8, 1 << 16, 3},
    {4, 2, 1},
};

inline std::string describe(const queries::FillThresholds& s) {
  return "sweepBelow " + std::to_string(s.sweepBelow) + ", shortRun " + std::to_string(s.shortRun) + ", denseRatio " +
         std::to_string(s.denseRatio) + ", narrowBelow " + std::to_string(s.narrowBelow) + ", indexDigits " +
         std::to_string(s.indexDigits);
}
