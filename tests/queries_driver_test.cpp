// The whole run in-process: the worked examples, a brute force on random and
// exhaustive inputs, input cut short, and input outside the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver.h"
#include "fill.h"
#include "glued_tokens.h"
#include "queries_oracle.h"
#include "run_text.h"
#include "same_text.h"
#include "shared_work.h"
#include "threads.h"
#include "trie.h"
#include "words.h"

namespace {

using namespace queries;

using namespace std::string_literals;

struct Result {
  int status;
  std::string output;
  std::string message;
  std::uint64_t line = 0;
  std::string warning{};
};

Result run(const std::string& input, std::size_t piece = wholeBlocks, unsigned threads = 1) {
  std::string output;
  const auto runOn = [threads](const Source& source, const Sink& sink) { return runQueries(source, sink, threads); };
  const Outcome outcome = runText(runOn, input, output, piece);
  return {outcome.status, output, outcome.message, outcome.line, outcome.warning};
}

struct TestCase {
  std::vector<std::string> numbers, patterns;
};

std::string expected(const std::vector<TestCase>& cases) {
  std::string out;
  for (const TestCase& c : cases) {
    for (const std::string& p : c.patterns) {
      long long answer = 0;
      for (const std::string& n : c.numbers) answer += digitCount(p, std::stoll(n));
      out += std::to_string(answer) + "\n";
    }
  }
  return out;
}

TEST(Oracle, DigitCountAgreesWithEnumeration) {
  std::mt19937 rng(1);
  for (int i = 0; i < 2000; ++i) {
    std::string p;
    const int length = 1 + static_cast<int>(rng() % 9);
    for (int k = 0; k < length; ++k)
      p += rng() % 4 == 0 && std::count(p.begin(), p.end(), '?') < 4 ? '?' : char('0' + rng() % 10);
    const long long s = rng() % 1000000000;
    ASSERT_EQ(digitCount(p, s), enumerateCount(p, s)) << p << " " << s;
  }
}

// ---- worked examples ----

TEST(Queries, WorkedExamples) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"2 2\n5 12\n1? ?\n", "3\n16\n"},
      {"2 2\n5 12\n1? ?\n1 1\n7\n7\n", "3\n16\n1\n"},
      {"3 2 5 15 25 ?5 1?", "6\n16\n"},
      {"", ""},
      {" \t\r\n\v\f ", ""},
      {"0 0 1 1 7 7", "1\n"},
      {"0 3 1 ? ?????????", "0\n0\n0\n"},
      {"2 0 5 6 1 1 7 7", "1\n"},  // M = 0: its numbers are still read
      {"1 2 100 100 101", "1\n0\n"},
      {"1 1 100 1?0", "1\n"},
      {"1 1 0 ?????????", "1\n"},
      {"1 1 999999999 ?????????", "1000000000\n"},
      {"2 1 0 999999999 ?????????", "1000000001\n"},
      {"2 2 7 7 7 7", "2\n2\n"},
      {"2 4 007 7 007 7 0? ?", "2\n2\n16\n16\n"},
      {"1 1 12 ?", "10\n"},
      {"2\t2\n\n5\r\n12\v1?\f?", "3\n16\n"},
      {"2 1 5", "2\n"},                  // cut short: the number 0, the pattern 000000000
      {"1 1 7 7 3", "1\n"},              // a lone count after the last test case
      {"1 1 7 7 3 x", "1\n"},            // a count that is no integer ends the run
      {"1 1 7 7 99999999999 1", "1\n"},  // so does one outside 32 bits
      {"+1 0001 7 7", "1\n"},
      // A count is what formatted reading takes: sign and digits, and the
      // next reading starts right after them.
      {"1 1 5 5 12x", "1\n"},
      {"12x 1 5 5", ""},
      {"0 0x", ""},
      {"1 1 5 5 -3", "1\n"},  // a lone negative count ends the run like any other
      {"1 1 5 5 0x10", "1\n"},
      {"1 1 5 5 -", "1\n"},
      {"1+1 5 5", "1\n"},
  };
  for (const auto& c : cases) {
    const Result r = run(c.input);
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.output, c.output) << c.input;
  }
}

