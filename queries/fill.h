// Filling the counters of the whole trie from all numbers at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "buckets.h"
#include "trie.h"

namespace queries {

// When the fill changes method; tests set them to take every path.
struct FillThresholds {
  std::size_t sweepBelow = 16;  // lists of at most this many entries go through `rec`
  std::size_t shortRun = 256;   // runs shorter than this on average are merged
  std::size_t denseRatio = 32;  // a merge of this many times fewer entries than values still makes a table
  // A table of fewer numbers than this (at most 2^16) holds 16-bit totals.
  std::uint32_t narrowBelow = 1 << 16;
  // The first digits (0 to 7) by which the root's numbers are indexed for
  // the cuts of the top of the trie; -1: as many as the count makes worth it.
  int indexDigits = -1;
  // Filling on several threads: the subtrees below the nodes of this depth
  // (1 to 9) are shared out, when at least `shareFrom` numbers (distinct
  // values, where values repeat) come in.
  int splitDepth = 3;
  std::size_t shareFrom = 1 << 14;
};
extern FillThresholds fillThresholds;

#ifdef QUERIES_FILL_COUNTS
// What the fill did, depth by depth: counted only in builds that define
// QUERIES_FILL_COUNTS (the benchmark's bench/fill_counts.cpp), and right
// only for a fill on one thread. Each count is of the nodes of that depth.
struct FillCounts {
  struct AtDepth {
    std::uint64_t sparse = 0, dense = 0;  // nodes filled from runs, from a table
    std::uint64_t wildcards = 0;          // wildcard children among them
    std::uint64_t distinct = 0;           // distinct values that reach the wildcard children
    std::uint64_t searched = 0;           // cuts found by binary search
    std::uint64_t lookedUp = 0;           // cuts found in the root's index
    std::uint64_t merged = 0;             // entries merged into a list
    std::uint64_t added = 0;              // entries added into a new table
    std::uint64_t cleared = 0;            // values of the new tables, each cleared and summed
    std::uint64_t summed = 0;             // values of wildcard children's tables, each a sum of ten
    std::uint64_t swept = 0;              // entries swept through `rec` from a node of this depth
  };
  std::array<AtDepth, keyWidth + 1> depth{};
};
extern FillCounts fillCounts;
#endif

// Takes the numbers of a test case for the fills to come: `numbers` (values
// 0 to 999 999 999, sorted here, and read by the fills where they lie, so
// they must stay as they are until the last) plus `extraZeros` numbers 0.
// The total count must fit in 32 bits.
// On up to `threads` threads, where they are many.
void sortNumbers(Numbers& numbers, std::uint32_t extraZeros, unsigned threads = 1);
// The same for numbers already sorted; `distinct` is what sortAndIndex
// gave, where it sorted them.
inline constexpr std::size_t unknownDistinct = SIZE_MAX;
void takeSortedNumbers(std::span<const std::uint32_t> numbers, std::uint32_t extraZeros, unsigned threads = 1,
                       std::size_t distinct = unknownDistinct);
// Sorts the numbers dealt into `buckets` (reset for numberBits bits: each
// slot of the index then lies in one bucket's range) into `numbers`, on up to
// `threads` threads, for takeSortedNumbers: each bucket is indexed for the
// fill as it comes out sorted, while it is in cache, where
// takeSortedNumbers would make passes of its own over them all. Gives how
// many distinct values they hold, takeSortedNumbers' `distinct`.
std::size_t sortAndIndex(internal::Buckets& buckets, Numbers& numbers, unsigned threads);
// Adds to `cnt` exactly what `rec(key, 0, 0, 1)` adds for every number
// that sortNumbers (or takeSortedNumbers) took, on up to `threads` threads;
// the counters are the same whatever their number.
void fillCounters(unsigned threads = 1);
// Both at once.
void fillCounters(Numbers& numbers, std::uint32_t extraZeros, unsigned threads = 1);
// Gives back the fill's scratch memory, which is otherwise kept for the
// next test case; the next fill makes it anew. The numbers taken go too.
void releaseScratch();

}  // namespace queries
