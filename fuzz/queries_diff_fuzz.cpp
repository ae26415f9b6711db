// Differential fuzz target: when every word of a small input is in the
// format, queries must answer exactly as the brute force does. The first
// byte picks the fill thresholds and the thread count, so that every way of
// filling is compared.
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "driver.h"
#include "fill.h"
#include "fill_settings.h"
#include "queries_oracle.h"
#include "run_text.h"
#include "trie.h"
#include "words.h"

namespace {

bool allOf(std::string_view w, bool wildcards) {
  if (w.empty() || w.size() > 9) return false;
  for (char c : w) {
    if (!(c >= '0' && c <= '9') && !(wildcards && c == '?')) return false;
  }
  return true;
}

// The brute force's output, or false when the input is not a whole number
// of small test cases in the format.
bool expectedOutput(std::string_view input, std::string& out) {
  std::size_t at = 0;
  for (std::string_view nWord = nextWord(input, at); !nWord.empty(); nWord = nextWord(input, at)) {
    const std::string_view mWord = nextWord(input, at);
    if (!allOf(nWord, false) || !allOf(mWord, false) || nWord.size() > 2 || mWord.size() > 2) return false;
    std::vector<long long> numbers;
    for (int i = std::stoi(std::string(nWord)); i > 0; --i) {
      const std::string_view w = nextWord(input, at);
      if (!allOf(w, false)) return false;
      numbers.push_back(std::stoll(std::string(w)));
    }
    for (int j = std::stoi(std::string(mWord)); j > 0; --j) {
      const std::string_view w = nextWord(input, at);
      if (!allOf(w, true)) return false;
      long long answer = 0;
      for (long long s : numbers) answer += digitCount(std::string(w), s);
      out += std::to_string(answer) + "\n";
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the fill thresholds, whether small test cases are
  // counted pair by pair or, as large ones are, with a trie, batches of
  // three patterns or of the usual size, and the threads that share every
  // fill (1, 2, 3 or 8), split at a depth of 1 to 3, with small test cases
  // read ahead a few words at a time; on several threads the numbers are
  // dealt into buckets as they are read, and the tries built in stretches.
  static const queries::DirectLimits direct = queries::directLimits;
  static const std::int32_t batch = queries::patternsPerBatch;
  constexpr unsigned threadCounts[] = {1, 2, 3, 8};
  const unsigned threads = threadCounts[data[0] >> 4 & 3];
  queries::fillThresholds = fillSettings[data[0] % std::size(fillSettings)];
  queries::fillThresholds.shareFrom = 0;
  queries::fillThresholds.splitDepth = 1 + data[0] % 3;
  queries::threadLimits = {1 + data[0] % 5u, 0, 0};
  queries::sharedBuildFrom = 0;
  queries::sharedReading = {2 + data[0] % 61u, 1};
  queries::directLimits = data[0] & 0x80 ? queries::DirectLimits{0, 0} : direct;
  queries::patternsPerBatch = data[0] & 0x40 ? 3 : batch;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string want;
  if (!expectedOutput(input, want)) return 0;
  std::string got;
  const auto runOn = [threads](const queries::Source& source, const queries::Sink& sink) {
    return queries::runQueries(source, sink, threads);
  };
  const queries::Outcome outcome = runText(runOn, input, got);
  require(outcome.status == 0, "input in the format is answered");
  require(got == want, "the answers are those of the brute force");
  return 0;
}