TEST(Queries, InputCutShortCompletesWithoutStoringTheMissingWords) {
  // Two billion missing numbers are zeros; the missing patterns are
  // 000000000. A warning says what is missing, on any thread count.
  const SharedWork shared(2, 3);
  for (const unsigned threads : threadCounts) {
    Result r = run("2147483647 0", wholeBlocks, threads);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.warning,
              "warning: test case 1: the input ends after 0 of its 2147483647 numbers; the 2147483647 "
              "missing read as 0");
    EXPECT_EQ(run("2147483647 1", wholeBlocks, threads).output, "2147483647\n");
    r = run("3 1 5", wholeBlocks, threads);
    EXPECT_EQ(r.output, "3\n");  // 5 and two zeros, each with the instance 0
    EXPECT_EQ(r.warning,
              "warning: test case 1: the input ends after 1 of its 3 numbers; the 2 missing read as 0, "
              "and its 1 pattern as 000000000");
    const Result many = run("1 1 5 5 1 100000 3 ?", wholeBlocks, threads);
    std::string lines = "1\n4\n";
    for (int i = 1; i < 100000; ++i) lines += "1\n";
    EXPECT_TRUE(sameText(many.output, lines));
    EXPECT_EQ(many.warning,
              "warning: test case 2: the input ends after 1 of its 100000 patterns; the 99999 missing "
              "read as 000000000");
    EXPECT_EQ(many.line, 0u);
  }
}

// ---- brute force comparisons ----

std::string randomWord(std::mt19937& rng, const std::string& alphabet) {
  const std::size_t length = rng() % 3 == 0 ? 9 : 1 + rng() % 9;
  std::string w;
  for (std::size_t i = 0; i < length; ++i) w += alphabet[rng() % alphabet.size()];
  return w;
}

std::string render(const std::vector<TestCase>& cases, std::mt19937& rng) {
  static const char* separators[] = {" ", "\n", "\t", "\r\n", "\v", "\f", "  \n\t"};
  std::string text;
  const auto item = [&](const std::string& w) {
    text += w;
    text += separators[rng() % std::size(separators)];
  };
  for (const TestCase& c : cases) {
    item(std::to_string(c.numbers.size()));
    item(std::to_string(c.patterns.size()));
    for (const auto& w : c.numbers) item(w);
    for (const auto& w : c.patterns) item(w);
  }
  return text;
}

TEST(Queries, MatchesBruteForceOnSeededRandomInput) {
  std::mt19937 rng(20261211);
  const std::string digitSets[] = {"0123456789", "019", "0"};
  for (int round = 0; round < 300; ++round) {
    std::vector<TestCase> cases(1 + rng() % 3);
    const std::string& digits = digitSets[round % 3];
    for (TestCase& c : cases) {
      for (std::size_t i = rng() % 25; i > 0; --i) c.numbers.push_back(randomWord(rng, digits));
      for (std::size_t i = rng() % 25; i > 0; --i) {
        std::string p = rng() % 10 == 0 ? "?????????" : randomWord(rng, digits + "??");
        c.patterns.push_back(p);
        if (rng() % 5 == 0) c.patterns.push_back(p);  // duplicate patterns
      }
    }
    const std::string input = render(cases, rng);
    // Half the rounds hand the input out a few bytes at a time; the test
    // cases are counted with a trie, pair by pair, or either by their size.
    const DirectLimits saved = directLimits;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const DirectLimits settings[] = {{0, 0}, {1, 30}, {most, most}};
    directLimits = settings[round / 3 % 3];
    // The fills on 1, 2, 3 or 8 threads; on several, the numbers of some
    // test cases dealt into buckets as they are read, in pieces of a few
    // bytes on every thread, of others not.
    const unsigned threads = threadCounts[round % 4];
    const SharedWork shared(1 + round % 3, 1 + rng() % 40, rng() % 16, 2 + rng() % 200);
    const Result r = run(input, round % 2 == 0 ? wholeBlocks : 1 + rng() % 7, threads);
    directLimits = saved;
    ASSERT_EQ(r.status, 0) << input;
    ASSERT_EQ(r.output, expected(cases)) << "direct setting " << round / 3 % 3 << ", " << threads
                                         << " threads: " << input;
    ASSERT_EQ(r.warning, "") << input;  // a whole input: nothing to say
  }
}

