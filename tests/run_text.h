// Runs a program's in-process run on bytes in memory: the input handed out
// in pieces of a chosen size (small pieces cross every block boundary of the
// reader), the output collected in a string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// A piece size that hands out as much as the reader asks for: its blocks.
inline constexpr std::size_t wholeBlocks = std::numeric_limits<std::size_t>::max();

// A source handing out `text` in pieces of at most `piece` bytes.
inline auto textSource(std::string_view text, std::size_t piece = wholeBlocks) {
  return [text, piece](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min({text.size(), piece, size});
    std::copy_n(text.data(), n, buffer);
    text.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  };
}

// A sink appending to `text`.
inline auto textSink(std::string& text) {
  return [&text](std::string_view bytes) {
    text += bytes;
    return true;
  };
}

// `run` (runQueries, runKorvane or runUmbrix) on `input`; the output is in
// `output` afterwards.
template <typename Run>
auto runText(Run run, std::string_view input, std::string& output, std::size_t piece = wholeBlocks) {
  output.clear();
  return run(textSource(input, piece), textSink(output));
}

// What `run` did with `input` followed by 8 MiB of `tail` bytes: its status,
// its output, and how many bytes it asked the source for.
struct TailRun {
  int status;
  std::string output;
  std::size_t handedOut;
};
template <typename Run>
TailRun runBeforeTail(Run run, std::string_view input, char tail) {
  const std::string text = std::string(input) + std::string(std::size_t{8} << 20, tail);
  TailRun got{0, "", 0};
  auto source = textSource(text);
  got.status = run(
                   [&](char* buffer, std::size_t size) {
                     const std::ptrdiff_t n = source(buffer, size);
                     got.handedOut += static_cast<std::size_t>(n);
                     return n;
                   },
                   textSink(got.output))
                   .status;
  return got;
}
