// The fast counter fill: all numbers walk the trie together.
//
// A node of depth pos is reached by the numbers whose first pos digits are
// an instance of its prefix; of each, only the digits pos..8 matter below
// it, a value under 10^(9 - pos). Those values are held in one of two forms:
// - sparse: a few sorted runs, each either of distinct values with the
//   running total of how many numbers share the values up to it, or,
//   plain, a stretch of the sorted numbers themselves, one entry a number;
// - dense: one table of running totals over every value under 10^(9 - pos).
// At a node, the numbers are cut by their next digit (cutByDigit): by binary
// search in each run, or by reading the table at ten places. That histogram
// gives the counters of all children at once (countChildren). Each child
// then gets its numbers (descend): a digit child the stretch of its digit,
// the wildcard child every stretch. Nothing is copied on the way down until
// the runs get short; then they are merged into one list, equal values added
// together, or into a table when the values are dense. A dense node's digit
// children read stretches of its table, and its wildcard child gets a new
// table, the sum of the ten stretches. Lists of a few entries go through
// `rec` instead. On several threads, each walks the top of the trie alike
// and fills the subtrees below depth splitDepth that it claims (Share).
//
// Cost: the sort of the numbers; at a sparse node O(runs * 10 * log) for the
// cut (O(runs * 10) near the root, whose numbers are indexed by their first
// digits: bucket by bucket as they are sorted, where they were dealt) and
// O(entries) for each merge; at a dense node O(10) for the cut and
// O(values) for a wildcard child's table.
// Memory (kept for the whole run, as large as the largest test case needed):
// the numbers are read where they lie (4 bytes each; a second 4 while they
// are sorted), or, where most values repeat, a list of 8 bytes a distinct
// value, no more than the numbers take; per depth, a merged list, a table
// (of 16-bit totals, or of 32) and the runs of one node; the merge
// scratch: 8 bytes an entry merged twice over (and 4 twice over, for the
// merges of plain runs alone), and up to 4 Mi values of 4 bytes with their
// bitmap; all of the scratch once for each thread that fills; the root's
// index, 4 bytes for at least 8 numbers.
// Tested against per-number `rec` sweeps, under every setting of the
// thresholds and on 2, 3 and 8 threads, the numbers sorted here, taken
// sorted, or sorted and indexed from buckets, in tests/queries_fill_test.cpp.
// Its work is counted, depth by depth, in the benchmark's build alone
// (bench/fill_counts.cpp).
#include "fill.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <numeric>
#include <span>
#include <utility>

#include "sorted.h"
#include "sweep.h"
#include "threads.h"
#include "trace.h"
#include "trie.h"

// The benchmark's counts of what the fill does; nothing in other builds.
#ifdef QUERIES_FILL_COUNTS
#define COUNTED(pos, field, n) (fillCounts.depth[static_cast<std::size_t>(pos)].field += (n))
#else
#define COUNTED(pos, field, n) static_cast<void>(0)
#endif

namespace queries {

namespace {

struct Entry {
  std::uint32_t value;  // the number's digits from some position on
  std::uint32_t total;  // numbers in the list up to this entry
};

// A stretch of a sparse list: either entries [begin, end) of a merged
// list, or, plain, the sorted numbers [first, last) themselves, each one
// number. At a node of depth pos the values, less `offset`, are the
// numbers' digits pos..8.
struct Run {
  const Entry* begin = nullptr;
  const Entry* end = nullptr;
  const std::uint32_t* first = nullptr;
  const std::uint32_t* last = nullptr;
  std::uint32_t before = 0;  // a merged list's total before `begin`
  std::uint32_t offset = 0;

  bool plain() const { return first != nullptr; }
  const void* data() const { return plain() ? static_cast<const void*>(first) : begin; }
  std::size_t size() const { return static_cast<std::size_t>(plain() ? last - first : end - begin); }
  std::uint32_t weight() const {
    if (plain()) return static_cast<std::uint32_t>(last - first);
    return begin == end ? 0 : (end - 1)->total - before;
  }
  // Calls f(value less offset, how many numbers have it) for every entry,
  // in order.
  template <typename F>
  void forEach(F f) const {
    if (plain()) {
      for (const std::uint32_t* x = first; x != last; ++x) f(*x - offset, 1u);
      return;
    }
    std::uint32_t total = before;
    for (const Entry* e = begin; e != end; total = e->total, ++e) f(e->value - offset, e->total - total);
  }
};

// What reaches the node being filled at one depth: if it is dense, a
// stretch of a table of running totals, where table[y] - table[x] numbers
// have values from x up to y; else its runs. A table of fewer than 2^16
// numbers (most of them) holds 16-bit totals: half the bytes to clear, add
// into and sum.
struct Reach {
  const std::uint32_t* table = nullptr;
  const std::uint16_t* narrow = nullptr;  // or this one
  std::vector<Run> runs;
  std::vector<Run> parts;  // the runs cut by digit: [run * 10 + digit]

