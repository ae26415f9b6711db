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

// The most bytes an answer line takes: 20 characters and the line end.
inline constexpr std::size_t lineBytes = 21;

// Writes the answer line of a pattern, decimal digits and a line end, at
// `at`, with room for lineBytes; gives its end. Flattened: the standard
// library's formatting is made a call of its own once it is used in more
// than one place, which cost lookup 3 % more instructions.
[[gnu::flatten]] inline char* putLine(char* at, std::int64_t answer) {
  at = std::to_chars(at, at + lineBytes - 1, answer).ptr;
  *at++ = '\n';
  return at;
}

// The answer line of a pattern.
inline std::string_view answerLine(std::int64_t answer, std::array<char, 24>& text) {
  return {text.data(), static_cast<std::size_t>(putLine(text.data(), answer) - text.data())};
}

// The same, written in place at the end of the output.
inline void putAnswer(Output& out, std::int64_t answer) { out.done(putLine(out.room(lineBytes), answer)); }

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
