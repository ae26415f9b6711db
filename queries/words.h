// Reading one test case: its two counts, then its number words and its
// pattern words, each checked and turned into what the count needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "trie.h"

namespace queries {

// The words of one test case as read, and how many words of each list the
// input no longer held.
struct TestCase {
  std::int32_t n = 0, m = 0;           // the counts as read
  std::vector<std::uint32_t> numbers;  // values
  // Per pattern in input order, its key's code (keyOf) above its index.
  std::vector<std::uint64_t> patterns;
  std::uint32_t missingNumbers = 0;
  std::uint32_t missingPatterns = 0;
};

enum class Reading { testCase, ended, rejected };

// Where and why a test case is outside the format.
struct Rejection {
  std::uint64_t line = 0;  // of the offending item
  std::string why;
};

// Reads test case number `testCase` into `words`: `ended` where its counts
// cannot be read, which ends the run; `rejected` at a count or word outside
// the format, with `rejection` saying which.
Reading readTestCase(Input& in, int testCase, TestCase& words, Rejection& rejection);

// The word right-aligned behind '0's (words of up to nine characters).
Key padKey(std::string_view word);
// Turns every '?' of a key into ':', the wildcard's slot character.
void markWildcards(Key& key);
// The code of a pattern word of 1 to 9 digits and '?': that of its key,
// markWildcards(padKey(word)). False for any other word.
bool patternCode(std::string_view word, std::uint32_t& code);

}  // namespace queries