  bool dense() const { return table != nullptr || narrow != nullptr; }
};

constexpr std::uint32_t maxTable = 1 << 22;  // the most values a merge table or a dense table holds

// A fill shared by several threads. Every thread walks the trie alike down
// to the nodes of depth `depth`, and meets the subtrees below them in the
// same order; each subtree is filled by the thread that claims it, the
// next unclaimed one whenever a thread is free. Above them only the first
// thread writes counters. The threads write disjoint counters, and read
// only what none of them writes.
struct Share {
  int depth = 0;
  std::atomic<std::int64_t> next{0};  // the next subtree to hand out, in the order met
};

// The fill's working memory, one a thread, kept from one test case to the
// next. Between uses every slot of `slots` and every bit of `used` is 0: a
// merge clears each as it reads it back.
struct Scratch {
  Entry zeros{};                                                       // the numbers 0 the input lacked
  std::vector<Entry, internal::UninitialisedAllocator<Entry>> sorted;  // the numbers, when values repeat
  std::array<Reach, keyWidth + 1> reach;                               // per depth
  std::array<std::vector<Entry>, keyWidth + 1> merged;                 // a merged list, per depth
  std::array<std::vector<std::uint32_t>, keyWidth + 1> tables;         // a dense table, per depth
  std::array<std::vector<std::uint16_t>, keyWidth + 1> narrow;         // or one of 16 bits
  std::vector<Entry> pairs, spare;                                     // sort merges: pairs, radix sort buffer
  std::vector<std::uint32_t> values, spareValues;                      // or plain values, and their buffer
  std::vector<std::size_t> counts;                                     // and its histograms
  std::vector<std::uint32_t> slots;                                    // table merges: weight per value
  std::vector<std::uint64_t> used;                                     // table merges: which slots are not 0
  Share* share = nullptr;                                              // none: this thread fills alone
  bool first = true;                                                   // the thread that writes above the split
  std::int64_t met = 0;                                                // subtrees met so far
  std::int64_t held = -1;                                              // the subtree this thread is to fill next
};
// One a part of a shared fill; the first is the calling thread's, and holds
// the numbers' root runs. Made as needed, never before main.
std::vector<std::unique_ptr<Scratch>> scratches;

// The root's list (its plain numbers, or its entries where values repeat)
// indexed by the first `digits` digits of the values: at[v] is where the
// values from v * 10^(9 - digits) on begin. A run that lies in that list
// holds every number of the list in its range, so that at a node of depth
// pos < digits its cuts are where the whole list's are: a lookup each,
// where a binary search would stray over the list.
struct RootIndex {
  const void* begin = nullptr;  // the list indexed
  const void* end = nullptr;
  int digits = 0;  // 0: no index
  int made = 0;    // the digits of the index made, once it is whole
  std::uint32_t step = 0;
  // Not cleared when it grows: indexRoot's stretches, or the buckets of
  // sortAndIndex, write every slot, on every thread, where clearing would
  // touch its new pages on one.
  Numbers at;

