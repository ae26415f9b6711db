// Pattern trie: nodes numbered level by level, built at once from sorted
// key codes. An inner node is 8 bytes (first child, slot mask) and every
// node a counter of 8: 16 bytes an inner node, 8 a node of depth 9.
// Cost: buildTrie two passes over the keys, 9 steps a key at most;
// child() a table lookup; walkPath 9 steps. Memory is that of the largest trie
// of the run, kept for the next.
// Tested by tests/queries_trie_test.cpp and through every driver test.
#include "trie.h"

#include <algorithm>
#include <cassert>

namespace queries {

std::vector<Node, internal::UninitialisedAllocator<Node>> nodes;
std::vector<std::int64_t, internal::UninitialisedAllocator<std::int64_t>> cnt;
NodeId sz = 0;
NodeId firstLeaf = 0;
std::array<NodeId, keyWidth + 2> firstOfDepth{};

namespace {

// The characters (slots) of a key code, most significant first.
std::array<int, keyWidth> slotsOf(std::uint32_t code) {
  std::array<int, keyWidth> slots{};
  for (int k = keyWidth - 1; k >= 0; --k, code /= slotCount) slots[static_cast<std::size_t>(k)] = code % slotCount;
  return slots;
}

// How many leading characters two keys share.
int sharedLength(const std::array<int, keyWidth>& a, const std::array<int, keyWidth>& b) {
  int k = 0;
  while (k < keyWidth && a[static_cast<std::size_t>(k)] == b[static_cast<std::size_t>(k)]) ++k;
  return k;
}

}  // namespace

void buildTrie(std::span<const std::uint64_t> items) {
  const auto code = [items](std::size_t j) { return static_cast<std::uint32_t>(items[j] >> 32); };
  // Each key makes one node at every depth past the prefix it shares with
  // the key before it; a repeat shares all nine characters and makes none.
  std::array<NodeId, keyWidth + 2> next{};  // next id per depth
  for (std::size_t j = 0; j < items.size(); ++j) {
    const int shared = j == 0 ? 0 : commonPrefix(code(j), code(j - 1));
    for (int d = shared + 1; d <= keyWidth; ++d) ++next[static_cast<std::size_t>(d) + 1];
  }
  next[0] = 0;
  next[1] = 1;  // after the root
  for (std::size_t d = 2; d < next.size(); ++d) next[d] += next[d - 1];
  firstOfDepth = next;
  firstLeaf = next[keyWidth];
  sz = next[keyWidth + 1];
  if (nodes.size() < static_cast<std::size_t>(firstLeaf)) nodes.resize(static_cast<std::size_t>(firstLeaf));
  if (cnt.size() < static_cast<std::size_t>(sz)) cnt.resize(static_cast<std::size_t>(sz));

  std::array<NodeId, keyWidth + 1> path{};  // the nodes of the last key, by depth
  std::array<int, keyWidth> before{};
  nodes[0] = {absent, 0};
  cnt[0] = 0;
  for (std::size_t j = 0; j < items.size(); ++j) {
    const std::array<int, keyWidth> slots = slotsOf(code(j));
    for (int d = j == 0 ? 1 : sharedLength(slots, before) + 1; d <= keyWidth; ++d) {
      const NodeId id = next[static_cast<std::size_t>(d)]++;
      Node& parent = nodes[static_cast<std::size_t>(path[static_cast<std::size_t>(d) - 1])];
      if (parent.mask == 0) parent.first = id;
      parent.mask = static_cast<std::uint16_t>(parent.mask | 1u << slots[static_cast<std::size_t>(d) - 1]);
      if (d < keyWidth) nodes[static_cast<std::size_t>(id)] = {absent, 0};
      cnt[static_cast<std::size_t>(id)] = 0;
      path[static_cast<std::size_t>(d)] = id;
    }
    before = slots;
  }
}

void buildTrieFromKeys(const std::vector<std::string_view>& keys) {
  std::vector<std::uint64_t> codes(keys.size());
  std::transform(keys.begin(), keys.end(), codes.begin(),
                 [](std::string_view key) { return std::uint64_t{codeOf(key)} << 32; });
  std::sort(codes.begin(), codes.end());
  buildTrie(codes);
}

Row rowOf(NodeId v) {
  Row row;
  row.fill(absent);
  const Node node = nodes[static_cast<std::size_t>(v)];
  NodeId id = node.first;
  for (unsigned bits = node.mask; bits != 0; bits &= bits - 1)
    row[static_cast<std::size_t>(std::countr_zero(bits))] = id++;
  return row;
}

Key keyOf(std::uint32_t code) {
  Key key;
  // Each character from the code itself, by a constant divisor (a
  // multiplication): nine short chains, not one long one.
#pragma GCC unroll 9
  for (std::size_t k = 0; k < keyWidth; ++k) {
    key[k] = static_cast<char>('0' + code / pow11[keyWidth - 1 - k] % slotCount);
  }
  return key;
}

std::uint32_t codeOf(std::string_view key) {
  assert(key.size() == keyWidth);
  std::uint32_t code = 0;
  for (const char c : key) code = code * slotCount + static_cast<std::uint32_t>(slotOf(c));
  return code;
}

Path walkPath(std::string_view key) {
  Path path{};
  NodeId v = 0;
  for (std::size_t k = 0; k < key.size() && k < path.size(); ++k) {
    v = v == absent ? absent : child(v, slotOf(key[k]));
    path[k] = v;
  }
  return path;
}

}  // namespace queries
