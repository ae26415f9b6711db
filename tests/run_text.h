// Runs a program's in-process run on bytes in memory: the input handed out
// in pieces of a chosen size (small pieces cross every block boundary of the
// reader), the output collected in a string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// A source handing out `text` in pieces of at most `piece` bytes.
inline auto textSource(std::string_view text, std::size_t piece = std::size_t{1} << 16) {
  return [text, piece](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min({text.size(), piece, size});
    std::copy_n(text.data(), n, buffer);
    text.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  };
}

// A source handing out `text` and counting in `handedOut` the bytes it
// handed out, so that a test sees how far a run read.
inline auto countingSource(std::string_view text, std::size_t& handedOut) {
  return [source = textSource(text), &handedOut](char* buffer, std::size_t size) mutable {
    const std::ptrdiff_t n = source(buffer, size);
    handedOut += static_cast<std::size_t>(n);
    return n;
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
auto runText(Run run, std::string_view input, std::string& output, std::size_t piece = std::size_t{1} << 16) {
  output.clear();
  return run(textSource(input, piece), textSink(output));
}
