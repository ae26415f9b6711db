// Reading one test case: the counts by formatted integer reading, then the
// words, each read to at most ten bytes, since the tenth already puts it
// outside the format. Number words become values, pattern words key codes,
// read a batch at a time.
// Cost: linear in the bytes read. Memory: 4 bytes a number word and 8 a
// pattern word of the batch present; the words missing at the end of the
// input are counted, never stored, whatever the counts claim (a pattern
// count reserves room for at most 2^17, whose pages stay untouched).
// Tested by tests/queries_driver_test.cpp, against the standard library's
// own reading, and end to end.
#include "words.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>

#include "threads.h"
#include "trace.h"

namespace queries {

SharedReading sharedReading;

Key padKey(std::string_view word) {
  Key key;
  key.fill('0');
  word = word.substr(0, key.size());
  std::copy(word.begin(), word.end(), key.end() - static_cast<std::ptrdiff_t>(word.size()));
  return key;
}

void markWildcards(Key& key) {
  for (char& c : key) {
    if (c == '?') c = ':';
  }
}

namespace {

// Per length of a word of up to nine characters, the weight of each of its
// first nine characters: a power of `base`, and 0 past the word.
template <std::uint32_t base>
constexpr auto placeWeights = [] {
  std::array<std::array<std::uint32_t, keyWidth>, keyWidth + 1> weights{};
  for (std::size_t size = 1; size <= keyWidth; ++size) {
    std::uint32_t weight = 1;
    for (std::size_t i = size; i-- > 0; weight *= base) weights[size][i] = weight;
  }
  return weights;
}();

// The value of the number word in the first `size` of `bytes` (nine bytes
// at least), 1 to 9 digits; false for any other word. Nine digits times
// their weights, and one check at the end: no step waits on another, nor
// on a branch.
bool numberValue(const char* bytes, std::size_t size, std::uint32_t& x) {
  if (size == 0 || size > keyWidth) return false;
  const auto& weight = placeWeights<10>[size];
  bool digits = true;
  x = 0;
#pragma GCC unroll 9
  for (std::size_t i = 0; i < keyWidth; ++i) {
    const std::uint32_t digit = static_cast<unsigned char>(bytes[i]) - std::uint32_t{'0'};
    digits &= digit <= 9 || weight[i] == 0;
    x += digit * weight[i];
  }
  return digits;
}

// The code of the pattern word in the first `size` of `bytes`, as
// numberValue does, in powers of eleven.
bool patternCode(const char* bytes, std::size_t size, std::uint32_t& code) {
  if (size == 0 || size > keyWidth) return false;
  const auto& weight = placeWeights<slotCount>[size];
  bool slots = true;
  code = 0;
#pragma GCC unroll 9
  for (std::size_t i = 0; i < keyWidth; ++i) {
    const std::uint32_t digit = static_cast<unsigned char>(bytes[i]) - std::uint32_t{'0'};
    const bool wildcard = bytes[i] == '?';
    slots &= digit <= 9 || wildcard || weight[i] == 0;
    code += (wildcard ? std::uint32_t{wildcardSlot} : digit) * weight[i];
  }
  return slots;
}

std::string testCaseName(int testCase) { return "test case " + std::to_string(testCase); }

// Reads `count` words, handing each to `take`. A word is read to at most
// ten bytes: the tenth already puts it outside the format. Gives the number
// of words the input no longer held, or -1 when `take` refused a word.
// `take` gets the word and the buffer it lies at the start of, whose bytes
// after it are those of earlier words, or zeros.
// The words are numbered from `first` + 1.
template <typename Take>
std::int64_t readList(Input& in, std::int32_t count, Take take, std::int32_t first = 0) {
  std::array<char, Input::wordRoom> bytes{};
  for (std::int32_t i = first; i < count; ++i) {
    const std::size_t size = in.readWord(bytes.data(), keyWidth + 1);
    if (size == 0) return count - i;
    if (!take(std::string_view(bytes.data(), size), i + 1)) return -1;
  }
  return 0;
}

// A stretch of a piece of the input that one thread reads.
struct Stretch {
  const char* begin;
  const char* end;  // just after whitespace, or where the input ends
  const char* bad;  // the first word outside the format, if any
  std::int32_t words;
};

// Hands each word of the stretch, in order, to take(word, size), up to the
// first that it refuses, which is outside the format.
// Stretches lie side by side, so the count is kept here, not in `stretch`,
// which another thread's stretch shares a cache line with.
template <typename Take>
void readStretch(Stretch& stretch, Take take) {
  const char* p = stretch.begin;
  const char* const end = stretch.end;
  std::int32_t words = 0;
  for (;; ++words) {
    while (p != end && isSpace(static_cast<unsigned char>(*p))) ++p;
    if (p == end) break;
    const char* const word = p;
#ifdef TASKS_SSE2
    // A word's end among its first 16 bytes, found at once; a longer word
    // is outside the format whatever its length. Bytes past `end` are
    // readable, but no part of the word.
    const auto length = static_cast<std::size_t>(
        std::countr_zero(Input::spaces(_mm_loadu_si128(reinterpret_cast<const __m128i*>(word)))));
    p = word + std::min(length, static_cast<std::size_t>(end - word));
#else
    while (p != end && !isSpace(static_cast<unsigned char>(*p))) ++p;
#endif
    if (!take(word, static_cast<std::size_t>(p - word))) {
      stretch.bad = word;
      break;
    }
  }
  stretch.words = words;
}

// The threads that read a long list: at most 16, since shorter stretches
// would not pay, and each thread that deals numbers keeps buckets of its
// own.
unsigned readers(const TestCase& words) { return std::clamp(words.threads, 1u, 16u); }

// A piece of a list is cut into up to this many stretches a thread, which
// the threads claim in turn: one that runs slower, or joins late, takes
// fewer.
constexpr unsigned stretchesPerReader = 4;

// Whether every word of `bytes` is in the format: 1 to 9 digits, and '?'
// too with `wildcards`. The same test as the readings', done apart, so that
// the next block is read ahead only where the reading surely goes on; with
// SSE2, 16 bytes at a time.
bool wordsInFormat(std::string_view bytes, bool wildcards) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::size_t length = 0;  // of the word at `p`, so far
#ifdef TASKS_SSE2
  std::uint32_t before = 0;  // which of the 16 bytes before are in words
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const std::uint32_t word = ~Input::spaces(v) & 0xffffu;
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    std::uint32_t allowed =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit)));
    if (wildcards) allowed |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('?'))));
    if ((word & ~allowed) != 0) return false;
    // Ten word bytes in a row, here or reaching back into the 16 before.
    const std::uint32_t x = before | word << 16;
    std::uint32_t run = x & x >> 1;
    run &= run >> 2;
    run &= run >> 4;
    if ((run & x >> 8 & x >> 9) != 0) return false;
    before = word;
  }
  length = static_cast<std::size_t>(std::countl_one(static_cast<std::uint16_t>(before)));
