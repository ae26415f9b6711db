// queries: binds "queries.in" and "queries.out", runs, and reports.
// A missing input file reads as empty, with a warning.
// The output is truncated only once it is known not to be the input file.
// Exit status 1: input outside the format; 2: a file that cannot be read or
// written, an output that is the input, memory that runs out, or a wrong
// argument. Options are read by getopt_long, before any file is opened.
// Tested end to end by tests/queries_e2e_test.cpp and tests/files_e2e_test.cpp.
#include <fcntl.h>
#include <getopt.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "driver.h"

namespace {

constexpr const char* program = "queries";
constexpr const char* inName = "queries.in";
constexpr const char* outName = "queries.out";
constexpr bool inputRequired = false;  // a missing input reads as empty
constexpr const char* usage =
    "Usage: queries [OPTION]...\n"
    "Answer every test case of queries.in in the current directory: for every\n"
    "digit pattern (? stands for any digit), count its instances not greater\n"
    "than each number of the test case, and write one answer a line to\n"
    "queries.out. A missing queries.in reads as empty, with a warning.\n"
    "\n"
    "      --threads=N  use N threads (default: one a processor this process may\n"
    "                   use; 0 says the same); the answers are the same for any N\n"
    "      --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0  done (a warning may say where the reading stopped early)\n"
    "  1  input outside the format\n"
    "  2  a file that cannot be read or written, an output file that is the\n"
    "     input file, memory that runs out, or an unknown option or an operand\n"
    "Messages go to standard error.\n"
    "\n"
    "Full documentation: man queries\n";
constexpr const char* licence =
    "Copyright (C) 2026 the taskprograms authors.\n"
    "License MIT: this is free software; you are free to change and share it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

int report(int status, const char* file, const std::string& what, std::uint64_t line = 0) {
  if (line > 0) {
    std::fprintf(stderr, "%s: %s:%llu: %s\n", program, file, static_cast<unsigned long long>(line), what.c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s\n", program, file, what.c_str());
  }
  return status;
}

// Prints `text` on standard output for --help and --version; a failed write
// is an error there too.
int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0)
    return report(2, "standard output", std::strerror(errno));
  return 0;
}

// After a wrong argument: where to look, and status 2.
int tryHelp() {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
  return 2;
}

// The thread count of --threads: 0 (as many as there are processors) to
// maxThreads.
bool readThreads(const char* text, unsigned& threads) {
  constexpr unsigned maxThreads = 1024;
  const std::string_view digits = text;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), threads);
  return error == std::errc() && end == digits.data() + digits.size() && threads <= maxThreads;
}

// The processors this process may run on, at least 1.
unsigned usableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// Reads the open file `fd` (none: -1) in blocks.
queries::Source fileSource(int fd) {
  return [fd](char* buffer, std::size_t size) -> std::ptrdiff_t { return fd < 0 ? 0 : ::read(fd, buffer, size); };
}

// Writes all of each piece to `fd`, however many calls it takes.
queries::Sink fileSink(int fd) {
  return [fd](std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Options as GNU programs take them: anywhere among the arguments, long
  // ones cut short as far as they stay unambiguous, and `--` ending them.
  // getopt's own messages name the program as argv[0] does.
  enum : int { helpOption = 256, versionOption, threadsOption };
  const option options[] = {{"help", no_argument, nullptr, helpOption},
                            {"version", no_argument, nullptr, versionOption},
                            {"threads", required_argument, nullptr, threadsOption},
                            {nullptr, 0, nullptr, 0}};
  if (argc > 0) argv[0] = const_cast<char*>(program);
  unsigned threads = 0;  // 0: as many as the processors this process may use
  for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    if (c == helpOption) return print(usage);
    if (c == versionOption)
      return print((std::string(program) + " (taskprograms) " TASKS_VERSION "\n" + licence).c_str());
    if (c == threadsOption && readThreads(optarg, threads)) continue;
    if (c == threadsOption)
      std::fprintf(stderr, "%s: invalid thread count %s\n", program, queries::quoted(optarg).c_str());
    return tryHelp();
  }
  // More threads than processors would only take turns on them.
  if (threads == 0 || threads > usableProcessors()) threads = usableProcessors();
  if (optind < argc) {
    std::fprintf(stderr, "%s: extra operand %s\n", program, queries::quoted(argv[optind]).c_str());
    return tryHelp();
  }
  // Beyond a file-size limit a write then fails as on a full disk, and is
  // reported, instead of the signal ending the run unreported.
  std::signal(SIGXFSZ, SIG_IGN);

  const int in = ::open(inName, O_RDONLY | O_CLOEXEC);
  const int inError = errno;
  struct stat inInfo {};
  const bool haveInput = in >= 0 && ::fstat(in, &inInfo) == 0;

  // Opened as mode "w" opens, but truncated only when it is not the input.
  const int out = ::open(outName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) return report(2, outName, std::strerror(errno));
  struct stat outInfo {};
  if (::fstat(out, &outInfo) != 0) return report(2, outName, std::strerror(errno));
  if (haveInput && outInfo.st_dev == inInfo.st_dev && outInfo.st_ino == inInfo.st_ino) {
    return report(2, outName, std::string("is the input file ") + inName + "; both are left untouched");
  }
  if (S_ISREG(outInfo.st_mode) && ::ftruncate(out, 0) != 0) return report(2, outName, std::strerror(errno));
  if (in < 0 && inputRequired) return report(2, inName, std::strerror(inError));

  queries::Outcome outcome;
  try {
    outcome = queries::runQueries(fileSource(in), fileSink(out), threads);
  } catch (const std::bad_alloc&) {
    outcome = {2, false, "out of memory"};
  }
  if (in >= 0) ::close(in);
  if (::close(out) != 0 && outcome.status != 2) outcome = {2, true, std::strerror(errno)};
  if (outcome.status != 0) {
    return report(outcome.status, outcome.aboutOutput ? outName : inName, outcome.message, outcome.line);
  }
  // A missing or unreadable input read as empty: the answer stands, but
  // the user hears of it.
  if (in < 0) outcome = {0, false, "", 0, std::string(std::strerror(inError)) + " (read as empty)"};
  if (!outcome.warning.empty()) report(0, inName, outcome.warning, outcome.warningLine);
  return 0;
}
