// The input of a run, read in fixed-size blocks from a source and handed out
// as the run asks for it: formatted integer readings, words, single bytes.
// Nothing is read ahead of what is asked but the rest of the current block,
// and the next block where a caller that knows it will be asked for has
// it read on another thread (readAhead).
// Line ends are counted a block at a time, when the block is used up, and
// within the current block only when line() is asked for a message.
// Cost: one pass over the bytes asked for; memory: one block, and a second
// one for reading ahead.
// The same file, but for the namespace, serves each program.
// Tested by tests/input_test.cpp against the standard library's formatted
// reading, and through every run.
#pragma once

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The SSE2 paths where the processor has them, unless the build asks for
// the scalar ones that other processors take (TASKS_SCALAR, to test them).
#if defined(__SSE2__) && !defined(TASKS_SCALAR)
#define TASKS_SSE2 1
#include <emmintrin.h>
#endif

namespace queries {

// Puts up to `size` bytes at `buffer` and gives how many: 0 at the end of the
// input, -1 on a read error (errno tells which).
using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

inline bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

// A piece of input for a message: in quotes, cut short after 24 bytes (or
// when `more` says the input went on), bytes outside printable ASCII as \xNN.
inline std::string quoted(std::string_view text, bool more = false) {
  constexpr std::size_t shown = 24;
  std::string q = "'";
  for (const char c : text.substr(0, shown)) {
    if (c >= ' ' && c <= '~') {
      q += c;
    } else {
      constexpr char hex[] = "0123456789abcdef";
      const auto b = static_cast<unsigned char>(c);
      q += {'\\', 'x', hex[b >> 4], hex[b & 15]};
    }
  }
  return q + (more || text.size() > shown ? "...'" : "'");
}

// Why a word that was to be a number may not be one: a note for the message
// where it starts with a byte-order mark (a file saved as UTF-8 or UTF-16
// "with signature"), else empty.
inline std::string_view markNote(std::string_view word) {
  if (word.starts_with("\xef\xbb\xbf")) return " (it starts with a UTF-8 byte-order mark)";
  if (word.starts_with("\xff\xfe") || word.starts_with("\xfe\xff")) return " (it starts with a UTF-16 byte-order mark)";
  return "";
}

// What a formatted reading of a signed 32-bit integer found.
struct Integer {
  enum Result { read, noDigits, outOfRange } result = noDigits;
  std::int32_t value = 0;
  std::string text;                  // for messages: the sign and digits, or the word found instead
  bool more = false;                 // `text` was cut short
  std::uint64_t lineEndsBefore = 0;  // in the whitespace skipped before it
};

class Input {
 public:
  static constexpr std::size_t blockSize = std::size_t{1} << 16;

  explicit Input(Source source)
      : source_(std::move(source)), block_(blockSize), at_(block_.data()), end_(block_.data()) {}

  // The next byte, or -1 at the end of the input (a read error ends it too).
  int peek() { return at_ != end_ || refill() ? static_cast<unsigned char>(*at_) : -1; }
  // Takes the byte that peek() gave.
  void skip() { ++at_; }
  void skipSpace() {
    while (isSpace(peek())) skip();
  }

  // Formatted integer reading: whitespace, an optional sign and the longest
  // run of digits after it. The input is left right after the last digit.
  // Where the reading fails, nothing later depends on where it stops: on no
  // digits, `text` takes the rest of the word found, and a value out of
  // range is read no further than its first 24 bytes.
  Integer readInt() {
    Integer got;
    for (int c; isSpace(c = peek()); skip()) got.lineEndsBefore += c == '\n';
    if (peek() == '+' || peek() == '-') take(got);
    if (!isDigit(peek())) {
      while (peek() >= 0 && !isSpace(peek()) && !got.more) take(got);
      return got;
    }
    const bool negative = !got.text.empty() && got.text[0] == '-';
    std::int64_t magnitude = 0;
    while (isDigit(peek())) {
      // Past 2^31 no further digit brings the value back into range: the
      // reading stops once the message has its bytes.
      if (magnitude > std::int64_t{1} << 31 && got.text.size() == keptForMessages) {
        got.more = true;
        break;
      }
      // Clamped, so that any run of digits stays out of range, never wraps.
      magnitude = std::min<std::int64_t>(magnitude * 10 + (peek() - '0'), std::int64_t{1} << 32);
      take(got);
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) {
      got.result = Integer::outOfRange;
    } else {
      got.result = Integer::read;
      got.value = static_cast<std::int32_t>(signedValue);
    }
    return got;
  }

