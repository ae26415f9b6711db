// The robot-row program in-process: the worked examples, a step-by-step
// simulation on random rows, words of the wrong length, and bad counts.
#include "korvane.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "glued_tokens.h"
#include "korvane_oracle.h"
#include "run_text.h"

namespace {

using namespace korvane;

// A run as the binary makes one without --strict, and one with it.
Outcome lenient(const Source& source, const Sink& sink) { return runKorvane(source, sink); }
Outcome strict(const Source& source, const Sink& sink) { return runKorvane(source, sink, true); }

// The output of a run that succeeds; `warning` gets what it warned of.
std::string run(const std::string& input, std::size_t piece = wholeBlocks, std::string* warning = nullptr) {
  std::string output;
  const Outcome outcome = runText(lenient, input, output, piece);
  EXPECT_EQ(outcome.status, 0) << input << ": " << outcome.message;
  if (warning != nullptr) *warning = outcome.warning;
  return output;
}

TEST(Korvane, WorkedExamples) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"1 1 D R", "0\n"},
      {"1 1 D L", "0\n"},
      {"3 2 .D. LR", "1\n2\n"},
      {"3 2 #D# LR", "0\n"},
      {"2 1 DD R", "1\n1\n"},
      {"5 2 D.D.D RL", "2\n1 3\n"},
      {"6 2 #DD#.D RL", "1\n2\n"},
      {"10 5 .D..#.D... RRLLL", "2\n2 7\n"},
      {"4 3 D..D LLL", "1\n4\n"},
      {"4 0 D..D X", "2\n1 4\n"},
      {"3 1 .D. l", "1\n2\n"},
      {"3 2 .d. LR", "0\n"},     // only an upper-case D is a robot
      {"", "0\n"},               // nothing to read
      {"5 3", "0\n"},            // counts without words
      {"3 -4 .D. L", "1\n2\n"},  // no command is followed
      {"3\t1\n.D.\r\nR trailing words", "1\n2\n"},
      // A count that cannot be read is 0, and so is every field after it.
      {"x", "0\n"},
      {"3 x .D. LR", "0\n"},
      {"1x 1 D R", "0\n"},
      {"3 2x .D. LR", "0\n"},  // the row word is x, the commands .D.
      {"3 2x D.. L", "0\n"},   // the row x, the commands D..: no robots
      {"3 1 .D.L", "1\n2\n"},  // one word: the row is .D.L cut to .D., no command word (a right step)
      {"- 1 D R", "0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.input), c.output) << c.input;
}

TEST(Korvane, WordsOfTheWrongLengthFollowTheCounts) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"6 1 D R", "1\n1\n"},    // a short row ends in empty cells
      {"2 1 D.D R", "1\n1\n"},  // a long row is cut at n...
      {"2 1 .D# L", "1\n2\n"},  // ...and the boundary cell takes index n
      {"0 0 D R", "0\n"},
      {"5 4 ..D.. L", "1\n3\n"},       // missing commands step right: -1 to 2
      {"5 5 ..D.. L", "0\n"},          // -1 to 3 reaches the boundary
      {"5 2 ..D.. LRRRRR", "1\n3\n"},  // extra commands are ignored
      {"3 2 .D.", "0\n"},              // no command word: two right steps
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.input), c.output) << c.input;
}

TEST(Korvane, MatchesSimulationOnSeededRandomRows) {
  std::mt19937 rng(20261211);
  const std::string cells = "D#.D.x", steps = "LRLlR";
  for (int round = 0; round < 400; ++round) {
    std::string row, commands;
    for (std::size_t i = rng() % 41; i > 0; --i) row += cells[rng() % cells.size()];
    for (std::size_t i = rng() % 41; i > 0; --i) commands += steps[rng() % steps.size()];
    // Mostly counts that fit the words; sometimes not.
    const long n = row.empty() || rng() % 4 ? static_cast<long>(row.size()) : static_cast<long>(rng() % 45);
    const long m = rng() % 4 ? static_cast<long>(commands.size()) : static_cast<long>(rng() % 45);
    if (row.empty()) row = ".";
    if (commands.empty()) commands = "R";
    std::string input = std::to_string(n) + " " + std::to_string(m);
    for (const std::string* part : {&row, &commands}) input.append("\n").append(*part);
    input += '\n';
    std::string warning;
    ASSERT_EQ(run(input, 1 + rng() % 300, &warning), simulate(n, m, row, commands)) << input;
    // All four fields: a warning only where a word's length is not its count.
    const bool fits = n == static_cast<long>(row.size()) && m == static_cast<long>(commands.size());
    ASSERT_EQ(warning.empty(), fits) << input << ": " << warning;
  }
}

