// A workload's numbers and the trie of its patterns, for the benchmarks of
// the fill alone (fill_bench.cpp, fill_counts.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trie.h"
#include "workload.h"

namespace queries {

struct Case {
  std::vector<std::uint32_t> numbers;
};

// Builds the trie of the workload (of the bench's or of the scaling
// series) and returns its numbers.
inline Case load(const char* name) {
  const auto named = [name](const std::vector<Workload>& list) {
    return std::find_if(list.begin(), list.end(), [name](const Workload& x) { return std::string(x.name) == name; });
  };
  const auto found = named(workloads());
  const Workload& w = found != workloads().end() ? *found : *named(scalingWorkloads());
  const std::string text = makeInput(w);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of(" \n", at);
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  Case c;
  for (int i = 0; i < w.numbers; ++i) {
    c.numbers.push_back(static_cast<std::uint32_t>(std::stoul(words[2 + i])));
  }
  // The pattern words of the workload are nine characters long: keys.
  std::vector<std::string> keys(words.begin() + 2 + w.numbers, words.begin() + 2 + w.numbers + w.patterns);
  for (std::string& key : keys) std::replace(key.begin(), key.end(), '?', ':');
  buildTrieFromKeys(std::vector<std::string_view>(keys.begin(), keys.end()));
  return c;
}

}  // namespace queries
