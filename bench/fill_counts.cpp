// What the fill does on the bench's workloads, depth by depth: the nodes
// filled from runs and from tables, the values of the tables it writes,
// the entries it merges, the cuts it searches and looks up; and beside
// them a floor, the least work that any fill of the same trie and numbers
// does in the model below. Built with the fill's counts compiled in
// (QUERIES_FILL_COUNTS), on one thread; the counts of the wildcard
// children's distinct values cost a sort each, so its time means nothing.
// Usage: fill_counts [WORKLOAD...] (default: large patterns dense
// numbers-1e7).
//
// The floor: a node's counters come from the histogram of the next digit
// of the numbers that reach it, ten values a node at least. A digit
// child's numbers are a stretch of its parent's, which costs nothing to
// hand on; a wildcard child's are the union of its parent's ten stretches,
// which a fill must form, once each distinct value, where the child has
// children of its own to fill (depth below 8). So the floor is ten a node
// plus the distinct values of those wildcard children.
#include <cinttypes>
#include <cstdio>

#include "fill.h"
#include "fill_case.h"
#include "trie.h"

namespace {

using namespace queries;

void report(const char* name) {
  const Case c = load(name);
  fillCounts = {};
  Numbers numbers(c.numbers.begin(), c.numbers.end());
  fillCounters(numbers, 0);
  std::printf("%s: %zu numbers, %d nodes (%d inner)\n", name, c.numbers.size(), sz, firstLeaf);
  std::printf(
      "| depth | from runs | from a table | wildcard children | their distinct values | cuts searched | cuts looked up "
      "| entries merged | entries added | table values cleared | table values summed | entries swept |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  FillCounts::AtDepth total{};
  std::uint64_t floor = 10 * static_cast<std::uint64_t>(firstLeaf);
  for (int pos = 0; pos < keyWidth; ++pos) {
    const FillCounts::AtDepth& d = fillCounts.depth[static_cast<std::size_t>(pos)];
    std::printf("| %d | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64
                " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " |\n",
                pos, d.sparse, d.dense, d.wildcards, d.distinct, d.searched, d.lookedUp, d.merged, d.added, d.cleared,
                d.summed, d.swept);
    if (pos < keyWidth - 1) floor += d.distinct;
    total.sparse += d.sparse;
    total.dense += d.dense;
    total.wildcards += d.wildcards;
    total.distinct += d.distinct;
    total.searched += d.searched;
    total.lookedUp += d.lookedUp;
    total.merged += d.merged;
    total.added += d.added;
    total.cleared += d.cleared;
    total.summed += d.summed;
    total.swept += d.swept;
  }
  std::printf("| all | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64
              " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " | %" PRIu64 " |\n",
              total.sparse, total.dense, total.wildcards, total.distinct, total.searched, total.lookedUp, total.merged,
              total.added, total.cleared, total.summed, total.swept);
  // The work: every table value written (cleared, then made a running
  // total: counted once), every entry merged or added, every cut, every
  // entry swept, and ten reads a node for its histogram.
  const std::uint64_t work = total.cleared + total.summed + total.merged + total.added + total.searched +
                             total.lookedUp + total.swept + 10 * (total.sparse + total.dense);
  std::printf("\nwork %" PRIu64 " (table values %" PRIu64 "), floor %" PRIu64 ": %.1f times the floor\n\n", work,
              total.cleared + total.summed, floor, static_cast<double>(work) / static_cast<double>(floor));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int k = 1; k < argc; ++k) report(argv[k]);
    return 0;
  }
  for (const char* name : {"large", "patterns", "dense", "numbers-1e7"}) report(name);
}
