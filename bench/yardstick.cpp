// The yardstick for queries: what taking in queries.in and writing one line
// a pattern to queries.out costs at the least, counting nothing. The input
// is mapped whole (MAP_POPULATE), then one scalar pass splits it at
// whitespace and accumulates every count, number value and pattern code;
// each pattern gets a decimal line (a running checksum), written in 64 KiB
// blocks. It shares no code with the project, so that a faster reader in
// queries shows against it. Run it in the input's folder, without
// arguments.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace {

bool blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Writes `size` bytes, however many calls it takes.
bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  const int in = open("queries.in", O_RDONLY);
  if (in < 0) return 1;
  struct stat info {};
  if (fstat(in, &info) != 0) return 1;
  const auto size = static_cast<std::size_t>(info.st_size);
  const int out = open("queries.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return 1;
  if (size == 0) return 0;
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
  if (mapped == MAP_FAILED) return 1;
  madvise(mapped, size, MADV_SEQUENTIAL);
  const auto* at = static_cast<const unsigned char*>(mapped);
  const unsigned char* const end = at + size;

  static char block[(1 << 16) + 32];
  std::size_t used = 0;
  std::uint64_t sum = 0;
  // Words are read in place, no check made, since the workloads are in the
  // format: counts and numbers in base 10, patterns in base 11 ('?' as 10).
  for (;;) {
    while (at != end && blank(*at)) ++at;
    if (at == end) break;
    std::uint64_t counts[2] = {0, 0};
    for (std::uint64_t& count : counts) {
      while (at != end && blank(*at)) ++at;
      for (; at != end && !blank(*at); ++at) count = count * 10 + (*at - '0');
    }
    for (std::uint64_t i = 0; i < counts[0]; ++i) {
      while (at != end && blank(*at)) ++at;
      std::uint32_t value = 0;
      for (; at != end && !blank(*at); ++at) value = value * 10 + (*at - '0');
      sum += value;
    }
    for (std::uint64_t j = 0; j < counts[1]; ++j) {
      while (at != end && blank(*at)) ++at;
      std::uint32_t code = 0;
      for (; at != end && !blank(*at); ++at) code = code * 11 + (*at == '?' ? 10 : *at - '0');
      sum += code;
      char digits[24];
      int count = 0;
      std::uint64_t x = sum & 0xffffffffff;
      do {
        digits[count++] = static_cast<char>('0' + x % 10);
        x /= 10;
      } while (x > 0);
      while (count > 0) block[used++] = digits[--count];
      block[used++] = '\n';
      if (used >= (1 << 16)) {
        if (!writeAll(out, block, used)) return 1;
        used = 0;
      }
    }
  }
  return writeAll(out, block, used) && close(out) == 0 ? 0 : 1;
}