  // Skips whitespace and takes at most `room` bytes of the word there into
  // `into`; gives how many (0: the input has ended). continues() then tells
  // whether the word goes on. `into` holds at least `wordRoom` bytes, and
  // those after the word may be overwritten.
  static constexpr std::size_t wordRoom = 16;
  // Always inlined: a call a word costs more than the reading (files: 1.4
  // times the time, measured).
  [[gnu::always_inline]] std::size_t readWord(char* into, std::size_t room) {
#ifdef TASKS_SSE2
    // A word that starts and ends well inside the block: its end found 16
    // bytes at a time, without a check a byte. Reads no byte the slow way
    // would not, but for those after the word in the same block.
    if (room <= wordRoom && end_ - at_ > static_cast<std::ptrdiff_t>(wordRoom)) {
      const char* const last = end_ - wordRoom;
      const char* p = at_;
      while (p != last && isSpace(static_cast<unsigned char>(*p))) ++p;
      if (p != last) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into), bytes);
        const auto length = std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(spaces(bytes))), room);
        at_ = p + length;
        return length;
      }
      at_ = p;
    }
#endif
    skipSpace();
    std::size_t n = 0;
    for (int c = peek(); n < room && c >= 0 && !isSpace(c); c = peek()) {
      into[n++] = static_cast<char>(c);
      skip();
    }
    return n;
  }
  bool continues() { return peek() >= 0 && !isSpace(peek()); }

  // The next `size` bytes, or as many as the input still has, in the block,
  // which grows to hold them: for a caller that parses them where they lie
  // and then takes them with skipTo(). At least `wordRoom` bytes after them
  // can be read (later input, or leftovers). Blocks are still read from
  // the source 64 KiB at a time, and only until the `size` bytes are there.
  std::string_view ahead(std::size_t size) {
    const bool room = static_cast<std::size_t>(block_.data() + block_.size() - at_) >= size + wordRoom;
    if ((static_cast<std::size_t>(end_ - at_) < size && !ended_) || !room) {
      // The bytes taken leave the block: their line ends are counted now.
      const char* const begin = block_.data();
      lineEnds_ += lineEnds(begin, at_);
      if (at_ != begin) lastOfBlocksBefore_ = at_[-1];
      const auto kept = static_cast<std::size_t>(end_ - at_);
      if (at_ != begin) std::copy(at_, end_, block_.data());  // forward, to the front
      if (block_.size() < size + wordRoom) block_.resize(size + wordRoom);
      at_ = block_.data();
      end_ = at_ + kept;
      while (static_cast<std::size_t>(end_ - at_) < size && read(block_.data() + (end_ - at_), blockSize)) {
      }
    }
    return {at_, std::min(size, static_cast<std::size_t>(end_ - at_))};
  }
  // Takes the bytes up to `next`, which lies within what ahead() gave.
  void skipTo(const char* next) { at_ = next; }
  // How many bytes from the next one on are in the block already.
  std::size_t buffered() const { return static_cast<std::size_t>(end_ - at_); }

  // Reads the next block from the source into a second buffer, which the
  // readings after it take first: so that a caller that knows the input
  // goes on can have it read on another thread while the bytes that
  // ahead() gave are parsed. Only the source and that buffer are touched,
  // and nothing else of the input may be used until it returns. At most
  // one block waits there: a second call before it is taken does nothing.
  // makeRoomAhead() first, on the thread that owns the input.
  void makeRoomAhead() {
    if (spare_.size() < blockSize) spare_.resize(blockSize);
  }
  void readAhead() {
    if (ended_ || spareEnded_ || spareAt_ != spareEnd_) return;
    spareAt_ = 0;
    spareEnd_ = 0;
    const std::ptrdiff_t got = readSource(spare_.data(), blockSize, spareError_);
    if (got <= 0) {
      spareEnded_ = true;
    } else {
      spareEnd_ = static_cast<std::size_t>(got);
    }
  }

  // The line, counted from 1, of the last byte taken; items hold no line
  // ends, so right after an item it is the item's line. A line end at the
  // very end of the input does not start a line of its own. With `back`,
  // the line that many line ends before: that of an item read before the
  // whitespace a later reading skipped (Integer::lineEndsBefore).
  std::uint64_t line(std::uint64_t back = 0) const {
    std::uint64_t ends = lineEnds_ + lineEnds(block_.data(), at_);
    const char last = at_ != block_.data() ? at_[-1] : lastOfBlocksBefore_;
    if (back == 0 && ended_ && at_ == end_ && last == '\n') --ends;
    return ends - back + 1;
  }