TEST(Korvane, AWarningSaysWhereTheInputLooksAmiss) {
  // The answer as the format settles it, and one warning: where the input
  // ends before a field, or the first word whose length is not its count.
  const struct {
    const char *input, *output, *warning;
  } cases[] = {
      {"", "0\n", "warning: the input ends before the row length; every field reads as empty"},
      {" \n ", "0\n", "warning: the input ends before the row length; every field reads as empty"},
      {"3", "0\n", "warning: the input ends before the command count; it and every field after it read as empty"},
      {"3 2", "0\n", "warning: the input ends before the row; it and the command string read as empty"},
      {"3 2 .D.", "0\n", "warning: the input ends before the command string; it reads as empty"},  // RR
      {"3 -1 .D.\n", "1\n2\n", "warning: the input ends before the command string; it reads as empty"},
      // A word whose length is not its count: the first is said, with what
      // the reading made of it.
      {"10 5\n.D..#.D\nRRL", "1\n7\n",
       "warning: the row is 7 cells long, not 10; read with 3 empty cells after it"},  // the commands too
      {"2 1\nD.D R", "1\n1\n", "warning: the row is 3 cells long, not 2; read without its last 1 cell"},
      {"2 1\nD R", "1\n1\n", "warning: the row is 1 cell long, not 2; read with 1 empty cell after it"},
      {"0 0 D R", "0\n", "warning: the row is 1 cell long, not 0; read without its last 1 cell"},
      {"5 4 ..D..\nL", "1\n3\n",
       "warning: the command string is 1 command long, not 4; read with 3 right steps after it"},
      {"5 2 ..D..\nLRRRRR", "1\n3\n", "warning: the command string is longer than 2 commands; read without the rest"},
      {"5 1 ..D..\nLR", "1\n3\n", "warning: the command string is longer than 1 command; read without the rest"},
      {"3 0 .D. x", "1\n2\n", "warning: the command count is 0, yet a command string follows; read without it"},
      {"3 -4 .D. L", "1\n2\n", "warning: the command count is -4, yet a command string follows; read without it"},
      {"3 2 .D. LR", "1\n2\n", ""},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {wholeBlocks, std::size_t{1}}) {
      std::string warning;
      EXPECT_EQ(run(c.input, piece, &warning), c.output) << c.input;
      EXPECT_EQ(warning, c.warning) << c.input;
    }
  }
}

TEST(Korvane, StrictMakesEveryWarningAnError) {
  // Where a lenient run warns, a strict one stops with the same message,
  // status 1 and no report; where it does not, the two are alike.
  const char* inputs[] = {"",
                          "3",
                          "3 2",
                          "3 2 .D.",
                          "x",
                          "3 x",
                          "\xff\xfe\x33",  // a UTF-16 byte-order mark and 3
                          "10 5 .D..#.D RRL",
                          "5 2 ..D.. LRR",
                          "3 0 .D. x",
                          "3 2 .D. LR",
                          "10 5\n.D..#.D...\nRRLLL\n"};
  for (const char* input : inputs) {
    for (const std::size_t piece : {wholeBlocks, std::size_t{1}}) {
      std::string lenientOutput, strictOutput;
      const Outcome warned = runText(lenient, input, lenientOutput, piece);
      const Outcome failed = runText(strict, input, strictOutput, piece);
      ASSERT_EQ(warned.status, 0) << input;
      if (warned.warning.empty()) {
        EXPECT_EQ(failed.status, 0) << input;
        EXPECT_EQ(strictOutput, lenientOutput) << input;
        continue;
      }
      EXPECT_EQ(failed.status, 1) << input;
      EXPECT_EQ("warning: " + failed.message, warned.warning) << input;
      EXPECT_EQ(failed.line, warned.warningLine) << input;
      EXPECT_EQ(strictOutput, "") << input;
    }
  }
  // A source that fails at once reads as empty, or, strictly, fails.
  const auto broken = [](char*, std::size_t) -> std::ptrdiff_t {
    errno = EIO;
    return -1;
  };
  std::string output;
  Outcome outcome = runKorvane(broken, textSink(output));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.warning, std::string(std::strerror(EIO)) + " (read as empty)");
  outcome = runKorvane(broken, textSink(output), true);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.message, std::strerror(EIO));
  // One that fails once input has come in is a read error, strictly or not,
  // and never an input that ends early.
  for (const std::size_t good : {6u, 7u, 8u}) {
    for (const bool strict : {false, true}) {
      auto source = textSource(std::string_view("3 2 .D. LR").substr(0, good), 1);
      std::size_t calls = 0;
      const auto failing = [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
        if (calls++ < good) return source(buffer, size);
        errno = EIO;
        return -1;
      };
      outcome = runKorvane(failing, textSink(output), strict);
      EXPECT_EQ(outcome.status, 2) << good << strict;
      EXPECT_EQ(outcome.message, std::string("read error: ") + std::strerror(EIO)) << good << strict;
    }
  }
}

