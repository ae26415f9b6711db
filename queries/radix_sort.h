// Least-significant-digit radix sort, stable, in passes of at most 11 bits.
// Cost: O(items * passes) time, one second buffer of the items' size.
// Tested through the fill and the driver, against std::sort in
// tests/queries_fill_test.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace queries::internal {

// Sorts `items` by the bits [low, low + bits) of `key(x)`, using `spare` as
// the second buffer.
template <typename T, typename KeyOf>
void radixSort(std::vector<T>& items, std::vector<T>& spare, int low, int bits, KeyOf key) {
  const int passes = std::max(1, (bits + 10) / 11);
  const int width = (bits + passes - 1) / passes;
  const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
  spare.resize(items.size());
  std::vector<std::size_t> start(std::size_t{1} << width);
  for (int shift = low; shift < low + passes * width; shift += width) {
    std::fill(start.begin(), start.end(), 0);
    for (const T& x : items) ++start[(key(x) >> shift) & mask];
    std::size_t sum = 0;
    for (std::size_t& s : start) sum += std::exchange(s, sum);
    for (const T& x : items) spare[start[(key(x) >> shift) & mask]++] = x;
    items.swap(spare);
  }
}

}  // namespace queries::internal