#ifdef TASKS_SSE2
  // Which of 16 bytes are whitespace, a bit each, and bit 16 set.
  static unsigned spaces(__m128i bytes) {
    // ' ', or '\t' to '\r': as bytes less '\t', at most 4.
    const __m128i control = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                       _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control));
    return static_cast<unsigned>(_mm_movemask_epi8(space)) | 1u << 16;
  }
#endif

  // errno of the read error that ended the input, 0 when none did.
  int error() const { return error_; }
  // Bytes that came in from the source so far.
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  static constexpr std::size_t keptForMessages = 24;

  // How many line ends [begin, end) holds: a block's, each time one is
  // used up, so 16 bytes at a time where the processor can.
  static std::uint64_t lineEnds(const char* begin, const char* end) {
    std::uint64_t ends = 0;
#ifdef TASKS_SSE2
    while (end - begin >= 16) {
      // Up to 255 rounds of 16 bytes add into each byte of `sums`, which
      // then adds up into two 64-bit halves.
      const std::ptrdiff_t rounds = std::min<std::ptrdiff_t>((end - begin) / 16, 255);
      __m128i sums = _mm_setzero_si128();
      for (std::ptrdiff_t r = 0; r < rounds; ++r, begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
      }
      const __m128i halves = _mm_sad_epu8(sums, _mm_setzero_si128());
      ends += static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
              static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    }
#endif
    return ends + static_cast<std::uint64_t>(std::count(begin, end, '\n'));
  }

  bool refill() {
    if (ended_) return false;
    const char* const begin = block_.data();
    if (end_ != begin) {
      lineEnds_ += lineEnds(begin, end_);
      lastOfBlocksBefore_ = end_[-1];
    }
    at_ = end_ = block_.data();
    return read(block_.data(), blockSize);
  }

  // Reads up to `size` bytes to `into`, the end of the block's bytes,
  // which then take them in: those read ahead first, else from the
  // source. False at the end of the input.
  bool read(char* into, std::size_t size) {
    if (ended_) return false;
    size = std::min(size, block_.size() - static_cast<std::size_t>(into - block_.data()));
    std::ptrdiff_t got;
    if (spareAt_ != spareEnd_) {
      got = static_cast<std::ptrdiff_t>(std::min(size, spareEnd_ - spareAt_));
      std::copy_n(spare_.data() + spareAt_, got, into);
      spareAt_ += static_cast<std::size_t>(got);
    } else if (spareEnded_) {
      got = spareError_ != 0 ? -1 : 0;
      error_ = spareError_;
    } else {
      got = readSource(into, size, error_);
    }
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    end_ = into + got;
    bytesRead_ += static_cast<std::uint64_t>(got);
    return true;
  }

  // One read from the source, again where a signal cut it short; on an
  // error, its errno goes to `error`.
  std::ptrdiff_t readSource(char* into, std::size_t size, int& error) {
    std::ptrdiff_t got;
    do {
      errno = 0;
      got = source_(into, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) error = errno != 0 ? errno : EIO;
    return got;
  }

  // Takes the byte that peek() gave into a message text, which keeps only
  // its first bytes.
  void take(Integer& got) {
    if (got.text.size() < keptForMessages) {
      got.text += static_cast<char>(*at_);
    } else {
      got.more = true;
    }
    skip();
  }

  Source source_;
  std::vector<char> block_;
  const char* at_;  // the next byte of the current block
  const char* end_;
  bool ended_ = false;
  int error_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t lineEnds_ = 0;   // in the blocks before the current one
  char lastOfBlocksBefore_ = 0;  // the last byte of the block before
  // Read ahead: bytes [spareAt_, spareEnd_) of spare_ wait to be taken;
  // after them the input ends where spareEnded_ says so (with spareError_).
  std::vector<char> spare_;
  std::size_t spareAt_ = 0;
  std::size_t spareEnd_ = 0;
  bool spareEnded_ = false;
  int spareError_ = 0;
};

}  // namespace queries
