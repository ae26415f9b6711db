// The quotient program in-process: the listed cases, a 64-bit reference on
// random quadruples, and every rejected input.
#include "umbrix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "glued_tokens.h"
#include "run_text.h"
#include "umbrix_oracle.h"

namespace {

using namespace umbrix;

std::string run(const std::string& input) {
  std::string output;
  const Outcome outcome = runText(runUmbrix, input, output, 3);
  EXPECT_EQ(outcome.status, 0) << input << ": " << outcome.message;
  return output;
}

TEST(Umbrix, ListedCases) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"2 1 3 2", "4"},
      {"5 6 1 1", "1"},
      {"2\n1\n3\n2\n", "4"},
      {"  +2 1 3 +2", "4"},
      {"2 1 3 3", "3\n"},
      {"5 6 1 2", "0\n"},
      {"2 3 -7 10", "-9\n"},
      {"1 1 65536 65536", "0\n"},
      {"1 1 65536 32768", "-2147483648\n"},
      {"3 4 100 100 7", "825\n"},
      {"3 4 100 100 anything after", "825\n"},
      {"-1 1 2147483647 -2147483648", "-2147483648\n"},  // 2^62 - 2^31 wraps
      {"1 1 -2147483648 1", "-2147483648\n"},
      {"-1 -1 2147483647 2147483647", "1\n"},
      {"7 -7 -0 49", "0\n"},
      // Nothing after the fourth integer is read, glued to it or not.
      {"3 4 100 100x", "825\n"},
      {"2 1 3 2abc", "4"},
      {"5 6 1 1;", "1"},
      {"3 4 100 0x10", "0\n"},
      {"3 4 100 1e5", "0\n"},
      {"3 4 100 1:", "0\n"},  // the bytes either side of the digits end a value
      {"3 4 100 1/", "0\n"},
      // A fixed answer needs all four values.
      {"2 1 5 2", "4\n"},
      {"5 6 2 1", "0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.input), c.output) << c.input;
}

TEST(Umbrix, MatchesA64BitReference) {
  std::mt19937_64 rng(20261211);
  const std::int64_t special[] = {
      INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 46340, -46340, 46341, -46341, 65536, -65536, 1, -1, 2, -2, 0};
  const auto pick = [&]() -> std::int64_t {
    switch (rng() % 4) {
      case 0:
        return special[rng() % std::size(special)];
      case 1:
        return static_cast<std::int32_t>(rng());
      case 2:
        return static_cast<std::int64_t>(rng() % 200) - 100;
      default:
        return static_cast<std::int64_t>(rng() % 92682) - 46341;
    }
  };
  for (int i = 0; i < 5000; ++i) {
    std::int64_t v[4];
    for (auto& x : v) x = pick();
    if (v[0] == 0 || v[1] == 0) continue;
    if ((v[0] == -1 && v[2] == INT32_MIN) || (v[1] == -1 && v[3] == INT32_MIN)) continue;
    const std::string input =
        std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\t" + std::to_string(v[3]);
    ASSERT_EQ(run(input), reference(v[0], v[1], v[2], v[3])) << input;
  }
}

TEST(Umbrix, ReadsAsTheStandardLibraryReads) {
  // Values and junk, glued together or apart: the four values are what
  // std::istringstream >> int makes of them. When one cannot be read, or a
  // divisor is 0, the input is rejected.
  const char* tokens[] = {"0",  "1", "-1", "2",  "3", "5",    "6",   "-7",         "+12",        "100",
                          "1x", "x", "-",  "+-", ";", "0x10", "1e5", "2147483648", "-2147483648"};
  const char* separators[] = {" ", "\n", "\t", ""};
  std::mt19937 rng(20261212);
  for (int round = 0; round < 5000; ++round) {
    const std::string input = gluedTokens(rng, tokens, separators, 1, 6);
    std::istringstream in(input);
    std::int32_t v[4] = {};
    const bool read = static_cast<bool>(in >> v[0] >> v[1] >> v[2] >> v[3]);
    std::string want;
    if (read && v[0] != 0 && v[1] != 0 && !(v[0] == -1 && v[2] == INT32_MIN) && !(v[1] == -1 && v[3] == INT32_MIN)) {
      want = reference(v[0], v[1], v[2], v[3]);
    }
    std::string output;
    const Outcome outcome = runText(runUmbrix, input, output, 1 + rng() % 4);
    ASSERT_EQ(outcome.status, want.empty() ? 1 : 0) << "'" << input << "': " << outcome.message;
    ASSERT_EQ(output, want) << "'" << input << "'";
  }
}

