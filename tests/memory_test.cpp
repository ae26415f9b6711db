// Running out of memory at any allocation, as SQLite's malloc tests do it:
// operator new is replaced so that the k-th allocation of a run fails, and
// the run is made once for every k until one completes. Each must end with
// the whole right output and status 0, or with status 2, a message saying
// where it stopped and exactly the answers before that place: never an
// escaped exception, wrong answers or answers past the place named. For
// queries on 1, 2 and 3 threads, over an input that takes every path:
// small test cases read ahead in chunks, numbers dealt into buckets, keys
// sorted in buckets, tries in batches built in stretches, shared fills and
// evaluations, words missing at the end. Its own program: the replaced
// operator new is the whole binary's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "fill.h"
#include "korvane.h"
#include "queries_oracle.h"
#include "run_text.h"
#include "threads.h"
#include "trie.h"
#include "umbrix.h"
#include "words.h"

namespace {

// Allocations still to go before one fails: 0 or less, none fails.
std::atomic<long> countdown{0};

void* allocate(std::size_t size) {
  if (countdown.load(std::memory_order_relaxed) > 0 && countdown.fetch_sub(1) == 1) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace queries;

// The outcome of one run with allocation `k` failing; `failed` says
// whether the run got that far.
template <typename Run>
auto runFailing(long k, Run run, bool& failed) {
  countdown = k;
  auto outcome = run();
  failed = countdown.exchange(0) <= 0;
  return outcome;
}

struct QueriesCase {
  int numbers, patterns;
  int present;  // words present; the input ends after them in the last case
};

// An input of test cases of every kind, and each one's answer lines.
struct Sample {
  std::string input;
  std::vector<std::vector<std::string>> answers;  // per test case
};

Sample makeSample() {
  std::mt19937 rng(2026);
  const auto word = [&rng](bool pattern) {
    std::string w(1 + rng() % 9, '0');
    for (char& c : w) c = pattern && rng() % 3 == 0 ? '?' : static_cast<char>('0' + rng() % 10);
    return w;
  };
  // Small ones to be read ahead in several chunks; then large ones, with a
  // trie in batches, and numbers dealt; last one cut short.
  const std::vector<QueriesCase> cases = {{3, 2, 5},     {2, 4, 6}, {5, 1, 6},      {1, 3, 4},   {4, 4, 8},
                                          {80, 40, 120}, {2, 3, 5}, {100, 20, 120}, {90, 30, 50}};
  Sample s;
  for (const QueriesCase& c : cases) {
    s.input += std::to_string(c.numbers) + " " + std::to_string(c.patterns) + "\n";
    std::vector<std::string> numbers, patterns;
    for (int i = 0; i < c.numbers + c.patterns; ++i) {
      const bool pattern = i >= c.numbers;
      const std::string w = i < c.present ? word(pattern) : "0";  // a missing word reads as 0
      if (i < c.present) s.input += w + (i + 1 == c.numbers ? "\n" : " ");
      (pattern ? patterns : numbers).push_back(w);
    }
    s.input += "\n";
    std::vector<std::string> lines;
    for (const std::string& p : patterns) {
      long long answer = 0;
      for (const std::string& x : numbers) answer += digitCount(p, std::stoll(x));
      lines.push_back(std::to_string(answer) + "\n");
    }
    s.answers.push_back(lines);
  }
  return s;
}

// While the object lives, every way of working is taken on this sample.
struct EveryPath {
  FillThresholds fill = fillThresholds;
  ThreadLimits limits = threadLimits;
  DirectLimits direct = directLimits;
  std::int32_t batch = patternsPerBatch;
  std::size_t build = sharedBuildFrom;
  SharedReading reading = sharedReading;
  EveryPath() {
    sharedReading = {48, 1, 8};
    fillThresholds.shareFrom = 0;
    fillThresholds.splitDepth = 2;
    fillThresholds.sweepBelow = 2;
    threadLimits = {12, 0, 64, 0};
    directLimits = {8, 64};
    patternsPerBatch = 16;
    sharedBuildFrom = 0;
  }
  ~EveryPath() {
    fillThresholds = fill;
    threadLimits = limits;
    directLimits = direct;
    patternsPerBatch = batch;
    sharedBuildFrom = build;
    sharedReading = reading;
  }
};

// What the run kept from earlier runs, given back, so that every run makes
// the same allocations.
void releaseKept() {
  releaseScratch();
  nodes.clear();
  nodes.shrink_to_fit();
  cnt.clear();
  cnt.shrink_to_fit();
}

TEST(OutOfMemory, QueriesAtEveryAllocationOnOneTwoAndThreeThreads) {
  const EveryPath paths;
  const Sample sample = makeSample();
  std::string whole;
  for (const auto& lines : sample.answers) {
    for (const std::string& line : lines) whole += line;
  }
  Pool::shared().reserve(3);  // the workers, once: starting them is not what is tested here
  for (const unsigned threads : {1u, 2u, 3u}) {
    std::string output;
    output.reserve(1 << 20);  // the sink allocates nothing
    const Source source = textSource(sample.input, 7);
    const Sink sink = textSink(output);
    long failures = 0;
    for (long k = 1;; ++k) {
      releaseKept();
      output.clear();
      Source in = source;  // each run reads from the start
      bool failed = false;
      const Outcome outcome = runFailing(
          k, [&] { return runQueries(in, sink, threads); }, failed);
      const std::string context = std::to_string(threads) + " threads, allocation " + std::to_string(k);
      if (outcome.status == 0) {
        // An allocation whose failure is met another way (a sort without
        // its buffer, say) still gives the whole output.
        ASSERT_EQ(output, whole) << context;
        if (!failed) break;  // the run made fewer than k allocations: all are tried
        continue;
      }
      ++failures;
      ASSERT_EQ(outcome.status, 2) << context << ": " << outcome.message;
      ASSERT_FALSE(outcome.aboutOutput) << context;
      // Where it stopped: nothing named (before the first test case), a
      // test case, or a pattern of one whose earlier batches are answered.
      std::size_t testCase = 0, pattern = 1;
      const char* const text = outcome.message.c_str();
      int end = 0;
      const bool named =
          std::sscanf(text, "test case %zu, pattern %zu: out of memory%n", &testCase, &pattern, &end) == 2 ||
          std::sscanf(text, "test case %zu: out of memory%n", &testCase, &end) == 1 ||
          std::sscanf(text, "out of memory%n", &end) == 0;
      ASSERT_TRUE(named && end > 0) << context << ": " << outcome.message;
      const std::string rest = outcome.message.substr(static_cast<std::size_t>(end));
      ASSERT_TRUE(rest.empty() || (rest.starts_with(" (") && rest.ends_with(" patterns)"))) << context << ": " << rest;
      ASSERT_LE(testCase, sample.answers.size()) << context;
      std::string before;
      for (std::size_t t = 0; t + 1 < testCase; ++t) {
        for (const std::string& line : sample.answers[t]) before += line;
      }
      for (std::size_t j = 0; j + 1 < pattern; ++j) before += sample.answers[testCase - 1].at(j);
      ASSERT_EQ(output, before) << context << ": " << outcome.message;
    }
    EXPECT_GT(failures, 100) << threads << " threads";
    std::printf("%u threads: %ld runs with an allocation failing\n", threads, failures);
  }
}

TEST(OutOfMemory, KorvaneAndUmbrixAtEveryAllocation) {
  const std::string korvaneInput = "40 6\n.D.D#..DD..#D.D..D.DD#.D...D#D..D..DD.D.#\nRLLRRL\n";
  std::string whole;
  ASSERT_EQ(runText([](const korvane::Source& source,
                       const korvane::Sink& sink) { return korvane::runKorvane(source, sink); },
                    korvaneInput, whole)
                .status,
            0);
  bool sawRowRead = false;
  for (long k = 1;; ++k) {
    std::string output;
    output.reserve(4096);
    const korvane::Source source = textSource(korvaneInput, 5);
    const korvane::Sink sink = textSink(output);
    bool failed = false;
    const korvane::Outcome outcome = runFailing(
        k, [&] { return korvane::runKorvane(source, sink); }, failed);
    if (outcome.status == 0) {
      ASSERT_EQ(output, whole);
      if (!failed) break;
      continue;
    }
    ASSERT_EQ(outcome.status, 2) << k;
    ASSERT_EQ(output, "") << k;  // the report is written once all is read
    // While the row is read, the message says how far it got; in making
    // the reader or the writer, it is short.
    std::size_t robots = 0;
    int end = -1;
    if (outcome.message != "out of memory") {
      ASSERT_EQ(std::sscanf(outcome.message.c_str(), "out of memory after %zu robots%n", &robots, &end), 1) << k;
      ASSERT_EQ(static_cast<std::size_t>(end), outcome.message.size()) << outcome.message;
      ASSERT_LE(robots, 16u) << outcome.message;
      sawRowRead |= robots == 0;
    }
  }
  EXPECT_TRUE(sawRowRead) << "no allocation failed as the row's reading began";
  for (long k = 1;; ++k) {
    std::string output;
    output.reserve(4096);
    const umbrix::Source source = textSource("3 4 100 100\n");
    const umbrix::Sink sink = textSink(output);
    bool failed = false;
    const umbrix::Outcome outcome = runFailing(
        k, [&] { return umbrix::runUmbrix(source, sink); }, failed);
    if (outcome.status == 0) {
      ASSERT_EQ(output, "825\n");
      if (!failed) break;
      continue;
    }
    ASSERT_EQ(outcome.status, 2) << k;
    ASSERT_EQ(output, "") << k;
    ASSERT_EQ(outcome.message, "out of memory") << k;
  }
}

}  // namespace
