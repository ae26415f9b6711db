// Answer lines: a pattern's answer in decimal and a line end, written in
// place at the end of the output, or the same line many times over.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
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
// a time.
inline void putLines(Output& out, std::int64_t answer, std::uint64_t times) {
  std::array<char, 24> text;
  const std::string_view line = answerLine(answer, text);
  std::string block;
  while (block.size() + line.size() <= Output::blockSize && block.size() / line.size() < times) block += line;
  const std::uint64_t perBlock = block.size() / line.size();
  for (; times >= perBlock && times > 0 && !out.failed(); times -= perBlock) out.put(block);
  for (; times > 0 && !out.failed(); --times) out.put(line);
}

}  // namespace queries