TEST(Umbrix, ReadsNoFurtherThanTheFourthValue) {
  // Where the digits go on, the fourth value is out of range: its reading
  // stops once the message has its first 24 bytes.
  const struct {
    const char* input;
    int status;
    const char* output;
  } cases[] = {{"3 4 100 100\n", 0, "825\n"}, {"3 4 100 100", 1, ""}};
  for (const auto& c : cases) {
    const TailRun got = runBeforeTail(runUmbrix, c.input, '7');
    EXPECT_EQ(got.status, c.status) << c.input;
    EXPECT_EQ(got.output, c.output) << c.input;
    EXPECT_LE(got.handedOut, Input::blockSize) << c.input;
  }
}

TEST(Umbrix, RejectsInputOutsideTheFormat) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"", "the first value is missing"},
      {"1 2 3", "the fourth value is missing"},
      {"1 x 3 4", "the second value 'x' is not an integer"},
      {"3 4 100x 100", "the fourth value 'x' is not an integer"},
      {"1 2 + 4", "the third value '+' is not an integer"},
      {"2147483648 1 1 1", "the first value '2147483648' is outside the signed 32-bit range"},
      {"1 -2147483649 1 1", "the second value '-2147483649' is outside the signed 32-bit range"},
      {"1 1 1 99999999999999999999999999999",
       "the fourth value '999999999999999999999999...' is outside the signed 32-bit range"},
      {"0 1 1 1", "the first value is 0: division by zero"},
      {"1 0 1 1", "the second value is 0: division by zero"},
      {"-1 1 -2147483648 1", "the third value -2147483648 divided by -1 overflows 32 bits"},
      {"1 -1 1 -2147483648", "the fourth value -2147483648 divided by -1 overflows 32 bits"},
      {"1 1 1 \x7f", "the fourth value '\\x7f' is not an integer"},
      {"\xef\xbb\xbf"
       "3 4 100 100",
       "the first value '\\xef\\xbb\\xbf3' is not an integer (it starts with a UTF-8 byte-order mark)"},
      {"\xfe\xff"
       "3 4 100 100",
       "the first value '\\xfe\\xff3' is not an integer (it starts with a UTF-16 byte-order mark)"},
      // Twenty digits would wrap to a small value without the clamp.
      {"1 1 1 18446744073709551617", "the fourth value '18446744073709551617' is outside the signed 32-bit range"},
  };
  for (const auto& c : cases) {
    std::string output;
    const Outcome outcome = runText(runUmbrix, c.input, output);
    EXPECT_EQ(outcome.status, 1) << c.input;
    EXPECT_EQ(outcome.message, c.message) << c.input;
    EXPECT_EQ(output, "") << c.input;
  }
}

TEST(Umbrix, AReadErrorRightAfterTheFourValuesIsNoAnswer) {
  // The fourth value's digits reach the end of what came in: the reading
  // looks for more, and the error means the value may go on.
  for (const char* input : {"3 4 100 100", "2 1 3 2"}) {
    auto source = textSource(input);
    bool failed = false;
    std::string output;
    const Outcome outcome = runUmbrix(
        [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
          const std::ptrdiff_t got = source(buffer, size);
          if (got > 0) return got;
          failed = true;
          errno = EIO;
          return -1;
        },
        textSink(output));
    EXPECT_TRUE(failed);
    EXPECT_EQ(outcome.status, 2) << input;
    EXPECT_EQ(outcome.message, std::string("read error: ") + std::strerror(EIO));
    EXPECT_EQ(output, "") << input;
  }
}

}  // namespace
