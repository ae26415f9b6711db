// The korvane binary in a scratch folder: exact bytes, exit status and
// standard error.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e.h"

namespace {

ProgramRun korvane(const std::optional<std::string>& input, const Prepare& prepare = {}, const Start& start = {}) {
  return runIn(KORVANE_BIN, "korvane.in", "korvane.out", input, prepare, start);
}

TEST(KorvaneBinary, BundledExample) {
  const std::string dir = std::string(EXAMPLES_DIR) + "/korvane/";
  expectClean(korvane(readFile(dir + "korvane.in")), readFile(dir + "korvane.out"));
}

TEST(KorvaneBinary, SettledCases) {
  const auto folder = [](const auto& dir) { std::filesystem::create_directory(dir / "korvane.in"); };
  const struct {
    std::optional<std::string> input;
    Prepare prepare;
    std::string output, errors;
  } cases[] = {
      {std::nullopt, {}, "0\n", "korvane: korvane.in: No such file or directory (read as empty)\n"},
      {std::nullopt, folder, "0\n", "korvane: korvane.in: Is a directory (read as empty)\n"},
      // Where the input ends before a field, it and every field after it
      // read as empty, and a warning says so; the answer is as settled.
      {"",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the input ends before the row length; every field reads as empty\n"},
      {"7 7\n",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the input ends before the row; it and the command string read as empty\n"},
      {"3 2 .D.",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the input ends before the command string; it reads as empty\n"},
      {"3 0\n.D.\n\n",
       {},
       "1\n2\n",
       "korvane: korvane.in:3: warning: the input ends before the command string; it reads as empty\n"},
      {"3 2 .D. LR\n", {}, "1\n2\n", ""},  // a clean end after the fourth field
      // A count that cannot be read is 0, and so is every field after it;
      // a warning says where the reading stopped.
      {"3 x .D. LR",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the command count 'x' is not a number; it and every field after it read as "
       "empty\n"},
      {"1O 5\nD.D.D\nRRRRR\n",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the command count 'O' is not a number; it and every field after it read as "
       "empty\n"},
      {"\xef\xbb\xbf"
       "1 1 D L",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the row length '\\xef\\xbb\\xbf1' is not a number (it starts with a UTF-8 "
       "byte-order mark); it and every field after it read as empty\n"},
      {"\n7\n\n",
       {},
       "0\n",
       "korvane: korvane.in:2: warning: the input ends before the command count; it and every field after it read as "
       "empty\n"},
      {"\xff\xfe"
       "1 1 D L",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the row length '\\xff\\xfe1' is not a number (it starts with a UTF-16 "
       "byte-order mark); it and every field after it read as empty\n"},
      {"\xfe\xff"
       "1 1 D L",
       {},
       "0\n",
       "korvane: korvane.in:1: warning: the row length '\\xfe\\xff1' is not a number (it starts with a UTF-16 "
       "byte-order mark); it and every field after it read as empty\n"},
      // Words of the wrong length follow the counts, and the first is said.
      {"6 1\nD\nR\n",
       {},
       "1\n1\n",
       "korvane: korvane.in:2: warning: the row is 1 cell long, not 6; read with 5 empty cells after it\n"},
      {"2 1\nD.D\nRRRR\n",
       {},
       "1\n1\n",
       "korvane: korvane.in:2: warning: the row is 3 cells long, not 2; read without its last 1 cell\n"},
      {"2 3\nD.\nLL\n",
       {},
       "0\n",
       "korvane: korvane.in:3: warning: the command string is 2 commands long, not 3; read with 1 right step after "
       "it\n"},
  };
  for (const auto& c : cases) expectDone(korvane(c.input, c.prepare), c.output, c.errors);
}

// Every other cell a robot, an obstacle every tenth cell; the commands
// alternate L and R, so the shifts run from -1 to 0 and a robot survives
// exactly when the cell to its left is inside the row and free.
void bigRow(std::size_t cells, std::size_t steps) {
  std::string row(cells, '.');
  for (std::size_t i = 0; i < cells; i += 2) row[i] = 'D';
  for (std::size_t i = 5; i < cells; i += 10) row[i] = '#';
  std::string commands(steps, 'R');
  for (std::size_t j = 0; j < steps; j += 2) commands[j] = 'L';
  std::string survivors;
  std::size_t count = 0;
  for (std::size_t p = 2; p < cells; p += 2) {
    if (row[p - 1] != '#') survivors += (count++ ? " " : "") + std::to_string(p + 1);
  }
  const std::string input = std::to_string(cells) + " " + std::to_string(steps) + "\n" + row + "\n" + commands + "\n";
  expectClean(korvane(input), std::to_string(count) + "\n" + (count ? survivors + "\n" : ""));
}

TEST(KorvaneBinary, LargeRowsAndCommandStrings) {
  bigRow(100000, 100000);
  bigRow(300000, 7);
  bigRow(11, 250001);
}

TEST(KorvaneBinary, FewBytesARobotAndACleanEndWhenMemoryRunsOut) {
  SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS();
  // 4 million robots in 10 million cells, two per stretch between
  // obstacles; five steps right take every robot onto an obstacle. Four
  // integers a robot would need more than 60 MiB; the robots fit in 40 MiB
  // of address space, the program included, but not in 12.
  std::string row;
  for (int i = 0; i < 2000000; ++i) row += "D.D#.";
  const std::string input = "10000000 5\n" + row + "\nRRRRR\n";
  expectClean(korvane(input, {}, {"", "ulimit -v 40960; "}), "0\n");
  const ProgramRun run = korvane(input, {}, {"", "ulimit -v 12288; "});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
  const std::string prefix = "korvane: korvane.in: out of memory after ";
  expectOneLine(run, prefix);
  // The robots held when memory ran out: some, and no more than there are.
  const std::string count = run.errors.substr(std::min(prefix.size(), run.errors.size()));
  const long robots = std::strtol(count.c_str(), nullptr, 10);
  EXPECT_GT(robots, 0) << run.errors;
  EXPECT_LT(robots, 4000000) << run.errors;
  EXPECT_EQ(count.substr(count.find(' ')), " robots\n");
}

TEST(KorvaneBinary, RejectsANegativeRowLength) {
  const ProgramRun run = korvane("\n\n-5 1 D R");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "korvane: korvane.in:3: the row length '-5' is negative\n");
}

TEST(KorvaneBinary, AFailedRunGivesItsErrorAlone) {
  // No input and no way to write: the error, without the warning that the
  // input reads as empty.
  const ProgramRun run = korvane(std::nullopt, unwritableOutputs("korvane.out")[1]);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "korvane: korvane.out: No space left on device\n");
}

TEST(KorvaneBinary, WriteFailures) {
  for (const Prepare& prepare : unwritableOutputs("korvane.out")) {
    const ProgramRun run = korvane("1 0 D R", prepare);
    EXPECT_EQ(run.status, 2);
    expectOneLine(run, "korvane: korvane.out: ");
  }
  // 100 000 survivors: the failure shows at a block, not at the close.
  const ProgramRun run = korvane("100000 0 " + std::string(100000, 'D'), unwritableOutputs("korvane.out")[1]);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "korvane: korvane.out: No space left on device\n");
}

}  // namespace
