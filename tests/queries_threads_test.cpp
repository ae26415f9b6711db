// The pool of workers: every part run once, on however many workers; what a
// part throws, on any thread, thrown by the step; a step while another job
// is still out; the workers started once, or none when none can start.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "driver.h"
#include "run_text.h"
#include "threads.h"

namespace {

using namespace queries;

TEST(Threads, EveryPartRunsOnceWhateverTheThreadCount) {
  for (const unsigned threads : {0u, 1u, 2u, 3u, 8u, 33u}) {
    std::vector<std::atomic<int>> runs(threads);
    forEachThread("test", threads, [&runs](unsigned k) { ++runs[k]; });
    for (unsigned k = 0; k < threads; ++k) EXPECT_EQ(runs[k], 1) << threads << " threads, part " << k;
  }
}

TEST(ThreadsDeathTest, ARunWhoseWorkersCannotStartDoesAllOnItsOwnThread) {
  // In a process of its own, where no worker has started yet and none can:
  // every step, the read-ahead's one-part jobs included, runs on the calling
  // thread, and the answers are the same. Under an emulator the test binary
  // cannot be started again (the host does not know its format), so the
  // process is a fork of this one, whose own pool is not started either:
  // each test runs in a process of its own.
#ifdef TASKS_EMULATED
  GTEST_FLAG_SET(death_test_style, "fast");
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
  EXPECT_EXIT(
      {
        startThread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
        std::string output;
        const auto onTwo = [](const Source& source, const Sink& sink) { return runQueries(source, sink, 2); };
        const Outcome outcome = runText(onTwo, "1 2\n5\n1 3\n", output);
        const bool right = outcome.status == 0 && output == "1\n1\n" && Pool::shared().workers() == 0;
        std::exit(right ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Threads, WorkersAreStartedOnceAndKept) {
  Pool& pool = Pool::shared();
  pool.reserve(3);
  const unsigned workers = pool.workers();
  EXPECT_GE(workers, 2u);
  forEachThread("test", 3, [](unsigned) {});
  forEachThread("test", 2, [](unsigned) {});
  pool.reserve(3);
  EXPECT_EQ(pool.workers(), workers);  // no new ones for what there were enough for
}

// Holds every part until `parts` have begun, so that each runs on a thread
// of its own; false when they did not all begin (too few workers).
class Barrier {
 public:
  explicit Barrier(unsigned parts) : left_(parts) {}
  bool arrive() {
    std::unique_lock lock(mutex_);
    if (--left_ == 0) all_.notify_all();
    return all_.wait_for(lock, std::chrono::seconds(10), [this] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  unsigned left_;
};

TEST(Threads, AWorkerAsleepOrSpinningTakesTheNextStep) {
  // Parts that wait for each other need a second thread: the worker is
  // woken after a pause long past its spin, and found spinning right after
  // a step.
  Pool::shared().reserve(2);
  if (Pool::shared().workers() == 0) GTEST_SKIP() << "no worker could be started";
  for (const int pause : {20, 0, 0, 20}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    Barrier barrier(2);
    forEachThread("test", 2, [&](unsigned) { EXPECT_TRUE(barrier.arrive()) << "after a pause of " << pause << " ms"; });
  }
}

TEST(Threads, WhatAPartThrowsOnAWorkerIsThrownByTheStep) {
  constexpr unsigned threads = 3;
  Pool::shared().reserve(threads);
  if (Pool::shared().workers() + 1 < threads) GTEST_SKIP() << "too few workers could be started";
  const std::thread::id caller = std::this_thread::get_id();
  for (const bool allocation : {true, false}) {
    Barrier barrier(threads);
    std::atomic<int> onWorkers{0};
    const auto step = [&] {
      forEachThread("test", threads, [&](unsigned) {
        ASSERT_TRUE(barrier.arrive());
        if (std::this_thread::get_id() == caller) return;
        if (++onWorkers == 1) {
          if (allocation) throw std::bad_alloc();
          throw std::runtime_error("part");
        }
      });
    };
    if (allocation) {
      EXPECT_THROW(step(), std::bad_alloc);
    } else {
      EXPECT_THROW(step(), std::runtime_error);
    }
    EXPECT_GE(onWorkers, 2);  // the other parts still ran to their end
  }
  // And on the calling thread.
  EXPECT_THROW(forEachThread("test", threads,
                             [&](unsigned k) {
                               if (k == 0) throw std::bad_alloc();
                             }),
               std::bad_alloc);
  // The pool works on after errors.
  std::atomic<int> runs{0};
  forEachThread("test", threads, [&runs](unsigned) { ++runs; });
  EXPECT_EQ(runs, 3);
}

TEST(Threads, AStepWhileAnotherJobIsOut) {
  // A job started and not yet finished, as the read-ahead counting is,
  // holds one worker; steps meanwhile get done by the others and the
  // calling thread, and the job's part is done once, here if no worker
  // took it.
  Pool& pool = Pool::shared();
  pool.reserve(2);
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> background{0};
    auto count = [&background](unsigned) { ++background; };
    Job job("test", 1, count);
    pool.start(job);
    std::vector<std::atomic<int>> runs(4);
    forEachThread("test", 4, [&runs](unsigned k) { ++runs[k]; });
    pool.finish(job);
    EXPECT_EQ(background, 1);
    for (const auto& r : runs) EXPECT_EQ(r, 1);
  }
}

TEST(Threads, JobsFromSeveralThreadsAtOnce) {
  // Two and three callers hand steps to one pool at once (as tests and
  // fuzzers may): each step's parts are all done, each once, and every
  // caller asleep while the workers do its parts is woken when they are
  // done.
  for (const int count : {2, 3}) {
    std::vector<std::thread> callers;
    callers.reserve(static_cast<std::size_t>(count));
    std::atomic<int> wrong{0};
    for (int c = 0; c < count; ++c) {
      callers.emplace_back([&wrong, c] {
        for (int round = 0; round < 300; ++round) {
          // Some parts last past the spin, so that callers sleep too, and
          // the caller that sleeps first is not the first whose step ends.
          const auto pause = std::chrono::microseconds(round % 3 == 0 ? 500 + 1000 * (2 - c) : 0);
          std::vector<std::atomic<int>> runs(3);
          forEachThread("test", 3, [&runs, pause](unsigned k) {
            if (k > 0) std::this_thread::sleep_for(pause);
            ++runs[k];
          });
          for (const auto& r : runs) wrong += r != 1;
        }
      });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(wrong, 0) << count << " callers";
  }
}

TEST(Threads, IdleWorkersSleep) {
  // Once the steps are done, every worker goes to sleep after its spin,
  // rather than spinning on for work that is not there.
  Pool::shared().reserve(3);
  if (Pool::shared().workers() == 0) GTEST_SKIP() << "no worker could be started";
  for (int round = 0; round < 20; ++round) forEachThread("test", 3, [](unsigned) {});
  bool asleep = false;
  for (int wait = 0; wait < 200 && !asleep; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    asleep = Pool::shared().asleep() == Pool::shared().workers();
  }
  EXPECT_TRUE(asleep) << Pool::shared().asleep() << " of " << Pool::shared().workers() << " workers asleep";
}

}  // namespace