TEST(Queries, StrictMakesEveryWarningAnErrorWhereItStands) {
  // Random inputs cut at random bytes, on 1, 2, 3 and 8 threads: where a
  // run warns, a strict one fails with the same message and line, and
  // writes the answers of the test cases before the place it names, none
  // of the one cut short; where a run does not warn, the two are alike.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 400; ++round) {
    std::vector<TestCase> cases(1 + rng() % 3);
    for (TestCase& c : cases) {
      for (std::size_t i = rng() % 6; i > 0; --i) c.numbers.push_back(randomWord(rng, "0123456789"));
      for (std::size_t i = rng() % 6; i > 0; --i) c.patterns.push_back(randomWord(rng, "019?"));
    }
    std::string input = render(cases, rng);
    input.resize(rng() % (input.size() + 1));
    if (rng() % 8 == 0) input += "x";  // a count that is no number, or a word outside the format
    const unsigned threads = threadCounts[round % 4];
    const SharedWork shared(1 + round % 3, 1 + rng() % 4);
    std::string lenientOutput, strictOutput;
    const Outcome lenient =
        runText([&](const Source& source, const Sink& sink) { return runQueries(source, sink, threads); }, input,
                lenientOutput, 1 + rng() % 9);
    const Outcome strict =
        runText([&](const Source& source, const Sink& sink) { return runQueries(source, sink, threads, true); }, input,
                strictOutput, 1 + rng() % 9);
    if (lenient.status != 0 || lenient.warning.empty()) {
      ASSERT_EQ(strict.status, lenient.status) << input;
      ASSERT_EQ(strict.message, lenient.message) << input;
      ASSERT_EQ(strictOutput, lenientOutput) << input;
      continue;
    }
    ASSERT_EQ(strict.status, 1) << input;
    ASSERT_EQ("warning: " + strict.message, lenient.warning) << input;
    ASSERT_EQ(strict.line, lenient.warningLine) << input;
    // Cut inside test case k: its answers are not written.
    std::string kept = lenientOutput;
    if (const std::size_t at = lenient.warning.find(": the input ends after ");
        at != std::string::npos && lenient.warning.find("count") == std::string::npos) {
      const std::size_t k = std::stoul(lenient.warning.substr(std::string("warning: test case ").size()));
      std::size_t lines = 0;
      for (std::size_t j = 0; j + 1 < k; ++j) lines += cases[j].patterns.size();
      std::size_t end = 0;
      for (std::size_t j = 0; j < lines; ++j) end = kept.find('\n', end) + 1;
      kept.resize(end);
    }
    ASSERT_EQ(strictOutput, kept) << threads << " threads: " << input;
  }
  // A source that fails at once reads as empty, or, strictly, fails.
  const auto broken = [](char*, std::size_t) -> std::ptrdiff_t {
    errno = EIO;
    return -1;
  };
  std::string output;
  EXPECT_EQ(runQueries(broken, textSink(output)).warning, std::string(std::strerror(EIO)) + " (read as empty)");
  const Outcome failed = runQueries(broken, textSink(output), 1, true);
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.message, std::strerror(EIO));
}

TEST(Queries, PatternsInBatchesAnswerAsInOnePass) {
  // Batches of a few patterns, on random input and on input cut short in
  // the patterns, against the brute force.
  std::mt19937 rng(17);
  const std::int32_t saved = patternsPerBatch;
  for (int round = 0; round < 300; ++round) {
    std::vector<TestCase> cases(1 + rng() % 3);
    for (TestCase& c : cases) {
      for (std::size_t i = rng() % 20; i > 0; --i) c.numbers.push_back(randomWord(rng, "0123456789"));
      for (std::size_t i = rng() % 20; i > 0; --i) c.patterns.push_back(randomWord(rng, "0123456789??"));
    }
    std::string input = render(cases, rng);
    if (round % 3 == 0) {
      // The last test case claims more patterns than the input holds: each
      // missing one answers as the pattern 0.
      TestCase& last = cases.back();
      const std::size_t claimed = last.patterns.size() + 1 + rng() % 5;
      const std::vector<TestCase> before(cases.begin(), cases.end() - 1);
      input = render(before, rng) + std::to_string(last.numbers.size()) + " " + std::to_string(claimed);
      for (const std::string& w : last.numbers) input += " " + w;
      for (const std::string& w : last.patterns) input += "\n" + w;
      last.patterns.resize(claimed, "0");
    }
    const std::string want = expected(cases);
    // Batches through the trie, and pair by pair.
    const DirectLimits savedDirect = directLimits;
    if (round % 2 == 0) directLimits = {0, 0};
    patternsPerBatch = 1 + static_cast<std::int32_t>(rng() % 4);
    const unsigned threads = threadCounts[round % 4];
    const SharedWork shared(1 + round % 3, 1 + rng() % 40);
    const Result r = run(input, 1 + rng() % 9, threads);
    patternsPerBatch = saved;
    directLimits = savedDirect;
    ASSERT_EQ(r.status, 0) << input;
    ASSERT_EQ(r.output, want) << "batches of " << patternsPerBatch << ", " << threads << " threads: " << input;
  }
  // A bad word in a later batch: the batches before it are answered, and
  // the message counts the patterns of the whole test case; the same on
  // any number of threads.
  patternsPerBatch = 2;
  for (const unsigned threads : threadCounts) {
    const SharedWork shared(2, 1);
    const Result r = run("1 1 7 7 1 3 5 1 2 x", wholeBlocks, threads);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "1\n1\n1\n");
    EXPECT_EQ(r.message, "test case 2, pattern 3: 'x' is not a pattern of 1 to 9 digits and '?'");
  }
  patternsPerBatch = saved;
}

