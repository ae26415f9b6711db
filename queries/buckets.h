// Numbers dealt into buckets by their top bits as they are read, then
// sorted bucket by bucket, the buckets shared out among threads; and the
// same for a list already in memory (a batch's pattern keys), dealt on
// every thread. The dealing is the one pass that strays over all of the
// memory, where each of a radix sort's passes spreads its writes over all
// of the list; a bucket's own passes stay in cache.
// Cost: O(items) to deal, O(items * passes) to sort, in passes of at most
// 11 bits. Memory: the items, in blocks of 1 KiB (the first 8 bytes of
// each link it to the next) taken from mappings of 1 MiB that are given
// back to the system once the items are copied out, as their sort begins;
// while sorting, a copy of the bucket being sorted and 16 KiB of counts a
// thread. A list in memory: a second buffer of its size, and 8 KiB of
// counts a thread.
// Tested against std::sort, on 1, 2, 3 and 8 threads, in
// tests/queries_fill_test.cpp, and through the driver's tests on several
// threads.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "sorted.h"
#include "threads.h"

namespace queries::internal {

// Sorts the `size` items at `from` by the low `bits` bits of key(x) into
// `to`, in passes of at most 11 bits; `from` is overwritten. `counts` is
// scratch.
template <typename T, typename KeyOf>
void sortBucket(T* from, std::size_t size, T* to, int bits, std::vector<std::size_t>& counts, KeyOf key) {
  T* const into = to;
  if (size < 64) {  // the passes' histograms cost more
    std::sort(from, from + size, [&key](const T& a, const T& b) { return key(a) < key(b); });
    std::copy(from, from + size, into);
    return;
  }
  const int passes = std::max(1, (bits + 10) / 11);
  const int width = (bits + passes - 1) / passes;
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  const std::size_t slots = std::size_t{mask} + 1;
  counts.assign(slots * static_cast<std::size_t>(passes), 0);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t k = key(from[i]);
    for (int p = 0; p < passes; ++p) ++counts[slots * static_cast<std::size_t>(p) + ((k >> (p * width)) & mask)];
  }
  for (int p = 0; p < passes; ++p) {
    std::size_t* const next = counts.data() + slots * static_cast<std::size_t>(p);
    std::size_t total = 0;
    for (std::size_t v = 0; v < slots; ++v) total += std::exchange(next[v], total);
    for (std::size_t i = 0; i < size; ++i) to[next[(key(from[i]) >> (p * width)) & mask]++] = from[i];
    std::swap(from, to);
  }
  if (from != into) std::copy(from, from + size, into);
}

// Sorts `items` by key(x), a key below 2^32, on up to `threads` threads,
// through `spare`: one pass deals the items into `spare` by the top ten
// bits of their keys, each thread a stretch of them at the places its own
// histogram gives; then the threads take the buckets as they come free and
// sort each by the other bits, in cache, back into `items`. Equal keys end
// in any order. Two passes over all of the items where a radix sort of 32
// bits makes four, and those shared out.
template <typename Vector, typename KeyOf>
void sortInBuckets(Vector& items, Vector& spare, unsigned threads, KeyOf key) {
  constexpr int topBits = 10;
  constexpr std::size_t count = std::size_t{1} << topBits;
  constexpr int low = 32 - topBits;
  const std::size_t size = items.size();
  spare.resize(size);
  // Per thread and bucket: how many items of the thread's stretch it
  // gets, then where the next of them goes.
  std::vector<std::size_t> at(threads * count);
  const auto stretch = [size, threads](unsigned k, auto f) {
    for (std::size_t i = size * k / threads; i < size * (k + 1) / threads; ++i) f(i);
  };
  forEachThread("deal keys", threads, [&](unsigned k) {
    std::size_t* const mine = at.data() + k * count;
    stretch(k, [&](std::size_t i) { ++mine[key(items[i]) >> low]; });
  });
  std::vector<std::size_t> start(count + 1);
  std::size_t total = 0;
  for (std::size_t b = 0; b < count; ++b) {
    start[b] = total;
    for (unsigned k = 0; k < threads; ++k) total += std::exchange(at[k * count + b], total);
  }
  start[count] = total;
  forEachThread("deal keys", threads, [&](unsigned k) {
    std::size_t* const mine = at.data() + k * count;
    stretch(k, [&](std::size_t i) { spare[mine[key(items[i]) >> low]++] = items[i]; });
  });
  std::atomic<std::size_t> next{0};
  forEachThread("sort keys", threads, [&](unsigned) {
    std::vector<std::size_t> counts;
    for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      sortBucket(spare.data() + start[b], start[b + 1] - start[b], items.data() + start[b], low, counts, key);
    }
  });
}

