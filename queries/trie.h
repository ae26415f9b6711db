// Pattern trie of one test case: child rows `nxt`, counters `cnt`, next ids `sz` and `leafSz`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace queries {

using NodeId = std::int32_t;

inline constexpr int keyWidth = 9;
inline constexpr int slotCount = 11;
inline constexpr int wildcardSlot = 10;
inline constexpr NodeId absent = -1;
// Powers of ten: digit k of a nine-digit number is number / pow10[8 - k] % 10.
inline constexpr std::array<std::uint32_t, keyWidth + 1> pow10 = {1,      10,      100,      1000,      10000,
                                                                  100000, 1000000, 10000000, 100000000, 1000000000};

using Row = std::array<NodeId, slotCount>;
using Path = std::array<NodeId, keyWidth>;
// A number or pattern key: nine characters, digits and ':' (a wildcard).
using Key = std::array<char, keyWidth>;

namespace internal {

// An allocator whose vectors leave new elements uninitialised: the pool's
// rows and counters are written as their ids are handed out, so zeroing
// them first would only touch new memory twice.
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

// The root is node 0 and the nodes above depth 9 follow from 1 on, in
// creation order; node v < sz has the children nxt[v]. Depth-9 nodes never
// have children and so have no row: they take the ids from `firstLeaf` on
// (up to `leafSz`). Every node v has the counter cnt[v]. Rows and counters
// past those in use are spare ones of earlier test cases.
extern std::vector<Row, internal::UninitialisedAllocator<Row>> nxt;
extern std::vector<std::int64_t, internal::UninitialisedAllocator<std::int64_t>> cnt;
extern NodeId sz;
extern NodeId firstLeaf;
extern NodeId leafSz;

// Starts an empty trie (only the root) for a new test case, with room for
// `innerNodes` nodes above depth 9, the root included, and `leaves` at
// depth 9.
void resetTrie(std::size_t innerNodes, std::size_t leaves);
// Inserts a key of nine digits and ':' (the wildcard), creating the missing
// nodes. The nodes created must fit the room that resetTrie made.
void add(std::string_view key);
// The nodes after characters 0..k of an added key, k = 0..8.
Path walkPath(std::string_view key);
// The key whose characters are the base-11 digits of `code`, most
// significant first, digit 10 being the wildcard ':'. Codes order keys as
// the trie orders their paths.
Key keyOf(std::uint32_t code);

inline int slotOf(char c) { return c - '0'; }

}  // namespace queries
