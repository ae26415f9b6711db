// The robot-row program: which robots survive a common walk.
// A row scan gives every robot its nearest obstacle on each side, the
// commands reduce to the smallest and largest displacement, and a robot
// survives when that range keeps it strictly between its two obstacles.
// Both words are scanned as they stream by, never stored: cells past the row
// word are empty and commands past the command word step right.
// Cost: O(length of the row word + the commands read), whatever n and m
// claim. Memory: the robots and the obstacles that bound them as 16-bit
// gaps, at most 6 bytes a robot (3 words when every robot has two obstacles
// of its own), plus 6 bytes for each gap of 2^15 cells or more; and the
// input and output blocks.
// Tested by tests/korvane_test.cpp against a step-by-step simulation and
// the C library's own reading of the fields, and end to end.
#include "korvane.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <optional>

namespace korvane {

namespace {

// 64 bits, so that a position plus a shift never wraps, even at the top of
// the 32-bit range.
std::int64_t n = 0;  // cells in the row; index n is the boundary cell
std::int64_t m = 0;  // commands

// The row as events in row order: every robot, and the obstacles that bound
// a stretch holding robots (its leftObstacle and rightObstacle, each once).
// The row starts behind an obstacle at -1, and index n is one. An event is
// one word, its gap from the event before times 2, plus 1 for an obstacle;
// a gap of `escape` or more is the word for `escape` followed by the gap in
// two words. A deque grows without copying what it holds; it is made by
// the run, since even an empty one allocates, and nothing may before main.
std::optional<std::deque<std::uint16_t>> events;
std::int64_t lastEvent = -1;  // where the last event lies
std::uint64_t robots = 0;
constexpr std::uint32_t escape = 0x7fff;

void addEvent(std::int64_t at, bool obstacle) {
  const auto gap = static_cast<std::uint32_t>(at - lastEvent);  // at most n + 1 <= 2^31
  lastEvent = at;
  events->push_back(static_cast<std::uint16_t>(std::min(gap, escape) << 1 | obstacle));
  if (gap < escape) return;
  events->push_back(static_cast<std::uint16_t>(gap >> 16));
  events->push_back(static_cast<std::uint16_t>(gap & 0xffff));
}

// Reads the events back in order.
struct EventReader {
  std::size_t at = 0;
  std::int64_t position = -1;  // of the last event read
  bool obstacle = true;        // the last event read is an obstacle