TEST(Korvane, RejectsBadCounts) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"-1 1 D R", "the row length '-1' is negative"},
      {"-1 x", "the row length '-1' is negative"},
      {"2147483648 1 D R", "the row length '2147483648' is outside the signed 32-bit range"},
      {"1 -99999999999 D R", "the command count '-99999999999' is outside the signed 32-bit range"},
      // Twenty digits would wrap to a small count without the clamp.
      {"18446744073709551617 1 D R", "the row length '18446744073709551617' is outside the signed 32-bit range"},
  };
  for (const auto& c : cases) {
    std::string output;
    const Outcome outcome = runText(lenient, c.input, output);
    EXPECT_EQ(outcome.status, 1) << c.input;
    EXPECT_EQ(outcome.message, c.message) << c.input;
    EXPECT_EQ(output, "") << c.input;
  }
}

TEST(Korvane, ReadsAsScanfReadsTheFourFields) {
  // Counts, rows, commands and junk, glued together or apart. The fields are
  // what sscanf with "%d%d%s%s" makes of them, unread ones at their start
  // values; the report is then the simulation's.
  const char* tokens[] = {"0", "1",   "3",    "5",  "-2", "+4", "x",   "2x", "-",
                          "D", ".D.", "#D.D", "D#", "L",  "LR", "RRL", "l"};
  const char* separators[] = {" ", "\n", "\t", ""};
  std::mt19937 rng(20261212);
  for (int round = 0; round < 5000; ++round) {
    const std::string input = gluedTokens(rng, tokens, separators, 1, 7);
    int n = 0, m = 0;
    std::string row(input.size() + 1, '\0'), commands(input.size() + 1, '\0');
    std::sscanf(input.c_str(), "%d%d%s%s", &n, &m, row.data(), commands.data());
    row.resize(std::strlen(row.c_str()));
    commands.resize(std::strlen(commands.c_str()));
    std::string output;
    const Outcome outcome = runText(lenient, input, output, 1 + rng() % 5);
    if (n < 0) {
      ASSERT_EQ(outcome.status, 1) << "'" << input << "'";
      continue;
    }
    ASSERT_EQ(outcome.status, 0) << "'" << input << "': " << outcome.message;
    ASSERT_EQ(output, simulate(n, m, row, commands)) << "'" << input << "'";
  }
}

TEST(Korvane, ReadsNoFurtherThanTheCommandsCount) {
  // The command word goes on into NUL bytes: its first m characters are all
  // that is read, and the source is asked for no more than their block.
  const TailRun got = runBeforeTail(lenient, "10 5\n.D..#.D...\nRRLLL", '\0');
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, "2\n2 7\n");
  EXPECT_LE(got.handedOut, Input::blockSize);
}

TEST(Korvane, MatchesSimulationOnRowsWithLongGaps) {
  // A few robots and obstacles in rows of up to 200 000 cells, so that gaps
  // between them reach past 2^15 and 2^16; walks drift far either way.
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    const std::size_t n = 1 + rng() % 200000;
    std::string row(n, '.');
    for (std::size_t k = rng() % 12; k > 0; --k) row[rng() % n] = rng() % 3 ? 'D' : '#';
    std::string commands;
    const unsigned left = rng() % 3;  // in thirds: how often a step goes left
    for (std::size_t j = rng() % 70000; j > 0; --j) commands += rng() % 3 < left ? 'L' : 'R';
    const std::string input = std::to_string(n) + " " + std::to_string(commands.size()) + "\n" + row + "\n" +
                              (commands.empty() ? "X" : commands) + "\n";
    ASSERT_EQ(run(input), simulate(static_cast<long>(n), static_cast<long>(commands.size()), row, commands))
        << "round " << round;
  }
}

TEST(Korvane, GapsAtTheEscapeWidth) {
  // Gaps of 2^15 - 2 to 2^15 + 1 cells before a robot: those from 2^15 - 1
  // on take the escape word and the gap in two words after it.
  for (const std::size_t dots : {32765u, 32766u, 32767u, 32768u}) {
    const std::string row = "D" + std::string(dots, '.') + "DDD";
    const std::size_t p = dots + 2;  // cell number of the first of the three
    const std::string input = "40000 0 " + row + " X";
    const std::string expected =
        "4\n1 " + std::to_string(p) + " " + std::to_string(p + 1) + " " + std::to_string(p + 2) + "\n";
    EXPECT_EQ(run(input), expected) << dots;
    EXPECT_EQ(run(input), simulate(40000, 0, row, "X")) << dots;
  }
}

TEST(Korvane, CountsBeyondTheWordsNeedNoMemory) {
  // n and m at the top of the 32-bit range: positions and shifts must not wrap.
  EXPECT_EQ(run("2147483647 2147483647 D R"), "0\n");
  EXPECT_EQ(run("2147483647 2147483646 D R"), "1\n1\n");
  EXPECT_EQ(run("2147483647 0 D.D R"), "2\n1 3\n");
}

}  // namespace
