// One run of the quotient program: four integers from a source of input
// bytes, the answer to a sink.
#pragma once

#include <cstdint>
#include <string>

#include "input.h"
#include "output.h"

namespace umbrix {

// How a run ended.
struct Outcome {
  int status = 0;                 // 0 done, 1 input outside the format, 2 a file could not be read or written
  bool aboutOutput = false;       // status 2: the output, not the input, failed
  std::string message;            // status 1 or 2: what is wrong, and where
  std::uint64_t line = 0;         // status 1: the line of the offending item
  std::string warning{};          // status 0: what the reading of the input file passed over, if anything
  std::uint64_t warningLine = 0;  // where, when it stopped early
  std::uint64_t cases = 0;        // the test cases answered
};

// Reads four integers and writes the answer: a fixed answer for the two
// fixed inputs (no line end), otherwise the product of third / first and
// fourth / second, wrapped to 32 bits, and a line end. Nothing after the
// fourth integer is read; on rejected input nothing is written.
Outcome runUmbrix(const Source& source, const Sink& sink);

}  // namespace umbrix
