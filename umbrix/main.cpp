// umbrix: reads its options and operands, answers each input in turn, and
// reports. Without operands it reads "umbrix.in" and writes "umbrix.out",
// created or truncated as ever (a missing input is an error).
// A FILE operand is answered to FILE with ".in" replaced by ".out" (or by
// -S's suffix, or in --output-dir's folder), "-" reads standard input and
// writes standard output, and -o names the output of a single input.
// Options are read by getopt_long, and the inputs and outputs checked,
// before any file is opened; -C changes the folder first. An output named
// by FILE or -o is made anew, never over an existing file without -f; with
// -f it is compared as the answers come, left as it is if they would not
// change it, else written beside it and renamed over it once finished. An
// output that could not be finished (a write failed, or a signal ended the
// run) is removed. --check compares the answers with the expected ones
// instead, and --test only reads. Each input's failure is said, naming it
// as the user reaches it (odd names quoted for the shell), and the run goes
// on with the next; the exit status is the highest of the inputs': 1 input
// outside the format (or a warning, with --strict; answers that differ,
// with --check); 2 a file that cannot be read or written, an output that
// is an input, named twice or already there, a folder that cannot be
// entered, memory that runs out, or a wrong argument; 128+N a signal N.
// Cost per input: a few system calls beyond its reading and writing, and
// two blocks of memory shared by all inputs.
// Tested end to end by tests/umbrix_e2e_test.cpp, tests/files_e2e_test.cpp,
// tests/operands_e2e_test.cpp and tests/outputs_e2e_test.cpp.
#include <fcntl.h>
#include <getopt.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files.h"
#include "umbrix.h"

