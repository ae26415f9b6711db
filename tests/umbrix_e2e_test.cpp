// The umbrix binary in a scratch folder: exact bytes, exit status and
// standard error.
#include <filesystem>
#include <string>

#include "e2e.h"

namespace {

// Runs UMBRIX_BIN in a scratch folder with "umbrix.in" and "umbrix.out"; a null `input` leaves the
// input file out, and `prepare` gets the folder before the run.
ProgramRun umbrix(const std::optional<std::string>& input, const Prepare& prepare = {}) {
  return runIn(UMBRIX_BIN, "umbrix.in", "umbrix.out", input, prepare);
}

TEST(UmbrixBinary, BundledExample) {
  const std::string dir = std::string(EXAMPLES_DIR) + "/umbrix/";
  // The bundled example input must give its bundled output byte for byte.
  expectClean(umbrix(readFile(dir + "umbrix.in")), readFile(dir + "umbrix.out"));
}

TEST(UmbrixBinary, ExactBytes) {
  const struct {
    std::string input, output;
  } cases[] = {
      // Fixed answers: one digit, no line end.
      {"2 1 3 2\n", "4"},
      {"5\n6\n1\n1\n", "1"},
      // Computed answers, and what follows the fourth value, glued to it or
      // not, is not read.
      {"2 1 3 3\n", "3\n"},
      {"2 3 -7 10", "-9\n"},
      {"3 4 100 100x 7", "825\n"},
  };
  // The two fixed answers end with no line end, and computed ones end with one.
  for (const auto& c : cases) expectClean(umbrix(c.input), c.output);
}

TEST(UmbrixBinary, RejectedInputLeavesAnEmptyOutput) {
  const struct {
    std::string input, message;
  } cases[] = {
      {"0\n1\n1\n1\n", "umbrix: umbrix.in:1: the first value is 0: division by zero\n"},
      {"-1 1\n-2147483648 1", "umbrix: umbrix.in:2: the third value -2147483648 divided by -1 overflows 32 bits\n"},
      {"1 2 3\n", "umbrix: umbrix.in:1: the fourth value is missing\n"},
      {"1 2 3\n\n", "umbrix: umbrix.in:2: the fourth value is missing\n"},
      {"1\ntwo 3 4", "umbrix: umbrix.in:2: the second value 'two' is not an integer\n"},
      {"1 1 1 4294967296", "umbrix: umbrix.in:1: the fourth value '4294967296' is outside the signed 32-bit range\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = umbrix(c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.message);
  }
}

TEST(UmbrixBinary, MissingOrUnreadableInputIsAnError) {
  // Two ways to lose the input: no file at all, and a folder in its place, which cannot be read as
  // one.
  for (const Prepare& prepare : {Prepare{}, Prepare([](const std::filesystem::path& dir) {
                                   std::filesystem::create_directory(dir / "umbrix.in");
                                 })}) {
    const ProgramRun run = umbrix(std::nullopt, prepare);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");  // created all the same
    // Only the start of the message is fixed; the rest is the system's error text.
    expectOneLine(run, "umbrix: umbrix.in: ");
  }
}

TEST(UmbrixBinary, WriteFailures) {
  // Each preparation leaves "umbrix.out" unwritable in its own way, so a valid input must still
  // end with status 2 and one message naming the output.
  for (const Prepare& prepare : unwritableOutputs("umbrix.out")) {
    const ProgramRun run = umbrix("1 1 1 1", prepare);
    EXPECT_EQ(run.status, 2);
    expectOneLine(run, "umbrix: umbrix.out: ");
  }
}

}  // namespace
