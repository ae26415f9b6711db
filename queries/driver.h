// One run of the pattern-count program: test case after test case from a
// source of input bytes, answer lines to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input.h"
#include "output.h"

namespace queries {

// How a run ended.
struct Outcome {
  int status = 0;                 // 0 done, 1 input outside the format, 2 a file could not be read or written
  bool aboutOutput = false;       // status 2: the output, not the input, failed
  std::string message;            // status 1 or 2: what is wrong, and where
  std::uint64_t line = 0;         // status 1: the line of the offending item
  std::string warning{};          // status 0: what the reading of the input file passed over, if anything
  std::uint64_t warningLine = 0;  // where, when it stopped early
  std::uint64_t cases = 0;        // the test cases answered
};

// The most patterns of a test case answered at once: memory holds the trie
// of one batch, whatever the pattern count. Tests lower it.
extern std::int32_t patternsPerBatch;
// The run gives back its trie and fill memory at its end where it kept
// this many counters or more (1 MiB of them); tests lower it.
extern std::size_t keptCountersFrom;
// Which test cases are counted pair by pair, without a trie: those of a few
// numbers, whatever their patterns, and those of a few pairs. Tests set
// them to take either path.
struct DirectLimits {
  std::uint64_t numbers = 32;  // a pattern's count over this many costs less than its part of a trie
  std::uint64_t pairs = 4096;  // (number, pattern) pairs: under this, sorting and a trie cost more
};
extern DirectLimits directLimits;
// With more threads than one, small test cases of at most chunkWords
// patterns are read ahead of their counting, which another thread does, a
// chunk of that many words at a time. Tests lower these limits.
struct ThreadLimits {
  std::size_t chunkWords = std::size_t{1} << 16;  // fewer would start a thread too often
  // The fewest patterns of a batch whose evaluation is shared out between
  // the threads; fewer take less time than starting the threads.
  std::size_t sharedEvaluation = std::size_t{1} << 16;
  // The fewest numbers of a test case that are dealt into buckets as they
  // are read, for the threads to sort bucket by bucket, in cache (on one
  // thread too, where that costs less than a radix sort's passes over
  // all of them); fewer are sorted as one list, which costs less than the
  // buckets.
  std::size_t dealtNumbers = std::size_t{1} << 18;
  // The fewest pattern keys of a batch that are sorted in buckets, on
  // every thread; fewer are radix-sorted as one list.
  std::size_t keysInBuckets = std::size_t{1} << 16;
};
extern ThreadLimits threadLimits;

// Answers every test case of the input, on up to `threads` threads; the
// answers are the same whatever their number. It stops at the first count
// or word outside the format, after every earlier test case's answers.
// With `strict`, every warning is an error where it stands: status 1 (2 for
// an input that cannot be read), and no answer of a test case cut short.
Outcome runQueries(const Source& source, const Sink& sink, unsigned threads = 1, bool strict = false);

}  // namespace queries
