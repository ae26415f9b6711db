// General helpers on sorted data: a least-significant-digit radix sort, a
// bucket sort for long lists of numbers that shares out among threads, a
// branch-free binary search, and running totals.
// Cost: the sorts O(items * passes), in passes of at most 11 bits, with one
// second buffer of the items' size (the bucket sort also 24 KiB a thread);
// the search O(log n); the totals O(n).
// Tested against std::stable_sort, std::sort, std::lower_bound and
// std::inclusive_scan in tests/queries_fill_test.cpp, and through the fill
// and the driver.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "threads.h"

namespace queries::internal {

// Sorts `items` by the bits [low, low + bits) of `key(x)`, using `spare` as
// the second buffer.
template <typename T, typename KeyOf>
void radixSort(std::vector<T>& items, std::vector<T>& spare, int low, int bits, KeyOf key) {
  const int passes = std::max(1, (bits + 10) / 11);
  const int width = (bits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << width;
  const std::uint64_t mask = buckets - 1;
  // Every pass's histogram in one read of the items.
  std::vector<std::size_t> start(buckets * static_cast<std::size_t>(passes));
  for (const T& x : items) {
    const std::uint64_t k = static_cast<std::uint64_t>(key(x)) >> low;
    for (int p = 0; p < passes; ++p) ++start[static_cast<std::size_t>(p) * buckets + ((k >> (p * width)) & mask)];
  }
  spare.resize(items.size());
  for (int p = 0; p < passes; ++p) {
    std::size_t* const first = start.data() + static_cast<std::size_t>(p) * buckets;
    std::size_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) sum += std::exchange(first[b], sum);
    const int shift = low + p * width;
    for (const T& x : items) spare[first[(static_cast<std::uint64_t>(key(x)) >> shift) & mask]++] = x;
    items.swap(spare);
  }
}

// Sorts `items`, each below 2^bits (bits 12 to 32), on up to `threads`
// threads, with `spare` as the second buffer. A first pass deals the items
// into 1024 buckets by their top ten bits, each thread a stretch of the
// items; then the buckets, shared out among the threads as they come free,
// are sorted by the rest of the bits. Only the first pass strays over all
// the memory: a bucket of a long list fits in cache, where radixSort's
// every pass would spread its writes over all of the list.
inline void bucketSort(std::vector<std::uint32_t>& items, std::vector<std::uint32_t>& spare, int bits,
                       unsigned threads) {
  constexpr int topBits = 10;
  constexpr std::size_t buckets = std::size_t{1} << topBits;
  const int shift = bits - topBits;
  const int passes = (shift + 10) / 11;
  const int width = (shift + passes - 1) / passes;
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  const std::size_t n = items.size();
  spare.resize(n);
  const auto stretch = [n, threads](unsigned k) { return n / threads * k + std::min<std::size_t>(k, n % threads); };
  // Per thread and bucket: its count, then where its next item goes.
  std::vector<std::size_t> at(buckets * threads);
  forEachThread(threads, [&](unsigned k) {
    std::size_t* const count = at.data() + buckets * k;
    for (std::size_t i = stretch(k); i < stretch(k + 1); ++i) ++count[items[i] >> shift];
  });
  std::vector<std::size_t> start(buckets + 1);
  std::size_t sum = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    start[b] = sum;
    for (unsigned k = 0; k < threads; ++k) sum += std::exchange(at[buckets * k + b], sum);
  }
  start[buckets] = n;
  forEachThread(threads, [&](unsigned k) {
    std::size_t* const next = at.data() + buckets * k;
    for (std::size_t i = stretch(k); i < stretch(k + 1); ++i) spare[next[items[i] >> shift]++] = items[i];
  });
  // Each bucket from `spare` back into `items`, by ping-pong passes.
  std::atomic<std::size_t> nextBucket{0};
  forEachThread(threads, [&](unsigned) {
    std::vector<std::size_t> counts(std::size_t{mask + 1} * static_cast<std::size_t>(passes));
    for (std::size_t b; (b = nextBucket.fetch_add(1, std::memory_order_relaxed)) < buckets;) {
      std::uint32_t* from = spare.data() + start[b];
      std::uint32_t* to = items.data() + start[b];
      const std::size_t size = start[b + 1] - start[b];
      std::fill(counts.begin(), counts.end(), 0);
      for (std::size_t i = 0; i < size; ++i) {
        for (int p = 0; p < passes; ++p)
          ++counts[(mask + 1) * static_cast<std::size_t>(p) + ((from[i] >> (p * width)) & mask)];
      }
      for (int p = 0; p < passes; ++p) {
        std::size_t* const next = counts.data() + (mask + 1) * static_cast<std::size_t>(p);
        std::size_t total = 0;
        for (std::size_t v = 0; v <= mask; ++v) total += std::exchange(next[v], total);
        for (std::size_t i = 0; i < size; ++i) to[next[(from[i] >> (p * width)) & mask]++] = from[i];
        std::swap(from, to);
      }
      if (from != items.data() + start[b]) std::copy(from, from + size, items.data() + start[b]);
    }
  });
}

// The first of [from, to) whose `key` is at least `limit`, the keys rising.
// Branch-free: which half the search goes on in is as good as random.
template <typename T, typename KeyOf>
const T* lowerBound(const T* from, const T* to, std::uint32_t limit, KeyOf key) {
  std::size_t length = static_cast<std::size_t>(to - from);
  if (length == 0) return from;
  while (length > 1) {
    const std::size_t half = length / 2;
    // A product, not a choice: compilers make a choice of two pointers a
    // branch, which would guess wrong half the time.
    from += static_cast<std::size_t>(key(from[half - 1]) < limit) * half;
    length -= half;
  }
  return from + (key(*from) < limit);
}

// Turns values[0..size) into their running totals, values[x] becoming the
// sum of values[0..x], modulo 2^32.
inline void runningSum(std::uint32_t* values, std::size_t size) {
  std::size_t x = 0;
#ifdef __SSE2__
  // Four at a time: within a group by two shifted additions, then the total
  // before the group added to all four; the chain from one value to the
  // next is then a quarter as long.
  __m128i before = _mm_setzero_si128();
  for (; x + 4 <= size; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi32(v, before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x), v);
    before = _mm_shuffle_epi32(v, 0xff);
  }
#endif
  for (x = std::max<std::size_t>(x, 1); x < size; ++x) values[x] += values[x - 1];
}

}  // namespace queries::internal