TEST(Queries, AllShortPatternsOverZeroOneWildcard) {
  TestCase c{{"0", "1", "5", "9", "10", "11", "99", "100", "101", "110", "111", "999", "1000", "999999999"}, {}};
  const auto grow = [&](auto&& self, const std::string& p) -> void {
    if (!p.empty()) c.patterns.push_back(p);
    if (p.size() == 3) return;
    for (const char* ch : {"0", "1", "?"}) self(self, p + ch);
  };
  grow(grow, "");
  std::string want;
  for (const std::string& p : c.patterns) {
    long long answer = 0;
    for (const std::string& n : c.numbers) answer += enumerateCount(p, std::stoll(n));
    want += std::to_string(answer) + "\n";
  }
  std::mt19937 rng(3);
  EXPECT_EQ(run(render({c}, rng)).output, want);
}

// The run as the standard library reads it: counts by formatted integer
// reading (a failed one ends the run), words whole; a negative count or a
// word outside the format is where the run stops with status 1.
Result describedRun(const std::string& input) {
  std::istringstream in(input);
  std::string output;
  const auto valid = [](const std::string& w, bool wildcards) {
    return !w.empty() && w.size() <= 9 &&
           std::all_of(w.begin(), w.end(), [&](char c) { return std::isdigit(c) || (wildcards && c == '?'); });
  };
  for (;;) {
    std::int32_t n = 0, m = 0;
    if (!(in >> n) || !(in >> m)) return {0, output, ""};
    if (n < 0 || m < 0) return {1, output, ""};
    std::vector<long long> numbers;
    for (std::int32_t i = 0; i < n; ++i) {
      std::string w;
      in >> w;  // empty once the input has ended: the number 0
      if (!w.empty() && !valid(w, false)) return {1, output, ""};
      numbers.push_back(w.empty() ? 0 : std::stoll(w));
    }
    std::vector<std::string> patterns;
    for (std::int32_t j = 0; j < m; ++j) {
      std::string w;
      in >> w;  // empty once the input has ended: the pattern 000000000
      if (!w.empty() && !valid(w, true)) return {1, output, ""};
      patterns.push_back(w.empty() ? "0" : w);
    }
    for (const std::string& p : patterns) {
      long long answer = 0;
      for (const long long x : numbers) answer += digitCount(p, x);
      output += std::to_string(answer) + "\n";
    }
  }
}

TEST(Queries, ReadsAsTheStandardLibraryReads) {
  // Counts, words and junk, glued together or apart, in random order.
  const char* tokens[] = {"0", "1",  "2",   "3", "+2", "-1", "-",   "+",   "5",           "12",        "1?",
                          "?", "?5", "007", "x", "1x", "?x", "0x1", "100", "99999999999", "2147483648"};
  const char* separators[] = {" ", " ", "\n", "\t", "", "\r\n"};
  std::mt19937 rng(20261212);
  for (int round = 0; round < 3000; ++round) {
    const std::string input = gluedTokens(rng, tokens, separators, 2, 15);
    const Result want = describedRun(input);
    const SharedWork shared(1 + round % 3, 1 + rng() % 10);
    const Result got = run(input, 1 + rng() % 9, threadCounts[round % 4]);
    ASSERT_EQ(got.status, want.status) << "'" << input << "': " << got.message;
    ASSERT_EQ(got.output, want.output) << "'" << input << "'";
  }
}

// ---- input outside the format ----

