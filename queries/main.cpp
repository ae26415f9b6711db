// queries: binds "queries.in" and "queries.out", runs, and reports.
// A missing input file reads as empty. The output is truncated only once it
// is known not to be the input file. Exit status 1: input outside the
// format; 2: a file that cannot be read or written.
// Tested end to end by tests/queries_e2e_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"

namespace {

constexpr const char* program = "queries";
constexpr const char* inName = "queries.in";
constexpr const char* outName = "queries.out";
constexpr bool inputRequired = false;  // a missing input reads as empty

int report(int status, const char* file, const std::string& what) {
  std::fprintf(stderr, "%s: %s: %s\n", program, file, what.c_str());
  return status;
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

int main() {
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

  queries::Outcome outcome = queries::runQueries(fileSource(in), fileSink(out));
  if (in >= 0) ::close(in);
  if (::close(out) != 0 && outcome.status != 2) outcome = {2, true, std::strerror(errno)};
  if (outcome.status != 0) return report(outcome.status, outcome.aboutOutput ? outName : inName, outcome.message);
  return 0;
}
