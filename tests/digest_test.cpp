// The same bytes on every processor: digests of queries' answers to seeded
// inputs on 1, 2, 3 and 8 threads (every piece of work shared out), of its
// fill's counters under every setting and thread count, and of korvane's
// and umbrix's answers to seeded inputs. The inputs are made from the
// generator's raw words alone (no distribution, whose mapping a library may
// choose), one draw a statement (the operands of `+` may be evaluated in
// either order, and compilers for other processors do), and a digest is FNV-1a over the bytes written, so one expected
// value holds on every processor; each test also prints its digest on a
// line `digest NAME HEX`, which CI compares between the processors it runs
// the suite on. About a second natively, a few under an emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "fill.h"
#include "fill_settings.h"
#include "korvane.h"
#include "run_text.h"
#include "shared_work.h"
#include "trie.h"
#include "umbrix.h"

namespace {

struct Digest {
  std::uint64_t value = 14695981039346656037u;
  void add(std::string_view bytes) {
    for (const unsigned char c : bytes) value = (value ^ c) * 1099511628211u;
  }
};

// Prints the digest for CI's comparison and checks it against the one
// expected everywhere.
void expectDigest(const char* name, const Digest& digest, std::uint64_t expected) {
  std::printf("digest %s %016" PRIx64 "\n", name, digest.value);
  EXPECT_EQ(digest.value, expected) << std::hex << "the digest of " << name << " is 0x" << digest.value;
}

// `length` characters of `alphabet`, each picked by a raw word of `rng`.
std::string randomWord(std::mt19937& rng, std::size_t length, std::string_view alphabet) {
  std::string word;
  for (std::size_t i = 0; i < length; ++i) word += alphabet[rng() % alphabet.size()];
  return word;
}

std::string randomQueriesInput(std::mt19937& rng, bool longList) {
  std::string input;
  const unsigned cases = 1 + rng() % 3;
  for (unsigned c = 0; c < cases; ++c) {
    const unsigned n = longList && c == 0 ? 30000 : rng() % 200, q = rng() % 100;
    input += std::to_string(n) + " " + std::to_string(q) + "\n";
    for (unsigned i = 0; i < n; ++i) {
      input += randomWord(rng, 1, "123456789");
      input += randomWord(rng, rng() % 9, "0123456789");
      input += i % 7 == 6 ? "\n" : " ";
    }
    const std::string_view alphabets[] = {"0123456789?", "01?", "?", "9"};
    for (unsigned i = 0; i < q; ++i) {
      const std::string_view alphabet = alphabets[rng() % 4];
      input += randomWord(rng, 1 + rng() % 9, alphabet) + "\n";
    }
  }
  return input;
}

std::string queriesOutput(const std::string& input, unsigned threads) {
  std::string output;
  const auto onThreads = [threads](const queries::Source& source, const queries::Sink& sink) {
    return queries::runQueries(source, sink, threads);
  };
  EXPECT_EQ(runText(onThreads, input, output).status, 0);
  return output;
}

TEST(Digest, QueriesAnswersOnEveryThreadCount) {
  std::mt19937 rng(20261213);
  Digest digest;
  for (int round = 0; round < 60; ++round) {
    const std::string input = randomQueriesInput(rng, round % 20 == 0);
    const std::size_t chunkWords = 1 + rng() % 40;
    const std::size_t dealtNumbers = rng() % 16;
    const std::size_t piece = 2 + rng() % 200;
    const queries::SharedWork shared(1 + round % 3, chunkWords, dealtNumbers, piece);
    const std::string one = queriesOutput(input, 1);
    for (const unsigned threads : queries::threadCounts) {
      ASSERT_EQ(queriesOutput(input, threads), one) << "round " << round << ", " << threads << " threads";
    }
    digest.add(one);
  }
  expectDigest("queries", digest, 0x6e86a8ee7ae96456);
}

TEST(Digest, FillCountersUnderEverySettingAndThreadCount) {
  using namespace queries;
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  keys.reserve(400);
  for (int i = 0; i < 400; ++i) keys.push_back(randomWord(rng, keyWidth, "0123::"));
  std::vector<std::uint32_t> numbers;
  numbers.reserve(4000);
  for (int i = 0; i < 4000; ++i)
    numbers.push_back(static_cast<std::uint32_t>(rng() % 4 == 0 ? rng() % 1000 : rng() % 400000000));
  const std::uint32_t zeros = 3;
  const std::vector<std::string_view> views(keys.begin(), keys.end());
  const auto counters = [] {
    std::string text;
    for (NodeId v = 0; v < sz; ++v) text += std::to_string(cnt[v]) + "\n";
    return text;
  };
  const FillThresholds saved = fillThresholds;
  std::string first;
  for (const FillThresholds& setting : fillSettings) {
    fillThresholds = setting;
    buildTrieFromKeys(views);
    Numbers sorted(numbers.begin(), numbers.end());
    fillCounters(sorted, zeros);
    const std::string one = counters();
    if (first.empty()) first = one;
    ASSERT_EQ(one, first) << describe(setting);
    fillThresholds.shareFrom = 0;
    for (const unsigned threads : threadCounts) {
      fillThresholds.splitDepth = 1 + static_cast<int>(threads % keyWidth);
      std::fill(cnt.begin(), cnt.begin() + sz, 0);
      fillCounters(threads);
      ASSERT_EQ(counters(), first) << describe(setting) << ", " << threads << " threads";
    }
  }
  fillThresholds = saved;
  Digest digest;
  digest.add(first);
  expectDigest("fill", digest, 0xea3caec64966132c);
}

TEST(Digest, KorvaneAnswers) {
  std::mt19937 rng(5);
  Digest digest;
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = 1 + rng() % 60, m = rng() % 12;
    const std::string row = randomWord(rng, n, "..D#");
    const std::string input =
        std::to_string(n) + " " + std::to_string(m) + "\n" + row + "\n" + randomWord(rng, m, "LR") + "\n";
    std::string output;
    const auto run = [](const korvane::Source& source, const korvane::Sink& sink) {
      return korvane::runKorvane(source, sink);
    };
    const korvane::Outcome outcome = runText(run, input, output);
    digest.add(std::to_string(outcome.status) + outcome.message + outcome.warning + output);
  }
  expectDigest("korvane", digest, 0xacb627f2d913d583);
}

TEST(Digest, UmbrixAnswers) {
  std::mt19937 rng(3);
  Digest digest;
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    for (int i = 0; i < 4; ++i) {
      const bool small = rng() % 2 == 1;
      const long long magnitude = small ? rng() % 20 : rng();
      const bool negative = rng() % 3 == 0;
      input += std::to_string(negative ? -magnitude : magnitude) + " ";
    }
    std::string output;
    const umbrix::Outcome outcome = runText(umbrix::runUmbrix, input, output);
    digest.add(std::to_string(outcome.status) + outcome.message + outcome.warning + output);
  }
  expectDigest("umbrix", digest, 0x73b18854fc475add);
}

}  // namespace
