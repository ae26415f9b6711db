// The timeline of a run: see trace.h.
#include "trace.h"

#ifdef QUERIES_TRACE

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace queries::trace {

namespace {

// Plain data, so that the table is zeros the program never touches but
// where it records.
struct Event {
  const char* name;
  unsigned thread;
  std::chrono::steady_clock::rep begin, end;  // since `start`
};

std::array<Event, maxEvents> events;
std::atomic<unsigned> recorded{0};
const auto start = std::chrono::steady_clock::now();

thread_local unsigned threadNumber = 0;

std::chrono::steady_clock::rep since(std::chrono::steady_clock::time_point t) { return (t - start).count(); }

long long microseconds(std::chrono::steady_clock::rep ticks) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::duration(ticks)).count();
}

}  // namespace

void record(const char* name, std::chrono::steady_clock::time_point begin) {
  const auto end = std::chrono::steady_clock::now();
  const unsigned k = recorded++;
  if (k < maxEvents) events[k] = {name, threadNumber, since(begin), since(end)};
}

void setThread(unsigned number) { threadNumber = number; }

void write() {
  const char* const path = std::getenv("QUERIES_TRACE");
  const unsigned n = std::min(recorded.exchange(0), maxEvents);
  if (path == nullptr || path[0] == '\0') return;
  std::FILE* const file = std::fopen(path, "w");
  if (file == nullptr) return;  // a timeline is no answer: nothing to report
  std::fprintf(file, "{\"displayTimeUnit\": \"ms\", \"traceEvents\": [\n");
  for (unsigned k = 0; k < n; ++k) {
    const Event& e = events[k];
    std::fprintf(file, "{\"name\": \"%s\", \"ph\": \"X\", \"pid\": 1, \"tid\": %u, \"ts\": %lld, \"dur\": %lld}%s\n",
                 e.name, e.thread, microseconds(e.begin), microseconds(e.end - e.begin), k + 1 < n ? "," : "");
  }
  std::fprintf(file, "]}\n");
  std::fclose(file);
}

}  // namespace queries::trace

#endif
