// The queries benchmark: makes the seeded workloads (cached in a folder),
// runs queries and the I/O floor on each, in turns, five times after a
// warm-up, and prints the median wall times, the median of the five pairs'
// ratios (the machine's speed drifts, so each run is compared with its
// neighbour) and the peak resident memory of both. Given a CSV file, it
// then does the same for the scaling series and writes the figures there,
// for bench/chart.gp.
// Usage: run_bench QUERIES FLOOR CACHE_DIR [SCALING_CSV]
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

struct Figures {
  std::uintmax_t inputBytes;
  double queriesSeconds, floorSeconds, ratio;
  long queriesPeakKiB, floorPeakKiB;
};

// Makes the workload's input once, then runs both programs on it in turns.
Figures measure(const Workload& w, const std::filesystem::path& cache, const std::string& queries,
                const std::string& floor) {
  const std::filesystem::path dir = cache / w.name;
  std::filesystem::create_directories(dir);
  if (!std::filesystem::exists(dir / "queries.in")) {
    std::ofstream(dir / "queries.in", std::ios::binary) << makeInput(w);
    // A child's peak counts this process's memory up to its exec: give the
    // workload's back.
    malloc_trim(0);
  }
  runOnce(queries, dir);  // warm-up: the input in the page cache
  runOnce(floor, dir);
  std::vector<double> queriesTimes, floorTimes, ratios;
  Figures got{std::filesystem::file_size(dir / "queries.in"), 0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    const Measure q = runOnce(queries, dir);
    const Measure f = runOnce(floor, dir);
    queriesTimes.push_back(q.seconds);
    floorTimes.push_back(f.seconds);
    ratios.push_back(q.seconds / f.seconds);
    got.queriesPeakKiB = std::max(got.queriesPeakKiB, q.peakKiB);
    got.floorPeakKiB = std::max(got.floorPeakKiB, f.peakKiB);
  }
  got.queriesSeconds = medianOf(queriesTimes);
  got.floorSeconds = medianOf(floorTimes);
  got.ratio = medianOf(ratios);
  return got;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: run_bench QUERIES FLOOR CACHE_DIR [SCALING_CSV]\n");
    return 2;
  }
  const std::string queries = std::filesystem::absolute(argv[1]), floor = std::filesystem::absolute(argv[2]);
  const std::filesystem::path cache = argv[3];
  std::printf(
      "| workload | queries, median s | floor, median s | ratio, median of pairs | queries peak | floor peak |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Workload& w : workloads()) {
    const Figures f = measure(w, cache, queries, floor);
    std::printf("| %s | %.3f | %.3f | %.1f | %.1f MiB | %.1f MiB |\n", w.name, f.queriesSeconds, f.floorSeconds,
                f.ratio, static_cast<double>(f.queriesPeakKiB) / 1024, static_cast<double>(f.floorPeakKiB) / 1024);
    std::fflush(stdout);
  }
  if (argc == 4) return 0;
  std::ofstream csv(argv[4]);
  csv << "workload,numbers,patterns,input_bytes,queries_s,floor_s,ratio,queries_peak_kib,floor_peak_kib\n";
  for (const Workload& w : scalingWorkloads()) {
    const Figures f = measure(w, cache, queries, floor);
    csv << w.name << ',' << w.numbers << ',' << w.patterns << ',' << f.inputBytes << ',' << f.queriesSeconds << ','
        << f.floorSeconds << ',' << f.ratio << ',' << f.queriesPeakKiB << ',' << f.floorPeakKiB << '\n';
    std::printf("scaling %s: %ju bytes, queries %.3f s, floor %.3f s, ratio %.1f\n", w.name, f.inputBytes,
                f.queriesSeconds, f.floorSeconds, f.ratio);
    std::fflush(stdout);
  }
  return csv ? 0 : 1;
}
