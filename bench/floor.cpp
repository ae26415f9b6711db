// The I/O floor for queries: reads "queries.in" with the reader queries
// uses, takes every count and word, parses every number and writes one line
// per pattern to "queries.out" with the writer queries uses, but counts
// nothing. The ratio of queries to it measures the counting alone.
// Cost: one pass over the input. Run by bench/run_bench.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>

#include "input.h"
#include "output.h"

int main() {
  const int in = ::open("queries.in", O_RDONLY);
  const int out = ::open("queries.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return 2;
  queries::Input input(
      [in](char* buffer, std::size_t size) -> std::ptrdiff_t { return in < 0 ? 0 : ::read(in, buffer, size); });
  queries::Output output([out](std::string_view bytes) {
    return ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  });
  std::uint64_t sum = 0;  // keeps the parsing from being optimised away
  char word[queries::Input::wordRoom];
  for (;;) {
    const queries::Integer n = input.readInt();
    if (n.result != queries::Integer::read) break;
    const queries::Integer m = input.readInt();
    if (m.result != queries::Integer::read) break;
    for (std::int32_t i = 0; i < n.value; ++i) {
      const std::size_t size = input.readWord(word, 10);
      std::uint32_t x = 0;
      std::from_chars(word, word + size, x);
      sum += x;
    }
    for (std::int32_t j = 0; j < m.value; ++j) {
      const std::size_t size = input.readWord(word, 10);
      char line[24];
      char* end = std::to_chars(line, line + sizeof line - 1, sum + size).ptr;
      *end++ = '\n';
      output.put(std::string_view(line, static_cast<std::size_t>(end - line)));
    }
  }
  output.flush();
  return output.failed() || ::close(out) != 0 ? 2 : 0;
}
