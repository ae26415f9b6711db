// The trie: ids level by level in key order, shared prefixes, separate
// wildcard children, neighbouring children, and the fresh start every trie
// gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sweep.h"  // rec leaves counters behind
#include "trie.h"

namespace {

using namespace queries;

std::vector<NodeId> asVector(const Path& p) { return {p.begin(), p.end()}; }

// The worked example: the root, seven shared nodes, then at depth 8 and at
// depth 9 the two keys' own nodes in key order (the digit 1 before ':').
TEST(Trie, NumbersNodesLevelByLevelInKeyOrder) {
  for (const auto& keys : {std::vector<std::string_view>{"0000000:5", "00000001:"},
                           std::vector<std::string_view>{"00000001:", "0000000:5", "0000000:5"}}) {
    buildTrieFromKeys(keys);
    EXPECT_EQ(sz, 12);
    EXPECT_EQ(firstLeaf, 10);
    EXPECT_EQ(asVector(walkPath("00000001:")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 8, 10}));
    EXPECT_EQ(asVector(walkPath("0000000:5")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 9, 11}));
    EXPECT_EQ(walkPath("000000015")[8], absent);  // not in the trie
  }
}

TEST(Trie, DigitAndWildcardAreSeparateChildren) {
  buildTrieFromKeys({"0000001:0", "000000100"});
  EXPECT_EQ(sz, 12);  // the digit 0 and ':' at depth 8, each with its own depth-9 node
  EXPECT_NE(walkPath("000000100")[7], walkPath("0000001:0")[7]);
}

TEST(Trie, EveryPrefixIsOneNodeNumberedByDepthAndRank) {
  // Against a map of every distinct prefix: the node of a prefix of length d
  // is the first id of depth d plus the prefix's rank among those of its
  // length, and a node's children are neighbours in slot order.
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> keys;
    for (std::size_t i = rng() % 60; i > 0; --i) {
      std::string k;
      for (int p = 0; p < keyWidth; ++p) k += "0129:"[rng() % (round % 2 ? 5 : 3)];
      keys.push_back(k);
    }
    buildTrieFromKeys(std::vector<std::string_view>(keys.begin(), keys.end()));
    // ':' sorts after the digits, as the slots do.
    std::vector<std::map<std::string, NodeId>> prefixes(keyWidth + 1);
    for (const std::string& k : keys) {
      for (int d = 1; d <= keyWidth; ++d)
        prefixes[static_cast<std::size_t>(d)][k.substr(0, static_cast<std::size_t>(d))] = 0;
    }
    NodeId total = 1;
    for (int d = 1; d <= keyWidth; ++d) {
      NodeId rank = 0;
      for (auto& [prefix, id] : prefixes[static_cast<std::size_t>(d)])
        id = firstOfDepth[static_cast<std::size_t>(d)] + rank++;
      total += rank;
    }
    ASSERT_EQ(sz, total);
    ASSERT_EQ(firstLeaf, firstOfDepth[keyWidth]);
    for (const std::string& k : keys) {
      const Path path = walkPath(k);
      for (int d = 1; d <= keyWidth; ++d) {
        ASSERT_EQ(path[static_cast<std::size_t>(d) - 1],
                  prefixes[static_cast<std::size_t>(d)].at(k.substr(0, static_cast<std::size_t>(d))))
            << k;
      }
    }
    for (NodeId v = 0; v < firstLeaf; ++v) {
      NodeId last = absent;
      for (const NodeId c : rowOf(v)) {
        if (c == absent) continue;
        if (last != absent) {
          ASSERT_EQ(c, last + 1) << v;
        }
        last = c;
      }
    }
  }
}

TEST(Trie, EveryTrieStartsAfresh) {
  buildTrieFromKeys({"0000000:5", "123456789"});
  rec(999999999, 0, 0, 1);
  ASSERT_GT(cnt[1], 0);  // the earlier trie leaves counts behind

  buildTrieFromKeys({});
  EXPECT_EQ(sz, 1);
  for (const NodeId c : rowOf(0)) EXPECT_EQ(c, absent);
  buildTrieFromKeys({"0000000:5"});
  EXPECT_EQ(asVector(walkPath("0000000:5")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(walkPath("123456789")[0], absent);  // the old branch is gone
  for (NodeId v = 0; v < sz; ++v) EXPECT_EQ(cnt[v], 0) << v;
}

TEST(Trie, BuiltOnThreadsIsTheSameTrie) {
  // Stretches of keys that start inside a shared prefix, with repeats
  // across their ends, or with fewer keys than threads; the counters of
  // an earlier trie left behind.
  std::mt19937 rng(4);
  const std::size_t saved = sharedBuildFrom;
  sharedBuildFrom = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint64_t> items;
    for (std::size_t i = rng() % (round % 10 == 0 ? 4 : 300); i > 0; --i) {
      std::string k;
      for (int p = 0; p < keyWidth; ++p) k += "0129:"[rng() % (round % 2 ? 5 : 2)];
      items.push_back(std::uint64_t{codeOf(k)} << 32 | i);
    }
    std::sort(items.begin(), items.end());
    buildTrie(items);
    const std::vector<Node> want(nodes.begin(), nodes.begin() + firstLeaf);
    const auto depths = firstOfDepth;
    for (const unsigned threads : {2u, 3u, 8u}) {
      std::fill(cnt.begin(), cnt.end(), 7);
      std::fill(nodes.begin(), nodes.end(), Node{5, 0x7ff});
      buildTrie(items, threads);
      ASSERT_EQ(firstOfDepth, depths) << round;
      for (NodeId v = 0; v < firstLeaf; ++v) {
        ASSERT_EQ(nodes[v].first, want[v].first) << round << ", node " << v << ", " << threads << " threads";
        ASSERT_EQ(nodes[v].mask, want[v].mask) << round << ", node " << v << ", " << threads << " threads";
      }
      for (NodeId v = 0; v < sz; ++v) ASSERT_EQ(cnt[v], 0) << v;
    }
  }
  sharedBuildFrom = saved;
}

}  // namespace
