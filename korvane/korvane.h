// One run of the robot-row program: the four fields from a source of input
// bytes, the report to a sink.
#pragma once

#include <cstdint>
#include <string>

#include "input.h"
#include "output.h"

namespace korvane {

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

// Reads n, m, the row and the commands as "%d%d%s%s" reads them and writes
// the report: the survivor count, then their cell numbers if any. With
// `strict`, every warning is an error where it stands: status 1 (2 for an
// input that cannot be read), and no report.
Outcome runKorvane(const Source& source, const Sink& sink, bool strict = false);

}  // namespace korvane
