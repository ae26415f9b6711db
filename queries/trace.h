// A timeline of a run, for builds with QUERIES_TRACE (the CMake option
// TASKS_TRACE, on in the bench preset): each step's start and end on each
// thread, written where the environment variable QUERIES_TRACE says, as
// Chrome trace events (JSON that Perfetto and chrome://tracing open).
// Without that option a span is nothing, and costs nothing.
// Cost: two clock reads and an atomic increment a span; memory: a fixed
// table of maxEvents events, nothing allocated while the run records.
// Tested by tests/queries_trace_test.cpp where the option is on (bench).
#pragma once

#ifdef QUERIES_TRACE
#include <chrono>
#endif

namespace queries {

#ifdef QUERIES_TRACE

namespace trace {

inline constexpr unsigned maxEvents = 1u << 16;  // later ones are dropped

// Records one finished span: its name (a literal) and when it began.
void record(const char* name, std::chrono::steady_clock::time_point begin);
// Writes what was recorded, if QUERIES_TRACE names a file, and starts over.
void write();
// Numbers the calling thread on the timeline: 0 for a run's own thread (the
// default), and 1 on for the pool's workers.
void setThread(unsigned number);

}  // namespace trace

// A step on the timeline, from its making to its end; none when `name` is
// null (a step too small to show).
class Span {
 public:
  explicit Span(const char* name)
      : name_(name),
        begin_(name != nullptr ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{}) {}
  ~Span() {
    if (name_ != nullptr) trace::record(name_, begin_);
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  const char* name_;
  std::chrono::steady_clock::time_point begin_;
};

#else

class Span {
 public:
  explicit Span(const char*) {}
};

namespace trace {
inline void write() {}
inline void setThread(unsigned) {}
}  // namespace trace

#endif

}  // namespace queries