// Items below 2^bits dealt into 1024 buckets by their top ten bits as they
// come (put), then sorted into one list (sortInto). Several dealers can
// deal at once, each into buckets of its own, which the sort then takes
// together. A bucket is a chain of blocks, each block's first 8 bytes
// pointing to the next: nothing is copied as it grows, nothing allocated
// from the heap (whose lock the dealers' threads would share), and the
// memory is that of the items and at most one part-filled block a bucket
// and dealer. The blocks come from mappings of their own, so that once
// sorted their memory goes back to the system, not to the heap's free
// lists, where it would stay counted.
class Buckets {
 public:
  static constexpr int topBits = 10;
  static constexpr std::size_t blockSize = 256;  // items: 1 KiB
  static constexpr std::size_t link = 2;         // of them the pointer to the next block
  static_assert(sizeof(std::uint32_t*) <= link * sizeof(std::uint32_t));
  static constexpr std::size_t slabSize = blockSize * 256;       // items: 1 MiB a mapping
  static constexpr std::size_t waitsFor = std::size_t{1} << 16;  // items: 256 KiB

  Buckets() = default;
  Buckets(const Buckets&) = delete;
  Buckets& operator=(const Buckets&) = delete;
  ~Buckets() { release(); }

  // Empties the buckets, for items below 2^bits (bits 11 to 32), dealt by
  // `dealers` dealers at once.
  void reset(int bits, unsigned dealers = 1) {
    release();
    if (dealers_.size() < dealers) dealers_.resize(dealers);
    shift_ = bits - topBits;
  }
  // Deals an item; each dealer on one thread at a time.
  void put(std::uint32_t x, unsigned dealer = 0) {
    Dealer& d = dealers_[dealer];
    Bucket& b = d.buckets[x >> shift_];
    if (b.at == b.end) grow(d, b);
    *b.at++ = x;
  }
  // How many items the buckets hold.
  std::size_t size() const {
    std::size_t total = 0;
    for (const Dealer& d : dealers_) {
      for (const Bucket& b : d.buckets) total += b.size();
    }
    return total;
  }
  // Sorts every item into `out`, on up to `threads` threads, and empties
  // the buckets. The blocks are copied out, then given back on one thread
  // while the others start sorting. A bucket's sort needs a second buffer
  // of its size: one larger than `waitsFor` items waits until the blocks
  // are gone, so that the peak stays twice the items (and `waitsFor` a
  // thread at most), however many fall in one bucket. Once bucket k is
  // sorted into out[from, to), its thread calls sorted(k, from, to, low,
  // high): its items are those of `out` in [low, high).
  template <typename Vector, typename Sorted>
  void sortInto(Vector& out, unsigned threads, Sorted sorted) {
    constexpr std::size_t count = std::size_t{1} << topBits;
    std::vector<std::size_t> start(count + 1);
    for (std::size_t k = 0; k < count; ++k) {
      start[k + 1] = start[k];
      for (const Dealer& d : dealers_) start[k + 1] += d.buckets[k].size();
    }
    out.resize(start.back());
    // The copy's threads take the buckets 32 at a time: `out` is new
    // memory, and two threads writing into the same page as it is first
    // touched would each take its fault.
    constexpr std::size_t group = 32;
    static_assert(count % group == 0);
    std::atomic<std::size_t> next{0};
    forEachThread("copy buckets", threads, [&](unsigned) {
      for (std::size_t first; (first = next.fetch_add(group, std::memory_order_relaxed)) < count;) {
        for (std::size_t k = first; k < first + group; ++k) {
          std::uint32_t* to = out.data() + start[k];
          for (const Dealer& d : dealers_) {
            const Bucket& b = d.buckets[k];
            for (const std::uint32_t* block = b.first; block != nullptr; block = nextBlock(block)) {
              to = std::copy(block + link, block + blockSize == b.end ? b.at : block + blockSize, to);
            }
          }
        }
      }
    });
    next = 0;  // claim 0: the blocks' release; claim k + 1: bucket k
    std::atomic<bool> released{false};
    forEachThread("sort buckets", threads, [&](unsigned) {
      std::vector<std::uint32_t> items;
      std::vector<std::size_t> counts;
      for (std::size_t claim; (claim = next.fetch_add(1, std::memory_order_relaxed)) <= count;) {
        if (claim == 0) {
          release();
          released.store(true, std::memory_order_release);
          released.notify_all();
          continue;
        }
        const std::size_t k = claim - 1;
        // The release is claimed before any bucket, so it is under way.
        if (start[k + 1] - start[k] > waitsFor) released.wait(false, std::memory_order_acquire);
        items.assign(out.data() + start[k], out.data() + start[k + 1]);
        sortBucket(items.data(), items.size(), out.data() + start[k], shift_, counts, itself);
        sorted(k, start[k], start[k + 1], std::uint64_t{k} << shift_, std::uint64_t{k + 1} << shift_);
      }
    });
  }
  template <typename Vector>
  void sortInto(Vector& out, unsigned threads) {
    sortInto(out, threads, [](std::size_t, std::size_t, std::size_t, std::uint64_t, std::uint64_t) {});
  }

