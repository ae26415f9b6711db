// umbrix: reads its options, binds "umbrix.in" and "umbrix.out", runs,
// and reports. A missing input file is an error.
// Options are read by getopt_long, before any file is opened; -C changes
// the folder first. The output is truncated only once it is known not to
// be the input file. Exit status 1: input outside the format; 2: a file
// that cannot be read or written, an output that is the input, a folder
// that cannot be entered, memory that runs out, or a wrong argument.
// Tested end to end by tests/umbrix_e2e_test.cpp and tests/files_e2e_test.cpp.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "umbrix.h"

namespace {

constexpr const char* program = "umbrix";
constexpr const char* inName = "umbrix.in";
constexpr const char* outName = "umbrix.out";
constexpr bool inputRequired = true;  // a missing input is an error
constexpr const char* usage =
    "Usage: umbrix [OPTION]...\n"
    "Read four integers from umbrix.in in the current directory and write the\n"
    "product of two truncating quotients, or one of two fixed answers, to\n"
    "umbrix.out.\n"
    "\n"
    "  -C, --directory=DIR  work in DIR: read DIR/umbrix.in, write DIR/umbrix.out\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0  done; nothing on standard error\n"
    "  1  input outside the format\n"
    "  2  a file that cannot be read or written (a missing umbrix.in too), an\n"
    "     output file that is the input file, a folder that cannot be entered,\n"
    "     memory that runs out, or an unknown option or an operand\n"
    "At status 1 and 2, one message on standard error says what and where.\n"
    "\n"
    "Full documentation: man umbrix\n";
constexpr const char* versionLine = "umbrix (taskprograms) " TASKS_VERSION "\n";
constexpr const char* licence =
    "Copyright (C) 2026 the taskprograms authors.\n"
    "License MIT: this is free software; you are free to change and share it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

using Outcome = umbrix::Outcome;
using umbrix::quoted;

// Says on standard error what is wrong with `file` (at `line`, if not 0):
// `what`, then `more`. Nothing here allocates, so that a message is given
// even when memory has run out.
int report(int status, const char* file, std::string_view what, std::uint64_t line = 0, std::string_view more = {}) {
  std::fprintf(stderr, "%s: %s:", program, file);
  if (line > 0) std::fprintf(stderr, "%llu:", static_cast<unsigned long long>(line));
  std::fprintf(stderr, " %.*s%.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(more.size()),
               more.data());
  return status;
}

// Prints `text`, then `more`, on standard output for --help and --version;
// a failed write is an error there too.
int print(const char* text, const char* more = "") {
  if (std::fputs(text, stdout) < 0 || std::fputs(more, stdout) < 0 || std::fflush(stdout) != 0)
    return report(2, "standard output", std::strerror(errno));
  return 0;
}

// Says `what` of the argument `word`, quoted as input is in messages, and
// why, if `why` is not null.
void sayOf(const char* what, const char* word, const char* why = nullptr) {
  const char* const colon = why != nullptr ? ": " : "";
  try {
    std::fprintf(stderr, "%s: %s %s%s%s\n", program, what, quoted(word).c_str(), colon, why != nullptr ? why : "");
  } catch (const std::bad_alloc&) {  // the quoting's string
    std::fprintf(stderr, "%s: %s '%s'%s%s\n", program, what, word, colon, why != nullptr ? why : "");
  }
}

// After a wrong argument: where to look, and status 2.
int tryHelp() {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
  return 2;
}

// What the command line asks for: no more than where to work.
struct Options {};

// Reads the options as GNU programs do (getopt_long: anywhere among the
// arguments, long ones cut short while unambiguous, `--` ending them), and
// changes into the folder of each -C in turn, as make and tar do: a wrong
// option or an operand is said first, then a folder that could not be
// entered. Gives the exit status where the run ends here (--help,
// --version, a wrong argument), else -1.
int readOptions(int argc, char** argv, Options&) {
  enum : int { helpOption = 256, versionOption };
  const option longOptions[] = {{"directory", required_argument, nullptr, 'C'},
                                {"help", no_argument, nullptr, helpOption},
                                {"version", no_argument, nullptr, versionOption},
                                {nullptr, 0, nullptr, 0}};
  if (argc > 0) argv[0] = const_cast<char*>(program);  // getopt's messages name the program so
  const char* folder = nullptr;                        // the first that could not be entered
  int folderError = 0;
  for (int c; (c = getopt_long(argc, argv, "C:", longOptions, nullptr)) != -1;) {
    if (c == 'C' && folder == nullptr && ::chdir(optarg) != 0) {
      folder = optarg;
      folderError = errno;
    } else if (c == helpOption) {
      return print(usage);
    } else if (c == versionOption) {
      return print(versionLine, licence);
    } else if (c == '?' || c == ':') {
      return tryHelp();
    }
  }
  if (optind < argc) {
    sayOf("extra operand", argv[optind]);
    return tryHelp();
  }
  if (folder != nullptr) {
    sayOf("cannot change to", folder, std::strerror(folderError));
    return 2;
  }
  return -1;
}

// The task files: the input as mode "r" opens it (none: -1), the output as
// mode "w" does, but truncated only when it is not the input.
struct Files {
  int in = -1, inError = 0, out = -1;
};

// Opens the task files; gives the exit status where the run ends here,
// else -1.
int openFiles(Files& files) {
  files.in = ::open(inName, O_RDONLY | O_CLOEXEC);
  files.inError = errno;
  struct stat inInfo {};
  const bool haveInput = files.in >= 0 && ::fstat(files.in, &inInfo) == 0;
  files.out = ::open(outName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (files.out < 0) return report(2, outName, std::strerror(errno));
  struct stat outInfo {};
  if (::fstat(files.out, &outInfo) != 0) return report(2, outName, std::strerror(errno));
  if (haveInput && outInfo.st_dev == inInfo.st_dev && outInfo.st_ino == inInfo.st_ino) {
    char what[96];
    std::snprintf(what, sizeof what, "is the input file %s; both are left untouched", inName);
    return report(2, outName, what);
  }
  if (S_ISREG(outInfo.st_mode) && ::ftruncate(files.out, 0) != 0) return report(2, outName, std::strerror(errno));
  if (files.in < 0 && inputRequired) return report(2, inName, std::strerror(files.inError));
  return -1;
}

// Reads the open file `fd` (none: -1) in blocks.
umbrix::Source fileSource(int fd) {
  return [fd](char* buffer, std::size_t size) -> std::ptrdiff_t { return fd < 0 ? 0 : ::read(fd, buffer, size); };
}

// Writes all of each piece to `fd`, however many calls it takes.
umbrix::Sink fileSink(int fd) {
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

// Closes the task files and says how the run ended: its exit status. An
// output that fails only as it is closed has failed all the same.
int finish(const Files& files, const Outcome& outcome) {
  if (files.in >= 0) ::close(files.in);
  const int closing = ::close(files.out) == 0 ? 0 : errno;
  if (closing != 0 && outcome.status != 2) return report(2, outName, std::strerror(closing));
  if (outcome.status != 0) {
    return report(outcome.status, outcome.aboutOutput ? outName : inName, outcome.message, outcome.line);
  }
  // A missing or unreadable input read as empty: the answer stands, but
  // the user hears of it.
  if (files.in < 0) return report(0, inName, std::strerror(files.inError), 0, " (read as empty)");
  if (!outcome.warning.empty()) report(0, inName, outcome.warning, outcome.warningLine);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = readOptions(argc, argv, options); status >= 0) return status;
  // Beyond a file-size limit a write then fails as on a full disk, and is
  // reported, instead of the signal ending the run unreported.
  std::signal(SIGXFSZ, SIG_IGN);
  Files files;
  if (const int status = openFiles(files); status >= 0) return status;
  Outcome outcome;
  try {
    outcome = umbrix::runUmbrix(fileSource(files.in), fileSink(files.out));
  } catch (const std::bad_alloc&) {
    outcome = {2, false, "out of memory"};
  }
  return finish(files, outcome);
}
