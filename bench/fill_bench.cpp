// Google Benchmark: the per-number sweep `rec` against the fast fill, on the
// tries and numbers of the large and dense workloads, and the fast fill on
// the patterns workload. Items are numbers; the fills also give the trie's
// nodes and its bytes a node.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "fill.h"
#include "fill_case.h"
#include "sweep.h"
#include "trie.h"

namespace {

using namespace queries;

void perNumberSweep(benchmark::State& state, const char* name) {
  const Case c = load(name);
  const std::size_t count = std::min<std::size_t>(c.numbers.size(), 100000);  // rec is slow
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) rec(c.numbers[i], 0, 0, 1);
    benchmark::DoNotOptimize(cnt.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void fastFill(benchmark::State& state, const char* name) {
  const Case c = load(name);
  for (auto _ : state) {
    Numbers numbers(c.numbers.begin(), c.numbers.end());
    fillCounters(numbers, 0);
    benchmark::DoNotOptimize(cnt.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.numbers.size()));
  // The trie's size: inner nodes hold a Node and a counter, depth-9 ones a counter.
  state.counters["nodes"] = sz;
  state.counters["bytes a node"] = static_cast<double>(sizeof(Node) * static_cast<std::size_t>(firstLeaf) +
                                                       sizeof(std::int64_t) * static_cast<std::size_t>(sz)) /
                                   sz;
}

}  // namespace

BENCHMARK_CAPTURE(perNumberSweep, large, "large")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(fastFill, large, "large")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(perNumberSweep, dense, "dense")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(fastFill, dense, "dense")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(fastFill, patterns, "patterns")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