  bool holds(const void* first, const void* last) const {
    return !std::less<>{}(first, begin) && !std::less<>{}(end, last);
  }
};
RootIndex rootIndex;

// How many parts a pass over a sorted list of `size` takes on `threads`
// threads: four a thread, which they claim in turn, so that one that runs
// slower, or starts late, takes fewer; one where the list is short, or
// empty (parts that all end where the list ends would all write past it).
unsigned partsOf(std::size_t size, unsigned threads) {
  return size > 0 && size >= fillThresholds.shareFrom && threads > 1 ? 4 * threads : 1;
}

// Part k of `parts` of a list of `size`: [first, second).
std::pair<std::size_t, std::size_t> stretchOf(std::size_t size, unsigned parts, unsigned k) {
  return {size * k / parts, size * (k + 1) / parts};
}

// How many distinct values of the sorted numbers start in each of `parts`
// stretches before stretch k: [k], and [parts] in all. On the threads.
std::vector<std::size_t> distinctBefore(std::span<const std::uint32_t> numbers, unsigned parts, unsigned threads) {
  std::vector<std::size_t> before(parts + 1);
  forEachPart("count numbers", parts, threads, [&](unsigned k) {
    const auto [from, to] = stretchOf(numbers.size(), parts, k);
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) count += i == 0 || numbers[i] != numbers[i - 1];
    before[k + 1] = count;
  });
  std::partial_sum(before.begin(), before.end(), before.begin());
  return before;
}

// Makes the entries of the sorted numbers into `entries`, one a value
// with the running total, each stretch of distinctBefore's those of the
// values that start in it, on the threads. The zeros that the input
// lacked count in the entry of 0, which comes first, and stands alone
// where the numbers have no 0.
template <typename Entries>
void makeEntries(std::span<const std::uint32_t> numbers, std::uint32_t extraZeros,
                 const std::vector<std::size_t>& before, unsigned threads, Entries& entries) {
  const std::size_t size = numbers.size();
  const auto parts = static_cast<unsigned>(before.size() - 1);
  const std::size_t apart = extraZeros > 0 && (size == 0 || numbers[0] != 0) ? 1 : 0;
  entries.resize(before[parts] + apart);  // not cleared: every entry is written below
  if (apart > 0) entries[0] = {0, extraZeros};
  forEachPart("count numbers", parts, threads, [&](unsigned k) {
    const auto [from, to] = stretchOf(size, parts, k);
    Entry* into = entries.data() + apart + before[k];
    for (std::size_t i = from; i < to; ++i) {
      if (i > 0 && numbers[i] == numbers[i - 1]) continue;
      std::size_t end = i + 1;
      while (end < size && numbers[end] == numbers[i]) ++end;
      *into++ = {numbers[i], static_cast<std::uint32_t>(end + extraZeros)};
      i = end - 1;
    }
  });
}

// Makes room for the index of a sorted list of `size` entries: by as many
// first digits as `fillThresholds.indexDigits` says, or by the count, an
// index entry for at least 8 of the list's (at most 10^7 entries). The
// index is not whole until `digits` is set to `made`.
void prepareIndex(std::size_t size) {
  int digits = fillThresholds.indexDigits;
  if (digits < 0) {
    digits = 0;
    while (digits < 7 && std::uint64_t{pow10[static_cast<std::size_t>(digits) + 1]} * 8 <= size) ++digits;
  }
  rootIndex.digits = 0;  // until the index is whole: making it may fail
  rootIndex.made = 0;
  rootIndex.at.resize(digits == 0 ? 0 : std::size_t{pow10[static_cast<std::size_t>(digits)]} + 1);
  rootIndex.step = static_cast<std::uint32_t>(pow10[keyWidth - static_cast<std::size_t>(digits)]);
  rootIndex.made = digits;
}

// Sets the index's slots [v, end), which the stretch [from, to) of the
// sorted list covers: at[v] is the stretch's first entry of value v * step
// or more, else `to`. Each entry's slot floor(key / step) by a
// multiplication (exact for keys and steps below 2^32); each slot's first
// entry written from the stretch's end back, then carried down to the
// slots that no entry starts: no branch that a value decides, where a scan
// takes a wrong turn at every slot.
template <typename T, typename KeyOf>
void indexSlots(const T* list, std::size_t from, std::size_t to, std::size_t v, std::size_t end, KeyOf key) {
  if (v >= end) return;
  __extension__ using Wide = unsigned __int128;
  const std::uint64_t inverse = UINT64_MAX / rootIndex.step + 1;
  std::uint32_t* const at = rootIndex.at.data();
  std::fill(at + v, at + end, static_cast<std::uint32_t>(to));
  for (std::size_t i = to; i-- > from;) {
    const auto slot = static_cast<std::size_t>(Wide{key(list[i])} * inverse >> 64);
    if (slot < v) break;  // the entries below the stretch's first slot
    at[slot] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t k = end - 1; k-- > v;) at[k] = std::min(at[k], at[k + 1]);
}

// Takes the index made for the sorted `list` of `size`.
void takeIndex(const void* list, const void* end) {
  rootIndex.begin = list;
  rootIndex.end = end;
  rootIndex.digits = rootIndex.made;
}

// Indexes the sorted `list` of `size`, key(x) its values (prepareIndex). A
// long list is indexed on `threads` threads, in stretches (partsOf), each
// setting the slots whose first entry lies in it, the last those past the
// list too.
template <typename T, typename KeyOf>
void indexRoot(const T* list, std::size_t size, KeyOf key, unsigned threads) {
  prepareIndex(size);
  const std::size_t slots = rootIndex.at.size();
  const std::uint64_t step = rootIndex.step;
  const unsigned parts = partsOf(size, threads);
  forEachPart("index numbers", parts, threads, [&](unsigned k) {
    const auto [from, to] = stretchOf(size, parts, k);
    if (from == to && to != size) return;
    const std::size_t v = from == 0 ? 0 : std::min<std::size_t>(key(list[from - 1]) / step + 1, slots);
    const std::size_t end = to == size ? slots : std::min<std::size_t>(key(list[to - 1]) / step + 1, slots);
    indexSlots(list, from, to, v, end, key);
  });
  takeIndex(list, list + size);
}

// The first of the run [from, to), sorted by key(x), whose value is at
// least `limit`: looked up where the run lies in the root's list and
// `indexed` (the node's depth is one the index covers), else searched.
template <typename T, typename KeyOf>
const T* cutAt(const T* from, const T* to, std::uint32_t limit, bool indexed, KeyOf key) {
  if (indexed && rootIndex.holds(from, to)) {
    return static_cast<const T*>(rootIndex.begin) + rootIndex.at[limit / rootIndex.step];
  }
  return internal::lowerBound(from, to, limit, key);
}

Scratch& scratch(std::size_t k) {
  while (scratches.size() <= k) {
    scratches.reserve(k + 1);  // first, so that nothing made is lost when it fails
    scratches.push_back(std::make_unique<Scratch>());
  }
  return *scratches[k];
}

// Whether the thread fills the subtree it meets now: every thread meets the
// same subtrees in the same order, and takes a new one as soon as it has
// passed the one it holds.
bool claims(Scratch& s) {
  if (s.held < s.met) s.held = s.share->next.fetch_add(1);
  return s.held == s.met++;
}

// Whether the thread writes the counters that the fill at a node of depth
// pos writes (those below the node): always in its own subtrees, and
// above the split only the first thread.
bool writes(const Scratch& s, int pos) { return s.share == nullptr || s.first || pos >= s.share->depth; }

// Runs lie all over the sorted list: ask for the entries of a run a few
// runs ahead, so that they arrive while the runs before it are read.
void prefetchAhead(std::span<const Run> runs, std::size_t i) {
  constexpr std::size_t ahead = 4;
  if (i + ahead < runs.size()) __builtin_prefetch(runs[i + ahead].data());
}

// Adds the weights of the runs' entries per value into `slots`, values
// below `limit`, and marks the values in `used`.
void addUpInSlots(Scratch& s, std::span<const Run> runs, std::uint32_t limit) {
  if (s.slots.size() < limit) {
    s.slots.resize(limit);
    s.used.resize(limit / 64 + 1);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    prefetchAhead(runs, i);
    runs[i].forEach([&s](std::uint32_t x, std::uint32_t weight) {
      s.slots[x] += weight;
      s.used[x / 64] |= std::uint64_t{1} << (x % 64);
    });
  }
}

// Sorts the items (entries of a weight each, values below `limit`) by
// value, and writes their distinct values from `first` on, with the
// running totals of the weights; gives the end.
template <typename Vector, typename ValueOf, typename WeightOf>
Entry* sortAddingUp(Vector& items, Vector& spare, std::vector<std::size_t>& counts, std::uint32_t limit, ValueOf value,
                    WeightOf weight, Entry* first) {
  using Item = typename Vector::value_type;
  if (items.size() < 64) {  // measured: the radix sort's buckets cost more than this below
    std::sort(items.begin(), items.end(), [&value](const Item& a, const Item& b) { return value(a) < value(b); });
  } else {
    internal::radixSort(items, spare, counts, 0, std::bit_width(limit - 1), value);
  }
  Entry* last = first;
  std::uint32_t total = 0;
  for (const Item& x : items) {
    total += weight(x);
    if (last != first && (last - 1)->value == value(x)) {
      (last - 1)->total = total;
    } else {
      *last++ = {value(x), total};
    }
  }
  return last;
}

// Merges the runs (`size` entries, values below `limit` after their
// offsets) into one sorted list in `out`, adding up equal values. `out`
// only grows, so that it is written without checks.
Run mergeRuns(Scratch& s, std::span<const Run> runs, std::size_t size, std::uint32_t limit, std::vector<Entry>& out) {
  if (out.size() < std::min<std::size_t>(size, limit)) out.resize(std::min<std::size_t>(size, limit));
  Entry* const first = out.data();
  Entry* last = first;
  std::uint32_t total = 0;
  if (limit / 64 <= size && limit <= maxTable) {
    // Values dense enough: add the weights up in a table and read the used
    // slots back in order through a bitmap of them.
    addUpInSlots(s, runs, limit);
    for (std::size_t word = 0; word <= (limit - 1) / 64; ++word) {
      for (std::uint64_t bits = std::exchange(s.used[word], 0); bits != 0; bits &= bits - 1) {
        const auto x = static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        total += std::exchange(s.slots[x], 0);
        *last++ = {x, total};
      }
    }
    return {first, last, nullptr, nullptr, 0, 0};
  }
  // Sparse values: sort them, then add up equal neighbours. Where every
  // run is plain, each entry one number, the values alone: half the bytes
  // to move.
  if (std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.plain(); })) {
    s.values.resize(size);
    std::uint32_t* value = s.values.data();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      prefetchAhead(runs, i);
      runs[i].forEach([&value](std::uint32_t x, std::uint32_t) { *value++ = x; });
    }
    last = sortAddingUp(
        s.values, s.spareValues, s.counts, limit, internal::itself, [](std::uint32_t) { return 1u; }, first);
    return {first, last, nullptr, nullptr, 0, 0};
  }
  s.pairs.resize(size);
  Entry* pair = s.pairs.data();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    prefetchAhead(runs, i);
    runs[i].forEach([&pair](std::uint32_t x, std::uint32_t weight) { *pair++ = {x, weight}; });
  }
  last = sortAddingUp(
      s.pairs, s.spare, s.counts, limit, [](const Entry& x) { return x.value; }, [](const Entry& x) { return x.total; },
      first);
  return {first, last, nullptr, nullptr, 0, 0};
}