TEST(Queries, RejectsWordsOutsideTheFormat) {
  const struct {
    std::string input;
    const char* output;  // the complete test cases before the fault
    const char* message;
  } cases[] = {
      {"1 1 5 5 -1 0", "1\n", "test case 2: the number count '-1' is negative"},
      {"0 -2147483648", "", "test case 1: the pattern count '-2147483648' is negative"},
      {"-3 1 5 5", "", "test case 1: the number count '-3' is negative"},
      {"2 1x 5 5", "", "test case 1, number 1: 'x' is not a number of 1 to 9 digits"},
      {"1 1 5 5 1 1 x 5 1 1 5 5", "1\n", "test case 2, number 1: 'x' is not a number of 1 to 9 digits"},
      {"1 1 5 5 1 1 5a 5", "1\n", "test case 2, number 1: '5a' is not a number of 1 to 9 digits"},
      {"2 1 1 1234567890 5", "", "test case 1, number 2: '1234567890' is not a number of 1 to 9 digits"},
      {"1 1 12345678x 5", "", "test case 1, number 1: '12345678x' is not a number of 1 to 9 digits"},
      {"1 1 5 12345678x", "", "test case 1, pattern 1: '12345678x' is not a pattern of 1 to 9 digits and '?'"},
      {"1 2 5 5 ?x", "", "test case 1, pattern 2: '?x' is not a pattern of 1 to 9 digits and '?'"},
      {"1 1 5 ??????????", "",
       "test case 1, pattern 1: '"
       "??????????"
       "' is not a pattern of 1 to 9 digits and '?'"},
      {"1 1 -5 5", "", "test case 1, number 1: '-5' is not a number of 1 to 9 digits"},
      {"1 1 5 :", "", "test case 1, pattern 1: ':' is not a pattern of 1 to 9 digits and '?'"},
      {"1 1 \x01\xff 5", "", "test case 1, number 1: '\\x01\\xff' is not a number of 1 to 9 digits"},
      {"1 1 1234567890123456789012345678901 5", "",
       "test case 1, number 1: '1234567890...' is not a number of 1 to 9 digits"},
      {"1 1 5 1234567890", "", "test case 1, pattern 1: '1234567890' is not a pattern of 1 to 9 digits and '?'"},
      // A NUL byte is no whitespace: it belongs to the word.
      {"1 1 5\0 5"s, "", "test case 1, number 1: '5\\x00' is not a number of 1 to 9 digits"},
      {"1 1 5 \0"s, "", "test case 1, pattern 1: '\\x00' is not a pattern of 1 to 9 digits and '?'"},
  };
  // Alone, and with small test cases read ahead on other threads.
  const SharedWork shared(2, 1);
  for (const unsigned threads : threadCounts) {
    for (const auto& c : cases) {
      const Result r = run(c.input, wholeBlocks, threads);
      EXPECT_EQ(r.status, 1) << c.input;
      EXPECT_EQ(r.output, c.output) << c.input;
      EXPECT_EQ(r.message, c.message) << c.input;
    }
  }
}

TEST(Queries, ASmallInputHandsNoWorkToTheWorkers) {
  // At the default limits: a run of many small files starts no worker and
  // pays no wake-up a file, while a test case large enough is shared out.
  // In a process of its own, as ctest runs each test.
  const unsigned workers = Pool::shared().workers();
  ASSERT_EQ(run("1 1 5 5", wholeBlocks, 2).output, "1\n");
  EXPECT_EQ(Pool::shared().workers(), workers);
  Pool::shared().reserve(2);
  if (Pool::shared().workers() == 0) GTEST_SKIP() << "no worker could be started";
  const std::uint64_t before = Pool::shared().handedOut();
  for (const char* input : {"10 3\n1 2 3 4 5 6 7 8 9 10\n1? ? 5\n", "2 2 5 12 1? ? 1 1 7 7", "0 0"}) {
    EXPECT_EQ(run(input, wholeBlocks, 2).status, 0);
    EXPECT_EQ(Pool::shared().handedOut(), before) << input;
  }
  std::string large = "100000 100000\n";
  for (int i = 0; i < 100000; ++i) large += std::to_string(i * 7919 % 1000000000) + " ";
  for (int i = 0; i < 100000; ++i) large += std::to_string(i % 1000) + "?? ";
  EXPECT_EQ(run(large, wholeBlocks, 2).output, run(large, wholeBlocks, 1).output);
  EXPECT_GT(Pool::shared().handedOut(), before);
}

