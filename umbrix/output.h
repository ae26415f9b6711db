// The output of a run, gathered and handed to a sink in blocks. After a
// failed write nothing more is written, and the run can ask failed() to stop.
// Cost: one copy of each byte, none of those written in place; memory: one
// block.
// The same file, but for the namespace, serves each program.
// Tested through every run, with sinks that fail.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace umbrix {

// Writes all of `bytes`; false when it could not (errno tells why).
using Sink = std::function<bool(std::string_view bytes)>;

class Output {
 public:
  static constexpr std::size_t blockSize = std::size_t{1} << 16;

  explicit Output(Sink sink) : sink_(std::move(sink)), block_(blockSize) {}

  void put(std::string_view bytes) {
    if (used_ + bytes.size() > blockSize) flush();
    if (bytes.size() >= blockSize) {
      write(bytes);  // a whole block already: no copy
    } else {
      std::copy(bytes.begin(), bytes.end(), block_.data() + used_);
      used_ += bytes.size();
    }
  }
  // Room for up to `size` bytes (at most a block) at the end of the
  // output, to be written in place and ended with done(): no copy.
  char* room(std::size_t size) {
    if (used_ + size > blockSize) flush();
    return block_.data() + used_;
  }
  void done(const char* end) { used_ = static_cast<std::size_t>(end - block_.data()); }
  void flush() {
    write({block_.data(), used_});
    used_ = 0;
  }
  bool failed() const { return error_ != 0; }
  // errno of the failed write, 0 when none failed.
  int error() const { return error_; }

 private:
  void write(std::string_view bytes) {
    if (failed() || bytes.empty()) return;
    errno = 0;
    if (!sink_(bytes)) error_ = errno != 0 ? errno : EIO;
  }

  Sink sink_;
  std::vector<char> block_;
  std::size_t used_ = 0;  // bytes of `block_` not yet written
  int error_ = 0;
};

}  // namespace umbrix