// Merges the runs (values below `limit` after their offsets) into a dense
// table of running totals in `out`: each weight goes to the slot after its
// value, and a running sum turns the weights into totals. The totals must
// fit in T.
template <typename T>
const T* mergeIntoTable(std::span<const Run> runs, std::uint32_t limit, std::vector<T>& out) {
  if (out.size() < limit + 1) out.resize(limit + 1);
  T* const table = out.data();
  std::fill_n(table, limit + 1, 0);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    prefetchAhead(runs, i);
    runs[i].forEach([table](std::uint32_t x, std::uint32_t weight) { table[x + 1] += static_cast<T>(weight); });
  }
  internal::runningSum(table, limit + 1);
  return table;
}

// The wildcard child's table of a dense node: the sum of its ten stretches
// of `unit` values, each less its total before it. One pass that reads the
// ten side by side and writes each sum once. In 16 bits the sums wrap, but
// what is left of them, the child's totals, fits.
template <typename T>
const T* sumStretches(const T* table, std::uint32_t unit, std::vector<T>& out) {
  if (out.size() < unit + 1) out.resize(unit + 1);
  T before = 0;
  for (std::size_t d = 0; d < 10; ++d) before = static_cast<T>(before + table[d * unit]);
  T* const sum = out.data();
  for (std::size_t x = 0; x <= unit; ++x) {
    T total = 0;
#pragma GCC unroll 10
    for (std::size_t d = 0; d < 10; ++d) total = static_cast<T>(total + table[d * unit + x]);
    sum[x] = static_cast<T>(total - before);
  }
  return sum;
}

