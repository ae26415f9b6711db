// What a program does with the files around its inputs, the same in each
// program but for the namespace: file names shown safely in messages,
// where a path really leads (for the check that no output is an input),
// an existing file compared with the answers as they come (--check, and
// -f leaving an output that would not change), and the output a signal
// or a failure must not leave looking whole.
// Cost: a file's bytes read once where they are compared; a few system
// calls a path.
// Tested end to end by tests/outputs_e2e_test.cpp and
// tests/operands_e2e_test.cpp.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"

namespace queries {

// The length of the UTF-8 character at the start of `s` that a terminal
// shows as it is (not a control character of U+0080 to U+009F), or 0.
inline std::size_t printableUtf8(std::string_view s) {
  const auto b = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (b(0) >= 0x20 && b(0) < 0x7f) return 1;
  const std::size_t n = b(0) >= 0xc2 && b(0) <= 0xdf   ? 2
                        : b(0) >= 0xe0 && b(0) <= 0xef ? 3
                        : b(0) >= 0xf0 && b(0) <= 0xf4 ? 4
                                                       : 0;
  if (n == 0 || s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xc0) != 0x80) return 0;
  }
  // No overlong forms, surrogates or code points past U+10FFFF, no C1 controls.
  if ((b(0) == 0xe0 && b(1) < 0xa0) || (b(0) == 0xed && b(1) >= 0xa0) || (b(0) == 0xf0 && b(1) < 0x90) ||
      (b(0) == 0xf4 && b(1) >= 0x90) || (b(0) == 0xc2 && b(1) < 0xa0)) {
    return 0;
  }
  return n;
}

// A file name as messages show it: as it is when a terminal shows every
// byte of it as it is; else quoted as coreutils quote names for the shell,
// each other byte written as $'\n' or $'\033', so that a message stays one
// line and sends no command to a terminal: 'bad'$'\n''name.in'.
inline std::string safeName(std::string_view name) {
  std::size_t plain = 0;
  for (std::size_t n; plain < name.size() && (n = printableUtf8(name.substr(plain))) > 0;) plain += n;
  if (plain == name.size()) return std::string(name);
  std::string q;
  bool quoting = false;  // inside '...'
  for (std::size_t at = 0; at < name.size();) {
    if (const std::size_t n = printableUtf8(name.substr(at)); n > 0) {
      if (!quoting) q += '\'';
      quoting = true;
      q += name[at] == '\'' ? std::string_view("'\\''") : name.substr(at, n);
      at += n;
      continue;
    }
    if (quoting) q += '\'';
    quoting = false;
    const auto c = static_cast<unsigned char>(name[at++]);
    constexpr std::string_view letters = "abtnvfr";  // \a to \r, 7 to 13
    char escape[8];
    if (c >= 7 && c <= 13) {
      std::snprintf(escape, sizeof escape, "\\%c", letters[c - 7]);
    } else {
      std::snprintf(escape, sizeof escape, "\\%03o", c);
    }
    q.append("$'").append(escape).append("'");
  }
  return quoting ? q + '\'' : q;
}

// The folder of an output not there yet that was looked up last: inputs
// come in folders, and their outputs go beside them.
struct Folder {
  std::string path, identity;
  bool known = false;
};

// A file's device and inode, as text.
inline std::string identityOf(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// The folder part of `path`, "" or ending in '/'.
inline std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Which file a path names, for comparing two, as it will really be: its
// device and inode where it exists; else its folder's and its name, a
// dangling link followed to the file writing it would make (`target` gets
// that path). Empty for a terminal, /dev/null and the like, which several
// can read and write without loss. Standard output is "-".
inline std::string identity(const std::string& path, bool output, Folder& last, std::string* target = nullptr) {
  struct stat info {};
  if (path == "-" && output) return "-";
  if (path == "-") return ::fstat(STDIN_FILENO, &info) != 0 || S_ISCHR(info.st_mode) ? "" : identityOf(info);
  // One lstat where there is no link, the most common case.
  std::string at = path;
  for (int links = 0; ::lstat(at.c_str(), &info) == 0; ++links) {
    if (!S_ISLNK(info.st_mode)) return S_ISCHR(info.st_mode) ? "" : identityOf(info);
    char to[4096];
    const ssize_t n = links < 40 ? ::readlink(at.c_str(), to, sizeof to) : -1;
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof to) return "?" + at;  // a loop: opening it fails
    const std::string_view link(to, static_cast<std::size_t>(n));
    at = link.starts_with('/') ? std::string(link) : folderOf(at).append(link);
  }
  const std::string folder = folderOf(at);
  if (!last.known || folder != last.path) {
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return "?" + at;
    last = {folder, identityOf(info), true};
  }
  if (target != nullptr) *target = at;
  return last.identity + "/" + at.substr(folder.size());
}

// Writes all of `bytes` to `fd`, however many calls it takes.
inline bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// An existing file compared with the answers as they come: the expected
// answers of --check, and with -f the old output, left as it is where the
// answers would not change it. Read a block at a time; the lines where the
// two first differ are kept, cut short, for the message.
struct Expected {
  static constexpr std::size_t kept = 24;  // bytes of a line shown, as of a word
  int fd = -1;
  std::vector<char>& block;  // shared by every input
  std::size_t size = 0, at = 0;
  int error = 0;            // of a read of the file
  std::uint64_t same = 0;   // bytes found equal
  std::uint64_t line = 1;   // the line of the next byte
  std::string lineSoFar{};  // its bytes found equal, cut short
  bool differs = false;
  bool answerKept = false;           // `answer` holds the answer's line to its end, or as much as is shown
  bool fileEnded = false;            // where they differ, the file has ended
  std::string answer{}, expected{};  // the lines where they differ, each with its line end

