// Pattern trie: a pool of nodes, each above depth 9 a row of 11 child ids,
// each a counter.
// Cost: add and walkPath take 9 steps; resetTrie is O(1) but for the first
// touch of pool memory beyond that of earlier test cases, which is kept, so
// memory is that of the largest test case (52 bytes a node above depth 9,
// 8 bytes a depth-9 node).
// Tested by tests/queries_trie_test.cpp and through every driver test.
#include "trie.h"

#include <cassert>

namespace queries {

std::vector<Row, internal::UninitialisedAllocator<Row>> nxt;
std::vector<std::int64_t, internal::UninitialisedAllocator<std::int64_t>> cnt;
NodeId sz = 0;
NodeId firstLeaf = 0;
NodeId leafSz = 0;

namespace {

constexpr Row emptyRow = {absent, absent, absent, absent, absent, absent, absent, absent, absent, absent, absent};

// Rows and counters in use before are left over from earlier test cases:
// each is cleared as its id is handed out again, never read before.
NodeId newNode() {
  assert(sz < firstLeaf);
  nxt[sz] = emptyRow;
  cnt[sz] = 0;
  return sz++;
}

NodeId newLeaf() {
  assert(static_cast<std::size_t>(leafSz) < cnt.size());
  cnt[leafSz] = 0;
  return leafSz++;
}

}  // namespace

void resetTrie(std::size_t innerNodes, std::size_t leaves) {
  if (nxt.size() < innerNodes) nxt.resize(innerNodes);
  if (cnt.size() < innerNodes + leaves) cnt.resize(innerNodes + leaves);
  firstLeaf = leafSz = static_cast<NodeId>(innerNodes);
  sz = 0;
  newNode();
}

void add(std::string_view key) {
  assert(key.size() == keyWidth);
  NodeId v = 0;
  for (std::size_t k = 0; k < keyWidth; ++k) {
    NodeId& child = nxt[v][slotOf(key[k])];
    if (child == absent) child = k + 1 == keyWidth ? newLeaf() : newNode();
    v = child;
  }
}

Key keyOf(std::uint32_t code) {
  Key key;
  for (int k = keyWidth - 1; k >= 0; --k, code /= slotCount) key[k] = static_cast<char>('0' + code % slotCount);
  return key;
}

Path walkPath(std::string_view key) {
  Path path{};
  NodeId v = 0;
  for (std::size_t k = 0; k < key.size() && k < path.size(); ++k) {
    v = nxt[v][slotOf(key[k])];
    path[k] = v;
  }
  return path;
}

}  // namespace queries
