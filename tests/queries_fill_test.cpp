// The fast fill against the reference: per-number `rec` sweeps must leave
// exactly the same counter in every node.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "buckets.h"
#include "fill.h"
#include "fill_settings.h"
#include "sorted.h"
#include "sweep.h"
#include "trie.h"

namespace {

using namespace queries;

// Fills the trie both ways and compares every counter; `zeros` extra
// numbers 0 go to rec as one weighted sweep.
void expectSameCounters(const std::vector<std::string>& patternKeys, std::vector<std::uint32_t> numbers,
                        std::uint32_t zeros, const std::string& label) {
  buildTrieFromKeys(std::vector<std::string_view>(patternKeys.begin(), patternKeys.end()));
  for (std::uint32_t x : numbers) rec(x, 0, 0, 1);
  if (zeros > 0) rec(0, 0, 0, static_cast<std::int32_t>(zeros));
  const auto counters = [] { return std::vector<std::int64_t>(cnt.begin(), cnt.begin() + sz); };
  const std::vector<std::int64_t> expected = counters();
  std::fill(cnt.begin(), cnt.end(), 0);
  Numbers sorted(numbers.begin(), numbers.end());
  fillCounters(sorted, zeros);
  ASSERT_EQ(counters(), expected) << label;
  // Shared out between 2, 3 or 8 threads, split at a depth of 1 to 9: each
  // call takes the next of these settings, so that the many calls of a test
  // go through them all.
  static unsigned call = 0;
  constexpr unsigned threadCounts[] = {2, 3, 8};
  const unsigned threads = threadCounts[call % 3];
  const int depth = 1 + static_cast<int>(call / 3 % keyWidth);
  ++call;
  const FillThresholds saved = fillThresholds;
  fillThresholds.shareFrom = 0;
  fillThresholds.splitDepth = depth;
  std::fill(cnt.begin(), cnt.end(), 0);
  takeSortedNumbers(sorted, zeros, threads);  // indexed on the threads too
  fillCounters(threads);
  ASSERT_EQ(counters(), expected) << label << ", " << threads << " threads split at depth " << depth;
  // Sorted through buckets, each indexed as it comes out sorted.
  const auto buckets = std::make_unique<internal::Buckets>();
  buckets->reset(numberBits);
  for (const std::uint32_t x : numbers) buckets->put(x);
  Numbers dealt;
  const std::size_t distinct = sortAndIndex(*buckets, dealt, threads);
  std::fill(cnt.begin(), cnt.end(), 0);
  takeSortedNumbers(dealt, zeros, threads, distinct);
  fillCounters(threads);
  fillThresholds = saved;
  ASSERT_EQ(counters(), expected) << label << ", sorted and indexed bucket by bucket on " << threads << " threads";
}

// Keys over a few digits and the wildcard, so that paths share prefixes and
// branch at every depth.
std::vector<std::string> randomKeys(std::mt19937& rng, int count, const std::string& alphabet) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    std::string k(keyWidth, '0');
    const int length = std::uniform_int_distribution<int>(1, keyWidth)(rng);
    for (int p = keyWidth - length; p < keyWidth; ++p) {
      k[p] = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    }
    keys.push_back(k);
  }
  return keys;
}

std::vector<std::uint32_t> randomNumbers(std::mt19937& rng, int count, std::uint32_t digitsUpTo) {
  std::vector<std::uint32_t> numbers;
  for (int i = 0; i < count; ++i) {
    std::uint32_t x = 0;
    for (int p = 0; p < keyWidth; ++p) x = x * 10 + std::uniform_int_distribution<std::uint32_t>(0, digitsUpTo)(rng);
    if (rng() % 3 == 0) x %= 1000;  // short numbers: long runs of leading zeros
    numbers.push_back(x);
    if (rng() % 4 == 0) numbers.push_back(x);  // duplicates
  }
  return numbers;
}

// Runs `check` under every setting of the thresholds.
template <typename Check>
void forEverySetting(Check check) {
  const FillThresholds saved = fillThresholds;
  for (const FillThresholds& s : fillSettings) {
    fillThresholds = s;
    check(describe(s));
  }
  fillThresholds = saved;
}