// A dense node's child's table: the stretch of `digit`, or for the
// wildcard child (-1) the sum of all ten.
template <typename T>
const T* childTable(const T* table, std::uint32_t unit, int digit, std::vector<T>& out) {
  if (table == nullptr) return nullptr;
  return digit >= 0 ? table + static_cast<std::size_t>(digit) * unit : sumStretches(table, unit, out);
}

// How many numbers a dense node's table has of each digit.
template <typename T>
std::array<std::uint64_t, 10> weighTable(const T* table, std::uint32_t unit) {
  std::array<std::uint64_t, 10> weight{};
  for (std::size_t d = 0; d < 10; ++d) weight[d] = static_cast<T>(table[(d + 1) * unit] - table[d * unit]);
  return weight;
}

// Sweeps every entry of the runs through the trie from node v at depth pos
// with `rec`, weighted by how many numbers it stands for: cheaper than
// splitting runs of a few entries ten ways. False, and nothing done, when a
// weight is too large for `rec`; with `write` false, nothing done either,
// but the answer is the same.
bool sweepEach(std::span<const Run> runs, NodeId v, int pos, bool write = true) {
  std::uint64_t weight = 0;
  for (const Run& r : runs) weight += r.weight();
  if (weight > INT32_MAX / 10) return false;
  if (!write) return true;
  for (const Run& r : runs) {
    r.forEach([&](std::uint32_t x, std::uint32_t count) { rec(x, v, pos, static_cast<std::int32_t>(count)); });
  }
  return true;
}

// The children, neighbours of each other, lie far from their parent: ask
// for their nodes and counters now, so that they arrive while the numbers
// are being cut.
void prefetchChildren(const Row& row, int pos) {
  for (const NodeId child : row) {
    if (child == absent) continue;
    if (pos + 1 < keyWidth) __builtin_prefetch(&nodes[static_cast<std::size_t>(child)]);  // depth 9: no node
    __builtin_prefetch(&cnt[static_cast<std::size_t>(child)]);
  }
}

