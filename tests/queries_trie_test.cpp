// The trie on the worked examples: ids, shared prefixes, separate wildcard
// children, and the fresh start every test case gets.
#include <gtest/gtest.h>

#include <vector>

#include "sweep.h"  // rec leaves counters behind
#include "trie.h"

namespace {

using namespace queries;

std::vector<NodeId> asVector(const Path& p) { return {p.begin(), p.end()}; }

// Nodes above depth 9 take ids from 1 in creation order; depth-9 nodes,
// which have no row, take theirs from the first id past that room.
TEST(Trie, AssignsIdsInCreationOrderAndSharesPrefixes) {
  resetTrie(20, 5);
  add("0000000:5");
  EXPECT_EQ(sz, 9);
  EXPECT_EQ(leafSz, 21);
  EXPECT_EQ(asVector(walkPath("0000000:5")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 8, 20}));
  add("00000001:");
  EXPECT_EQ(sz, 10);
  EXPECT_EQ(leafSz, 22);
  EXPECT_EQ(asVector(walkPath("00000001:")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 9, 21}));
  add("0000000:5");  // already there: creates nothing, walks the same path
  EXPECT_EQ(sz, 10);
  EXPECT_EQ(leafSz, 22);
  EXPECT_EQ(asVector(walkPath("0000000:5")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 8, 20}));
}

TEST(Trie, DigitAndWildcardAreSeparateChildren) {
  resetTrie(20, 5);
  add("0000001:0");
  add("000000100");
  EXPECT_EQ(sz, 10);      // the digit 0 at depth 8...
  EXPECT_EQ(leafSz, 22);  // ...and its own depth-9 node
  EXPECT_NE(walkPath("000000100")[7], walkPath("0000001:0")[7]);
}

TEST(Trie, EveryTestCaseStartsAfresh) {
  resetTrie(30, 5);
  add("0000000:5");
  add("123456789");
  rec(999999999, 0, 0, 1);
  ASSERT_GT(cnt[1], 0);  // the earlier test case leaves counts behind

  resetTrie(20, 5);
  EXPECT_EQ(sz, 1);
  for (NodeId child : nxt[0]) EXPECT_EQ(child, absent);  // no pattern: no children
  add("0000000:5");
  EXPECT_EQ(asVector(walkPath("0000000:5")), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 7, 8, 20}));
  EXPECT_EQ(cnt[20], 0);
  for (NodeId v = 0; v < sz; ++v) {
    EXPECT_EQ(cnt[v], 0) << v;
    for (int s = 0; s < slotCount; ++s) {
      // Only the path of 0000000:5: the old 123456789 branch is gone.
      EXPECT_EQ(nxt[v][s] != absent, s == (v == 7 ? wildcardSlot : v == 8 ? 5 : 0)) << v << " " << s;
    }
  }
}

}  // namespace