TEST(Queries, LongListsReadOnSeveralThreadsAsOnOne) {
  // Lists long enough, at the default limits, to be read block by block on
  // every thread: a word outside the format there is named as on one
  // thread, at its own number and line; and any in-process thread count
  // reads them, beyond the sixteen that share a list too.
  std::mt19937 rng(17);
  std::string numbers, patterns;
  for (int i = 0; i < 300000; ++i) numbers += std::to_string(rng() % 1000000000) + (i % 10 == 9 ? "\n" : " ");
  for (int i = 0; i < 40000; ++i) patterns += std::to_string(rng() % 1000) + "??" + (i % 10 == 9 ? "\n" : " ");
  const std::string input = "300000 40000\n" + numbers + patterns;
  const Result one = run(input, wholeBlocks, 1);
  ASSERT_EQ(one.status, 0);
  for (const unsigned threads : {2u, 3u, 17u, 40u}) EXPECT_EQ(run(input, wholeBlocks, threads).output, one.output);
  // The 100 000th number (on line 10 001), and the 30 000th pattern.
  std::string badNumber = input, badPattern = input;
  const std::size_t number = badNumber.find('\n', 0);
  std::size_t at = number;
  for (int i = 0; i < 99999; ++i) at = badNumber.find_first_of(" \n", at + 1);
  badNumber.insert(badNumber.find_first_of(" \n", at + 1), "x");
  at = badPattern.size() - 1;
  for (int i = 0; i < 10000; ++i) at = badPattern.find_last_of(" \n", at - 1);
  badPattern.insert(at, "x");
  for (const unsigned threads : {1u, 2u, 3u, 17u}) {
    Result r = run(badNumber, wholeBlocks, threads);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.line, 10001u) << threads;
    EXPECT_TRUE(r.message.starts_with("test case 1, number 100000: '")) << threads << ": " << r.message;
    r = run(badPattern, wholeBlocks, threads);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.message.starts_with("test case 1, pattern 30000: '")) << threads << ": " << r.message;
    EXPECT_EQ(r.line, 30001u + 3000u) << threads;
  }
}

TEST(Queries, AnswersOfElevenDigitsAndMore) {
  // Answers can be up to 19 digits long (2^31 - 1 numbers of 10^9
  // instances each); lines of 11 are made whole, alone and shared out
  // between threads.
  std::string elevens = "11 2";
  for (int i = 0; i < 11; ++i) elevens += " 999999999";
  elevens += " ????????? 1";
  const SharedWork shared(1, 1);
  for (const unsigned threads : threadCounts) {
    EXPECT_EQ(run(elevens, wholeBlocks, threads).output, "11000000000\n11\n") << threads;
  }
  std::string nines = "21 1";
  for (int i = 0; i < 21; ++i) nines += " 999999999";
  EXPECT_EQ(run(nines + " ?????????", wholeBlocks, 2).output, "21000000000\n");
}

TEST(Queries, AfterAFailedWriteNothingMoreIsWritten) {
  // Answers of three blocks and more, as lines of patterns present and as
  // lines repeated for missing patterns; the second write fails.
  const std::size_t lines = 2 * Output::blockSize;  // of two bytes each
  std::string present = "1 " + std::to_string(lines) + " 5";
  for (std::size_t i = 0; i < lines; ++i) present += " 5";
  for (const std::string& input : {present, "1 " + std::to_string(lines) + " 3"}) {
    int calls = 0;
    std::string written;
    const Outcome outcome = runQueries(textSource(input), [&](std::string_view bytes) {
      if (++calls == 1) {
        written += bytes;
        return true;
      }
      errno = ENOSPC;
      return false;
    });
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, std::strerror(ENOSPC));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(written.substr(0, 4), "1\n1\n");
  }
}

TEST(Queries, WriteFailureStopsTheRun) {
  // Outputs of one line, of several blocks of answers, and of several blocks
  // of repeated answers for missing patterns: one failed write, and no more.
  std::string manyPatterns = "1 30000 5";
  for (int i = 0; i < 30000; ++i) manyPatterns += " ?";
  for (const std::string input : {"1 1 5 5 1 1 5 5", manyPatterns.c_str(), "1 100000 3"}) {
    int calls = 0;
    errno = 0;
    const Outcome outcome = runQueries(textSource(input), [&calls](std::string_view) {
      ++calls;
      errno = ENOSPC;
      return false;
    });
    EXPECT_EQ(outcome.status, 2) << input.substr(0, 20);
    EXPECT_TRUE(outcome.aboutOutput);
    EXPECT_EQ(outcome.message, std::strerror(ENOSPC));
    EXPECT_EQ(calls, 1) << input.substr(0, 20);
  }
}

