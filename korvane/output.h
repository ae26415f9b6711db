// The output of a run, gathered and handed to a sink in blocks. After a
// failed write nothing more is written, and the run can ask failed() to stop.
// Cost: one copy of each byte; memory: one block.
// The same file, but for the namespace, serves each program.
// Tested through every run, with sinks that fail.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

// Writes all of `bytes`; false when it could not (errno tells why).
using Sink = std::function<bool(std::string_view bytes)>;

class Output {
 public:
  static constexpr std::size_t blockSize = std::size_t{1} << 16;

  explicit Output(Sink sink) : sink_(std::move(sink)) { block_.reserve(blockSize); }

  void put(std::string_view bytes) {
    if (block_.size() + bytes.size() > blockSize) flush();
    if (bytes.size() >= blockSize) {
      write(bytes);  // a whole block already: no copy
    } else {
      block_ += bytes;
    }
  }
  void flush() {
    write(block_);
    block_.clear();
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
  std::string block_;
  int error_ = 0;
};

}  // namespace korvane
