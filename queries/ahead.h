// Small test cases on two threads: while one thread counts a chunk of them
// pair by pair, the reading goes on into the next chunk; the answers are
// written in input order, a chunk at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "output.h"
#include "threads.h"
#include "words.h"

namespace queries {

// Whole small test cases, one after another: each one's numbers, sorted,
// and its patterns' key codes.
struct Chunk {
  struct Case {
    std::size_t firstNumber = 0, numbers = 0;  // in `numbers`
    std::size_t firstPattern = 0;              // in `codes`, up to the next case's first
    std::uint32_t missingNumbers = 0;          // zeros
    std::uint32_t missingPatterns = 0;         // after those present, each the code 0
  };
  std::vector<Case> cases;
  std::vector<std::uint32_t> numbers, codes;
  std::vector<std::int64_t> answers;  // of `codes`, once counted

  std::size_t words() const { return numbers.size() + codes.size(); }
  void clear();
  // Adds a test case whose words were all read, its numbers sorted, with
  // room for its answers; when memory runs out, adds nothing.
  void add(const TestCase& words);
};

// The small test cases of the run, read ahead of their answers: `reading`
// takes them as they are read, and once it holds enough, it is handed to a
// worker of the pool to count while `reading` starts over. Counted chunks
// are written before the next is handed over, so the answers stay in order.
class Ahead {
 public:
  Ahead() = default;
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;
  ~Ahead();

  // Takes a small test case, all its words read and its numbers sorted;
  // hands the test cases taken over once they hold `chunkWords` words.
  void add(const TestCase& words, Output& out, std::size_t chunkWords);
  // Writes the answers of every test case taken, counting those not yet
  // counted on up to `threads` threads.
  void finish(Output& out, unsigned threads);
  // The same when memory has run out: nothing is allocated, and the answers
  // not yet counted are counted one by one as they are written.
  void salvage(Output& out);

 private:
  void writeCounted(Output& out);
  // Waits until counted_ is counted.
  void awaitCounting();

  Chunk reading_, counted_;  // counted_: being counted by `counting_`, or counted
  struct CountChunk {        // the pool's job: counts counted_
    Ahead* ahead;
    void operator()(unsigned) const;
  } countChunk_{this};
  std::optional<Job> counting_;  // started, and not yet finished
};

}  // namespace queries
