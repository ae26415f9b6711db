// Reading one test case: its two counts, then its number words and its
// pattern words, each checked and turned into what the count needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "buckets.h"
#include "input.h"
#include "trie.h"

namespace queries {

// One test case as read: its counts, its numbers, and the batch of its
// patterns being answered; and how many words of each the input no longer
// held.
struct TestCase {
  int index = 0;              // counted from 1
  std::int32_t n = 0, m = 0;  // the counts as read
  Numbers numbers;            // values, in input order unless dealt
  // Set by the reader's caller: a number count at least this large has the
  // numbers dealt into `buckets` as they are read (`dealt` then says so),
  // for the caller to sort into `numbers`, which is left empty; read on
  // `threads` threads, when there are several.
  std::size_t dealFrom = SIZE_MAX;
  unsigned threads = 1;
  bool dealt = false;
  internal::Buckets buckets;
  std::uint32_t missingNumbers = 0;
  // Per pattern of the batch in input order, its key's code (keyOf) above
  // its index in the batch.
  Patterns patterns;
  std::uint32_t missingPatterns = 0;  // after those of the batch present
  std::int32_t patternsRead = 0;      // of the test case, this batch's included
  std::int32_t answered = 0;          // patterns of the test case whose answers are written
};

enum class Reading { testCase, ended, rejected };

// How long lists are read on several threads: a piece of the input at a
// time, while at least `fewest` words are still to come. A piece of one
// block, 64 KiB: still in the cache of the thread that read it when the
// others take their stretches (pieces of 256 KiB and 1 MiB were 2 and 6 %
// slower on large, paired runs). A piece is cut into a few stretches a
// thread, none shorter than `stretch` bytes but where that would leave
// fewer than one a thread. Tests lower them.
struct SharedReading {
  std::size_t piece = std::size_t{1} << 16;
  std::int32_t fewest = 1 << 14;
  std::size_t stretch = std::size_t{1} << 12;
};
extern SharedReading sharedReading;

// The fewest words of a list whose reading shows on a run's timeline.
inline constexpr std::int32_t traced = 1 << 12;

// Where and why a test case is outside the format.
struct Rejection {
  std::uint64_t line = 0;  // of the offending item
  std::string why;
};

// Reads the counts and the numbers of test case number `testCase` into
// `words`: `ended` where its counts cannot be read, which ends the run (with
// `rejection` saying where and why, for a warning, unless the input simply
// ended); `rejected` at a count or word outside the format, with
// `rejection` saying which.
Reading readTestCase(Input& in, int testCase, TestCase& words, Rejection& rejection);
// Reads the test case's next batch of at most `budget` patterns into
// `words`. False at a word outside the format.
bool readPatterns(Input& in, std::int32_t budget, TestCase& words, Rejection& rejection);

// The word right-aligned behind '0's (words of up to nine characters).
Key padKey(std::string_view word);
// Turns every '?' of a key into ':', the wildcard's slot character.
void markWildcards(Key& key);
// The code of a pattern word of 1 to 9 digits and '?': that of its key,
// markWildcards(padKey(word)). False for any other word.
bool patternCode(std::string_view word, std::uint32_t& code);

}  // namespace queries
