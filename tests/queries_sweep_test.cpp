// The per-number sweep and the evaluation on the worked example, and what
// a sweep must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sweep.h"
#include "trie.h"

namespace {

using namespace queries;

TEST(Sweep, WorkedExampleCounters) {
  buildTrieFromKeys({"0000000:5", "00000001:"});
  for (const std::uint32_t number : {5u, 15u, 25u}) rec(number, 0, 0, 1);
  const struct {
    const char* key;
    std::vector<std::int64_t> counters;
    std::int64_t answer;
  } cases[] = {
      {"0000000:5", {0, 0, 0, 0, 0, 0, 0, 3, 3}, 6},
      {"00000001:", {0, 0, 0, 0, 0, 0, 0, 1, 6}, 16},
  };
  for (const auto& c : cases) {
    const Path path = walkPath(c.key);
    std::vector<std::int64_t> counters;
    for (NodeId v : path) counters.push_back(cnt[v]);
    EXPECT_EQ(counters, c.counters) << c.key;
    EXPECT_EQ(evaluatePattern(c.key, path), c.answer) << c.key;
  }
}

TEST(Sweep, WithoutPatternsNoCounterChanges) {
  // An earlier trie's nodes are unreachable from an empty one: a sweep
  // enters only the root and changes no counter, old or new.
  buildTrieFromKeys({"0000000:5", "123456789"});
  buildTrieFromKeys({});
  const std::vector<std::int64_t> before(cnt.begin(), cnt.end());
  for (const std::uint32_t number : {0u, 5u, 123456789u, 999999999u}) rec(number, 0, 0, 1);
  EXPECT_EQ(std::vector<std::int64_t>(cnt.begin(), cnt.end()), before);
}

TEST(Sweep, WeightsAndStartingDeeper) {
  // A weight counts as that many sweeps, and a sweep from a node at depth
  // pos adds what the full sweep adds below it: the digits before pos are
  // not looked at.
  const auto counters = [](auto sweep) {
    buildTrieFromKeys({"0000000:5", "00000001:", "::::::::9"});
    sweep();
    return std::vector<std::int64_t>(cnt.begin(), cnt.begin() + sz);
  };
  EXPECT_EQ(counters([] { rec(15, 0, 0, 3); }), counters([] {
              for (int i = 0; i < 3; ++i) rec(15, 0, 0, 1);
            }));
  // 0000000 leads to node 7 (depth 7); a number with other leading digits
  // swept from there counts as 000000015 does.
  const NodeId depth7 = walkPath("0000000:5")[6];
  EXPECT_EQ(counters([&] { rec(999999915, depth7, 7, 1); }), counters([&] { rec(15, depth7, 7, 1); }));
}

}  // namespace
