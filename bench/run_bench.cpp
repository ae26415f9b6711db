// The queries benchmark: makes the seeded workloads (cached in a folder),
// runs queries and the I/O floor on each, in turns, five times after a
// warm-up, and prints the median wall times, the median of the five pairs'
// ratios (the machine's speed drifts, so each run is compared with its
// neighbour) and the peak resident memory of both.
// Usage: run_bench QUERIES FLOOR CACHE_DIR
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "workload.h"

namespace {

struct Measure {
  double seconds;
  long peakKiB;
};

// Runs `program` in `dir` once; exits on failure, a benchmark of a broken
// run being worthless.
Measure runOnce(const std::string& program, const std::filesystem::path& dir) {
  const auto begin = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run_bench: %s failed in %s\n", program.c_str(), dir.c_str());
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: run_bench QUERIES FLOOR CACHE_DIR\n");
    return 2;
  }
  const std::string queries = std::filesystem::absolute(argv[1]), floor = std::filesystem::absolute(argv[2]);
  std::printf(
      "| workload | queries, median s | floor, median s | ratio, median of pairs | queries peak | floor peak |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Workload& w : workloads()) {
    const std::filesystem::path dir = std::filesystem::path(argv[3]) / w.name;
    std::filesystem::create_directories(dir);
    if (!std::filesystem::exists(dir / "queries.in")) {
      std::ofstream(dir / "queries.in", std::ios::binary) << makeInput(w);
      // A child's peak counts this process's memory up to its exec: give
      // the workload's back.
      malloc_trim(0);
    }
    runOnce(queries, dir);  // warm-up: the input in the page cache
    runOnce(floor, dir);
    std::vector<double> queriesTimes, floorTimes, ratios;
    long queriesPeak = 0, floorPeak = 0;
    for (int i = 0; i < 5; ++i) {
      const Measure q = runOnce(queries, dir);
      const Measure f = runOnce(floor, dir);
      queriesTimes.push_back(q.seconds);
      floorTimes.push_back(f.seconds);
      ratios.push_back(q.seconds / f.seconds);
      queriesPeak = std::max(queriesPeak, q.peakKiB);
      floorPeak = std::max(floorPeak, f.peakKiB);
    }
    std::printf("| %s | %.3f | %.3f | %.1f | %.1f MiB | %.1f MiB |\n", w.name, medianOf(queriesTimes),
                medianOf(floorTimes), medianOf(ratios), static_cast<double>(queriesPeak) / 1024,
                static_cast<double>(floorPeak) / 1024);
    std::fflush(stdout);
  }
}
