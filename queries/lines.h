// Answer lines: a pattern's answer in decimal and a line end, written in
// place at the end of the output, or the same line many times over.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "output.h"

namespace queries {

// The answer line of a pattern: decimal digits and a line end.
inline std::string_view answerLine(std::int64_t answer, std::array<char, 24>& text) {
  char* end = std::to_chars(text.data(), text.data() + text.size() - 1, answer).ptr;
  *end++ = '\n';
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

// The same, written in place at the end of the output.
inline void putAnswer(Output& out, std::int64_t answer) {
  constexpr std::size_t most = 24;  // 20 characters and the line end
  char* const line = out.room(most);
  char* end = std::to_chars(line, line + most - 1, answer).ptr;
  *end++ = '\n';
  out.done(end);
}

// The answer line of `answer` `times` times, handed on a block of copies at
// a time. Nothing is allocated: it also writes what a run that ran out of
// memory still owes.
inline void putLines(Output& out, std::int64_t answer, std::uint64_t times) {
  std::array<char, 24> text;
  const std::string_view line = answerLine(answer, text);
  std::array<char, 4096> block;
  const auto perBlock = static_cast<std::size_t>(std::min<std::uint64_t>(block.size() / line.size(), times));
  for (std::size_t k = 0; k < perBlock; ++k) std::copy(line.begin(), line.end(), block.data() + k * line.size());
  const std::string_view copies(block.data(), perBlock * line.size());
  for (; times >= perBlock && times > 0 && !out.failed(); times -= perBlock) out.put(copies);
  for (; times > 0 && !out.failed(); --times) out.put(line);
}

}  // namespace queries