  // Makes the file's next bytes ready; false at its end or a read error.
  bool more() {
    if (at < size) return true;
    ssize_t got;
    while ((got = ::read(fd, block.data(), block.size())) < 0 && errno == EINTR) {
    }
    if (got < 0) error = errno;
    size = got > 0 ? static_cast<std::size_t>(got) : 0;
    at = 0;
    return size > 0;
  }
  static void keep(std::string& text, std::string_view bytes) {
    text.append(bytes.substr(0, kept + 1 - std::min(kept + 1, text.size())));
  }
  // `bytes` up to its first line end, with it; all of them if none.
  static std::string_view lineOf(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\n'), bytes.size() - 1) + 1);
  }
  // The two lines where they differ: the rest of the file's is read now.
  void differ() {
    differs = true;
    answer = expected = lineSoFar;
    if (!more()) return;
    while (expected.size() <= kept) {
      const std::string_view piece = lineOf({block.data() + at, size - at});
      keep(expected, piece);
      at += piece.size();
      if (piece.ends_with('\n') || !more()) break;
    }
  }
  // Compares `bytes`, the next answers, with the file's next bytes: how
  // many are equal before the first that differs.
  std::size_t compare(std::string_view bytes) {
    std::size_t equal = 0;
    while (!differs && equal < bytes.size()) {
      if (!more()) {
        differ();
        break;
      }
      const std::size_t n = std::min(bytes.size() - equal, size - at);
      const char* const ours = bytes.data() + equal;
      const auto k = static_cast<std::size_t>(std::mismatch(ours, ours + n, block.data() + at).first - ours);
      const std::string_view run(ours, k);
      if (const std::size_t newline = run.rfind('\n'); newline != std::string_view::npos) {
        line += static_cast<std::uint64_t>(std::count(run.begin(), run.end(), '\n'));
        lineSoFar.clear();
        keep(lineSoFar, run.substr(newline + 1));
      } else {
        keep(lineSoFar, run);
      }
      at += k;
      same += k;
      equal += k;
      if (k < n) differ();
    }
    if (differs && !answerKept && equal < bytes.size()) {
      const std::string_view piece = lineOf(bytes.substr(equal));
      keep(answer, piece);
      answerKept = piece.ends_with('\n') || answer.size() > kept;
    }
    return equal;
  }
  // At the end of the answers: whether the file goes on.
  void end() {
    if (!differs && more()) differ();
    answerKept = true;
  }
  // How the two differ where they first do: "answer '7', expected '8'";
  // a line end is shown where one line has it and the other not.
  std::string difference() const {
    const auto shown = [](const std::string& text, const std::string& other) {
      const bool bare = text.ends_with('\n') && (other.empty() || other.ends_with('\n'));
      return quoted(std::string_view(text).substr(0, text.size() - (bare ? 1 : 0)));
    };
    const std::string what = answer.empty() ? "no answer" : "answer " + shown(answer, expected);
    return what + (expected.empty() ? ", expected no more" : ", expected " + shown(expected, answer));
  }
};

// The file this run is making and removes if it cannot finish it: read by
// the handler of the signals that end a run.
inline std::atomic<const char*> unfinished{nullptr};

extern "C" inline void removeUnfinished(int signal) {
  if (const char* path = unfinished.load(); path != nullptr) ::unlink(path);
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered once the handler returns: the status says which signal
}

// SIGINT, SIGTERM and SIGHUP first remove the unfinished output, then end
// the run as they would have; where they are ignored (nohup), they still
// are.
inline void removeUnfinishedOnSignals() {
  struct sigaction action {};
  action.sa_handler = removeUnfinished;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) ::sigaction(s, &action, nullptr);
  }
}

// Where the answers of one task go.
struct OutputFile {
  int fd = -1;              // once the answers are being written
  std::string made{};       // the regular file this run made, removed if it cannot be finished
  std::string replaced{};   // with -f: the file `made` is renamed over once finished
  mode_t mode = 0;          // that file's, kept
  Expected* old = nullptr;  // with -f: that file, compared until the answers differ
};

// Begins the file that replaces `out.replaced`: beside it under a temporary
// name, holding the old file's bytes found equal so far. False when it
// cannot (errno says why).
inline bool divert(OutputFile& out) {
  const std::size_t slash = out.replaced.rfind('/') + 1;
  std::string temporary = out.replaced.substr(0, slash) + "." + out.replaced.substr(slash) + ".XXXXXX";
  out.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out.fd < 0) return false;
  out.made = std::move(temporary);
  unfinished = out.made.c_str();
  if (::fchmod(out.fd, out.mode & 07777) != 0) return false;
  Expected& old = *out.old;
  for (std::uint64_t at = 0; at < old.same;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(old.block.size(), old.same - at));
    const ssize_t got = ::pread(old.fd, old.block.data(), n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = EIO;  // the old file was cut short meanwhile
    if (got <= 0 || !writeAll(out.fd, {old.block.data(), static_cast<std::size_t>(got)})) return false;
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace queries