  bool more() const { return at < events->size(); }
  void next() {
    const std::uint32_t word = (*events)[at++];
    std::uint32_t gap = word >> 1;
    if (gap == escape) {
      gap = std::uint32_t{(*events)[at]} << 16 | (*events)[at + 1];
      at += 2;
    }
    position += gap;
    obstacle = (word & 1) != 0;
  }
};

// The row word, cell by cell as it comes in; the cells past n are read
// over, since the command word follows them, and counted in `length`.
// False when the input ends before it.
bool scanRow(Input& in, std::int64_t& length) {
  length = 0;
  in.skipSpace();
  if (in.peek() < 0) return false;
  std::int64_t lastObstacle = -1;
  bool inStretch = false;  // a robot came after the last obstacle
  std::int64_t i = 0;
  for (; in.continues(); ++i) {
    const int c = in.peek();
    in.skip();
    if (i >= n) continue;
    if (c == 'D') {
      // The stretch's left bound, unless it already closed the stretch before.
      if (!inStretch && lastObstacle != lastEvent) addEvent(lastObstacle, true);
      addEvent(i, false);
      inStretch = true;
      ++robots;
    } else if (c == '#') {
      if (inStretch) addEvent(i, true);
      inStretch = false;
      lastObstacle = i;
    }
  }
  if (inStretch) addEvent(n, true);  // the boundary cell
  length = i;
  return true;
}

// The smallest and largest displacement of the first m commands. Nothing
// after them is read, and of a count of 0 or less, no more than the word's
// first byte; `length` is the commands the word holds, or m + 1 when it
// goes on past m (or past 0). False when the input ends before the command
// string.
bool sweepCommands(Input& in, std::int64_t& minShift, std::int64_t& maxShift, std::int64_t& length) {
  minShift = maxShift = 0;
  in.skipSpace();
  const bool present = in.peek() >= 0;
  length = present ? 1 : 0;
  if (m <= 0) return present;
  std::int64_t shift = 0, j = 0;
  for (; j < m && in.continues(); ++j) {
    shift += in.peek() == 'L' ? -1 : 1;
    in.skip();
    minShift = std::min(minShift, shift);
    maxShift = std::max(maxShift, shift);
  }
  if (m > j) maxShift = std::max(maxShift, shift + (m - j));  // the rest step right
  length = j == m && in.continues() ? m + 1 : j;
  return present;
}

// Calls survivor(p) for every robot p, in row order, whose walk stays
// strictly between its two obstacles.
template <typename Survivor>
void forEachSurvivor(std::int64_t minShift, std::int64_t maxShift, Survivor survivor) {
  EventReader robot;
  std::int64_t leftObstacle = -1;
  while (robot.more()) {
    robot.next();
    if (robot.obstacle) {
      leftObstacle = robot.position;
      continue;
    }
    // The first robot of a stretch: its right bound lies after its robots.
    EventReader bound = robot;
    while (!bound.obstacle) bound.next();
    const std::int64_t rightObstacle = bound.position;
    for (; !robot.obstacle; robot.next()) {
      const std::int64_t p = robot.position;
      if (leftObstacle < p + minShift && p + maxShift < rightObstacle) survivor(p);
    }
    leftObstacle = rightObstacle;
  }
}

void putNumber(Output& out, std::int64_t x, char end) {
  std::array<char, 24> text;
  char* last = std::to_chars(text.data(), text.data() + text.size() - 1, x).ptr;
  *last++ = end;
  out.put(std::string_view(text.data(), static_cast<std::size_t>(last - text.data())));
}

// A warning at `line`, unless there is one already: the first place the
// input looks amiss is the one said.
void warn(const std::string& why, std::uint64_t line, Outcome& outcome) {
  if (!outcome.warning.empty()) return;
  outcome.warning = "warning: " + why;
  outcome.warningLine = line;
}

// The warning where the input ends before `field`.
void warnOfEnd(Input& in, const std::string& field, Outcome& outcome, std::uint64_t back = 0) {
  warn("the input ends before " + field, in.line(back), outcome);
}

// "1 cell", "2 cells".
std::string counted(std::int64_t k, const char* what) { return std::to_string(k) + " " + what + (k == 1 ? "" : "s"); }

// The warnings where a word's length is not its count: what the reading
// made of the cells or the commands missing or left over.
void warnOfRow(Input& in, std::int64_t length, Outcome& outcome) {
  if (length == n) return;
  const std::string why = "the row is " + counted(length, "cell") + " long, not " + std::to_string(n);
  warn(why + (length < n ? "; read with " + counted(n - length, "empty cell") + " after it"
                         : "; read without its last " + counted(length - n, "cell")),
       in.line(), outcome);
}
void warnOfCommands(Input& in, std::int64_t length, Outcome& outcome) {
  if (m <= 0 && length > 0) {
    warn("the command count is " + std::to_string(m) + ", yet a command string follows; read without it", in.line(),
         outcome);
  } else if (length > m) {
    warn("the command string is longer than " + counted(m, "command") + "; read without the rest", in.line(), outcome);
  } else if (length < m) {
    warn("the command string is " + counted(length, "command") + " long, not " + std::to_string(m) + "; read with " +
             counted(m - length, "right step") + " after it",
         in.line(), outcome);
  }
}

// Reads a count into `into`. A count that cannot be read keeps its start
// value 0 and ends the reading (false), with a warning where a word stands
// there; one outside 32 bits is outside the format (`outcome` says so).
bool readCount(Input& in, const char* name, std::int64_t& into, Integer& count, Outcome& outcome) {
  count = in.readInt();
  if (count.result == Integer::outOfRange) {
    outcome = {
        1, false,
        std::string("the ") + name + " " + quoted(count.text, count.more) + " is outside the signed 32-bit range",
        in.line()};
  } else if (count.result == Integer::noDigits && !count.text.empty()) {
    const std::string why = quoted(count.text, count.more) + " is not a number" + std::string(markNote(count.text));
    warn(std::string("the ") + name + " " + why + "; it and every field after it read as empty", in.line(), outcome);
  }
  if (count.result != Integer::read) return false;
  into = count.value;
  return true;
}

Outcome run(const Source& source, const Sink& sink, bool strict) {
  Input in(source);
  Outcome outcome;
  n = m = 0;
  lastEvent = -1;
  robots = 0;
  std::int64_t minShift = 0, maxShift = 0, rowLength = 0, commands = 0;
  try {
    events.emplace();
    Integer first, second;
    // Where the input ends before a field, it and every field after it
    // read as empty, and a warning says so; a read error is said below.
    if (!readCount(in, "row length", n, first, outcome)) {
      if (first.text.empty() && in.error() == 0) warnOfEnd(in, "the row length; every field reads as empty", outcome);
    } else if (n < 0) {
      return {1, false, "the row length " + quoted(std::to_string(n)) + " is negative", in.line()};
    } else if (!readCount(in, "command count", m, second, outcome)) {
      if (second.text.empty() && in.error() == 0) {
        warnOfEnd(in, "the command count; it and every field after it read as empty", outcome, second.lineEndsBefore);
      }
    } else if (!scanRow(in, rowLength)) {
      if (in.error() == 0) warnOfEnd(in, "the row; it and the command string read as empty", outcome);
    } else if (warnOfRow(in, rowLength, outcome); !sweepCommands(in, minShift, maxShift, commands)) {
      if (in.error() == 0) warnOfEnd(in, "the command string; it reads as empty", outcome);
    } else {
      warnOfCommands(in, commands, outcome);
    }
  } catch (const std::bad_alloc&) {
    return {2, false, "out of memory after " + std::to_string(robots) + " robots"};
  }
  if (outcome.status != 0) return outcome;
  // A file that gives nothing at all reads as empty; one that fails midway
  // would give a report on part of the row.
  if (in.error() != 0 && in.bytesRead() > 0) return {2, false, std::string("read error: ") + std::strerror(in.error())};
  if (in.error() != 0 && strict) return {2, false, std::strerror(in.error())};
  if (in.error() != 0) outcome.warning = std::string(std::strerror(in.error())) + " (read as empty)";
  // With `strict`, a warning is an error where it stands, and no report is
  // written.
  if (strict && outcome.warning.starts_with("warning: ")) {
    return {1, false, outcome.warning.substr(9), outcome.warningLine};
  }

  std::int64_t survivors = 0;
  forEachSurvivor(minShift, maxShift, [&](std::int64_t) { ++survivors; });
  Output out(sink);
  putNumber(out, survivors, '\n');
  forEachSurvivor(minShift, maxShift, [&](std::int64_t p) { putNumber(out, p + 1, --survivors > 0 ? ' ' : '\n'); });
  out.flush();
  if (out.failed()) return {2, true, std::strerror(out.error())};
  return outcome;
}

}  // namespace

Outcome runKorvane(const Source& source, const Sink& sink, bool strict) {
  try {
    Outcome outcome = run(source, sink, strict);
    outcome.cases = outcome.status == 0 ? 1 : 0;  // one task an input
    return outcome;
  } catch (const std::bad_alloc&) {
    return {2, false, "out of memory"};  // short: no allocation
  }
}

}  // namespace korvane