TEST(Queries, ReadsNoFurtherThanTheReadingGoes) {
  // After the last test case only the next count is looked for, and a NUL
  // byte is no whitespace: the reading of it fails at once, so the source is
  // asked for no more than the block that holds it.
  const TailRun got = runBeforeTail([](const Source& source, const Sink& sink) { return runQueries(source, sink, 1); },
                                    "2 2\n5 12\n1? ?\n", '\0');
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, "3\n16\n");
  EXPECT_LE(got.handedOut, Input::blockSize);
}

TEST(Queries, MessagesGiveTheLineOfTheOffendingItem) {
  // Good test cases over several blocks, lines ending in "\n" or "\r\n",
  // then a bad item; its line is one more than the line ends before it.
  std::mt19937 rng(7);
  const struct {
    std::string bad;   // a test case with a bad item
    std::string item;  // the item, the first of its kind in it
  } cases[] = {
      {"1 1\n\n5 x5\n", "x5"},       // a number
      {"1 2\n5\n5\n5?x\n", "5?x"},   // a pattern
      {"-1\n\n2\n", "-1"},           // a negative number count, found at the pattern count
      {"1\n-2\n", "-2"},             // a negative pattern count
      {"1 1\n5\n\n\n1?9x", "1?9x"},  // the last item of the input
  };
  for (int round = 0; round < 8; ++round) {
    for (const auto& c : cases) {
      std::string input;
      while (input.size() < 3 * Input::blockSize / 2) input += rng() % 2 ? "1 1 5 5\n" : "1 1\r\n5\r\n5\r\n";
      const std::string::size_type at = input.size() + c.bad.find(c.item);
      input += c.bad;
      const Result r = run(input, round % 2 ? wholeBlocks : 1 + rng() % 4000);
      ASSERT_EQ(r.status, 1) << c.bad;
      EXPECT_EQ(r.line, 1 + std::count(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at), '\n'))
          << c.bad << r.message;
    }
  }
}

// A source handing out `text` a byte at a time, and failing with `error`
// (0: ending) once it is all out; calls after that are counted.
struct FailingSource {
  std::string_view text;
  int error = 0;
  int callsAfterTheEnd = 0;
  bool ended = false;

  std::ptrdiff_t operator()(char* buffer, std::size_t) {
    if (ended) ++callsAfterTheEnd;
    if (text.empty()) {
      ended = true;
      errno = error;
      return error != 0 ? -1 : 0;
    }
    *buffer = text[0];
    text.remove_prefix(1);
    return 1;
  }
};

TEST(Queries, SourcesThatAreInterruptedFailOrEnd) {
  std::string output;
  // Interrupted reads are tried again, every other one here.
  bool interrupt = false;
  auto source = textSource("2 2\n5 12\n1? ?\n", 3);
  Outcome outcome = runQueries(
      [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
        if ((interrupt = !interrupt)) {
          errno = EINTR;
          return -1;
        }
        return source(buffer, size);
      },
      textSink(output));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(output, "3\n16\n");

  // A read error's message gives the system's own reason.
  for (const int error : {EIO, EACCES, ENOMEM, ENXIO}) {
    output.clear();
    FailingSource failing{"1 1 5 5\n1 1 7", error};
    outcome = runQueries(std::ref(failing), textSink(output));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, std::string("read error: ") + std::strerror(error));
    EXPECT_EQ(output, "1\n");
    EXPECT_EQ(failing.callsAfterTheEnd, 0);
  }

  // Once the input has ended, nothing more is asked of it: here " 5" would
  // follow, the pattern that the test case then lacks and reads as 0.
  output.clear();
  FailingSource ending{"1 1 3"};
  bool more = true;
  outcome = runQueries(
      [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
        const std::ptrdiff_t got = ending(buffer, size);
        if (ending.ended && std::exchange(more, false)) ending.text = " 5";
        return got;
      },
      textSink(output));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(output, "1\n");
  EXPECT_EQ(ending.callsAfterTheEnd, 0);
}