// The small tables under every setting too: with the defaults they only
// take the per-number path.
TEST(Fill, WorkedExampleEmptyCasesAndExtremes) {
  forEverySetting([](const std::string& setting) {
    expectSameCounters({"0000000:5", "00000001:"}, {5, 15, 25}, 0, setting + ", worked example");
    expectSameCounters({}, {}, 0, setting + ", nothing");
    expectSameCounters({"0000000:5"}, {}, 0, setting + ", no numbers");
    expectSameCounters({}, {5, 7}, 0, setting + ", no patterns");
    expectSameCounters({":::::::::"}, {}, 3, setting + ", only missing numbers");
    expectSameCounters({":::::::::", "999999999", "000000000", "99999999:", ":00000000"},
                       {0, 999999999, 999999999, 0, 500000000}, 2, setting + ", extremes");
    // Numbers missing at the end of the input, one or a few, beside mostly
    // distinct numbers (each its own entry) and beside repeated ones.
    const std::vector<std::string> keys = {":::::::::", "000000000", "00000000:", "000000001", "12345678:"};
    for (const std::uint32_t zeros : {1u, 2u, 7u}) {
      const std::string label = setting + ", " + std::to_string(zeros) + " missing";
      expectSameCounters(keys, {3, 123456789, 999999999, 0}, zeros, label + ", distinct numbers");
      expectSameCounters(keys, {3, 3, 3, 123456789, 123456789}, zeros, label + ", repeated numbers");
    }
  });
}

TEST(Fill, SeededRandomTries) {
  forEverySetting([](const std::string& setting) {
    std::mt19937 rng(20261211);
    const std::string alphabets[] = {"0123456789:", "01:", "0:", "9:", "5"};
    for (int round = 0; round < 300; ++round) {
      const std::string& alphabet = alphabets[round % std::size(alphabets)];
      const auto keys = randomKeys(rng, std::uniform_int_distribution<int>(0, 60)(rng), alphabet);
      const auto numbers = randomNumbers(rng, std::uniform_int_distribution<int>(0, 80)(rng), round % 2 ? 9 : 2);
      const std::uint32_t zeros = round % 5 == 0 ? static_cast<std::uint32_t>(rng() % 1000) : 0;
      expectSameCounters(keys, numbers, zeros, setting + ", round " + std::to_string(round));
    }
  });
}

// Long lists take the radix sorts (numbers and sparse merges) and the
// value table (dense merges).
TEST(Fill, LongLists) {
  forEverySetting([](const std::string& setting) {
    std::mt19937 rng(7);
    const auto keys = randomKeys(rng, 2000, "0123:");
    expectSameCounters(keys, randomNumbers(rng, 20000, 4), 5, setting + ", dense");
    expectSameCounters(randomKeys(rng, 300, "0123456789::::"), randomNumbers(rng, 3000, 9), 0, setting + ", sparse");
  });
}

TEST(Fill, TablesOfSixteenBitsUpToTheirLastNumber) {
  // A node of 2^16 - 1 numbers, the most a 16-bit table holds, and one of
  // 2^16, which it cannot: two values, so that the wildcard child of the
  // node 00 merges two runs, short enough for a table.
  forEverySetting([](const std::string& setting) {
    const std::vector<std::string> keys = {"00:::::::", "00:000000", "00:0:::::", "001::::::", "002000000"};
    for (const std::uint32_t numbers : {(1u << 16) - 1, 1u << 16}) {
      std::vector<std::uint32_t> values(numbers, 1000000);
      std::fill(values.begin() + numbers / 3, values.end(), 2000000);
      expectSameCounters(keys, values, 0, setting + ", " + std::to_string(numbers) + " numbers");
    }
  });
}

TEST(RadixSort, SortsStablyByTheChosenBits) {
  // One histogram buffer for all, each sort after the one before.
  std::mt19937_64 rng(5);
  std::vector<std::size_t> counts;
  for (const int bits : {12, 1, 11, 30, 32}) {
    std::vector<std::uint64_t> items(5000), spare;
    const std::uint64_t mask = bits == 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bits + 32)) - 1;
    for (std::uint64_t& x : items) x = rng() & mask;
    std::vector<std::uint64_t> want = items;
    std::stable_sort(want.begin(), want.end(), [](std::uint64_t a, std::uint64_t b) { return a >> 32 < b >> 32; });
    internal::radixSort(items, spare, counts, 32, bits, [](std::uint64_t x) { return x; });
    EXPECT_EQ(items, want) << bits;
  }
}

