// umbrix: reads its options and operands, answers each input in turn, and
// reports. Without operands it reads "umbrix.in" and writes "umbrix.out"
// (a missing input is an error); a FILE operand is
// answered to FILE with ".in" replaced by ".out" (or ".out" added), "-"
// reads standard input and writes standard output, and -o names the output
// of a single input. Options are read by getopt_long, and the inputs and
// outputs checked, before any file is opened; -C changes the folder first.
// An output is made only once its input has given its first block, and
// truncated only once it is known not to be the input file. Each input's
// failure is said, naming it as the user reaches it, and the run goes on
// with the next; the exit status is the highest of the inputs': 1 input
// outside the format (or a warning, with --strict); 2 a file that cannot be
// read or written, an output that is an input or named twice, a folder
// that cannot be entered, memory that runs out, or a wrong argument.
// Cost per input: a few system calls beyond its reading and writing, and
// one block of memory shared by all inputs.
// Tested end to end by tests/umbrix_e2e_test.cpp, tests/files_e2e_test.cpp
// and tests/operands_e2e_test.cpp.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    "      --strict         taken, as queries and korvane take it to make every\n"
    "                       warning an error; umbrix gives no warning\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Exit status, the highest of the inputs':\n"
    "  0  done; nothing on standard error\n"
    "  1  input outside the format\n"
    "  2  a file that cannot be read or written (a missing umbrix.in too), an\n"
    "     output file that is an input file or is named for two inputs, a\n"
    "     folder that cannot be entered, memory that runs out, or a wrong option\n"
    "At status 1 and 2, one message an input on standard error says what and\n"
    "where; its output then holds no answer, or part of one if writing failed.\n"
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

// One input to answer, and where its answers go.
struct Task {
  std::string in, out;            // paths from the working folder; "-": the standard stream
  std::string inShown, outShown;  // as the user reaches them from where the program started
  bool fixed = false;             // the task input file of fixed name, which may be missing
};

// What the command line asks for.
struct Options {
  bool strict = false;  // every warning an error
  const char* output = nullptr;
  std::string folder;  // where -C led, as the user reaches it: empty, or ending in '/'
  std::vector<Task> tasks;
};

// How the user reaches `path`, a path from the folder -C led to.
std::string shown(const Options& options, const std::string& path, const char* stream) {
  if (path == "-") return stream;
  return path.starts_with('/') ? path : options.folder + path;
}

// The output of the input FILE: FILE with a final ".in" replaced by ".out",
// or with ".out" added.
std::string outputOf(const std::string& file) {
  if (file == "-") return file;
  return (file.ends_with(".in") ? file.substr(0, file.size() - 3) : file) + ".out";
}

// The tasks of the operands, or of the task files of fixed name if there
// are none.
void addTasks(int count, char** operands, Options& options) {
  for (int k = 0; k < count; ++k) options.tasks.push_back({operands[k], outputOf(operands[k]), {}, {}, false});
  if (options.tasks.empty()) options.tasks.push_back({inName, outName, {}, {}, true});
  for (Task& task : options.tasks) {
    if (options.output != nullptr) task.out = options.output;
    task.inShown = shown(options, task.in, "(standard input)");
    task.outShown = shown(options, task.out, "(standard output)");
  }
}

