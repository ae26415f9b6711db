// Three general helpers on sorted data: a least-significant-digit radix
// sort, a branch-free binary search, and running totals (of 32 or 16 bits;
// those of 16, 32 at a time where the processor has AVX-512BW).
// Cost: the sort O(items * passes), in passes of at most 11 bits, with one
// second buffer of the items' size; the search O(log n); the totals O(n).
// Tested against std::stable_sort, std::lower_bound and
// std::inclusive_scan in tests/queries_fill_test.cpp, and through the fill
// and the driver.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// As in input.h: SSE2 unless the build asks for the scalar paths.
#if defined(__SSE2__) && !defined(TASKS_SCALAR)
#define TASKS_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && !defined(TASKS_SCALAR)
#define TASKS_AVX512 1
#include <immintrin.h>
#endif

namespace queries::internal {

// The key of an item that is its own key. An object, not a function: the
// sorts it is handed to then inline it, where they would call a
// function's address for every item.
inline constexpr auto itself = [](std::uint32_t x) { return x; };

// Sorts `items` by the bits [low, low + bits) of `key(x)`, using `spare` as
// the second buffer and `start` for the histograms (both kept by a caller
// that sorts often, so that a sort allocates nothing).
template <typename Vector, typename KeyOf>
void radixSort(Vector& items, Vector& spare, std::vector<std::size_t>& start, int low, int bits, KeyOf key) {
  using T = typename Vector::value_type;
  const int passes = std::max(1, (bits + 10) / 11);
  const int width = (bits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << width;
  const std::uint64_t mask = buckets - 1;
  // Every pass's histogram in one read of the items.
  start.assign(buckets * static_cast<std::size_t>(passes), 0);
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
// sum of values[0..x], modulo 2^32 (or 2^16).
inline void runningSum(std::uint32_t* values, std::size_t size) {
  std::size_t x = 0;
#ifdef TASKS_SSE2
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

#ifdef TASKS_AVX512
// Whether the paths written for AVX-512BW run: where the processor has
// it. Tests turn them off, to check the others on such a processor too.
inline bool wideVectors = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") != 0;
}();

// Thirty-two at a time where the processor has AVX-512BW: within the 32 by
// five shifted additions, then the total before them; up to the last whole
// 32, which it gives.
__attribute__((target("avx512f,avx512bw"))) inline std::size_t runningSum32(std::uint16_t* values, std::size_t size) {
  alignas(64) static constexpr std::array<std::uint16_t, 32> lanes = [] {
    std::array<std::uint16_t, 32> a{};
    for (std::uint16_t i = 0; i < 32; ++i) a[i] = i;
    return a;
  }();
  const __m512i lane = _mm512_load_si512(lanes.data());
  // For each shift by 1, 2, 4, 8, 16: the lane each lane adds.
  const __m512i by1 = _mm512_sub_epi16(lane, _mm512_set1_epi16(1));
  const __m512i by2 = _mm512_sub_epi16(lane, _mm512_set1_epi16(2));
  const __m512i by4 = _mm512_sub_epi16(lane, _mm512_set1_epi16(4));
  const __m512i by8 = _mm512_sub_epi16(lane, _mm512_set1_epi16(8));
  const __m512i by16 = _mm512_sub_epi16(lane, _mm512_set1_epi16(16));
  const __m512i last = _mm512_set1_epi16(31);
  __m512i before = _mm512_setzero_si512();
  std::size_t x = 0;
  for (; x + 32 <= size; x += 32) {
    __m512i v = _mm512_loadu_si512(values + x);
    v = _mm512_add_epi16(v, _mm512_maskz_permutexvar_epi16(0xfffffffeu, by1, v));
    v = _mm512_add_epi16(v, _mm512_maskz_permutexvar_epi16(0xfffffffcu, by2, v));
    v = _mm512_add_epi16(v, _mm512_maskz_permutexvar_epi16(0xfffffff0u, by4, v));
    v = _mm512_add_epi16(v, _mm512_maskz_permutexvar_epi16(0xffffff00u, by8, v));
    v = _mm512_add_epi16(v, _mm512_maskz_permutexvar_epi16(0xffff0000u, by16, v));
    v = _mm512_add_epi16(v, before);
    _mm512_storeu_si512(values + x, v);
    before = _mm512_permutexvar_epi16(last, v);
  }
  return x;
}
#endif

inline void runningSum(std::uint16_t* values, std::size_t size) {
  std::size_t x = 0;
#ifdef TASKS_AVX512
  if (wideVectors) x = runningSum32(values, size);
#endif
#ifdef TASKS_SSE2
  // Eight at a time, as above by three shifted additions.
  __m128i before = _mm_set1_epi16(static_cast<short>(x > 0 ? values[x - 1] : 0));
  for (; x + 8 <= size; x += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi16(v, before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x), v);
    before = _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0xff), 0xff);
  }
#endif
  for (x = std::max<std::size_t>(x, 1); x < size; ++x)
    values[x] = static_cast<std::uint16_t>(values[x] + values[x - 1]);
}

}  // namespace queries::internal