TEST(Queries, ReadErrorMidwayIsAnErrorButNoInputAtAllReadsAsEmpty) {
  // The source fails after `good` bytes of a file of two test cases; the
  // same on any number of threads, the second test case read in pieces.
  const std::string text = "1 1 5 5\n2 2 5 12 1? ?\n";
  const SharedWork shared(2, 1);
  for (const std::size_t good : {0, 4, 6, 7, 8, 9, 16, 21})
    for (const unsigned threads : threadCounts) {
      auto source = textSource(std::string_view(text).substr(0, good), 1);
      std::size_t calls = 0;
      std::string output;
      const Outcome outcome = runQueries(
          [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
            if (calls++ < good) return source(buffer, size);
            errno = EIO;
            return -1;
          },
          textSink(output), threads, good % 2 == 1);  // --strict or not: the same
      if (good == 0) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(output, "");
        EXPECT_EQ(outcome.warning,
                  std::string(std::strerror(EIO)) + " (read as empty)");  // read as empty, with a warning
        continue;
      }
      EXPECT_EQ(outcome.status, 2) << good;
      EXPECT_FALSE(outcome.aboutOutput);
      EXPECT_EQ(outcome.message, std::string("read error: ") + std::strerror(EIO));
      EXPECT_EQ(output, good >= 8 ? "1\n" : "") << good;  // only test cases read whole are answered
    }
}

TEST(Queries, ALongListIsReadNoFurtherThanAWordOutsideTheFormat) {
  // The next block is read ahead while a piece is parsed only where the
  // piece holds no word outside the format: with one there, the source is
  // asked for exactly as many bytes as on one thread.
  std::mt19937 rng(35);
  std::string numbers, patterns;
  for (int i = 0; i < 30000; ++i) numbers += std::to_string(rng() % 1000000000) + (i % 7 == 6 ? "\n" : " ");
  for (int i = 0; i < 30000; ++i) patterns += std::to_string(rng() % 10000) + "??" + (i % 7 == 6 ? "\n" : " ");
  const SharedWork shared(2, 1, 0, 512);
  for (const char* bad : {"x", "1234567890", "12?", "\x01", "5x"}) {
    for (const bool inPatterns : {false, true}) {
      if (inPatterns && std::string_view(bad) == "12?") continue;  // a pattern in the format
      std::string input = "30000 30000\n";
      input += numbers;
      input += patterns;
      const std::size_t at = (inPatterns ? numbers.size() : 0) + 12 + 20000 + rng() % 60000;
      input.insert(input.find_first_of(" \n", at) + 1, std::string(bad) + " ");
      const auto handedOut = [&input](unsigned threads) {
        auto source = textSource(input, 700);
        std::size_t bytes = 0;
        std::string output;
        const Outcome outcome = runQueries(
            [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
              const std::ptrdiff_t got = source(buffer, size);
              bytes += static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0));
              return got;
            },
            textSink(output), threads);
        EXPECT_EQ(outcome.status, 1);
        return std::pair(bytes, outcome.message);
      };
      const auto one = handedOut(1);
      for (const unsigned threads : {2u, 3u}) {
        EXPECT_EQ(handedOut(threads), one) << quoted(bad) << (inPatterns ? " among the patterns" : " among the numbers")
                                           << ", " << threads << " threads";
      }
    }
  }
}

TEST(Queries, ALongListReadAheadEndsAndFailsWhereTheInputDoes) {
  // A long list read on every thread, the next block read from the source
  // while a piece is parsed: the input ending, or failing, after any of
  // many numbers of bytes, in blocks of any size, is read as on one
  // thread: the same answers, status, message, warning and line.
  std::mt19937 rng(33);
  std::string input = "30000 3\n";
  for (int i = 0; i < 30000; ++i) input += std::to_string(rng() % 1000000000) + (i % 7 == 6 ? "\n" : " ");
  input += "1?? ?????? 7\n";
  const SharedWork shared(2, 1, 0, 512);
  for (int round = 0; round < 60; ++round) {
    const std::size_t good = rng() % (input.size() + 1);
    const int error = round % 2 == 0 ? EIO : 0;
    const std::size_t block = 1 + rng() % 700;
    const auto runOn = [&](unsigned threads) {
      auto source = textSource(std::string_view(input).substr(0, good), block);
      bool ended = false;
      std::string output;
      Outcome outcome = runQueries(
          [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
            EXPECT_FALSE(ended) << "read again after the end";
            const std::ptrdiff_t got = source(buffer, size);
            if (got > 0) return got;
            ended = true;
            errno = error;
            return error != 0 ? -1 : 0;
          },
          textSink(output), threads);
      return std::tuple(outcome.status, outcome.message, outcome.line, outcome.warning, outcome.warningLine, output);
    };
    const auto one = runOn(1);
    for (const unsigned threads : {2u, 3u, 8u}) {
      ASSERT_EQ(runOn(threads), one) << good << " bytes, then " << (error != 0 ? "an error" : "the end")
                                     << ", blocks of " << block << ", " << threads << " threads";
    }
  }
}

}  // namespace
