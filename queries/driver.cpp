// The loop over test cases: read one's numbers (words.cpp), then its
// patterns a batch at a time; for each batch, build its trie from the
// pattern keys in sorted order, fill the counters (fill.cpp), and write one
// answer line per pattern, in input order.
// Cost: linear in the input, plus the sort of the keys and a fill per batch.
// Memory: one test case's numbers (4 bytes each, and 8 a distinct one
// sorted), and for one batch of at most patternsPerBatch patterns their
// keys (8 bytes each), a second buffer of 8 bytes a pattern that sorts
// them and then holds their answers, and the trie; never a count the input
// claims.
// Tested by tests/queries_driver_test.cpp (in-process, against a brute force)
// and tests/queries_e2e_test.cpp (the binary).
#include "driver.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "ahead.h"
#include "buckets.h"
#include "fill.h"
#include "lines.h"
#include "sorted.h"
#include "sweep.h"
#include "threads.h"
#include "trace.h"
#include "words.h"

namespace queries {

namespace {

std::string_view view(const Key& k) { return {k.data(), k.size()}; }

std::uint32_t codeIn(std::uint64_t pattern) { return static_cast<std::uint32_t>(pattern >> 32); }

// Sorts the patterns by key: the trie's order, equal keys together.
// `spare` is the sort's second buffer. Many are sorted in buckets on
// several threads (on one, that was no faster than the radix sort).
void sortByKey(Patterns& patterns, Patterns& spare, unsigned threads) {
  if (threads > 1 && patterns.size() >= threadLimits.keysInBuckets) {
    internal::sortInBuckets(patterns, spare, threads,
                            [](std::uint64_t p) { return codeIn(p); });  // its steps are on the timeline
    return;
  }
  const Span span("sort keys");
  if (patterns.size() < 256) {
    std::sort(patterns.begin(), patterns.end());
  } else {
    std::vector<std::size_t> counts;
    internal::radixSort(patterns, spare, counts, 32, 32, [](std::uint64_t p) { return p; });
  }
}

// Evaluates each distinct key of the sorted patterns [begin, end) once,
// into the answer of every pattern that has it (an int64_t's bits, since
// `answers` is also the buffer that sorted the patterns). The first key's
// path is looked up; the others need no lookup: every depth is numbered in
// key order, so a key shares the nodes of the key before it as far as
// their characters agree, and below that has at each depth the id after
// that key's.
void evaluateRange(const Patterns& patterns, std::size_t begin, std::size_t end, Patterns& answers) {
  Path path{};
  for (std::size_t j = begin; j < end;) {
    const std::uint32_t c = codeIn(patterns[j]);
    const Key key = keyOf(c);
    if (j == begin) {
      path = walkPath(view(key));
    } else {
      const int shared = commonPrefix(c, codeIn(patterns[j - 1]));
      // All nine each time, so that each update of the path is the same
      // whole stores, which the reads after it take straight from them.
      for (int k = 0; k < keyWidth; ++k) path[static_cast<std::size_t>(k)] += k >= shared ? 1 : 0;
    }
    const std::int64_t value = evaluatePattern(view(key), path);
    for (; j < end && codeIn(patterns[j]) == c; ++j)
      answers[static_cast<std::uint32_t>(patterns[j])] = static_cast<std::uint64_t>(value);
  }
}

// Evaluates every pattern of the sorted batch, on up to `threads` threads,
// in four stretches a thread that they claim in turn: one that runs
// slower, or starts late, takes fewer. A key that two stretches share is
// evaluated in both, alike.
void evaluateAll(const Patterns& patterns, Patterns& answers, unsigned threads) {
  answers.resize(patterns.size());
  const std::size_t n = patterns.size();
  if (threads <= 1 || n < threadLimits.sharedEvaluation) {
    const Span span("evaluate");
    evaluateRange(patterns, 0, n, answers);
    return;
  }
  const unsigned parts = 4 * threads;
  forEachPart("evaluate", parts, threads,
              [&](unsigned k) { evaluateRange(patterns, n * k / parts, n * (k + 1) / parts, answers); });
}

// Writes the answers of patterns [0, count) in order (an int64_t's bits
// each). A large batch's lines are made on every thread, each a stretch of
// a round of at most `roundLines` a thread, and handed to the output in
// order: the memory of a round, not of the batch.
void writeAnswers(const Patterns& answers, std::size_t count, Output& out, unsigned threads) {
  const Span span("write answers");
  const auto answerOf = [&answers](std::size_t j) { return static_cast<std::int64_t>(answers[j]); };
  if (threads <= 1 || count < threadLimits.sharedEvaluation) {
    for (std::size_t j = 0; j < count; ++j) putAnswer(out, answerOf(j));
    return;
  }
  constexpr std::size_t roundLines = std::size_t{1} << 14;
  // No more parts than rounds of lines: the memory follows the batch too.
  const auto parts = static_cast<unsigned>(std::min<std::size_t>(threads, (count + roundLines - 1) / roundLines));
  // Not cleared: each part's lines are written before they are put out,
  // and clearing would touch the new pages on this thread alone.
  std::vector<char, internal::UninitialisedAllocator<char>> text(parts * roundLines * lineBytes);
  std::vector<std::size_t> used(parts);
  for (std::size_t done = 0; done < count && !out.failed();) {
    const std::size_t round = std::min(count - done, parts * roundLines);
    forEachThread("format answers", parts, [&](unsigned k) {
      char* const first = text.data() + k * roundLines * lineBytes;
      char* at = first;
      for (std::size_t j = done + round * k / parts; j < done + round * (k + 1) / parts; ++j) {
        at = putLine(at, answerOf(j));
      }
      used[k] = static_cast<std::size_t>(at - first);
    });
    for (unsigned k = 0; k < parts; ++k) out.put({text.data() + k * roundLines * lineBytes, used[k]});
    done += round;
  }
}

// Whether the test case is small enough to count pair by pair: a trie, and
// the numbers sorted for its fill, would cost more.
bool isSmall(const TestCase& words) {
  // Dealt numbers are in their buckets until they are sorted.
  const std::uint64_t numbers =
      words.numbers.size() + (words.dealt ? words.buckets.size() : 0) + (words.missingNumbers > 0 ? 1 : 0);
  return numbers <= directLimits.numbers ||
         numbers * static_cast<std::uint64_t>(std::min(words.m, patternsPerBatch)) <= directLimits.pairs;
}

// Answers a batch of the test case's patterns: its trie, its counters, and
// every pattern's answer in input order. A word the input no longer held
// reads as empty, whose key is 000000000: missing numbers are zeros (taken
// by sortNumbers), and missing patterns all answer as that key, which
// stands in the list once, after the patterns present.
void answer(TestCase& words, Patterns& answers, Output& out, unsigned threads) {
  const std::size_t present = words.patterns.size();
  if (isSmall(words)) {
    for (const std::uint64_t p : words.patterns) {
      putAnswer(out, countDirectly(codeIn(p), words.numbers, words.missingNumbers));
    }
    if (words.missingPatterns > 0) {
      putLines(out, countDirectly(0, words.numbers, words.missingNumbers), words.missingPatterns);
    }
    return;
  }
  if (words.missingPatterns > 0) words.patterns.push_back(present);  // code 0
  sortByKey(words.patterns, answers, threads);
  buildTrie(words.patterns, threads);
  fillCounters(threads);
  evaluateAll(words.patterns, answers, threads);
  writeAnswers(answers, present, out, threads);
  if (words.missingPatterns > 0) putLines(out, static_cast<std::int64_t>(answers[present]), words.missingPatterns);
}

// "1 pattern", "2 patterns".
std::string counted(std::int64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// Where the input ends inside a test case: says which words are missing,
// and how they are read, once (when numbers are missing, so are the
// patterns). With `strict`, that is where the run stops, the test case
// unanswered (true, `stop` saying why).
bool endsEarly(const Input& in, const TestCase& words, bool strict, Outcome& outcome, Rejection& stop) {
  if (!outcome.warning.empty()) return false;
  std::string why = "test case " + std::to_string(words.index) + ": the input ends after ";
  if (words.missingNumbers > 0) {
    why += std::to_string(words.n - static_cast<std::int64_t>(words.missingNumbers)) + " of its " +
           counted(words.n, "number") + "; the " + std::to_string(words.missingNumbers) + " missing read as 0";
    if (words.m > 0) why += ", and its " + counted(words.m, "pattern") + " as 000000000";
  } else {
    why += std::to_string(words.m - static_cast<std::int64_t>(words.missingPatterns)) + " of its " +
           counted(words.m, "pattern") + "; the " + std::to_string(words.missingPatterns) +
           " missing read as 000000000";
  }
  if (strict) {
    stop = {in.line(), why};
    return true;
  }
  outcome.warning = "warning: " + why;
  outcome.warningLine = in.line();
  return false;
}

// A read error once input has come in is one: the run would otherwise answer
// a test case cut short. A file that gives nothing at all reads as empty,
// with a warning, unless the run is `strict`.
bool readFailed(const Input& in, bool strict, Outcome& outcome) {
  if (in.error() == 0) return false;
  if (in.bytesRead() == 0 && strict) {
    outcome = {2, false, std::strerror(in.error())};
    return true;
  }
  if (in.bytesRead() == 0) {
    outcome.warning = std::string(std::strerror(in.error())) + " (read as empty)";
    return false;
  }
  outcome = {2, false, std::string("read error: ") + std::strerror(in.error())};
  return true;
}

// Reads the test case's next batch of patterns: `testCase` when it is
// there to answer, `rejected` at a word outside the format (or, with
// `strict`, where the input ends early), `ended` at a read error.
Reading readBatch(Input& in, TestCase& words, bool strict, Outcome& outcome, Rejection& rejection) {
  if (!readPatterns(in, patternsPerBatch, words, rejection)) return Reading::rejected;
  if (readFailed(in, strict, outcome)) return Reading::ended;
  if (words.missingPatterns > 0 && endsEarly(in, words, strict, outcome, rejection)) return Reading::rejected;
  return Reading::testCase;
}

// Reads and answers test case number `testCase`, its patterns a batch at
// a time; `testCase` when the run goes on. A rejection or a read error
// is in `outcome`. With `ahead`, a small test case is read whole and left
// there to be answered; before any other answer, those there are written.
Reading runTestCase(Input& in, int testCase, TestCase& words, Patterns& answers, Output& out, unsigned threads,
                    bool strict, Ahead* ahead, Outcome& outcome) {
  Rejection rejection;
  words.dealFrom = threadLimits.dealtNumbers;
  words.threads = threads;
  Reading got = readTestCase(in, testCase, words, rejection);
  if (got == Reading::testCase && readFailed(in, strict, outcome)) return Reading::ended;
  if (got == Reading::testCase && words.missingNumbers > 0 && endsEarly(in, words, strict, outcome, rejection)) {
    got = Reading::rejected;
  }
  if (got == Reading::testCase && words.m == 0) return got;
  const bool dealt = got == Reading::testCase && words.dealt;
  // Numbers that go through the trie are indexed for its fill as they come
  // out of their buckets.
  std::size_t distinct = unknownDistinct;
  if (dealt && !isSmall(words)) {
    distinct = sortAndIndex(words.buckets, words.numbers, threads);
  } else if (dealt) {
    words.buckets.sortInto(words.numbers, threads);
  }
  if (got == Reading::testCase && ahead != nullptr && words.m <= patternsPerBatch &&
      static_cast<std::size_t>(words.m) <= threadLimits.chunkWords && isSmall(words)) {
    got = readBatch(in, words, strict, outcome, rejection);
    if (got == Reading::ended) return got;
    if (got == Reading::testCase) {
      if (!dealt) std::sort(words.numbers.begin(), words.numbers.end());
      ahead->add(words, out, threadLimits.chunkWords);
      return got;
    }
  }
  if (ahead != nullptr) ahead->finish(out, threads);
  if (got == Reading::testCase) {
    const Span span(words.n >= traced ? "sort numbers" : nullptr);
    if (isSmall(words)) {
      if (!dealt) std::sort(words.numbers.begin(), words.numbers.end());
    } else if (dealt) {
      takeSortedNumbers(words.numbers, words.missingNumbers, threads, distinct);
    } else {
      sortNumbers(words.numbers, words.missingNumbers, threads);
    }
  }
  while (got == Reading::testCase && words.patternsRead < words.m && !out.failed()) {
    got = readBatch(in, words, strict, outcome, rejection);
    if (got == Reading::ended) return got;
    if (got == Reading::testCase) {
      answer(words, answers, out, threads);
      words.answered = words.patternsRead;
    }
  }
  if (got == Reading::rejected) outcome = {1, false, rejection.why, rejection.line};
  if (got == Reading::ended && !rejection.why.empty()) {
    outcome.warning = "warning: " + rejection.why;
    outcome.warningLine = rejection.line;
  }
  return got;
}

}  // namespace

std::int32_t patternsPerBatch = 1 << 20;
std::size_t keptCountersFrom = std::size_t{1} << 17;
DirectLimits directLimits;
ThreadLimits threadLimits;

namespace {

// Where the run stopped for lack of memory: in test case `testCase`, after
// the answers of its first patterns if some are written.
std::string outOfMemory(const TestCase& words, int testCase) {
  std::string where = "test case " + std::to_string(testCase);
  if (words.index != testCase) return where + ": out of memory";  // its counts not yet read
  if (words.answered > 0) where += ", pattern " + std::to_string(std::int64_t{words.answered} + 1);
  return where + ": out of memory (" + std::to_string(words.n) + " numbers, " + std::to_string(words.m) + " patterns)";
}

Outcome runTestCases(Input& in, Output& out, unsigned threads, bool strict) {
  Outcome outcome;
  TestCase words;
  Patterns answers;
  // With more threads than one, small test cases are read ahead of their
  // answers, which another thread counts.
  Ahead ahead;
  Ahead* const readAhead = threads > 1 ? &ahead : nullptr;
  int testCase = 1;
  for (; !out.failed(); ++testCase) {
    try {
      if (runTestCase(in, testCase, words, answers, out, threads, strict, readAhead, outcome) != Reading::testCase) {
        ahead.finish(out, threads);
        break;
      }
    } catch (const std::bad_alloc&) {
      // The answers made before stay in the output; nothing of this test
      // case is written but whole batches of its patterns.
      ahead.salvage(out);
      outcome = {2, false, "out of memory"};  // short: no allocation
      try {
        outcome.message = outOfMemory(words, testCase);
      } catch (const std::bad_alloc&) {
      }
      break;
    }
  }
  outcome.cases = static_cast<std::uint64_t>(testCase - 1);
  if (outcome.status == 0) readFailed(in, strict, outcome);
  if (outcome.status == 0 && outcome.warning.empty() && testCase == 1) {
    outcome.warning = in.bytesRead() == 0 ? "warning: the input holds no test case (it is empty)"
                                          : "warning: the input holds no test case (only whitespace)";
  }
  // With `strict`, a warning is an error where it stands.
  if (strict && outcome.status == 0 && outcome.warning.starts_with("warning: ")) {
    outcome = {1, false, outcome.warning.substr(9), outcome.warningLine};
  }
  out.flush();
  trace::write();
  if (out.failed()) return {2, true, std::strerror(out.error())};
  return outcome;
}

}  // namespace

Outcome runQueries(const Source& source, const Sink& sink, unsigned threads, bool strict) {
  Outcome outcome;
  try {
    Input in(source);
    Output out(sink);
    outcome = runTestCases(in, out, threads, strict);
  } catch (const std::bad_alloc&) {
    outcome = {2, false, "out of memory"};  // before the first test case, or in saying where
  }
  // What the run kept from one test case to the next is given back, and
  // the free memory with it, where it is large: a process that answers
  // several inputs holds what the largest needs, not more for each. Small
  // runs keep it: trimming the heap after each of many small inputs made
  // a run of them twice as slow.
  if (cnt.capacity() >= keptCountersFrom) {
    releaseScratch();
    releaseTrie();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  }
  return outcome;
}

}  // namespace queries