#endif
  for (; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (isSpace(c)) {
      length = 0;
    } else if (++length > keyWidth || !(isDigit(c) || (wildcards && c == '?'))) {
      return false;
    }
  }
  return true;
}

// A piece of a list read on threads: its bytes, cut after their last
// whole word, and whether the input ends there.
struct Piece {
  std::string_view bytes;
  bool inputEnds = false;
};

// The next piece of a list of which `left` words are still to come: empty
// where the list is too short to share, where the block's words are not
// all in the format and the piece needs more (the source is then read no
// further), or where one word fills it. A piece holds no more bytes than
// twice the words to come, and every word takes a byte and a separator at
// least: so no word past the list is in it.
Piece nextPiece(Input& in, std::int32_t left, bool wildcards) {
  if (left < sharedReading.fewest) return {};
  const std::size_t want = std::min(sharedReading.piece, 2 * static_cast<std::size_t>(left));
  if (in.buffered() < want && !wordsInFormat(in.ahead(in.buffered()), wildcards)) return {};
  Piece piece;
  {
    const Span span("read input");
    piece.bytes = in.ahead(want);
  }
  // A word cut by the piece's end waits for the next piece, but where the
  // input ends there, the last word is whole.
  piece.inputEnds = piece.bytes.size() < want;
  std::string_view& bytes = piece.bytes;
  while (!piece.inputEnds && !bytes.empty() && !isSpace(static_cast<unsigned char>(bytes.back())))
    bytes.remove_suffix(1);
  return piece;
}

