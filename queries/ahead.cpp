// Small test cases read ahead of their answers: while a chunk of them is
// counted pair by pair on a thread of its own, the reading goes on into the
// next; a chunk's answers are written once it is counted, before the next
// is handed over, so they stay in input order.
// Cost: one count a pattern (countDirectly), and a job for the pool a chunk.
// Memory: two chunks of at most chunkWords words beyond the test case that
// filled each (threadLimits), 4 bytes a word and 8 an answer.
// Tested by tests/queries_driver_test.cpp against a brute force on 1, 2, 3
// and 8 threads, chunks of every size included, and end to end.
#include "ahead.h"

#include <algorithm>
#include <span>

#include "driver.h"
#include "lines.h"
#include "sweep.h"

namespace queries {

void Chunk::clear() {
  cases.clear();
  numbers.clear();
  codes.clear();
  answers.clear();
}

void Chunk::add(const TestCase& words) {
  // All of it or, when memory runs out, none of it.
  const std::size_t numbersBefore = numbers.size(), codesBefore = codes.size(), casesBefore = cases.size();
  try {
    cases.push_back({numbers.size(), words.numbers.size(), codes.size(), words.missingNumbers, words.missingPatterns});
    numbers.insert(numbers.end(), words.numbers.begin(), words.numbers.end());
    for (const std::uint64_t p : words.patterns) codes.push_back(static_cast<std::uint32_t>(p >> 32));
    answers.resize(codes.size());
  } catch (...) {
    cases.resize(casesBefore);
    numbers.resize(numbersBefore);
    codes.resize(codesBefore);
    answers.resize(std::min(answers.size(), codesBefore));
    throw;
  }
}

namespace {

std::span<const std::uint32_t> numbersOf(const Chunk& chunk, const Chunk::Case& c) {
  return {chunk.numbers.data() + c.firstNumber, c.numbers};
}

// The end of the patterns of case k.
std::size_t endOf(const Chunk& chunk, std::size_t k) {
  return k + 1 < chunk.cases.size() ? chunk.cases[k + 1].firstPattern : chunk.codes.size();
}

// Counts patterns [begin, end) of the chunk into its answers.
void count(Chunk& chunk, std::size_t begin, std::size_t end) {
  if (begin >= end) return;
  // The case that holds pattern `begin`: the last to start at or before it.
  std::size_t k = static_cast<std::size_t>(
      std::upper_bound(chunk.cases.begin(), chunk.cases.end(), begin,
                       [](std::size_t j, const Chunk::Case& c) { return j < c.firstPattern; }) -
      chunk.cases.begin() - 1);
  for (std::size_t j = begin; j < end; ++j) {
    while (endOf(chunk, k) <= j) ++k;
    const Chunk::Case& c = chunk.cases[k];
    chunk.answers[j] = countDirectly(chunk.codes[j], numbersOf(chunk, c), c.missingNumbers);
  }
}

// Writes the chunk's answers: those counted, or, with `counted` false, each
// counted as it is written.
void write(const Chunk& chunk, Output& out, bool counted) {
  for (std::size_t k = 0; k < chunk.cases.size() && !out.failed(); ++k) {
    const Chunk::Case& c = chunk.cases[k];
    for (std::size_t j = c.firstPattern; j < endOf(chunk, k); ++j) {
      putAnswer(out, counted ? chunk.answers[j] : countDirectly(chunk.codes[j], numbersOf(chunk, c), c.missingNumbers));
    }
    if (c.missingPatterns > 0)
      putLines(out, countDirectly(0, numbersOf(chunk, c), c.missingNumbers), c.missingPatterns);
  }
}

}  // namespace

Ahead::~Ahead() {
  try {
    awaitCounting();
  } catch (...) {
    // Counting throws nothing; were it to, the run has ended already.
  }
}

void Ahead::CountChunk::operator()(unsigned) const { count(ahead->counted_, 0, ahead->counted_.codes.size()); }

void Ahead::add(const TestCase& words, Output& out, std::size_t chunkWords) {
  reading_.add(words);
  if (reading_.words() < chunkWords) return;
  writeCounted(out);
  std::swap(reading_, counted_);
  // Counted by a worker while the reading goes on, or, where there is none,
  // here when its answers are due. The workers start with the first step
  // that shares out work: a run of small inputs starts none.
  Pool::shared().reserve(words.threads);
  counting_.emplace("count chunk", 1, countChunk_);
  Pool::shared().start(*counting_);
}

void Ahead::awaitCounting() {
  if (!counting_) return;
  Job& job = *counting_;
  try {
    Pool::shared().finish(job);
  } catch (...) {
    counting_.reset();
    throw;
  }
  counting_.reset();
}

void Ahead::writeCounted(Output& out) {
  awaitCounting();
  const Span span(counted_.cases.empty() ? nullptr : "write chunk");
  write(counted_, out, true);
  counted_.clear();
}

void Ahead::finish(Output& out, unsigned threads) {
  writeCounted(out);
  if (reading_.cases.empty()) return;
  // Few patterns take less time to count here than a worker takes to wake.
  const std::size_t patterns = reading_.codes.size();
  threads =
      patterns < threadLimits.sharedEvaluation ? 1 : static_cast<unsigned>(std::min<std::size_t>(threads, patterns));
  forEachThread("count small cases", threads, [this, patterns, threads](unsigned k) {
    count(reading_, patterns * k / threads, patterns * (k + 1) / threads);
  });
  write(reading_, out, true);
  reading_.clear();
}

void Ahead::salvage(Output& out) {
  writeCounted(out);
  write(reading_, out, false);
  reading_.clear();
}

}  // namespace queries
