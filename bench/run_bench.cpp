// The queries benchmark: makes the seeded workloads (cached in a folder),
// and runs on each, in turns, five times after a warm-up: queries with its
// default thread count, queries --threads=1, the yardstick (a program that
// shares no code with queries: the least that reading the input and
// writing a line a pattern costs) and the I/O floor (queries' own reader
// and writer, nothing counted). It prints the median wall times, the
// medians of the pairs' ratios (the machine's speed drifts, so each run is
// compared with its neighbour) and the peak resident memory. Given a CSV
// file, it then does the same for the scaling series and writes the
// figures there, for bench/chart.gp.
// Usage: run_bench QUERIES YARDSTICK FLOOR CACHE_DIR [SCALING_CSV]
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

// Runs `program` (with `argument`, if any) in `dir` once; exits on
// failure, a benchmark of a broken run being worthless.
Measure runOnce(const std::string& program, const std::filesystem::path& dir, const char* argument = nullptr) {
  const auto begin = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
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

// The programs compared.
struct Programs {
  std::string queries, yardstick, floor;
};

struct Figures {
  std::uintmax_t inputBytes = 0;
  double queriesSeconds = 0, oneThreadSeconds = 0, yardstickSeconds = 0, floorSeconds = 0;
  double ratio = 0;           // queries against the yardstick
  double oneThreadRatio = 0;  // queries --threads=1 against the yardstick
  double speedup = 0;         // queries --threads=1 against queries
  double floorRatio = 0;      // queries against the floor
  long queriesPeakKiB = 0, oneThreadPeakKiB = 0;
};

// Makes the workload's input once, then runs the programs on it in turns.
Figures measure(const Workload& w, const std::filesystem::path& cache, const Programs& p) {
  const std::filesystem::path dir = cache / w.name;
  std::filesystem::create_directories(dir);
  if (!std::filesystem::exists(dir / "queries.in")) {
    std::ofstream(dir / "queries.in", std::ios::binary) << makeInput(w);
    // A child's peak counts this process's memory up to its exec: give the
    // workload's back.
    malloc_trim(0);
  }
  runOnce(p.queries, dir);  // warm-up: the input in the page cache
  std::vector<double> queries, oneThread, yardstick, floor, ratios, oneThreadRatios, speedups, floorRatios;
  Figures got;
  got.inputBytes = std::filesystem::file_size(dir / "queries.in");
  for (int i = 0; i < 5; ++i) {
    const Measure q = runOnce(p.queries, dir);
    const Measure one = runOnce(p.queries, dir, "--threads=1");
    const Measure y = runOnce(p.yardstick, dir);
    const Measure f = runOnce(p.floor, dir);
    queries.push_back(q.seconds);
    oneThread.push_back(one.seconds);
    yardstick.push_back(y.seconds);
    floor.push_back(f.seconds);
    ratios.push_back(q.seconds / y.seconds);
    oneThreadRatios.push_back(one.seconds / y.seconds);
    speedups.push_back(one.seconds / q.seconds);
    floorRatios.push_back(q.seconds / f.seconds);
    got.queriesPeakKiB = std::max(got.queriesPeakKiB, q.peakKiB);
    got.oneThreadPeakKiB = std::max(got.oneThreadPeakKiB, one.peakKiB);
  }
  got.queriesSeconds = medianOf(queries);
  got.oneThreadSeconds = medianOf(oneThread);
  got.yardstickSeconds = medianOf(yardstick);
  got.floorSeconds = medianOf(floor);
  got.ratio = medianOf(ratios);
  got.oneThreadRatio = medianOf(oneThreadRatios);
  got.speedup = medianOf(speedups);
  got.floorRatio = medianOf(floorRatios);
  return got;
}

double mebibytes(long kib) { return static_cast<double>(kib) / 1024; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: run_bench QUERIES YARDSTICK FLOOR CACHE_DIR [SCALING_CSV]\n");
    return 2;
  }
  const Programs p{std::filesystem::absolute(argv[1]), std::filesystem::absolute(argv[2]),
                   std::filesystem::absolute(argv[3])};
  const std::filesystem::path cache = argv[4];
  std::printf(
      "| workload | queries, s | --threads=1, s | yardstick, s | ratio | ratio, --threads=1 | speedup | ratio to "
      "the floor | peak | peak, --threads=1 |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Workload& w : workloads()) {
    const Figures f = measure(w, cache, p);
    std::printf("| %s | %.3f | %.3f | %.3f | %.1f | %.1f | %.2f | %.1f | %.1f MiB | %.1f MiB |\n", w.name,
                f.queriesSeconds, f.oneThreadSeconds, f.yardstickSeconds, f.ratio, f.oneThreadRatio, f.speedup,
                f.floorRatio, mebibytes(f.queriesPeakKiB), mebibytes(f.oneThreadPeakKiB));
    std::fflush(stdout);
  }
  if (argc == 5) return 0;
  std::ofstream csv(argv[5]);
  csv << "workload,numbers,patterns,input_bytes,queries_s,threads1_s,yardstick_s,floor_s,ratio,threads1_ratio,"
         "speedup,queries_peak_kib\n";
  for (const Workload& w : scalingWorkloads()) {
    const Figures f = measure(w, cache, p);
    csv << w.name << ',' << w.numbers << ',' << w.patterns << ',' << f.inputBytes << ',' << f.queriesSeconds << ','
        << f.oneThreadSeconds << ',' << f.yardstickSeconds << ',' << f.floorSeconds << ',' << f.ratio << ','
        << f.oneThreadRatio << ',' << f.speedup << ',' << f.queriesPeakKiB << '\n';
    std::printf(
        "scaling %s: %ju bytes, queries %.3f s, --threads=1 %.3f s, yardstick %.3f s, ratio %.1f, speedup %.2f\n",
        w.name, f.inputBytes, f.queriesSeconds, f.oneThreadSeconds, f.yardstickSeconds, f.ratio, f.speedup);
    std::fflush(stdout);
  }
  return csv ? 0 : 1;
}