 private:
  struct Bucket {
    std::uint32_t* first = nullptr;  // the first block
    std::uint32_t* at = nullptr;     // where the next item goes, in the last block
    std::uint32_t* end = nullptr;    // the end of the last block
    std::size_t blocks = 0;
    std::size_t size() const { return blocks * (blockSize - link) - static_cast<std::size_t>(end - at); }
  };
  struct alignas(64) Dealer {  // each dealer's thread writes its own cache lines
    std::array<Bucket, std::size_t{1} << topBits> buckets;
    std::vector<std::uint32_t*> slabs;  // mapped, each slabSize items
    std::uint32_t* free = nullptr;      // the next block of the last slab
  };

  static void grow(Dealer& d, Bucket& b) {
    if (d.slabs.empty() || d.free == d.slabs.back() + slabSize) {
      d.slabs.reserve(d.slabs.size() + 1);  // first, so that a failure leaks no mapping
      void* const slab =
          mmap(nullptr, slabSize * sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (slab == MAP_FAILED) throw std::bad_alloc();
      d.slabs.push_back(static_cast<std::uint32_t*>(slab));
      d.free = d.slabs.back();
    }
    std::uint32_t* const block = d.free;
    d.free += blockSize;
    setNextBlock(block, nullptr);
    if (b.first == nullptr) {
      b.first = block;
    } else {
      setNextBlock(b.end - blockSize, block);
    }
    ++b.blocks;
    b.at = block + link;
    b.end = block + blockSize;
  }
  static const std::uint32_t* nextBlock(const std::uint32_t* block) {
    const std::uint32_t* after;
    std::memcpy(&after, block, sizeof after);
    return after;
  }
  static void setNextBlock(std::uint32_t* block, const std::uint32_t* after) {
    std::memcpy(block, &after, sizeof after);
  }
  void release() {
    for (Dealer& d : dealers_) {
      for (std::uint32_t* const slab : d.slabs) munmap(slab, slabSize * sizeof(std::uint32_t));
      d.slabs.clear();
      d.free = nullptr;
      for (Bucket& b : d.buckets) b = Bucket{};
    }
  }

  std::vector<Dealer> dealers_;
  int shift_ = 32 - topBits;
};

}  // namespace queries::internal