// Cuts the piece into stretchesPerReader stretches a thread, fewer where
// they would be shorter than sharedReading.stretch bytes, but one a
// thread at least. Each starts where whitespace lies, so that a word goes
// with its start.
void cutIntoStretches(std::string_view piece, unsigned parts, std::vector<Stretch>& stretches) {
  stretches.resize(std::clamp<std::size_t>(piece.size() / std::max<std::size_t>(sharedReading.stretch, 1), parts,
                                           std::size_t{stretchesPerReader} * parts));
  const auto count = stretches.size();
  const char* from = piece.data();
  const char* const last = piece.data() + piece.size();
  for (std::size_t k = 0; k < count; ++k) {
    const char* to = k + 1 == count ? last : std::max(from, piece.data() + piece.size() * (k + 1) / count);
    while (to != last && !isSpace(static_cast<unsigned char>(*to))) ++to;
    stretches[k] = {from, to, nullptr, 0};
    from = to;
  }
}

// Whether the list surely goes on past the bytes in the block (a word
// takes two bytes at least, but the last), so that the next block can be
// read from the source while the piece is parsed: nothing is then read
// that the reading would not read next.
bool goesOnPastTheBlock(const Input& in, const Piece& piece, std::int32_t left) {
  if (piece.inputEnds) return false;
  const std::size_t cut = piece.bytes.size();
  const std::size_t after = in.buffered() - cut;
  return static_cast<std::size_t>(left) > (cut + 1) / 2 + (after + 1) / 2;
}

