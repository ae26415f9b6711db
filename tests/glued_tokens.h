// Random inputs for comparing a reader with the standard library's: tokens
// joined by random separators, the empty one included, so that counts,
// words and junk come glued together as well as apart.
#pragma once

#include <random>
#include <span>
#include <string>

inline std::string gluedTokens(std::mt19937& rng, std::span<const char* const> tokens,
                               std::span<const char* const> separators, std::size_t fewest, std::size_t most) {
  std::string input;
  for (std::size_t i = fewest + rng() % (most - fewest + 1); i > 0; --i) {
    input += tokens[rng() % tokens.size()];
    input += separators[rng() % separators.size()];
  }
  return input;
}