// Reads the options as GNU programs do (getopt_long: anywhere among the
// arguments, long ones cut short while unambiguous, `--` ending them), and
// changes into the folder of each -C in turn, as make and tar do: a wrong
// option is said first, then a folder that could not be entered. The
// operands become the tasks. Gives the exit status where the run ends here
// (--help, --version, a wrong argument), else -1.
int readOptions(int argc, char** argv, Options& options) {
  enum : int { helpOption = 256, versionOption, strictOption };
  const option longOptions[] = {
      {"directory", required_argument, nullptr, 'C'},   {"output", required_argument, nullptr, 'o'},
      {"strict", no_argument, nullptr, strictOption},   {"help", no_argument, nullptr, helpOption},
      {"version", no_argument, nullptr, versionOption}, {nullptr, 0, nullptr, 0},
  };
  if (argc > 0) argv[0] = const_cast<char*>(program);  // getopt's messages name the program so
  const char* folder = nullptr;                        // the first that could not be entered
  int folderError = 0;
  for (int c; (c = getopt_long(argc, argv, "C:o:", longOptions, nullptr)) != -1;) {
    if (c == 'C' && folder == nullptr && ::chdir(optarg) != 0) {
      folder = optarg;
      folderError = errno;
    } else if (c == 'C' && folder == nullptr) {
      const std::string_view to = optarg;
      if (to.starts_with('/')) options.folder.clear();
      if (to != ".") options.folder.append(to).append(to.ends_with('/') ? "" : "/");
    } else if (c == 'o') {
      options.output = optarg;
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
    std::fprintf(stderr, "%s: option '--output' names the output of one FILE, not of %d\n", program, argc - optind);
    return tryHelp();
  }
  if (folder != nullptr) {
    sayOf("cannot change to", folder, std::strerror(folderError));
    return 2;
  }
  addTasks(argc - optind, argv + optind, options);
  return -1;
}

// The folder of an output not there yet that was looked up last: inputs
// come in folders, and their outputs go beside them.
struct Folder {
  std::string path, identity;
};

// Which file a path names, for comparing two: its device and inode where
// it exists, else its folder's and its name. Standard output is "-".
std::string identity(const std::string& path, bool output, Folder& last) {
  struct stat info {};
  if (path == "-" && output) return "-";
  if (path == "-" ? ::fstat(STDIN_FILENO, &info) != 0 : ::stat(path.c_str(), &info) != 0) {
    if (path == "-" || !output) return {};  // an input that is not there cannot be written over
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (folder != last.path) {
      if (::stat(folder.c_str(), &info) != 0) return "?" + path;
      last = {folder, std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)};
    }
    return last.identity + "/" + path.substr(slash + 1);
  }
  // A terminal or /dev/null read and written is no file written over.
  if (S_ISCHR(info.st_mode)) return output ? "char " + path : std::string();
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Refuses, before any file is opened for writing, an output that is an
// input (its own or another's) and an output named for two inputs. Gives
// the exit status where the run ends here, else -1.
int checkTasks(const std::vector<Task>& tasks) {
  std::unordered_map<std::string, const Task*> inputs, outputs;
  Folder last;
  for (const Task& task : tasks) {
    if (std::string in = identity(task.in, false, last); !in.empty()) inputs.emplace(std::move(in), &task);
  }
  struct stat standardOut {};
  const bool outFile = ::fstat(STDOUT_FILENO, &standardOut) == 0 && S_ISREG(standardOut.st_mode);
  for (const Task& task : tasks) {
    std::string out = identity(task.out, true, last);
    if (out == "-" && outFile) out = std::to_string(standardOut.st_dev) + ":" + std::to_string(standardOut.st_ino);
    if (const auto input = inputs.find(out); input != inputs.end()) {
      const std::string what = "is the input file " + input->second->inShown + "; both are left untouched";
      return report(2, task.outShown.c_str(), what);
    }
    if (const auto [other, added] = outputs.emplace(std::move(out), &task); !added) {
      const std::string what =
          "is named the output of both '" + other->second->inShown + "' and '" + task.inShown + "'; nothing is written";
      return report(2, task.outShown.c_str(), what);
    }
  }
  return -1;
}

// The input of one task: its file (none: -1) and its first block, read
// before the output is made, so that an input that cannot be read makes
// none. The source then hands out that block, and reads on from the file.
struct InputFile {
  int fd = -1;
  int error = 0;             // of the opening or of the first read
  std::vector<char>& first;  // the first block, shared by every input
  std::size_t size = 0, at = 0;
  bool replayed = false;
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
    return ::read(in.fd, buffer, size);
  };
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

// Opens the output of `task` as mode "w" does, but truncated only when it
// is not the input `in`; standard output is taken as it is. Gives the exit
// status where the task ends here, else -1.
int openOutput(const Task& task, const InputFile& in, int& out) {
  if (task.out == "-") {
    out = STDOUT_FILENO;
  } else if ((out = ::open(task.out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)) < 0) {
    return report(2, task.outShown.c_str(), std::strerror(errno));
  }
  struct stat inInfo {};
  struct stat outInfo {};
  if (::fstat(out, &outInfo) != 0) return report(2, task.outShown.c_str(), std::strerror(errno));
  if (in.fd >= 0 && ::fstat(in.fd, &inInfo) == 0 && outInfo.st_dev == inInfo.st_dev &&
      outInfo.st_ino == inInfo.st_ino && !S_ISCHR(outInfo.st_mode)) {
    char what[128];
    std::snprintf(what, sizeof what, "is the input file %.60s; both are left untouched", task.inShown.c_str());
    return report(2, task.outShown.c_str(), what);
  }
  // An empty file is left as it is: truncating it would cost nothing here,
  // but makes ext4 write the file out at its closing (auto_da_alloc).
  if (out != STDOUT_FILENO && S_ISREG(outInfo.st_mode) && outInfo.st_size > 0 && ::ftruncate(out, 0) != 0) {
    return report(2, task.outShown.c_str(), std::strerror(errno));
  }
  return -1;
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
    return report(outcome.status, file.c_str(), outcome.message, outcome.line);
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
  if (!outcome.warning.empty()) report(0, task.inShown.c_str(), outcome.warning, outcome.warningLine);
  return 0;
}

// Answers one task: its exit status.
int answer(const Task& task, InputFile& in, const Options& options) {
  in.fd = -1;
  in.error = 0;
  in.at = in.size = 0;
  in.replayed = false;
  // A named input that cannot be opened or read gets no output; only the
  // task input file of fixed name may be missing or unreadable.
  const bool opened = openInput(task, in);
  if (!task.fixed && (!opened || in.error != 0)) {
    if (opened && in.fd != STDIN_FILENO) ::close(in.fd);
    return report(2, task.inShown.c_str(), std::strerror(in.error));
  }
  int out = -1;
  int status = openOutput(task, in, out);
  if (status < 0) {
    Outcome outcome;
    if (opened || !(options.strict || inputRequired)) {
      try {
        outcome = umbrix::runUmbrix(fileSource(in), fileSink(out));
      } catch (const std::bad_alloc&) {
        outcome = {2, false, "out of memory"};
      }
    }
    // An output that fails only as it is closed has failed all the same.
    if (out != STDOUT_FILENO && ::close(out) != 0 && outcome.status != 2) outcome = {2, true, std::strerror(errno)};
    out = -1;
    status = finish(task, in, outcome, options.strict);
  }
  if (out >= 0 && out != STDOUT_FILENO) ::close(out);
  if (in.fd >= 0 && in.fd != STDIN_FILENO) ::close(in.fd);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options;
    if (const int status = readOptions(argc, argv, options); status >= 0) return status;
    if (const int status = checkTasks(options.tasks); status >= 0) return status;
    // Beyond a file-size limit a write then fails as on a full disk, and is
    // reported, instead of the signal ending the run unreported.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<char> first(umbrix::Input::blockSize);
    InputFile in{-1, 0, first};
    int status = 0;
    for (const Task& task : options.tasks) status = std::max(status, answer(task, in, options));
    return status;
  } catch (const std::bad_alloc&) {  // before any input, or in saying where
    std::fprintf(stderr, "%s: out of memory\n", program);
    return 2;
  }
}