// Reads the words of a list of `count` on `parts` threads, a piece of the
// input at a time (nextPiece), cut into stretches that the threads claim
// in turn: take(lane, k, word, size) takes a word of stretch k on the
// thread of `lane` (0 to parts - 1: no two threads read with the same lane
// at once), and refuses one outside the format; then, on this thread,
// took(k, first, words) is told in order where each stretch's words stand
// in the list. The words are numbers, or patterns with `wildcards`. Gives
// the list's words read; the input then stands after them, before the
// piece too small to share, or at a word outside the format, for the usual
// reading to go on with.
template <typename Take, typename Took>
std::int32_t readOnThreads(Input& in, std::int32_t count, unsigned parts, bool wildcards, Take take, Took took) {
  std::vector<Stretch> stretches;
  std::int32_t done = 0;
  const Pool::Burst burst;
  for (Piece piece; !(piece = nextPiece(in, count - done, wildcards)).bytes.empty();) {
    cutIntoStretches(piece.bytes, parts, stretches);
    // The next block is read by the stretch read last, once every stretch
    // has found its words in the format, and the bytes after the piece
    // (a word cut short) are so too: the words' own checks, not a pass of
    // its own over the block.
    const bool readAhead = goesOnPastTheBlock(in, piece, count - done);
    const std::string_view after(piece.bytes.data() + piece.bytes.size(), in.buffered() - piece.bytes.size());
    if (readAhead) in.makeRoomAhead();
    const auto last = static_cast<unsigned>(stretches.size());
    std::atomic<unsigned> claimed{0};
    std::atomic<unsigned> reading{last};
    forEachPart("read words", parts, parts, [&](unsigned lane) {
      for (unsigned k; (k = claimed.fetch_add(1, std::memory_order_relaxed)) < last;) {
        readStretch(stretches[k],
                    [&take, lane, k](const char* word, std::size_t size) { return take(lane, k, word, size); });
        if (!readAhead || reading.fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
        const bool inFormat =
            std::all_of(stretches.begin(), stretches.end(), [](const Stretch& x) { return x.bad == nullptr; });
        const Span span("read ahead");
        if (inFormat && wordsInFormat(after, wildcards)) in.readAhead();
      }
    });
    for (unsigned k = 0; k < last; ++k) {
      took(k, done, stretches[k].words);
      done += stretches[k].words;
      if (stretches[k].bad != nullptr) {
        in.skipTo(stretches[k].bad);
        return done;
      }
    }
    in.skipTo(piece.bytes.data() + piece.bytes.size());
  }
  return done;
}

// Rejects the `k`-th word of its list, which is outside the format.
bool reject(Input& in, const TestCase& words, const char* item, std::int64_t k, std::string_view word, const char* what,
            Rejection& rejection) {
  rejection.line = in.line();
  rejection.why = testCaseName(words.index) + ", " + item + " " + std::to_string(k) + ": " +
                  quoted(word, word.size() > keyWidth && in.continues()) + what;
  return false;
}

// Reads the number words of the test case. False when one is outside the
// format (`rejection` says which).
bool readNumbers(Input& in, TestCase& words, Rejection& rejection) {
  const Span span(words.n >= traced ? "read numbers" : nullptr);
  words.numbers.clear();
  const bool deal = static_cast<std::size_t>(words.n) >= words.dealFrom;
  // What an earlier test case left goes too.
  if (deal || words.dealt) words.buckets.reset(numberBits, readers(words));
  words.dealt = deal;
  // Two loops, each with its own way to keep a number, so that the choice
  // is not made again for every number; the first after the numbers dealt
  // on every thread, when there are several.
  std::int32_t shared = 0;
  if (deal && words.threads > 1) {
    shared = readOnThreads(
        in, words.n, readers(words), false,
        [&words](unsigned lane, unsigned, const char* word, std::size_t size) {
          std::uint32_t x;
          if (!numberValue(word, size, x)) return false;
          words.buckets.put(x, lane);
          return true;
        },
        [](unsigned, std::int32_t, std::int32_t) {});
  }
  const auto readEach = [&](auto keep) {
    return readList(
        in, words.n,
        [&](std::string_view word, int k) {
          std::uint32_t x;
          if (!numberValue(word.data(), word.size(), x)) {
            return reject(in, words, "number", k, word, " is not a number of 1 to 9 digits", rejection);
          }
          keep(x);
          return true;
        },
        shared);
  };
  const std::int64_t missing = words.dealt ? readEach([&words](std::uint32_t x) { words.buckets.put(x); })
                                           : readEach([&words](std::uint32_t x) { words.numbers.push_back(x); });
  words.missingNumbers = static_cast<std::uint32_t>(std::max<std::int64_t>(missing, 0));
  return missing >= 0;
}

// Reads the first of `count` pattern codes into `words` on several threads,
// block by block, as long as enough are still to come: how many. Each
// stretch's codes first go to a list of its own (each in a cache line of
// its own, as its thread writes it a word), appended in order.
std::int32_t readPatternsOnThreads(Input& in, std::int32_t count, TestCase& words) {
  struct alignas(64) Codes {
    std::vector<std::uint32_t> list;
  };
  std::vector<Codes> codes(std::size_t{stretchesPerReader} * readers(words));
  return readOnThreads(
      in, count, readers(words), true,
      [&codes](unsigned, unsigned k, const char* word, std::size_t size) {
        std::uint32_t code;
        if (!patternCode(word, size, code)) return false;
        codes[k].list.push_back(code);
        return true;
      },
      [&](unsigned k, std::int32_t first, std::int32_t n) {
        const std::vector<std::uint32_t>& list = codes[k].list;
        for (std::int32_t j = 0; j < n; ++j) {
          words.patterns.push_back(std::uint64_t{list[static_cast<std::size_t>(j)]} << 32 |
                                   static_cast<std::uint32_t>(first + j));
        }
        codes[k].list.clear();
      });
}

}  // namespace