// How many of the numbers reaching the node at depth pos have each digit
// there; for a sparse node, its runs cut by that digit go to `parts`.
std::array<std::uint64_t, 10> cutByDigit(Scratch& s, int pos) {
  const std::uint32_t unit = pow10[keyWidth - 1 - pos];
  Reach& here = s.reach[pos];
  if (here.table != nullptr) return weighTable(here.table, unit);
  if (here.narrow != nullptr) return weighTable(here.narrow, unit);
  std::array<std::uint64_t, 10> weight{};
  here.parts.clear();
  const bool indexed = pos < rootIndex.digits;
  for (const Run& r : here.runs) {
#ifdef QUERIES_FILL_COUNTS
    const bool lookedUp = indexed && (r.plain() ? rootIndex.holds(r.first, r.last) : rootIndex.holds(r.begin, r.end));
    COUNTED(pos, searched, lookedUp ? 0 : 9);
    COUNTED(pos, lookedUp, lookedUp ? 9 : 0);
#endif
    if (r.plain()) {
      const std::uint32_t* from = r.first;
      for (std::uint32_t d = 0; d < 10; ++d) {
        const std::uint32_t limit = r.offset + (d + 1) * unit;
        const std::uint32_t* to = d == 9 ? r.last : cutAt(from, r.last, limit, indexed, internal::itself);
        here.parts.push_back({nullptr, nullptr, from, to, 0, r.offset + d * unit});
        weight[d] += here.parts.back().weight();
        from = to;
      }
      continue;
    }
    const Entry* from = r.begin;
    std::uint32_t before = r.before;
    for (std::uint32_t d = 0; d < 10; ++d) {
      const std::uint32_t limit = r.offset + (d + 1) * unit;
      const Entry* to = d == 9 ? r.end : cutAt(from, r.end, limit, indexed, [](const Entry& e) { return e.value; });
      here.parts.push_back({from, to, nullptr, nullptr, before, r.offset + d * unit});
      weight[d] += here.parts.back().weight();
      if (to != from) before = (to - 1)->total;
      from = to;
    }
  }
  return weight;
}

// Adds to the children (`row`) of a node at depth pos the pairs of their digit: a digit
// child d counts the numbers whose digit is greater (or equal at the last
// position: the whole key then matches), the wildcard child every instance
// digit below each number's digit (or up to it, at the last position).
void countChildren(const Row& row, int pos, const std::array<std::uint64_t, 10>& weight) {
  const bool last = pos == keyWidth - 1;
  std::uint64_t above = 0;
  for (int d = 9; d >= 0; --d) {
    if (last) above += weight[d];
    if (row[d] != absent) cnt[row[d]] += static_cast<std::int64_t>(above);
    if (!last) above += weight[d];
  }
  const NodeId w = row[wildcardSlot];
  if (w == absent) return;
  std::uint64_t below = 0;
  for (int d = 1; d < 10; ++d) below += d * weight[d];
  if (last) below += above;  // `above` is now every number: the digit itself
  cnt[w] += static_cast<std::int64_t>(below);
}

void fillNode(Scratch& s, NodeId v, int pos);

// For the benchmark's counts: the distinct values that reach a wildcard
// child of depth pos, from its table or its runs.
#ifdef QUERIES_FILL_COUNTS
void countReach(const Reach& reach, int pos, int digit) {
  if (digit >= 0) return;
  COUNTED(pos, wildcards, 1);
  const std::size_t values = pow10[keyWidth - pos];
  std::uint64_t distinct = 0;
  if (reach.table != nullptr || reach.narrow != nullptr) {
    for (std::size_t x = 0; x < values; ++x) {
      distinct +=
          reach.table != nullptr ? reach.table[x + 1] != reach.table[x] : reach.narrow[x + 1] != reach.narrow[x];
    }
  } else {
    std::vector<std::uint32_t> all;
    for (const Run& r : reach.runs) r.forEach([&all](std::uint32_t x, std::uint32_t) { all.push_back(x); });
    std::sort(all.begin(), all.end());
    distinct = static_cast<std::uint64_t>(std::unique(all.begin(), all.end()) - all.begin());
  }
  COUNTED(pos, distinct, distinct);
}
#else
void countReach(const Reach&, int, int) {}
#endif

