// The robot-row program: which robots survive a common walk.
// A row scan gives every robot its nearest obstacle on each side, the
// commands reduce to the smallest and largest displacement, and a robot
// survives when that range keeps it strictly between its two obstacles.
// Both words are scanned as they stream by, never stored: cells past the row
// word are empty and commands past the command word step right.
// Cost: O(length of the row word + the commands read), whatever n and m
// claim. Memory: four integers a robot, and the input and output blocks.
// Tested by tests/korvane_test.cpp against a step-by-step simulation and
// the C library's own reading of the fields, and end to end.
#include "korvane.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane {

namespace {

// 64 bits, so that a position plus a shift never wraps, even at the top of
// the 32-bit range.
std::int64_t n = 0;  // cells in the row; index n is the boundary cell
std::int64_t m = 0;  // commands
std::vector<std::int64_t> robotsPositions, leftObstacle, rightObstacle;
std::vector<std::int64_t> ans;

// The row word, cell by cell as it comes in; the cells past n are read
// over, since the command word follows them. The robots' arrays start empty.
void scanRow(Input& in) {
  in.skipSpace();
  std::int64_t lastObstacle = -1;
  for (std::int64_t i = 0; in.continues(); ++i) {
    const int c = in.peek();
    in.skip();
    if (i >= n) continue;
    if (c == 'D') {
      robotsPositions.push_back(i);
      leftObstacle.push_back(lastObstacle);
    } else if (c == '#') {
      rightObstacle.resize(leftObstacle.size(), i);
      lastObstacle = i;
    }
  }
  rightObstacle.resize(leftObstacle.size(), n);  // the boundary cell
}

// The smallest and largest displacement of the first m commands. Nothing
// after them is read.
void sweepCommands(Input& in, std::int64_t& minShift, std::int64_t& maxShift) {
  minShift = maxShift = 0;
  if (m <= 0) return;
  in.skipSpace();
  std::int64_t shift = 0, j = 0;
  for (; j < m && in.continues(); ++j) {
    shift += in.peek() == 'L' ? -1 : 1;
    in.skip();
    minShift = std::min(minShift, shift);
    maxShift = std::max(maxShift, shift);
  }
  if (m > j) maxShift = std::max(maxShift, shift + (m - j));  // the rest step right
}

void putNumber(Output& out, std::int64_t x, char end) {
  std::array<char, 24> text;
  char* last = std::to_chars(text.data(), text.data() + text.size() - 1, x).ptr;
  *last++ = end;
  out.put(std::string_view(text.data(), static_cast<std::size_t>(last - text.data())));
}

// Reads a count into `into`. A count that cannot be read keeps its start
// value 0 and ends the reading (false); one outside 32 bits is outside the
// format (`outcome` says so).
bool readCount(Input& in, const char* name, std::int64_t& into, Outcome& outcome) {
  const Integer count = in.readInt();
  if (count.result == Integer::outOfRange) {
    outcome = {1, false,
               std::string("the ") + name + " " + quoted(count.text, count.more) + " is outside the 32-bit range"};
  }
  if (count.result != Integer::read) return false;
  into = count.value;
  return true;
}

}  // namespace

Outcome runKorvane(const Source& source, const Sink& sink) {
  Input in(source);
  Outcome outcome;
  n = m = 0;
  robotsPositions.clear();
  leftObstacle.clear();
  rightObstacle.clear();
  std::int64_t minShift = 0, maxShift = 0;
  if (readCount(in, "row length", n, outcome)) {
    if (n < 0) return {1, false, "the row length " + quoted(std::to_string(n)) + " is negative"};
    if (readCount(in, "command count", m, outcome)) {
      scanRow(in);
      sweepCommands(in, minShift, maxShift);
    }
  }
  if (outcome.status != 0) return outcome;
  // A file that gives nothing at all reads as empty; one that fails midway
  // would give a report on part of the row.
  if (in.error() != 0 && in.bytesRead() > 0) return {2, false, std::string("read error: ") + std::strerror(in.error())};

  ans.clear();
  for (std::size_t k = 0; k < robotsPositions.size(); ++k) {
    const std::int64_t p = robotsPositions[k];
    if (leftObstacle[k] < p + minShift && p + maxShift < rightObstacle[k]) ans.push_back(p + 1);
  }

  Output out(sink);
  putNumber(out, static_cast<std::int64_t>(ans.size()), '\n');
  for (std::size_t k = 0; k < ans.size(); ++k) putNumber(out, ans[k], k + 1 < ans.size() ? ' ' : '\n');
  out.flush();
  if (out.failed()) return {2, true, std::strerror(out.error())};
  return {};
}

}  // namespace korvane