namespace {

constexpr const char* program = "umbrix";
constexpr const char* inName = "umbrix.in";
constexpr const char* outName = "umbrix.out";
constexpr bool inputRequired = true;  // a missing input is an error
constexpr const char* stdinHint = "to read standard input, run 'umbrix -'";
constexpr const char* usage =
    "Usage: umbrix [OPTION]... [FILE]...\n"
    "Read four integers from each FILE and write the product of two truncating\n"
    "quotients, or one of two fixed answers, to FILE with .in replaced by .out\n"
    "(or .out added). With no FILE, read umbrix.in and write umbrix.out in the\n"
    "current directory; FILE - reads standard input and writes standard output.\n"
    "\n"
    "  -C, --directory=DIR  work in DIR: read and write the files there\n"
    "  -o, --output=OUT     write the answer of the one input to OUT instead\n"
    "                       (- for standard output)\n"
    "  -S, --suffix=SUF     name the output of FILE with .in replaced by SUF, or\n"
    "                       SUF added (default .out)\n"
    "      --output-dir=DIR write the outputs in DIR, under their own names\n"
    "  -f, --force          overwrite existing outputs (one the answer would not\n"
    "                       change is left as it is)\n"
    "      --check          compare the answer of each FILE with its output file\n"
    "                       and write nothing: a line an input, then a count\n"
    "  -t, --test           read and check each FILE, and write nothing\n"
    "  -v, --verbose        say of each input, once answered, its test cases,\n"
    "                       lines and seconds on standard error\n"
    "  -q, --quiet          show no progress line on a terminal\n"
    "      --strict         taken, as queries and korvane take it to make every\n"
    "                       warning an error; umbrix gives no warning\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Exit status, the highest of the inputs':\n"
    "  0  done; nothing on standard error\n"
    "  1  input outside the format; with --check, answers that differ from the\n"
    "     expected ones\n"
    "  2  a file that cannot be read or written (a missing umbrix.in too), an\n"
    "     output file that is an input file, is named for two inputs or exists\n"
    "     already (without -f), a folder that cannot be entered, memory that\n"
    "     runs out, or a wrong option\n"
    "  128+N  the signal N ended the run: an output not finished is removed\n"
    "At status 1 and 2, one message an input on standard error says what and\n"
    "where; its output then holds no answer (one whose writing failed is\n"
    "removed).\n"
    "\n"
    "Full documentation: man umbrix\n";
constexpr const char* versionLine = "umbrix (taskprograms) " TASKS_VERSION "\n";
constexpr const char* licence =
    "Copyright (C) 2026 the taskprograms authors.\n"
    "License MIT: this is free software; you are free to change and share it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

using Outcome = umbrix::Outcome;
using umbrix::divert;
using umbrix::Expected;
using umbrix::Folder;
using umbrix::folderOf;
using umbrix::identity;
using umbrix::identityOf;
using umbrix::OutputFile;
using umbrix::quoted;
using umbrix::removeUnfinishedOnSignals;
using umbrix::safeName;
using umbrix::unfinished;
using umbrix::writeAll;
using namespace std::string_view_literals;

// Says on standard error what is wrong with `file` (at `line`, if not 0):
// `what`, then `more`. Nothing here allocates, so that a message is given
// even when memory has run out.
int report(int status, const char* file, std::string_view what, std::uint64_t line = 0, std::string_view more = "") {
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

// What the run does with each input.
enum class Mode {
  answer,  // write its answers
  check,   // --check: compare them with the expected answers, write nothing
  test,    // --test: read and check the input alone, write nothing
};

// One input to answer, and where its answers go.
struct Task {
  std::string in, out;                // paths from the working folder; "-": the standard stream
  std::string inShown{}, outShown{};  // as the user reaches them from where the program started
  bool fixed = false;                 // the task input file of fixed name, which may be missing
  bool truncated = false;             // its output the task output file, created or truncated in place
  std::string target{};               // where `out` really is: a dangling link followed to the file it makes
};

// What the command line asks for.
struct Options {
  bool strict = false;   // every warning an error
  bool force = false;    // an existing output replaced
  bool verbose = false;  // a line an input on standard error
  bool quiet = false;    // no progress line on a terminal
  Mode mode = Mode::answer;
  const char* output = nullptr;
  const char* outputOption = "--output";  // as typed: -o or --output
  std::string suffix = ".out";
  const char* outputFolder = nullptr;  // --output-dir
  std::string folder;                  // where -C led, as the user reaches it: empty, or ending in '/'
  std::vector<Task> tasks;
};

// How the user reaches `path`, a path from the folder -C led to.
std::string shown(const Options& options, const std::string& path, const char* stream) {
  if (path == "-") return stream;
  return safeName(path.starts_with('/') ? path : options.folder + path);
}

// The output of the input FILE: FILE with a final ".in" replaced by the
// suffix (".out", or -S's), or with it added; in --output-dir's folder
// under its own name, if given.
std::string outputOf(const std::string& file, const Options& options) {
  if (file == "-") return file;
  std::string out = (file.ends_with(".in") ? file.substr(0, file.size() - 3) : file) + options.suffix;
  if (options.outputFolder == nullptr) return out;
  const std::string_view folder = options.outputFolder;
  return std::string(folder).append(folder.ends_with('/') ? "" : "/").append(out.substr(out.rfind('/') + 1));
}

// The tasks of the operands, or of the task files of fixed name if there
// are none.
void addTasks(int count, char** operands, Options& options) {
  for (int k = 0; k < count; ++k) options.tasks.push_back({operands[k], outputOf(operands[k], options)});
  if (options.tasks.empty()) options.tasks.push_back({inName, outName, {}, {}, true, options.output == nullptr});
  for (Task& task : options.tasks) {
    if (options.output != nullptr) task.out = options.output;
    task.inShown = shown(options, task.in, "(standard input)");
    task.outShown = shown(options, task.out, "(standard output)");
    task.target = task.out;
  }
}

// Reads the options as GNU programs do (getopt_long: anywhere among the
// arguments, long ones cut short while unambiguous, `--` ending them), and
// changes into the folder of each -C in turn, as make and tar do: a wrong
// option is said first, then a folder that could not be entered. The
// operands become the tasks. Gives the exit status where the run ends here
// (--help, --version, a wrong argument), else -1.
int readOptions(int argc, char** argv, Options& options) {
  enum : int { helpOption = 256, versionOption, strictOption, checkOption, outputFolderOption };
  const option longOptions[] = {
      {"directory", required_argument, nullptr, 'C'},
      {"output", required_argument, nullptr, 'o'},
      {"force", no_argument, nullptr, 'f'},
      {"suffix", required_argument, nullptr, 'S'},
      {"output-dir", required_argument, nullptr, outputFolderOption},
      {"check", no_argument, nullptr, checkOption},
      {"verbose", no_argument, nullptr, 'v'},
      {"quiet", no_argument, nullptr, 'q'},
      {"test", no_argument, nullptr, 't'},
      {"strict", no_argument, nullptr, strictOption},
      {"help", no_argument, nullptr, helpOption},
      {"version", no_argument, nullptr, versionOption},
      {nullptr, 0, nullptr, 0},
  };
  if (argc > 0) argv[0] = const_cast<char*>(program);  // getopt's messages name the program so
  const char* folder = nullptr;                        // the first that could not be entered
  int folderError = 0;
  for (int c, index = -1; (c = getopt_long(argc, argv, "C:o:fS:tvq", longOptions, &index)) != -1; index = -1) {
    if (c == 'C' && folder == nullptr && ::chdir(optarg) != 0) {
      folder = optarg;
      folderError = errno;
    } else if (c == 'C' && folder == nullptr) {
      const std::string_view to = optarg;
      if (to.starts_with('/')) options.folder.clear();
      if (to != ".") options.folder.append(to).append(to.ends_with('/') ? "" : "/");
    } else if (c == 'o') {
      options.output = optarg;
      options.outputOption = index >= 0 ? "--output" : "-o";
    } else if (c == 'f') {
      options.force = true;
    } else if (c == 'v' || c == 'q') {
      (c == 'v' ? options.verbose : options.quiet) = true;
    } else if (c == 'S' && (*optarg == '\0' || std::strchr(optarg, '/') != nullptr)) {
      sayOf("invalid suffix", optarg, "not empty, and with no '/'");
      return tryHelp();
    } else if (c == 'S') {
      options.suffix = optarg;
    } else if (c == outputFolderOption) {
      options.outputFolder = optarg;
    } else if (c == checkOption || c == 't') {
      options.mode = c == 't' ? Mode::test : Mode::check;
    } else if (c == strictOption) {
      options.strict = true;
    } else if (c == helpOption) {
      return print(usage);
    } else if (c == versionOption) {
      return print(versionLine, licence);
    } else if (c == '?' || c == ':') {
      return tryHelp();
    }
  }
  if (options.output != nullptr && argc - optind > 1) {
    std::fprintf(stderr, "%s: option '%s' names the output of one FILE, not of %d\n", program, options.outputOption,
                 argc - optind);
    return tryHelp();
  }
  if (options.output != nullptr && options.outputFolder != nullptr) {
    std::fprintf(stderr, "%s: options '%s' and '--output-dir' name the output twice\n", program, options.outputOption);
    return tryHelp();
  }
  if (folder != nullptr) {
    sayOf("cannot change to", folder, std::strerror(folderError));
    return 2;
  }
  addTasks(argc - optind, argv + optind, options);
  return -1;
}

// Where two names of one file meet through a link, what the link says:
// " ('03.out' is a link to '02.out')"; else empty.
std::string linkNote(const std::string& path, const std::string& shownPath) {
  char to[4096];
  struct stat info {};
  if (path == "-" || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {};
  const ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
  if (n <= 0) return {};
  return " ('" + shownPath + "' is a link to '" + safeName({to, static_cast<std::size_t>(n)}) + "')";
}

// Refuses, before any file is opened for writing, an output that is an
// input of the run (its own or another's, there already or not) and one
// file named as two outputs. Gives the exit status where the run ends
// here, else -1.
int checkTasks(std::vector<Task>& tasks) {
  std::unordered_map<std::string, const Task*> inputs, outputs;
  Folder last;
  for (const Task& task : tasks) {
    if (std::string in = identity(task.in, false, last); !in.empty()) inputs.emplace(std::move(in), &task);
  }
  struct stat standardOut {};
  const bool outFile = ::fstat(STDOUT_FILENO, &standardOut) == 0 && S_ISREG(standardOut.st_mode);
  for (Task& task : tasks) {
    std::string out = identity(task.out, true, last, &task.target);
    if (out == "-" && outFile) out = identityOf(standardOut);
    if (out.empty()) continue;
    if (const auto input = inputs.find(out); input != inputs.end()) {
      const Task& other = *input->second;
      const std::string what = "is the input file " + other.inShown + "; both are left untouched" +
                               linkNote(task.out, task.outShown) + linkNote(other.in, other.inShown);
      return report(2, task.outShown.c_str(), what);
    }
    if (const auto [other, added] = outputs.emplace(std::move(out), &task); !added) {
      const Task& first = *other->second;
      const std::string what = "is named the output of both '" + first.inShown + "' and '" + task.inShown +
                               "'; nothing is written" + linkNote(first.out, first.outShown) +
                               linkNote(task.out, task.outShown);
      return report(2, task.outShown.c_str(), what);
    }
  }
  return -1;
}
// The progress line on a terminal: how much of the input at hand is read,
// and how many inputs are done. Shown once a run has taken a second,
// rewritten in place at most four times a second, and cleared before any
// other line is written; nothing of it where standard error is no terminal.
struct Progress {
  bool enabled = false;              // standard error is a terminal, and no -q
  bool shown = false;                // on standard error now
  std::int64_t begun = 0, last = 0;  // milliseconds
  std::uint64_t read = 0, size = 0;  // bytes of the input, its size where known
  std::size_t done = 0, inputs = 0;
  const char* name = "";
  std::int64_t started = 0;  // the input's
  std::uint64_t lines = 0;   // its answers' lines, counted with -v

  static std::int64_t now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
  }
  void add(std::uint64_t bytes, int fd) {
    read += bytes;
    if (!enabled) return;
    const std::int64_t at = now();
    if (at - begun < 1000 || at - last < 250) return;
    struct stat info {};
    if (size == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) size = static_cast<std::uint64_t>(info.st_size);
    if (size > 0) {
      std::fprintf(stderr, "\r%s: %s %d%% read (%zu of %zu inputs done)\033[K", program, name,
                   static_cast<int>(std::min<std::uint64_t>(read * 100 / size, 100)), done, inputs);
    } else {
      std::fprintf(stderr, "\r%s: %s %.1f MiB read (%zu of %zu inputs done)\033[K", program, name,
                   static_cast<double>(read) / (1 << 20), done, inputs);
    }
    shown = true;
    last = at;
  }
  void clear() {
    if (shown) std::fputs("\r\033[K", stderr);
    shown = false;
  }
  void begin(const char* input) {
    name = input;
    read = size = lines = 0;
    started = now();
  }
  // The line of -v for the input just answered.
  void say(std::uint64_t cases) const {
    std::fprintf(stderr, "%s: %s: %llu test case%s, %llu line%s, %.3f s\n", program, name,
                 static_cast<unsigned long long>(cases), cases == 1 ? "" : "s", static_cast<unsigned long long>(lines),
                 lines == 1 ? "" : "s", static_cast<double>(now() - started) / 1000);
  }
};

// The input of one task: its file (none: -1) and its first block, read
// before the output is made, so that an input that cannot be read makes
// none. The source then hands out that block, and reads on from the file.
struct InputFile {
  int fd = -1;
  int error = 0;             // of the opening or of the first read
  std::vector<char>& first;  // the first block, shared by every input
  std::size_t size = 0, at = 0;
  bool replayed = false;
  Progress& progress;
};

// Opens the input of `task` and reads its first block; false when it could
// not be opened (`in.error` says why).
bool openInput(const Task& task, InputFile& in) {
  in.fd = task.in == "-" ? STDIN_FILENO : ::open(task.in.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) {
    in.error = errno;
    return false;
  }
  ssize_t got;
  while ((got = ::read(in.fd, in.first.data(), in.first.size())) < 0 && errno == EINTR) {
  }
  if (got < 0) in.error = errno;
  in.size = got > 0 ? static_cast<std::size_t>(got) : 0;
  return true;
}

umbrix::Source fileSource(InputFile& in) {
  return [&in](char* buffer, std::size_t size) -> std::ptrdiff_t {
    if (in.fd < 0) return 0;
    if (!in.replayed) {
      if (in.error != 0) {
        in.replayed = true;
        errno = in.error;
        return -1;
      }
      const std::size_t n = std::min(size, in.size - in.at);
      std::memcpy(buffer, in.first.data() + in.at, n);
      in.at += n;
      in.replayed = in.at == in.size;
      return static_cast<std::ptrdiff_t>(n);  // 0 when the first read found the end
    }
    const ssize_t got = ::read(in.fd, buffer, size);
    if (got > 0) in.progress.add(static_cast<std::uint64_t>(got), in.fd);
    return got;
  };
}

// Where an input starts as a compressed file does, how to read it:
// " (it is gzip-compressed: zcat FILE | umbrix - reads it)"; else empty.
std::string compressionNote(const Task& task, const InputFile& in) {
  const struct {
    std::string_view magic;
    const char *format, *reader;
  } formats[] = {{"\x1f\x8b", "gzip", "zcat"},
                 {"BZh", "bzip2", "bzcat"},
                 {"\xfd"
                  "7zXZ\0"sv,
                  "xz", "xzcat"},
                 {"\x28\xb5\x2f\xfd", "zstd", "zstdcat"}};
  const std::string_view start(in.first.data(), in.size);
  for (const auto& f : formats) {
    if (!start.starts_with(f.magic)) continue;
    const std::string file = task.in == "-" ? "" : " " + task.inShown;
    return std::string(" (it is ") + f.format + "-compressed: " + f.reader + file + " | " + program + " - reads it)";
  }
  return {};
}

umbrix::Sink outputSink(OutputFile& out) {
  return [&out](std::string_view bytes) {
    if (out.fd < 0) {  // with -f, equal to the old output so far
      const std::size_t equal = out.old->compare(bytes);
      if (!out.old->differs) return true;
      if (out.old->error != 0) {
        errno = out.old->error;
        return false;
      }
      if (!divert(out)) return false;
      bytes.remove_prefix(equal);
    }
    return writeAll(out.fd, bytes);
  };
}

// Opens the output of `task`: standard output as it is; the task output
// file of fixed name created, or truncated when it is not the input `in`,
// as described; any other made anew, an existing file never written over
// without -f, and with -f compared and replaced only where it would change.
// Gives the exit status where the task ends here, else -1.
int openOutput(const Task& task, const InputFile& in, const Options& options, OutputFile& out, Expected& old) {
  const char* const path = task.target.c_str();
  struct stat info {};
  if (task.out == "-") {
    out.fd = STDOUT_FILENO;
  } else if (task.truncated) {
    out.fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } else if ((out.fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) >= 0) {
    out.made = path;
  } else if (errno == EEXIST && ::stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
    if (!options.force) return report(2, task.outShown.c_str(), "already exists; not overwritten (-f overwrites)");
    // The file itself is replaced, not a link to it.
    char* const real = ::realpath(path, nullptr);
    if (real != nullptr) {
      old.fd = ::open(real, O_RDONLY | O_CLOEXEC);
      out = {-1, {}, real, info.st_mode, &old};
      std::free(real);
    }
  } else if (errno == EEXIST) {
    out.fd = ::open(path, O_WRONLY | O_CLOEXEC);  // a device or a pipe, written as it is
  }
  if (out.fd < 0 && old.fd < 0) return report(2, task.outShown.c_str(), std::strerror(errno));
  if (!out.made.empty()) {  // a file just made is no input
    unfinished = out.made.c_str();
    return -1;
  }
  struct stat inInfo {};
  const int written = out.fd >= 0 ? out.fd : old.fd;
  if (::fstat(written, &info) != 0) return report(2, task.outShown.c_str(), std::strerror(errno));
  if (in.fd >= 0 && ::fstat(in.fd, &inInfo) == 0 && info.st_dev == inInfo.st_dev && info.st_ino == inInfo.st_ino &&
      !S_ISCHR(info.st_mode)) {
    char what[128];
    std::snprintf(what, sizeof what, "is the input file %.60s; both are left untouched", task.inShown.c_str());
    return report(2, task.outShown.c_str(), what);
  }
  if (task.truncated && S_ISREG(info.st_mode)) {
    out.made = path;
    // An empty file is left as it is: truncating it would cost nothing
    // here, but makes ext4 write the file out at its closing (auto_da_alloc).
    if (info.st_size > 0 && ::ftruncate(out.fd, 0) != 0) return report(2, task.outShown.c_str(), std::strerror(errno));
  }
  unfinished = out.made.empty() ? nullptr : out.made.c_str();
  return -1;
}

// Ends the output of a task whose run ended with `outcome`: with -f, an
// old output that would change is replaced (renamed over), one that would
// not is left as it is; a file that could not be finished (a write or its
// closing failed) is removed. Gives the outcome, a failure here included.
Outcome closeOutput(OutputFile& out, Outcome outcome) {
  const auto failed = [&outcome] { return outcome.status == 2 && outcome.aboutOutput; };
  if (out.old != nullptr && out.fd < 0 && !failed()) {  // with -f, equal so far
    out.old->end();
    if (out.old->error != 0) {
      outcome = {2, true, std::string("read error: ") + std::strerror(out.old->error)};
    } else if (out.old->differs && !divert(out)) {
      outcome = {2, true, std::strerror(errno)};
    }
  }
  if (out.fd >= 0 && out.fd != STDOUT_FILENO && ::close(out.fd) != 0 && !failed()) {
    outcome = {2, true, std::strerror(errno)};
  }
  out.fd = -1;
  if (!out.made.empty() && failed()) {
    ::unlink(out.made.c_str());
  } else if (!out.made.empty() && !out.replaced.empty() && ::rename(out.made.c_str(), out.replaced.c_str()) != 0) {
    outcome = {2, true, std::strerror(errno)};
    ::unlink(out.made.c_str());
  }
  unfinished = nullptr;
  return outcome;
}

// Whether data waits on standard input (a pipe or a file, not a terminal
// nor /dev/null): a missing task input file was then surely meant to be it.
bool dataWaits() {
  struct stat info {};
  return ::fstat(STDIN_FILENO, &info) == 0 && !S_ISCHR(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Says how the task ended, with its input missing as `in` says: its exit
// status.
int finish(const Task& task, const InputFile& in, const Outcome& outcome, bool strict) {
  if (outcome.status != 0) {
    const std::string& file = outcome.aboutOutput ? task.outShown : task.inShown;
    return report(outcome.status, file.c_str(), outcome.message, outcome.line,
                  outcome.aboutOutput ? "" : compressionNote(task, in));
  }
  // A missing task input file: read as empty, and the user hears of it;
  // with --strict, or where an input is needed, a failure.
  if (in.fd < 0) {
    const bool fails = strict || inputRequired;
    const bool hint = in.error == ENOENT && dataWaits();
    char more[128] = "";
    if (!fails) {
      std::snprintf(more, sizeof more, hint ? " (read as empty; %s)" : " (read as empty)", stdinHint);
    } else if (hint) {
      std::snprintf(more, sizeof more, " (%s)", stdinHint);
    }
    return report(fails ? 2 : 0, task.inShown.c_str(), std::strerror(in.error), 0, more);
  }
  if (!outcome.warning.empty()) {
    report(0, task.inShown.c_str(), outcome.warning, outcome.warningLine, compressionNote(task, in));
  }
  return 0;
}

// The run of one task, its answers going to `sink`; with -v their lines
// are counted.
Outcome run(InputFile& in, const umbrix::Sink& sink, [[maybe_unused]] const Options& options, bool readable) {
  if (!readable) return {};
  const umbrix::Sink counted = [&sink, &lines = in.progress.lines](std::string_view bytes) {
    lines += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    return sink(bytes);
  };
  try {
    return umbrix::runUmbrix(fileSource(in), options.verbose ? counted : sink);
  } catch (const std::bad_alloc&) {
    return {2, false, "out of memory"};
  }
}

// What --check found: inputs whose answers differ from the expected ones,
// and inputs it could not check.
struct Checked {
  int differing = 0, unchecked = 0;
};

// Answers the task into a comparison with its expected answers (--check):
// -1, the run's outcome in `outcome`; or the exit status where the task
// ends here.
int compare(const Task& task, InputFile& in, const Options& options, bool readable, Expected& expected,
            Outcome& outcome) {
  if (task.out == "-") {
    return report(2, task.inShown.c_str(), "has no file of expected answers beside it: name one with -o");
  }
  if ((expected.fd = ::open(task.out.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
    return report(2, task.outShown.c_str(), std::strerror(errno));
  }
  const auto compared = [&expected](std::string_view bytes) {
    expected.compare(bytes);
    return true;
  };
  outcome = run(in, compared, options, readable);
  expected.end();
  if (expected.error != 0) outcome = {2, true, std::string("read error: ") + std::strerror(expected.error)};
  return -1;
}

// Says what --check found of an input answered to its end: OK, or where
// its answers first differ from the expected ones.
void sayChecked(const Task& task, const Expected& expected, Checked& checked) {
  if (!expected.differs) {
    std::printf("%s: OK\n", task.inShown.c_str());
    return;
  }
  ++checked.differing;
  std::printf("%s:%llu: %s\n", task.inShown.c_str(), static_cast<unsigned long long>(expected.line),
              expected.difference().c_str());
}

// Answers one task, checks its answers against the expected ones (--check)
// or only reads it (--test): its exit status.
int answer(const Task& task, InputFile& in, const Options& options, std::vector<char>& block, Checked& checked) {
  in.fd = -1;
  in.error = 0;
  in.at = in.size = 0;
  in.replayed = false;
  in.progress.begin(task.inShown.c_str());
  // A named input that cannot be opened or read gets no output; only the
  // task input file of fixed name may be missing or unreadable.
  const bool opened = openInput(task, in);
  const bool readable = opened || !(options.strict || inputRequired);
  Expected old{-1, block};
  int status = -1;
  Outcome outcome;
  if (!task.fixed && (!opened || in.error != 0)) {
    status = report(2, task.inShown.c_str(), std::strerror(in.error));
  } else if (options.mode == Mode::check) {
    status = compare(task, in, options, readable, old, outcome);
  } else if (options.mode == Mode::test || (options.strict && (!opened || in.error != 0))) {
    // Nothing written: with --strict, an input that cannot be read leaves
    // the output as it was.
    outcome = run(
        in, [](std::string_view) { return true; }, options, readable);
  } else {
    OutputFile out;
    status = openOutput(task, in, options, out, old);
    if (status < 0) outcome = closeOutput(out, run(in, outputSink(out), options, readable));
    if (out.fd >= 0 && out.fd != STDOUT_FILENO) ::close(out.fd);
  }
  in.progress.clear();
  if (old.fd >= 0) ::close(old.fd);
  if (in.fd >= 0 && in.fd != STDIN_FILENO) ::close(in.fd);
  const bool ran = status < 0;
  if (ran && options.mode == Mode::check && outcome.status == 0) sayChecked(task, old, checked);
  if (ran) status = finish(task, in, outcome, options.strict);
  if (ran && options.verbose) in.progress.say(outcome.cases);
  if (options.mode == Mode::check && status >= 2) ++checked.unchecked;
  ++in.progress.done;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options;
    if (const int status = readOptions(argc, argv, options); status >= 0) return status;
    if (options.mode == Mode::answer) {
      if (const int status = checkTasks(options.tasks); status >= 0) return status;
    }
    // Large blocks always from mmap, and given back whole when freed: glibc
    // would otherwise raise the threshold once one is freed, and put those
    // of the next input on the heap beside the holes of the one before, so
    // that a run of several inputs held more than the largest needs. From
    // 128 KiB, where glibc starts: blocks of 128 to 256 KiB that come and
    // go (a chunk of small test cases read ahead, say) then do so as
    // mappings too; from 256 KiB, their holes in the heap raised the peak
    // of a two-thread run of many small test cases by 0.3 MiB (5.2 MiB
    // against 4.9).
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    // Beyond a file-size limit a write then fails as on a full disk, and is
    // reported, instead of the signal ending the run unreported; with
    // several inputs, so does a write to a closed pipe, and the others are
    // still answered.
    std::signal(SIGXFSZ, SIG_IGN);
    if (options.tasks.size() > 1) std::signal(SIGPIPE, SIG_IGN);
    removeUnfinishedOnSignals();
    std::vector<char> first(umbrix::Input::blockSize), expected(umbrix::Input::blockSize);
    Progress progress;
    progress.enabled = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    progress.begun = progress.enabled ? Progress::now() : 0;
    progress.inputs = options.tasks.size();
    InputFile in{-1, 0, first, 0, 0, false, progress};
    int status = 0;
    Checked checked;
    for (const Task& task : options.tasks) status = std::max(status, answer(task, in, options, expected, checked));
    if (options.mode == Mode::check) {
      std::printf("%d of %zu inputs differ from their expected answers", checked.differing, options.tasks.size());
      if (checked.unchecked > 0) std::printf("; %d could not be checked", checked.unchecked);
      std::printf("\n");
      if (std::fflush(stdout) != 0) status = std::max(status, report(2, "(standard output)", std::strerror(errno)));
      if (checked.differing > 0) status = std::max(status, 1);
    }
    return status;
  } catch (const std::bad_alloc&) {  // before any input, or in saying where
    std::fprintf(stderr, "%s: out of memory\n", program);
    return 2;
  }
}
