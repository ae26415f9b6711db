// Settings under which queries shares every test case's work out between
// threads, however small, for the tests that compare thread counts.
#pragma once

#include <cstddef>

#include "driver.h"
#include "fill.h"
#include "trie.h"
#include "words.h"

namespace queries {

// While the object lives, every test case's work is shared out between
// the threads, however small: the fills split at a depth of 1 to 3, the
// evaluations, the keys' sorts, small test cases read ahead `chunkWords`
// words at a time, and the numbers of a list of `dealtNumbers` or more
// read on every thread in pieces of `piece` bytes, cut into stretches of
// 8 bytes or more, up to four a thread.
struct SharedWork {
  FillThresholds savedFill = fillThresholds;
  ThreadLimits savedLimits = threadLimits;
  std::size_t savedBuild = sharedBuildFrom;
  SharedReading savedReading = sharedReading;
  SharedWork(int depth, std::size_t chunkWords, std::size_t dealtNumbers = 0, std::size_t piece = 40) {
    fillThresholds.shareFrom = 0;
    fillThresholds.splitDepth = depth;
    threadLimits = {chunkWords, 0, dealtNumbers, 0};
    sharedBuildFrom = 0;
    sharedReading = {piece, 1, 8};
  }
  ~SharedWork() {
    fillThresholds = savedFill;
    threadLimits = savedLimits;
    sharedBuildFrom = savedBuild;
    sharedReading = savedReading;
  }
};
constexpr unsigned threadCounts[] = {1, 2, 3, 8};

}  // namespace queries
