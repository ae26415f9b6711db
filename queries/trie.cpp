// Pattern trie: nodes numbered level by level, built at once from sorted
// key codes. An inner node is 8 bytes (first child, slot mask) and every
// node a counter of 8: 16 bytes an inner node, 8 a node of depth 9.
// Cost: buildTrie two passes over the keys, 9 steps a key at most, each
// pass shared out between threads by stretches of keys; child() a table
// lookup; walkPath 9 steps. Memory is that of the largest trie of the run,
// kept for the next.
// Tested by tests/queries_trie_test.cpp (the trie built on threads against
// the one built on one) and through every driver test.
#include "trie.h"

#include <algorithm>
#include <cassert>

#include "threads.h"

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

using Depths = std::array<NodeId, keyWidth + 2>;

std::uint32_t codeAt(std::span<const std::uint64_t> items, std::size_t j) {
  return static_cast<std::uint32_t>(items[j] >> 32);
}

// The nodes that keys [begin, end) make, [d + 1] those of depth d: each
// key one at every depth past the prefix it shares with the key before it;
// a repeat shares all nine characters and makes none.
Depths countNodes(std::span<const std::uint64_t> items, std::size_t begin, std::size_t end) {
  Depths made{};
  for (std::size_t j = begin; j < end; ++j) {
    const int shared = j == 0 ? 0 : commonPrefix(codeAt(items, j), codeAt(items, j - 1));
    for (int d = shared + 1; d <= keyWidth; ++d) ++made[static_cast<std::size_t>(d) + 1];
  }
  return made;
}

// A child added to a node that an earlier stretch of keys made.
struct Added {
  NodeId parent;
  int slot;
};

// Makes the nodes of keys [begin, end), at each depth d with the ids from
// id[d] on; nodes below id[d] (the root, when id[0] is 1) are an earlier
// stretch's: the children added to them go to `later`. Such a node lies on
// the path of the key before `begin`, and its first child is its own
// stretch's.
void makeNodes(std::span<const std::uint64_t> items, std::size_t begin, std::size_t end, Depths id,
               std::vector<Added>& later) {
  const Depths first = id;
  std::array<NodeId, keyWidth + 1> path{};  // the nodes of the last key, by depth
  std::array<int, keyWidth> before{};
  if (begin > 0) {
    // The nodes of the key before: the last ones made at each depth.
    before = slotsOf(codeAt(items, begin - 1));
    for (std::size_t d = 1; d <= keyWidth; ++d) path[d] = id[d] - 1;
  }
  for (std::size_t j = begin; j < end; ++j) {
    const std::array<int, keyWidth> slots = slotsOf(codeAt(items, j));
    for (int d = j == 0 ? 1 : sharedLength(slots, before) + 1; d <= keyWidth; ++d) {
      const auto depth = static_cast<std::size_t>(d);
      const NodeId node = id[depth]++;
      const NodeId parent = path[depth - 1];
      const int slot = slots[depth - 1];
      if (parent < first[depth - 1]) {
        later.push_back({parent, slot});
      } else {
        Node& p = nodes[static_cast<std::size_t>(parent)];
        if (p.mask == 0) p.first = node;
        p.mask = static_cast<std::uint16_t>(p.mask | 1u << slot);
      }
      if (d < keyWidth) nodes[static_cast<std::size_t>(node)] = {absent, 0};
      cnt[static_cast<std::size_t>(node)] = 0;
      path[depth] = node;
    }
    before = slots;
  }
}

}  // namespace

void buildTrie(std::span<const std::uint64_t> items, unsigned threads) {
  // The keys in stretches, four a thread, which the threads claim in turn:
  // one that runs slower, or starts late, takes fewer.
  const unsigned used = items.size() >= sharedBuildFrom ? std::max(1u, threads) : 1;
  const std::size_t parts = used == 1 ? 1 : std::size_t{4} * used;
  const auto stretch = [&](std::size_t k) { return items.size() / parts * k + std::min(k, items.size() % parts); };
  std::vector<Depths> made(parts);
  forEachPart("count nodes", static_cast<unsigned>(parts), used,
              [&](unsigned k) { made[k] = countNodes(items, stretch(k), stretch(k + 1)); });
  Depths total{};
  for (const Depths& m : made) {
    for (std::size_t d = 0; d < total.size(); ++d) total[d] += m[d];
  }
  firstOfDepth[0] = 0;
  firstOfDepth[1] = 1;  // after the root
  for (std::size_t d = 2; d < firstOfDepth.size(); ++d) firstOfDepth[d] = firstOfDepth[d - 1] + total[d];
  firstLeaf = firstOfDepth[keyWidth];
  sz = firstOfDepth[keyWidth + 1];
  if (nodes.size() < static_cast<std::size_t>(firstLeaf)) nodes.resize(static_cast<std::size_t>(firstLeaf));
  if (cnt.size() < static_cast<std::size_t>(sz)) cnt.resize(static_cast<std::size_t>(sz));

  // Each stretch's first id at each depth follows those of the stretches
  // before it; the root is the first stretch's.
  std::vector<Depths> first(parts);
  for (std::size_t k = 0; k < parts; ++k) {
    for (std::size_t d = 1; d <= keyWidth; ++d)
      first[k][d] = k == 0 ? firstOfDepth[d] : first[k - 1][d] + made[k - 1][d + 1];
    first[k][0] = k == 0 ? 0 : 1;
  }
  nodes[0] = {absent, 0};
  cnt[0] = 0;
  std::vector<std::vector<Added>> later(parts);
  forEachPart("make nodes", static_cast<unsigned>(parts), used,
              [&](unsigned k) { makeNodes(items, stretch(k), stretch(k + 1), first[k], later[k]); });
  for (const std::vector<Added>& part : later) {
    for (const Added& a : part) {
      Node& p = nodes[static_cast<std::size_t>(a.parent)];
      p.mask = static_cast<std::uint16_t>(p.mask | 1u << a.slot);
    }
  }
}

void buildTrieFromKeys(const std::vector<std::string_view>& keys) {
  std::vector<std::uint64_t> codes(keys.size());
  std::transform(keys.begin(), keys.end(), codes.begin(),
                 [](std::string_view key) { return std::uint64_t{codeOf(key)} << 32; });
  std::sort(codes.begin(), codes.end());
  buildTrie(codes);
}

std::size_t sharedBuildFrom = std::size_t{1} << 16;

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

void releaseTrie() {
  decltype(nodes)().swap(nodes);
  decltype(cnt)().swap(cnt);
  sz = firstLeaf = 0;
}

}  // namespace queries
