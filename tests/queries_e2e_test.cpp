// The queries binary in a scratch folder: exact bytes, exit status and
// standard error for good input, input cut short, bad input and bad output.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "e2e.h"

namespace {

ProgramRun queries(const std::optional<std::string>& input, const Prepare& prepare = {}, const Start& start = {}) {
  return runIn(QUERIES_BIN, "queries.in", "queries.out", input, prepare, start);
}

TEST(QueriesBinary, BundledExample) {
  const std::string dir = std::string(EXAMPLES_DIR) + "/queries/";
  expectClean(queries(readFile(dir + "queries.in")), readFile(dir + "queries.out"));
}

TEST(QueriesBinary, SettledCases) {
  const struct {
    std::optional<std::string> input;
    std::string output;
  } cases[] = {
      {"2 2\n5 12\n1? ?", "3\n16\n"},    // the last word runs into the end
      {"2 2\n5 12\n1? ?\n", "3\n16\n"},  // a clean end after a line end
      {"0 0\n0 0", ""},
  };
  for (const auto& c : cases) expectClean(queries(c.input), c.output);
  // No test case at all is answered as settled, but said.
  expectDone(queries(""), "", "queries: queries.in: warning: the input holds no test case (it is empty)\n");
  expectDone(queries(" \n\t\r\n"), "",
             "queries: queries.in: warning: the input holds no test case (only whitespace)\n");
}

TEST(QueriesBinary, AnInputThatEndsInsideATestCaseSaysWhatIsMissing) {
  // The answers as settled: missing numbers are 0, missing patterns
  // 000000000; one warning says which test case, what is missing, and how
  // it is read, on the last line.
  const std::string w = "queries: queries.in:";
  const struct {
    std::string input, output, errors;
  } cases[] = {
      {"2 3\n5 12\n1? ", "3\n2\n2\n",
       w + "3: warning: test case 1: the input ends after 1 of its 3 patterns; the 2 missing read as 000000000\n"},
      {"2 3\n5 1", "2\n2\n2\n",
       w + "2: warning: test case 1: the input ends after 0 of its 3 patterns; the 3 missing read as 000000000\n"},
      {"1 1 7 7\n2 1\n5\n", "1\n2\n",
       w + "3: warning: test case 2: the input ends after 1 of its 2 numbers; the 1 missing read as 0, and its 1 "
           "pattern as 000000000\n"},
      {"3 0 5", "", w + "1: warning: test case 1: the input ends after 1 of its 3 numbers; the 2 missing read as 0\n"},
      {"1 2\n\n", "1\n1\n",
       w + "2: warning: test case 1: the input ends after 0 of its 1 number; the 1 missing read as 0, and its 2 "
           "patterns as 000000000\n"},
  };
  for (const auto& c : cases) expectDone(queries(c.input), c.output, c.errors);
}

TEST(QueriesBinary, AReadingThatStopsEarlySaysWhereAndWhy) {
  // The answers and the status are as settled; one warning line tells
  // which count could not be read, and on which line.
  const std::string w = "queries: queries.in:";
  const struct {
    std::string input, output, errors;
  } cases[] = {
      {"2 2\n5 12\n1? ?\nl 1\n7\n7\n", "3\n16\n",
       w + "4: warning: test case 2: the number count 'l' is not a number; the reading stops there\n"},
      {"\xef\xbb\xbf"
       "1 1 5 5\n",
       "",
       w + "1: warning: test case 1: the number count '\\xef\\xbb\\xbf1' is not a number (it starts with a UTF-8 "
           "byte-order mark); the reading stops there\n"},
      {"\xfe\xff"
       "1 1 5 5\n",
       "",
       w + "1: warning: test case 1: the number count '\\xfe\\xff1' is not a number (it starts with a UTF-16 "
           "byte-order mark); the reading stops there\n"},
      {"1 1 5 5\n\n99999999999 1\n", "1\n",
       w + "3: warning: test case 2: the number count '99999999999' is outside the signed 32-bit range; the "
           "reading stops there\n"},
      {"1 1 5 5 2\n\n\n", "1\n",
       w + "1: warning: test case 2: the input ends after the number count '2'; it is not read as a test case\n"},
      {"1 1 5 5\n-3", "1\n",
       w + "2: warning: test case 2: the input ends after the number count '-3'; it is not read as a test case\n"},
      {"1 1 5 5\n2\r\n\r\nx", "1\n",
       w + "4: warning: test case 2: the pattern count 'x' is not a number; the reading stops there\n"},
  };
  for (const auto& c : cases) expectDone(queries(c.input), c.output, c.errors);
}

TEST(QueriesBinary, AMissingOrUnreadableInputReadsAsEmptyWithAWarning) {
  const auto folder = [](const auto& dir) { std::filesystem::create_directory(dir / "queries.in"); };
  const auto unreadable = [](const auto& dir) {
    writeFile(dir / "queries.in", "1 1 5 5");
    std::filesystem::permissions(dir / "queries.in", std::filesystem::perms::none);
  };
  const struct {
    Prepare prepare;
    std::string warning;
  } cases[] = {
      {{}, "queries: queries.in: No such file or directory (read as empty)\n"},
      {folder, "queries: queries.in: Is a directory (read as empty)\n"},
      // Root reads any file, whatever its mode says.
      {unreadable, geteuid() == 0 ? "" : "queries: queries.in: Permission denied (read as empty)\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = queries(std::nullopt, c.prepare);
    expectDone(run, run.errors.empty() ? "1\n" : "", c.warning);
  }
}

TEST(QueriesBinary, ManyTinyTestCases) {
  std::string input, output;
  for (int i = 0; i < 20000; ++i) {
    input += "1 1\n" + std::to_string(i % 1000) + "\n?\n";
    output += std::to_string(std::min(i % 1000, 9) + 1) + "\n";
  }
  expectClean(queries(input), output);
}

// One test case of `count` distinct patterns, which need about nine nodes
// each, and the number 999999999 forty times (too many numbers to count
// pair by pair), so that each answers 400.
std::string manyDistinctPatterns(int count) {
  std::string input = "40 " + std::to_string(count) + "\n";
  for (int i = 0; i < 40; ++i) input += "999999999\n";
  for (int i = 0; i < count; ++i) {
    std::string p = std::to_string(std::int64_t{i} * 4999 % 1000000000);
    p.insert(0, 9 - p.size(), '0');
    p[i % 9] = '?';
    input += p + "\n";
  }
  return input;
}

TEST(QueriesBinary, TwoHundredThousandDistinctPatterns) {
  std::string output;
  for (int i = 0; i < 200000; ++i) output += "400\n";
  expectClean(queries(manyDistinctPatterns(200000)), output);
}

TEST(QueriesBinary, RunningOutOfMemoryKeepsEarlierAnswers) {
  SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS();
  // A million patterns need some 9 million nodes: over 100 MiB.
  const ProgramRun run = queries("1 1 5 5\n" + manyDistinctPatterns(1000000), {}, {"", "ulimit -v 32768; "});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "1\n");
  EXPECT_EQ(run.errors, "queries: queries.in: test case 2: out of memory (40 numbers, 1000000 patterns)\n");
}

TEST(QueriesBinary, BadInputKeepsEarlierAnswers) {
  const struct {
    std::string input, output, message;
  } cases[] = {
      {"1 1 5 5\n-3\n\n1", "1\n", "queries: queries.in:2: test case 2: the number count '-3' is negative\n"},
      // A carriage return before a line end is no line end of its own.
      {"1 1 5 5\r\n-1\r\n2\r\n", "1\n", "queries: queries.in:2: test case 2: the number count '-1' is negative\n"},
      // A long count is cut with its "...", never read as another number.
      {"1 -0000000000000000000000000000007", "",
       "queries: queries.in:1: test case 1: the pattern count '-00000000000000000000000...' is negative\n"},
      {"1 1 5 5\n1 1\nx 5", "1\n",
       "queries: queries.in:3: test case 2, number 1: 'x' is not a number of 1 to 9 digits\n"},
      {"1 1 5 1234567890", "",
       "queries: queries.in:1: test case 1, pattern 1: '1234567890' is not a pattern of 1 to 9 digits and '?'\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = queries(c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.message);
  }
}

TEST(QueriesBinary, AnyThreadCountGivesTheSameBytes) {
  // A test case large enough for its fill to be shared out, many small ones
  // read ahead, one small one of many patterns read in pieces, and a test
  // case cut short.
  std::mt19937 rng(21);
  const auto word = [&rng](bool pattern) {
    std::string w;
    for (std::size_t k = 1 + rng() % 9; k > 0; --k) w += pattern && rng() % 3 == 0 ? '?' : char('0' + rng() % 10);
    return w + "\n";
  };
  std::string input = "30000 3000\n";
  for (int i = 0; i < 30000; ++i) input += word(false);
  for (int j = 0; j < 3000; ++j) input += word(true);
  for (int t = 0; t < 5000; ++t) input += "2 2 " + word(false) + word(false) + word(true) + word(true);
  input += "1 70000 " + word(false);
  for (int j = 0; j < 70000; ++j) input += word(true);
  input += "3 2 5 7";
  const ProgramRun alone = queries(input, {}, {"--threads=1"});
  ASSERT_EQ(alone.status, 0);
  ASSERT_TRUE(alone.output.has_value());
  EXPECT_EQ(std::count(alone.output->begin(), alone.output->end(), '\n'), 3000 + 5000 * 2 + 70000 + 2);
  for (const char* threads :
       {"--threads=2", "--threads=3", "--threads=8", "--threads=1024", "--thr=2", "--threads=0", ""}) {
    expectDone(queries(input, {}, {threads}), *alone.output, alone.errors);
  }
}

TEST(QueriesBinary, ABadThreadCountIsRefused) {
  const std::string tryHelp = "Try 'queries --help' for more information.\n";
  const struct {
    std::string arguments, message;
  } cases[] = {
      {"--threads=x", "queries: invalid thread count 'x': not a whole number from 0 to 1024\n"},
      {"--threads=-1", "queries: invalid thread count '-1': not a whole number from 0 to 1024\n"},
      {"--threads=", "queries: invalid thread count '': not a whole number from 0 to 1024\n"},
      {"--threads=1025", "queries: invalid thread count '1025': not a whole number from 0 to 1024\n"},
      {"--threads=2x", "queries: invalid thread count '2x': not a whole number from 0 to 1024\n"},
      {"--threads", "queries: option '--threads' requires an argument\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = queries("1 1 5 5", {}, {c.arguments});
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.errors, c.message + tryHelp) << c.arguments;
    EXPECT_EQ(run.output, std::nullopt) << c.arguments;
  }
}

// What a running queries shows in /proc while it waits on a pipe for the
// rest of its input, once it has read `first` and written at least
// `written` bytes: its threads (its workers start with the first test case
// and stay to the end) and its peak address space. Then the input ends with
// a last test case, whose answer is 1.
struct Waiting {
  int threads = 0;
  long peakKiB = 0;
};
Waiting whileWaiting(const std::string& arguments, const std::string& first, std::size_t written = 0) {
  std::string pattern = (std::filesystem::temp_directory_path() / "e2e-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::filesystem::path in = dir / "queries.in";
  EXPECT_EQ(mkfifo(in.c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(QUERIES_BIN, QUERIES_BIN, arguments.empty() ? nullptr : arguments.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const int fifo = open(in.c_str(), O_WRONLY);
  const std::string counts = "1 1 ";  // of the last test case
  for (const std::string* part : {&first, &counts}) {
    EXPECT_EQ(write(fifo, part->data(), part->size()), static_cast<ssize_t>(part->size()));
  }
  const std::string proc = "/proc/" + std::to_string(child);
  const auto now = [&] {
    std::error_code error;
    const auto listing = std::filesystem::directory_iterator(proc + "/task", error);
    Waiting got;
    got.threads = error ? 0 : static_cast<int>(std::distance(listing, std::filesystem::directory_iterator()));
    const std::string status = readFile(proc + "/status");
    if (const std::size_t at = status.find("VmPeak:"); at != std::string::npos)
      got.peakKiB = std::stol(status.substr(at + 7));
    return got;
  };
  // Settled: the same figures a tenth of a second apart, three times, once
  // the output has begun (the workers, if any, are started by then).
  Waiting seen = now();
  for (int tries = 0, same = 0; tries < 200 && same < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Waiting next = now();
    std::error_code error;
    const bool begun = std::filesystem::file_size(dir / "queries.out", error) >= written && !error;
    same = begun && next.threads == seen.threads && next.peakKiB == seen.peakKiB ? same + 1 : 0;
    seen = next;
  }
  const std::string rest = "7 7\n";
  EXPECT_EQ(write(fifo, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(fifo);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(readFile(dir / "queries.out").ends_with("\n1\n"));
  std::filesystem::remove_all(dir);
  return seen;
}

// The threads while queries waits for the rest of its input, after a test
// case of 70 000 patterns, whose evaluation is shared out (the workers
// start with the first step that shares out work).
int threadsWhileWaiting(const std::string& arguments) {
  std::string shared = "1 70000 5\n";
  for (int i = 0; i < 70000; ++i) shared += "?\n";
  return whileWaiting(arguments, shared).threads;
}

TEST(QueriesBinary, TwoInputsInOneRunTakeTheAddressSpaceOfOne) {
  // The least address space one large input passes in (to 256 KiB), found
  // by halving; the same input twice in one run passes with 1 MiB more.
  SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS();
  std::mt19937 rng(11);
  std::string big = "300000 100000\n";  // a trie of over 2^17 nodes: its memory is given back
  for (int i = 0; i < 300000; ++i) big += std::to_string(rng() % 1000000000) + "\n";
  for (int i = 0; i < 100000; ++i) big += std::to_string(rng() % 10000000) + "??\n";
  const auto passes = [&big](long kib, const char* inputs) {
    const Prepare copy = [](const std::filesystem::path& dir) {
      std::filesystem::copy_file(dir / "queries.in", dir / "again.in");
    };
    return queries(big, copy, {std::string("--threads=1 ") + inputs, "ulimit -v " + std::to_string(kib) + "; "})
               .status == 0;
  };
  long low = 4096, high = 262144;  // KiB: fails, passes
  ASSERT_TRUE(passes(high, "queries.in"));
  while (high - low > 256) (passes((low + high) / 2, "queries.in") ? high : low) = (low + high) / 2;
  EXPECT_TRUE(passes(high + 1024, "queries.in again.in")) << "one input passes in " << high << " KiB";
}

TEST(QueriesBinary, MoreThreadsTakeLittleMoreAddressSpace) {
  // A test case whose numbers and patterns are read, dealt and counted on
  // every thread: its workers' allocations come from the one arena, so a
  // worker adds its stack and its share of the work, not an arena of
  // 64 MiB of address space.
  SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS();
  std::mt19937 rng(3);
  std::string big = "300000 40000\n";
  for (int i = 0; i < 300000; ++i) big += std::to_string(rng() % 1000000000) + "\n";
  for (int i = 0; i < 40000; ++i) big += std::to_string(rng() % 10000) + "?????\n";
  const std::size_t block = 65536;  // the output is written a block at a time
  const long one = whileWaiting("--threads=1", big, block).peakKiB;
  const long two = whileWaiting("--threads=2", big, block).peakKiB;
  EXPECT_GT(one, 0);
  EXPECT_LE(two, one + 16L * 1024) << "KiB of address space at the peak, against " << one << " on one thread";
}

TEST(QueriesBinary, ByDefaultOneThreadAProcessorAndNeverMore) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "the thread sanitizer starts a thread of its own beside the first one a program starts";
#endif
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int processors = CPU_COUNT(&set);
#ifdef TASKS_EMULATED
  constexpr int emulator = 1;  // qemu-user's own thread beside the program's
#else
  constexpr int emulator = 0;
#endif
  const int one = threadsWhileWaiting("--threads=1");
  ASSERT_EQ(one, 1 + emulator);
  EXPECT_EQ(threadsWhileWaiting(""), one + processors - 1);
  EXPECT_EQ(threadsWhileWaiting("--threads=0"), one + processors - 1);
  EXPECT_EQ(threadsWhileWaiting("--threads=1024"), one + processors - 1);
  EXPECT_EQ(threadsWhileWaiting("--threads=2"), one + std::min(processors, 2) - 1);
}

TEST(QueriesBinary, HugeCountsInAShortFile) {
  // Two billion numbers claimed, one present: the rest are zeros, not stored.
  expectDone(queries("2147483647 3 5 "), "2147483647\n2147483647\n2147483647\n",
             "queries: queries.in:1: warning: test case 1: the input ends after 1 of its 2147483647 numbers; the "
             "2147483646 missing read as 0, and its 3 patterns as 000000000\n");
}

TEST(QueriesBinary, WriteFailures) {
  for (const Prepare& prepare : unwritableOutputs("queries.out")) {
    const ProgramRun run = queries("1 1 5 5", prepare);
    EXPECT_EQ(run.status, 2);
    expectOneLine(run, "queries: queries.out: ");
  }
  // Output of several blocks: the failure shows at a block, not at the close.
  std::string manyPatterns = "1 40000 5";
  for (int i = 0; i < 40000; ++i) manyPatterns += " ?";
  for (const std::string& input : {std::string("1 100000 3"), manyPatterns}) {
    const ProgramRun run = queries(input, unwritableOutputs("queries.out")[1]);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "queries: queries.out: No space left on device\n");
  }
}

}  // namespace
