// Pattern trie of one test case (or batch): nodes numbered level by level,
// each inner node its first child and which slots it has, every node a
// counter `cnt`.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace queries {

using NodeId = std::int32_t;

inline constexpr int keyWidth = 9;
// The bits a number takes: every one is below 10^9, so below 2^30.
inline constexpr int numberBits = 30;
inline constexpr int slotCount = 11;
inline constexpr int wildcardSlot = 10;
inline constexpr NodeId absent = -1;
// Powers of ten: digit k of a nine-digit number is number / pow10[8 - k] % 10.
inline constexpr std::array<std::uint32_t, keyWidth + 1> pow10 = {1,      10,      100,      1000,      10000,
                                                                  100000, 1000000, 10000000, 100000000, 1000000000};

// Powers of eleven: character k of a key code is code / pow11[8 - k] % 11.
inline constexpr std::array<std::uint32_t, keyWidth> pow11 = {1,      11,      121,      1331,     14641,
                                                              161051, 1771561, 19487171, 214358881};

using Row = std::array<NodeId, slotCount>;
using Path = std::array<NodeId, keyWidth>;
// A number or pattern key: nine characters, digits and ':' (a wildcard).
using Key = std::array<char, keyWidth>;

namespace internal {

// An allocator whose vectors leave new elements uninitialised: the nodes
// and counters are written as the trie is built, so zeroing them first
// would only touch new memory twice.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace internal

// A test case's numbers: their reading and their sorts write every one, so
// they are not cleared first either.
using Numbers = std::vector<std::uint32_t, internal::UninitialisedAllocator<std::uint32_t>>;
// A batch's patterns, each its key's code above its index, and the buffer
// that sorts them and then holds their answers: written whole, never
// cleared first.
using Patterns = std::vector<std::uint64_t, internal::UninitialisedAllocator<std::uint64_t>>;

// An inner node (depth 0 to 8): its children are the ids from `first` on,
// one for each slot set in `mask`, in slot order.
struct Node {
  NodeId first;
  std::uint16_t mask;
};

// The root is node 0, then come the nodes of depth 1, of depth 2, and so on,
// each depth in key order, so that a node's children are neighbours; the
// nodes of depth 9, from `firstLeaf` up to `sz`, have no children and no
// entry in `nodes`. Entries past those in use are left from earlier tries.
extern std::vector<Node, internal::UninitialisedAllocator<Node>> nodes;
extern std::vector<std::int64_t, internal::UninitialisedAllocator<std::int64_t>> cnt;
extern NodeId sz;
extern NodeId firstLeaf;
// The first id of each depth, 0 to 9; [10] is sz.
extern std::array<NodeId, keyWidth + 2> firstOfDepth;

// Builds the trie of the keys whose codes (keyOf) are the upper 32 bits of
// `items`, sorted, repeats allowed (the lower bits are the caller's, an
// index say); every counter starts at 0. From sharedBuildFrom keys on, on
// up to `threads` threads, each building the nodes of a stretch of the
// keys; the trie is the same.
void buildTrie(std::span<const std::uint64_t> items, unsigned threads = 1);
extern std::size_t sharedBuildFrom;  // tests lower it
// The same from keys of nine digits and ':' in any order, repeats allowed.
void buildTrieFromKeys(const std::vector<std::string_view>& keys);
// Gives back the node and counter tables, kept otherwise for the next
// test case; the next trie makes them anew.
void releaseTrie();

// How many slots below `slot` a mask has: a table, since a popcount
// instruction is not in every processor that the package runs on.
inline constexpr auto slotsBelowTable = [] {
  std::array<std::array<std::uint8_t, 1 << slotCount>, slotCount> table{};
  for (int slot = 0; slot < slotCount; ++slot) {
    for (unsigned mask = 0; mask < table[0].size(); ++mask) {
      table[static_cast<std::size_t>(slot)][mask] = static_cast<std::uint8_t>(std::popcount(mask & ((1u << slot) - 1)));
    }
  }
  return table;
}();
inline int slotsBelow(std::uint16_t mask, int slot) { return slotsBelowTable[static_cast<std::size_t>(slot)][mask]; }

// The child of inner node v in `slot`, or absent.
inline NodeId child(NodeId v, int slot) {
  const Node node = nodes[static_cast<std::size_t>(v)];
  if ((node.mask >> slot & 1) == 0) return absent;
  return node.first + slotsBelow(node.mask, slot);
}
// Every child of inner node v, by slot.
Row rowOf(NodeId v);
// The nodes after characters 0..k of a key, k = 0..8 (absent past the
// trie).
Path walkPath(std::string_view key);
// The key whose characters are the base-11 digits of `code`, most
// significant first, digit 10 being the wildcard ':'. Codes order keys as
// the trie orders their paths.
Key keyOf(std::uint32_t code);
// The code of a key: keyOf(codeOf(key)) is the key.
std::uint32_t codeOf(std::string_view key);

inline int slotOf(char c) { return c - '0'; }

// How many leading characters the keys of two codes share.
inline int commonPrefix(std::uint32_t a, std::uint32_t b) {
  int length = keyWidth;
  for (; a != b; --length) {
    a /= slotCount;
    b /= slotCount;
  }
  return length;
}

}  // namespace queries