// Hands the child of the node at depth pos its numbers, those of `digit`
// (-1: of every digit, for the wildcard child), and fills below it.
void descend(Scratch& s, NodeId child, int pos, int digit) {
  if (s.share != nullptr && pos + 1 == s.share->depth && !claims(s)) return;
  const std::uint32_t unit = pow10[keyWidth - 1 - pos];
  const Reach& here = s.reach[pos];
  Reach& next = s.reach[pos + 1];
  if (here.dense()) {
    next.table = childTable(here.table, unit, digit, s.tables[pos + 1]);
    next.narrow = childTable(here.narrow, unit, digit, s.narrow[pos + 1]);
    COUNTED(pos + 1, summed, digit < 0 ? unit + 1 : 0);
    countReach(next, pos + 1, digit);
    fillNode(s, child, pos + 1);
    return;
  }
  next.table = nullptr;
  next.narrow = nullptr;
  next.runs.clear();
  std::size_t size = 0;
  std::uint64_t weight = 0;
  const std::size_t first = digit < 0 ? 0 : static_cast<std::size_t>(digit);
  const std::size_t step = digit < 0 ? 1 : 10;
  for (std::size_t k = first; k < here.parts.size(); k += step) {
    if (here.parts[k].size() == 0) continue;
    next.runs.push_back(here.parts[k]);
    size += here.parts[k].size();
    weight += here.parts[k].weight();
  }
  if (next.runs.empty()) return;
  countReach(next, pos + 1, digit);
  if (size <= fillThresholds.sweepBelow && sweepEach(next.runs, child, pos + 1, writes(s, pos + 1))) {
    COUNTED(pos + 1, swept, size);
    return;
  }
  if (next.runs.size() > 1 && size < fillThresholds.shortRun * next.runs.size()) {
    const bool intoTable = unit <= maxTable && size * fillThresholds.denseRatio >= unit;
    COUNTED(pos + 1, added, intoTable ? size : 0);
    COUNTED(pos + 1, cleared, intoTable ? unit + 1 : 0);
    COUNTED(pos + 1, merged, intoTable ? 0 : size);
    if (intoTable) {
      if (weight < std::min<std::uint32_t>(fillThresholds.narrowBelow, 1 << 16)) {
        next.narrow = mergeIntoTable(next.runs, unit, s.narrow[pos + 1]);
      } else {
        next.table = mergeIntoTable(next.runs, unit, s.tables[pos + 1]);
      }
    } else {
      next.runs.assign(1, mergeRuns(s, next.runs, size, unit, s.merged[pos + 1]));
    }
  }
  fillNode(s, child, pos + 1);
}

// Fills the counters of the children of v (depth pos < 9) and below, from
// the numbers that reach v (s.reach[pos]).
void fillNode(Scratch& s, NodeId v, int pos) {
  COUNTED(pos, dense, s.reach[pos].dense() ? 1 : 0);
  COUNTED(pos, sparse, s.reach[pos].dense() ? 0 : 1);
  const Row row = rowOf(v);
  prefetchChildren(row, pos);
  const std::array<std::uint64_t, 10> weight = cutByDigit(s, pos);
  if (writes(s, pos)) countChildren(row, pos, weight);
  if (pos == keyWidth - 1) return;
  // The wildcard child first: its subtree takes the numbers of all ten
  // digits, and on several threads the largest subtrees are best handed
  // out first, while the small ones can still even out the threads' ends.
  if (row[wildcardSlot] != absent) descend(s, row[wildcardSlot], pos, -1);
  for (int d = 0; d < 10; ++d) {
    if (row[d] != absent && weight[d] > 0) descend(s, row[d], pos, d);
  }
}

// Fills from the root on `threads` threads (this one and threads - 1 more),
// each with its scratch. The part of a thread that cannot be started runs
// on this one, and claims whatever no other has; an error of any thread is
// thrown here once all have ended.
void fillShared(unsigned threads) {
  Share share;
  share.depth = fillThresholds.splitDepth;
  scratch(threads - 1);
  const auto unshare = [threads] {
    for (unsigned k = 0; k < threads; ++k) scratches[k]->share = nullptr;
  };
  try {
    for (unsigned k = 0; k < threads; ++k) {
      Scratch& s = *scratches[k];
      s.share = &share;
      s.first = k == 0;
      s.met = 0;
      s.held = -1;
      if (k > 0) s.reach[0].runs = scratches[0]->reach[0].runs;
      s.reach[0].table = nullptr;
      s.reach[0].narrow = nullptr;
    }
    forEachThread("fill", threads, [](unsigned k) { fillNode(*scratches[k], 0, 0); });
  } catch (...) {
    unshare();
    throw;
  }
  unshare();
}

