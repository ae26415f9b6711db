// The per-number sweep `rec` and the evaluation of a pattern; and the count
// of a pattern against a few numbers without a trie.
// Cost: one sweep enters at most 1 023 nodes (two children a level) and makes
// at most ten counter additions a node; evaluation reads nine counters; the
// direct count at most nine steps a number.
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

}  // namespace

std::int64_t countDirectly(std::uint32_t code, std::span<const std::uint32_t> numbers, std::uint32_t zeros) {
  std::array<std::uint8_t, keyWidth> slots{};
  std::array<std::uint32_t, keyWidth> rest{};  // instances of the characters after k
  std::uint32_t instances = 1, least = 0, most = 0;
  // Each slot from the code itself, as keyOf does.
#pragma GCC unroll 9
  for (int k = keyWidth - 1; k >= 0; --k) {
    const auto slot = static_cast<std::uint8_t>(code / pow11[static_cast<std::size_t>(keyWidth - 1 - k)] % slotCount);
    slots[static_cast<std::size_t>(k)] = slot;
    rest[static_cast<std::size_t>(k)] = instances;
    const std::uint32_t place = pow10[static_cast<std::size_t>(keyWidth - 1 - k)];
    least += (slot == wildcardSlot ? 0 : slot) * place;
    most += (slot == wildcardSlot ? 9 : slot) * place;
    if (slot == wildcardSlot) instances *= 10;
  }
  // Numbers below the least instance count none, and those from the
  // greatest on count every instance: only those between need the walk.
  const auto from = std::lower_bound(numbers.begin(), numbers.end(), least);
  const auto to = std::lower_bound(from, numbers.end(), most);
  std::int64_t sum = zeros > 0 ? zeros * countUpTo(slots, rest, 0) : 0;
  for (auto s = from; s != to; ++s) sum += countUpTo(slots, rest, *s);
  return sum + static_cast<std::int64_t>(numbers.end() - to) * instances;
}

}  // namespace queries
