// Filling the trie counters from the numbers, and answers from the counters.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "trie.h"

namespace queries {

// Sweeps one number (0 to 999 999 999; its digits pos..8 count) through the
// trie from node v at depth pos, adding `weight` per counted pair. Requires
// 9 * weight to fit 32 bits.
void rec(std::uint32_t number, NodeId v, int pos, std::int32_t weight);

// The answer of an added pattern key, from the nine counters on its path.
std::int64_t evaluatePattern(std::string_view key, const Path& path);

// The answer of the pattern key with code `code` (keyOf) without a trie:
// its count against each of `numbers` (sorted), plus `zeros` numbers 0.
// For test cases of a few numbers and patterns, where a trie costs more.
std::int64_t countDirectly(std::uint32_t code, std::span<const std::uint32_t> numbers, std::uint32_t zeros);

}  // namespace queries