bool readPatterns(Input& in, std::int32_t budget, TestCase& words, Rejection& rejection) {
  const std::int32_t count = std::min(budget, words.m - words.patternsRead);
  const Span span(count >= traced ? "read patterns" : nullptr);
  words.patterns.clear();
  // Room ahead for as many as the batch claims, up to 2^17 (1 MiB): a
  // list grown by doubling is copied into new pages each time, on this
  // thread, while the others wait. Address space: a page of it is touched
  // only once a pattern is read into it.
  words.patterns.reserve(static_cast<std::size_t>(std::min(count, std::int32_t{1} << 17)));
  const std::int32_t shared =
      words.threads > 1 && count >= sharedReading.fewest ? readPatternsOnThreads(in, count, words) : 0;
  const std::int64_t missing = readList(
      in, count,
      [&](std::string_view word, int k) {
        std::uint32_t code;
        if (!patternCode(word.data(), word.size(), code)) {
          return reject(in, words, "pattern", std::int64_t{words.patternsRead} + k, word,
                        " is not a pattern of 1 to 9 digits and '?'", rejection);
        }
        words.patterns.push_back(std::uint64_t{code} << 32 | static_cast<std::uint32_t>(k - 1));
        return true;
      },
      shared);
  if (missing < 0) return false;
  words.patternsRead += count;
  words.missingPatterns = 0;
  if (missing > 0) {
    // The input has ended: every pattern still to come is missing, and
    // missing ones take no memory, so they all go with this batch.
    words.missingPatterns = static_cast<std::uint32_t>(missing + (words.m - words.patternsRead));
    words.patternsRead = words.m;
  }
  return true;
}

bool patternCode(std::string_view word, std::uint32_t& code) {
  std::array<char, keyWidth> bytes{};
  std::copy_n(word.begin(), std::min<std::size_t>(word.size(), keyWidth), bytes.begin());
  return patternCode(bytes.data(), word.size(), code);
}

namespace {

// Why the run ends at a count that cannot be read, for the warning; empty at
// a clean end of the input, where no word stands.
std::string whyUnread(const Integer& count) {
  if (count.text.empty()) return "";
  std::string why = quoted(count.text, count.more);
  if (count.result == Integer::outOfRange) return why + " is outside the signed 32-bit range";
  return why.append(" is not a number").append(markNote(count.text));
}

// The run ends at `count`, which cannot be read: says why in `stop`, with
// its line, unless the input just ended.
Reading endAt(Input& in, int testCase, const char* name, const Integer& count, Rejection& stop) {
  const std::string why = whyUnread(count);
  if (why.empty()) return Reading::ended;
  stop.line = in.line();
  stop.why = testCaseName(testCase) + ": the " + name + " " + why + "; the reading stops there";
  return Reading::ended;
}

}  // namespace

Reading readTestCase(Input& in, int testCase, TestCase& words, Rejection& rejection) {
  // A count that cannot be read ends the run, but a negative one is outside
  // the format only once both are read.
  const Integer n = in.readInt();
  if (n.result != Integer::read) return endAt(in, testCase, "number count", n, rejection);
  const Integer m = in.readInt();
  if (m.result != Integer::read && m.text.empty() && in.error() == 0) {
    // A lone count at the end of the input.
    rejection.line = in.line(m.lineEndsBefore);
    rejection.why = testCaseName(testCase) + ": the input ends after the number count " + quoted(n.text, n.more) +
                    "; it is not read as a test case";
    return Reading::ended;
  }
  if (m.result != Integer::read) return endAt(in, testCase, "pattern count", m, rejection);
  if (n.value < 0 || m.value < 0) {
    const bool first = n.value < 0;
    // The number count lies before the line ends that come ahead of the pattern count.
    rejection.line = in.line(first ? m.lineEndsBefore : 0);
    rejection.why = testCaseName(testCase) + (first ? ": the number count " : ": the pattern count ") +
                    quoted((first ? n : m).text, (first ? n : m).more) + " is negative";
    return Reading::rejected;
  }
  words.index = testCase;
  words.n = n.value;
  words.m = m.value;
  words.patternsRead = 0;
  words.answered = 0;
  words.patterns.clear();
  return readNumbers(in, words, rejection) ? Reading::testCase : Reading::rejected;
}

}  // namespace queries
