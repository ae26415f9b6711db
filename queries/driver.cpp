// The loop over test cases: reading the counts and words of one test case,
// making keys, filling the trie and writing one answer line per pattern.
// Cost: linear in the input, plus the fill (fill.cpp). Memory: the numbers
// and pattern keys of one test case, never a count the input claims: the
// words missing at the end of the input are counted, not stored.
// Tested by tests/queries_driver_test.cpp (in-process, against a brute force)
// and tests/queries_e2e_test.cpp (the binary).
#include "driver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fill.h"
#include "sorted.h"
#include "sweep.h"

namespace queries {

Key padKey(std::string_view word) {
  Key key;
  key.fill('0');
  word = word.substr(0, key.size());
  std::copy(word.begin(), word.end(), key.end() - static_cast<std::ptrdiff_t>(word.size()));
  return key;
}

void markWildcards(Key& key) {
  for (char& c : key) {
    if (c == '?') c = ':';
  }
}

Key keyOf(std::uint32_t code) {
  Key key;
  for (int k = keyWidth - 1; k >= 0; --k, code /= slotCount) key[k] = static_cast<char>('0' + code % slotCount);
  return key;
}

namespace {

// The words of one test case as read, and how many words of each list the
// input no longer held.
struct TestCase {
  std::vector<std::uint32_t> numbers;  // values
  // Per pattern in input order, its key's code above its index: sorted, the
  // keys come in trie order and equal keys together.
  std::vector<std::uint64_t> patterns;
  std::uint32_t missingNumbers = 0;
  std::uint32_t missingPatterns = 0;
};

// The value of a number word of 1 to 9 digits; false for any other word.
bool numberValue(std::string_view w, std::uint32_t& x) {
  if (w.empty() || w.size() > keyWidth) return false;
  x = 0;
  for (const char c : w) {
    if (!isDigit(c)) return false;
    x = x * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

// The code of a pattern word of 1 to 9 digits and '?'; false for any other.
bool patternCode(std::string_view w, std::uint32_t& code) {
  if (w.empty() || w.size() > keyWidth) return false;
  code = 0;
  for (const char c : w) {
    if (!isDigit(c) && c != '?') return false;
    code = code * slotCount + static_cast<std::uint32_t>(c == '?' ? wildcardSlot : c - '0');
  }
  return true;
}

std::string_view view(const Key& k) { return {k.data(), k.size()}; }

std::string testCaseName(int testCase) { return "test case " + std::to_string(testCase); }

// Reads `count` words, handing each to `take`. A word is read to at most
// ten bytes: the tenth already puts it outside the format. Gives the number
// of words the input no longer held, or -1 when `take` refused a word.
template <typename Take>
std::int64_t readList(Input& in, std::int32_t count, Take take) {
  std::array<char, keyWidth + 1> bytes;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t size = in.readWord(bytes.data(), bytes.size());
    if (size == 0) return count - i;
    if (!take(std::string_view(bytes.data(), size), i + 1)) return -1;
  }
  return 0;
}

// Reads the words of a test case of n numbers and m patterns. False when a
// word is outside the format (`outcome` says which).
bool readWords(Input& in, int testCase, std::int32_t n, std::int32_t m, TestCase& words, Outcome& outcome) {
  const auto reject = [&](const char* item, int k, std::string_view word, const char* why) {
    outcome = {1, false,
               testCaseName(testCase) + ", " + item + " " + std::to_string(k) + ": " +
                   quoted(word, word.size() > keyWidth && in.continues()) + why};
    return false;
  };
  words.numbers.clear();
  words.patterns.clear();
  const std::int64_t missingNumbers = readList(in, n, [&](std::string_view word, int k) {
    std::uint32_t x;
    if (!numberValue(word, x)) return reject("number", k, word, " is not a number of 1 to 9 digits");
    words.numbers.push_back(x);
    return true;
  });
  if (missingNumbers < 0) return false;
  const std::int64_t missingPatterns = readList(in, m, [&](std::string_view word, int k) {
    std::uint32_t code;
    if (!patternCode(word, code)) return reject("pattern", k, word, " is not a pattern of 1 to 9 digits and '?'");
    words.patterns.push_back(std::uint64_t{code} << 32 | static_cast<std::uint32_t>(k - 1));
    return true;
  });
  if (missingPatterns < 0) return false;
  words.missingNumbers = static_cast<std::uint32_t>(missingNumbers);
  words.missingPatterns = static_cast<std::uint32_t>(missingPatterns);
  return true;
}

// The answer line of a pattern: decimal digits and a line end.
std::string_view answerLine(std::int64_t answer, std::array<char, 24>& text) {
  char* end = std::to_chars(text.data(), text.data() + text.size() - 1, answer).ptr;
  *end++ = '\n';
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

// The same line `times` times, handed on a block of copies at a time.
void putLines(Output& out, std::string_view line, std::uint64_t times) {
  std::string block;
  while (block.size() + line.size() <= Output::blockSize && block.size() / line.size() < times) block += line;
  const std::uint64_t perBlock = block.size() / line.size();
  for (; times >= perBlock && times > 0 && !out.failed(); times -= perBlock) out.put(block);
  for (; times > 0 && !out.failed(); --times) out.put(line);
}

// How many leading characters two key codes share.
int commonPrefix(std::uint32_t a, std::uint32_t b) {
  int length = keyWidth;
  for (; a != b; --length) {
    a /= slotCount;
    b /= slotCount;
  }
  return length;
}

// Builds the trie of the test case from its keys in sorted order, so that
// nodes are made, and later walked, in the order they lie in memory; fills
// its counters and writes every pattern's answer in input order. A word the
// input no longer held reads as empty, whose key is 000000000: missing
// numbers are zeros, and missing patterns all answer as that key, which
// stands in the list once, after the patterns present.
void answer(TestCase& words, std::vector<std::int64_t>& answers, Output& out) {
  std::vector<std::uint64_t>& patterns = words.patterns;
  const std::size_t present = patterns.size();
  if (words.missingPatterns > 0) patterns.push_back(present);  // code 0
  if (patterns.size() < 256) {
    std::sort(patterns.begin(), patterns.end());
  } else {
    std::vector<std::uint64_t> spare;
    internal::radixSort(patterns, spare, 32, 32, [](std::uint64_t p) { return p; });
  }
  const auto code = [](std::uint64_t p) { return static_cast<std::uint32_t>(p >> 32); };

  // Every distinct key makes one depth-9 node and one node above it for
  // each character after the prefix it shares with the key before it.
  std::size_t innerNodes = 1, leaves = 0;
  for (std::size_t j = 0; j < patterns.size(); ++j) {
    if (j > 0 && code(patterns[j]) == code(patterns[j - 1])) continue;
    const int shared = j == 0 ? 0 : commonPrefix(code(patterns[j]), code(patterns[j - 1]));
    innerNodes += static_cast<std::size_t>(keyWidth - 1 - std::min(shared, keyWidth - 1));
    ++leaves;
  }
  resetTrie(innerNodes, leaves);
  for (std::size_t j = 0; j < patterns.size(); ++j) {
    if (j == 0 || code(patterns[j]) != code(patterns[j - 1])) add(view(keyOf(code(patterns[j]))));
  }
  fillCounters(words.numbers, words.missingNumbers);

  // Each key's path without reading a row: the nodes it shares with the
  // key before it, then those that add made for it, in the order it made
  // them.
  answers.resize(patterns.size());
  Path path{};
  NodeId nextNode = 1, nextLeaf = firstLeaf;
  for (std::size_t j = 0; j < patterns.size();) {
    const std::uint32_t c = code(patterns[j]);
    const int shared = j == 0 ? 0 : commonPrefix(c, code(patterns[j - 1]));
    for (int k = shared; k < keyWidth - 1; ++k) path[static_cast<std::size_t>(k)] = nextNode++;
    path[keyWidth - 1] = nextLeaf++;
    const Key key = keyOf(c);
    const std::int64_t value = evaluatePattern(view(key), path);
    for (; j < patterns.size() && code(patterns[j]) == c; ++j) answers[static_cast<std::uint32_t>(patterns[j])] = value;
  }
  std::array<char, 24> text;
  for (std::size_t j = 0; j < present; ++j) out.put(answerLine(answers[j], text));
  if (words.missingPatterns > 0) putLines(out, answerLine(answers[present], text), words.missingPatterns);
}

// A read error once input has come in is one: the run would otherwise answer
// a test case cut short. A file that gives nothing at all reads as empty.
bool readFailed(const Input& in, Outcome& outcome) {
  if (in.error() == 0 || in.bytesRead() == 0) return false;
  outcome = {2, false, std::string("read error: ") + std::strerror(in.error())};
  return true;
}

}  // namespace

Outcome runQueries(const Source& source, const Sink& sink) {
  Input in(source);
  Output out(sink);
  Outcome outcome;
  TestCase words;
  std::vector<std::int64_t> answers;
  for (int testCase = 1; !out.failed(); ++testCase) {
    // A count that cannot be read ends the run, but a negative one is
    // outside the format only once both are read.
    const Integer n = in.readInt();
    if (n.result != Integer::read) break;
    const Integer m = in.readInt();
    if (m.result != Integer::read) break;
    if (n.value < 0 || m.value < 0) {
      const bool first = n.value < 0;
      outcome = {1, false,
                 testCaseName(testCase) + (first ? ": the number count " : ": the pattern count ") +
                     quoted((first ? n : m).text) + " is negative"};
      break;
    }
    if (!readWords(in, testCase, n.value, m.value, words, outcome) || readFailed(in, outcome)) break;
    answer(words, answers, out);
  }
  if (outcome.status == 0) readFailed(in, outcome);
  out.flush();
  if (out.failed()) return {2, true, std::strerror(out.error())};
  return outcome;
}

}  // namespace queries