// Indexes the sorted stretch [from, to) of the numbers at `list` whose
// values, and no others of the list, lie in [low, high) (prepareIndex);
// gives how many distinct values it holds.
std::size_t indexStretch(const std::uint32_t* list, std::size_t from, std::size_t to, std::uint64_t low,
                         std::uint64_t high) {
  if (rootIndex.made > 0) {
    const std::uint64_t step = rootIndex.step;
    const std::uint64_t slots = rootIndex.at.size();
    indexSlots(list, from, to, std::min((low + step - 1) / step, slots), std::min((high + step - 1) / step, slots),
               internal::itself);
  }
  std::size_t distinct = from < to ? 1 : 0;
  for (std::size_t i = from + 1; i < to; ++i) distinct += list[i] != list[i - 1] ? 1 : 0;
  return distinct;
}

}  // namespace

FillThresholds fillThresholds;
#ifdef QUERIES_FILL_COUNTS
FillCounts fillCounts;
#endif

void sortNumbers(Numbers& numbers, std::uint32_t extraZeros, unsigned threads) {
  if (numbers.size() < 256) {
    std::sort(numbers.begin(), numbers.end());
  } else {
    Numbers spare;
    std::vector<std::size_t> counts;
    internal::radixSort(numbers, spare, counts, 0, numberBits, internal::itself);
  }
  takeSortedNumbers(numbers, extraZeros, threads);
}

std::size_t sortAndIndex(internal::Buckets& buckets, Numbers& numbers, unsigned threads) {
  prepareIndex(buckets.size());
  std::vector<std::size_t> distinct(std::size_t{1} << internal::Buckets::topBits);
  buckets.sortInto(numbers, threads,
                   [&](std::size_t k, std::size_t from, std::size_t to, std::uint64_t low, std::uint64_t high) {
                     distinct[k] = indexStretch(numbers.data(), from, to, low, high);
                   });
  return std::accumulate(distinct.begin(), distinct.end(), std::size_t{0});
}

void takeSortedNumbers(std::span<const std::uint32_t> numbers, std::uint32_t extraZeros, unsigned threads,
                       std::size_t distinct) {
  Scratch& first = scratch(0);
  Reach& root = first.reach[0];
  root.table = nullptr;
  root.narrow = nullptr;
  root.runs.clear();
  const unsigned parts = partsOf(numbers.size(), threads);
  const bool indexed = distinct != unknownDistinct;  // by sortAndIndex, as the numbers were sorted
  std::vector<std::size_t> before;
  if (!indexed) {
    before = distinctBefore(numbers, parts, threads);
    distinct = before[parts];
  }
  if (distinct * 2 > numbers.size()) {
    // Mostly distinct: the numbers stay where they are, each one entry of a
    // plain run, and the zeros that the input lacked are one entry apart.
    first.zeros = {0, extraZeros};
    if (extraZeros > 0) root.runs.push_back({&first.zeros, &first.zeros + 1, nullptr, nullptr, 0, 0});
    if (!numbers.empty())
      root.runs.push_back({nullptr, nullptr, numbers.data(), numbers.data() + numbers.size(), 0, 0});
    if (indexed) {
      takeIndex(numbers.data(), numbers.data() + numbers.size());
    } else {
      indexRoot(numbers.data(), numbers.size(), internal::itself, threads);
    }
    return;
  }
  // Repeated values: one entry a value, in no more memory than the numbers.
  if (indexed) {
    // The index of the numbers gives way to a smaller one of the entries.
    Numbers().swap(rootIndex.at);
    before = distinctBefore(numbers, parts, threads);
  }
  makeEntries(numbers, extraZeros, before, threads, first.sorted);
  root.runs.push_back({first.sorted.data(), first.sorted.data() + first.sorted.size(), nullptr, nullptr, 0, 0});
  indexRoot(
      first.sorted.data(), first.sorted.size(), [](const Entry& e) { return e.value; }, threads);
}

void fillCounters(unsigned threads) {
  Reach& root = scratch(0).reach[0];
  std::size_t size = 0;
  for (const Run& r : root.runs) size += r.size();
  if (size == 0) return;
  root.table = nullptr;
  root.narrow = nullptr;
  if (size <= fillThresholds.sweepBelow && sweepEach(root.runs, 0, 0)) {
    COUNTED(0, swept, size);
    return;
  }
  if (threads > 1 && size >= fillThresholds.shareFrom && fillThresholds.splitDepth > 0) {
    fillShared(threads);
  } else {
    const Span span("fill");
    fillNode(*scratches.front(), 0, 0);
  }
}

void releaseScratch() {
  scratches.clear();
  scratches.shrink_to_fit();
  rootIndex = RootIndex{};
}

void fillCounters(Numbers& numbers, std::uint32_t extraZeros, unsigned threads) {
  sortNumbers(numbers, extraZeros, threads);
  fillCounters(threads);
}

}  // namespace queries
