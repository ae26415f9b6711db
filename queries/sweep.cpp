// The per-number sweep `rec` and the evaluation of a pattern; and the count
// of a pattern against a few numbers without a trie.
// Cost: one sweep enters at most 1 023 nodes (two children a level) and makes
// at most ten counter additions a node; evaluation reads nine counters; the
// direct count three table reads and two binary searches a pattern, and at
// most nine steps for each number between its least and greatest instance.
// `rec` is the reference the fast fill is checked against
// (tests/queries_fill_test.cpp); the answers are checked against a brute
// force in tests/queries_driver_test.cpp.
#include "sweep.h"

#include <algorithm>
#include <array>

namespace queries {

namespace {

using Digits = std::array<std::uint8_t, keyWidth>;

// `rec` on the number's digits, worked out once: a digit at a position
// known only at run time would take a division at every node.
void sweep(const Digits& digits, NodeId v, int pos, std::int32_t weight) {
  while (v != absent) {
    if (pos == keyWidth) {
      cnt[v] += weight;
      return;
    }
    const int c = digits[static_cast<std::size_t>(pos)];
    const Node node = nodes[static_cast<std::size_t>(v)];
    // Every instance digit below c makes the instance smaller, whatever
    // follows; the children of those digits are the first ones.
    const int below = slotsBelow(node.mask, c);
    for (int k = 0; k < below; ++k) cnt[node.first + k] += weight;
    sweep(digits, child(v, c), pos + 1, weight);
    const NodeId w = child(v, wildcardSlot);
    if (w == absent) return;
    cnt[w] += static_cast<std::int64_t>(c * weight);  // formed in 32 bits, as the contract allows
    v = w;
    ++pos;
  }
}

}  // namespace

void rec(std::uint32_t number, NodeId v, int pos, std::int32_t weight) {
  Digits digits;
#pragma GCC unroll 9
  for (std::size_t k = 0; k < keyWidth; ++k) {
    digits[k] = static_cast<std::uint8_t>(number / pow10[keyWidth - 1 - k] % 10);  // constant divisors
  }
  sweep(digits, v, pos, weight);
}

std::int64_t evaluatePattern(std::string_view key, const Path& path) {
  std::int64_t sum = 0;
  std::int32_t multiplier = 1;
  for (int k = keyWidth - 1; k >= 0; --k) {
    sum += cnt[path[k]] * multiplier;
    if (key[k] == ':') multiplier *= 10;
  }
  return sum;
}

namespace {

// The instances x of the pattern with x <= s, walking both from the first
// digit: where the pattern has a wildcard, every smaller digit counts all
// the instances of the rest (`rest[k]` of them), and the walk goes on with
// s's digit; where it has a smaller digit, all the instances of the rest
// count and the walk ends; a greater digit ends it; reaching the end
// counts the instance equal to s.
std::int64_t countUpTo(const std::array<std::uint8_t, keyWidth>& slots, const std::array<std::uint32_t, keyWidth>& rest,
                       std::uint32_t s) {
  std::int64_t count = 0;
  // Unrolled, each digit's divisor is a constant: a multiplication.
#pragma GCC unroll 9
  for (int k = 0; k < keyWidth; ++k) {
    const auto digit = static_cast<std::uint8_t>(s / pow10[static_cast<std::size_t>(keyWidth - 1 - k)] % 10);
    const std::uint8_t slot = slots[static_cast<std::size_t>(k)];
    if (slot == wildcardSlot) {
      count += std::int64_t{digit} * rest[static_cast<std::size_t>(k)];
    } else if (slot != digit) {
      return count + (slot < digit ? rest[static_cast<std::size_t>(k)] : 0);
    }
  }
  return count + 1;
}

// What three key characters, a base-11 code below 11^3, stand for: their
// least and greatest instance as a number of three digits, and how many
// instances they have.
struct Triple {
  std::uint16_t least, most, instances;
};
constexpr std::uint32_t tripleCodes = slotCount * slotCount * slotCount;
constexpr auto triples = [] {
  std::array<Triple, tripleCodes> table{};
  for (std::uint32_t code = 0; code < tripleCodes; ++code) {
    Triple t{0, 0, 1};
    for (const std::uint32_t slot : {code / (slotCount * slotCount), code / slotCount % slotCount, code % slotCount}) {
      const bool wildcard = slot == wildcardSlot;
      t.least = static_cast<std::uint16_t>(t.least * 10 + (wildcard ? 0 : slot));
      t.most = static_cast<std::uint16_t>(t.most * 10 + (wildcard ? 9 : slot));
      t.instances = static_cast<std::uint16_t>(t.instances * (wildcard ? 10 : 1));
    }
    table[code] = t;
  }
  return table;
}();

}  // namespace

std::int64_t countDirectly(std::uint32_t code, std::span<const std::uint32_t> numbers, std::uint32_t zeros) {
  // The least and greatest instance, three characters at a time: numbers
  // below the least count none, and those from the greatest on count every
  // instance. Often no number lies between, and the count ends there.
  const Triple& high = triples[code / (tripleCodes * tripleCodes)];
  const Triple& middle = triples[code / tripleCodes % tripleCodes];
  const Triple& low = triples[code % tripleCodes];
  const std::uint32_t fewest = (high.least * 1000u + middle.least) * 1000u + low.least;
  const std::uint32_t greatest = (high.most * 1000u + middle.most) * 1000u + low.most;
  const std::uint32_t all = std::uint32_t{high.instances} * middle.instances * low.instances;
  const auto first = std::lower_bound(numbers.begin(), numbers.end(), fewest);
  const auto last = std::lower_bound(first, numbers.end(), greatest);
  if (first == last && zeros == 0) return static_cast<std::int64_t>(numbers.end() - last) * all;

  // The numbers between, and the zeros, walk the pattern digit by digit.
  std::array<std::uint8_t, keyWidth> slots{};
  std::array<std::uint32_t, keyWidth> rest{};  // instances of the characters after k
  std::uint32_t instances = 1;
  // Each slot from the code itself, as keyOf does.
#pragma GCC unroll 9
  for (int k = keyWidth - 1; k >= 0; --k) {
    const auto slot = static_cast<std::uint8_t>(code / pow11[static_cast<std::size_t>(keyWidth - 1 - k)] % slotCount);
    slots[static_cast<std::size_t>(k)] = slot;
    rest[static_cast<std::size_t>(k)] = instances;
    if (slot == wildcardSlot) instances *= 10;
  }
  std::int64_t sum = zeros > 0 ? zeros * countUpTo(slots, rest, 0) : 0;
  for (auto s = first; s != last; ++s) sum += countUpTo(slots, rest, *s);
  return sum + static_cast<std::int64_t>(numbers.end() - last) * all;
}

}  // namespace queries