TEST(Buckets, SortLikeTheStandardSortOnAnyThreadCount) {
  // Lengths around a bucket's own sort (64 items and up take passes) and
  // its blocks, keys over all the bits, keys that all fall in one bucket
  // or in one of its passes' slots, and repeats; one set of buckets for
  // all, each use after the one before.
  std::mt19937 rng(8);
  const auto owner = std::make_unique<internal::Buckets>();  // 40 KiB
  internal::Buckets& buckets = *owner;
  for (const std::size_t size : {0, 1, 63, 64, 1000, 1025, 70001}) {
    for (const int bits : {11, 30, 32}) {
      for (const std::uint32_t spread : {0u, 1u, 1u << 20, 0xffffffffu}) {
        std::vector<std::uint32_t> items(size);
        const std::uint32_t base = static_cast<std::uint32_t>(rng());
        const std::uint64_t top = std::uint64_t{1} << bits;
        for (std::uint32_t& x : items) {
          x = static_cast<std::uint32_t>((base + rng() % (std::uint64_t{spread} + 1)) % top);
        }
        std::vector<std::uint32_t> want = items;
        std::sort(want.begin(), want.end());
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
          buckets.reset(bits);
          for (const std::uint32_t x : items) buckets.put(x);
          std::vector<std::uint32_t> got{7};  // overwritten
          buckets.sortInto(got, threads);
          ASSERT_EQ(got, want) << size << " items of " << bits << " bits, spread " << spread << ", " << threads
                               << " threads";
        }
      }
    }
  }
}

TEST(Buckets, SortKeysInBucketsLikeTheStandardSortOnAnyThreadCount) {
  // Items of a 32-bit key above an index, as the patterns are: keys over
  // all the bits, all in one bucket or in one of its passes' slots, and
  // repeats, whose items may end in any order among themselves.
  std::mt19937 rng(9);
  const auto keyOf = [](std::uint64_t x) { return static_cast<std::uint32_t>(x >> 32); };
  for (const std::size_t size : {0, 1, 63, 64, 1000, 70001}) {
    for (const std::uint32_t spread : {0u, 1u, 1u << 20, 0xffffffffu}) {
      std::vector<std::uint64_t> items(size);
      const std::uint32_t base = static_cast<std::uint32_t>(rng());
      for (std::size_t i = 0; i < size; ++i) {
        const auto key = static_cast<std::uint32_t>(base + rng() % (std::uint64_t{spread} + 1));
        items[i] = std::uint64_t{key} << 32 | i;
      }
      std::vector<std::uint64_t> want = items;
      std::sort(want.begin(), want.end());
      for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        std::vector<std::uint64_t> got = items;
        std::vector<std::uint64_t> spare{7};  // overwritten
        internal::sortInBuckets(got, spare, threads, keyOf);
        ASSERT_TRUE(std::is_sorted(got.begin(), got.end(), [&](auto a, auto b) { return keyOf(a) < keyOf(b); }))
            << size << " items, spread " << spread << ", " << threads << " threads";
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, want) << size << " items, spread " << spread << ", " << threads << " threads";
      }
    }
  }
}

TEST(LowerBound, AgreesWithTheStandardOne) {
  std::mt19937 rng(6);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint32_t> values(rng() % 40);
    for (std::uint32_t& x : values) x = rng() % 50;
    std::sort(values.begin(), values.end());
    const std::uint32_t limit = rng() % 52;
    const std::uint32_t* got =
        internal::lowerBound(values.data(), values.data() + values.size(), limit, [](std::uint32_t x) { return x; });
    ASSERT_EQ(got - values.data(), std::lower_bound(values.begin(), values.end(), limit) - values.begin());
  }
}

// Of 32 and of 16 bits: lengths around the groups of four, of eight and
// of 32, and values whose totals wrap.
template <typename T>
void expectRunningSumsOfTheStandardScan() {
  std::mt19937 rng(7);
  for (std::size_t size = 0; size < 100; ++size) {
    for (const T most : {T{3}, T(~T{0})}) {
      std::vector<T> values(size);
      for (T& x : values) x = static_cast<T>(rng() % (std::uint64_t{most} + 1));
      std::vector<T> want(size);
      std::inclusive_scan(values.begin(), values.end(), want.begin(), [](T a, T b) { return static_cast<T>(a + b); });
      internal::runningSum(values.data(), values.size());
      ASSERT_EQ(values, want) << size << " values of " << sizeof(T) * 8 << " bits";
    }
  }
}

TEST(RunningSum, AgreesWithTheStandardScanAtEveryLengthAndWhereItWraps) {
  expectRunningSumsOfTheStandardScan<std::uint32_t>();
  expectRunningSumsOfTheStandardScan<std::uint16_t>();
#ifdef TASKS_AVX512
  // The path for processors without AVX-512BW, on one that has it too.
  const bool wide = internal::wideVectors;
  internal::wideVectors = false;
  expectRunningSumsOfTheStandardScan<std::uint16_t>();
  internal::wideVectors = wide;
#endif
}

}  // namespace
