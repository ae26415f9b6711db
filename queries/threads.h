// Work on several threads: one pool of workers for the process, started
// the first time a run asks for them and kept to the end, to which every
// shared step hands its parts. The calling thread works too, so a step
// gets done on however few workers could be started, none included.
// Cost: a lock and a wake-up a part; no thread is started per step.
// A worker with nothing to do, and a caller waiting for the workers' parts,
// spin for a few tens of microseconds before they sleep, so that the next
// step, which mostly comes sooner, needs no wake-up through the kernel;
// during a burst of short jobs (a shared reading's blocks) they spin, and
// then yield, for up to a millisecond.
// Memory: per worker a stack of workerStack bytes; glibc's arenas are
// bounded to one, so that a worker adds no arena of its own; nothing is
// allocated to hand out a step.
// Tested by tests/queries_threads_test.cpp (errors of parts, jobs while
// others run, fewer workers than parts) and through every step on 1, 2, 3
// and 8 threads, under ThreadSanitizer in CI.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "trace.h"

namespace queries {

// One step's work: f(k) for every part k from 0 to parts - 1, each part
// run once, by whichever thread claims it first. `name` (a literal) names
// the step on a timeline.
class Job {
 public:
  template <typename F>
  Job(const char* name, unsigned parts, F& f)
      : name_(name), parts_(parts), f_(&f), call_([](void* g, unsigned k) { (*static_cast<F*>(g))(k); }) {}
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

 private:
  friend class Pool;
  const char* name_;
  unsigned parts_;
  void* f_;
  void (*call_)(void*, unsigned);
  // Under the pool's lock:
  unsigned claimed_ = 0;
  std::atomic<unsigned> done_{0};  // written under the lock; read by a spinning caller
  bool queued_ = false;
  std::exception_ptr error_;  // the first that a part threw
  Job* next_ = nullptr;       // in the pool's queue
};

class Pool {
 public:
  // The stack each worker gets: the deepest a step goes is the fill's
  // recursion, ten levels of a few hundred bytes, and the sorts' few
  // frames (measured on the bench's workloads: 7.4 KiB); the sanitizer
  // builds run every test in it.
  static constexpr std::size_t workerStack = std::size_t{256} << 10;

  // The process's pool.
  static Pool& shared();
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Starts workers until there are `threads - 1` of them beside the
  // calling thread, as many as can be: one that cannot be started for lack
  // of memory or of threads is not tried again for this count.
  void reserve(unsigned threads);
  // How many workers there are.
  unsigned workers();
  // How many workers sleep, waiting for work, for tests.
  unsigned asleep();
  // How many jobs were handed to the workers so far, for tests: a step
  // that runs on the calling thread alone hands none.
  std::uint64_t handedOut() const { return handedOut_.load(std::memory_order_relaxed); }

  // Hands the job's parts to the workers, and returns at once.
  void start(Job& job);
  // Runs here every part no worker has claimed, waits for the others, and
  // then throws what a part threw, if any. Every started job is finished.
  void finish(Job& job);

  // While one lasts, jobs follow each other closely: a thread that waits
  // for the next, or for a part, waits longer before it sleeps.
  class Burst {
   public:
    Burst() { shared().bursts_.fetch_add(1, std::memory_order_relaxed); }
    ~Burst() { shared().bursts_.fetch_sub(1, std::memory_order_relaxed); }
    Burst(const Burst&) = delete;
    Burst& operator=(const Burst&) = delete;
  };

 private:
  Pool() = default;
  static void* work(void* self);
  // Claims the next part of `job`, which has one left; unlocked meanwhile,
  // runs it; notes that it is done.
  void runPart(Job& job, std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;      // a job has a part to claim, or the pool stops
  std::condition_variable finished_;  // a part is done
  Job* first_ = nullptr;              // jobs with parts to claim, oldest first
  Job* last_ = nullptr;
  bool stopping_ = false;
  std::vector<pthread_t> workers_;
  std::atomic<unsigned> tried_{1};  // the most threads asked for so far
  unsigned started_ = 0;            // workers that have begun work()
  // Jobs in the queue, for workers that spin before they sleep; and the
  // workers asleep, whom start() wakes: one that spins needs no wake-up.
  std::atomic<unsigned> waitingJobs_{0};
  unsigned sleeping_ = 0;
  std::atomic<unsigned> bursts_{0};  // Burst objects alive
  std::atomic<std::uint64_t> handedOut_{0};
};

// Starts a worker: pthread_create, unless a test makes every start fail.
extern int (*startThread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Calls f(k) for k = 0 to parts - 1, on up to `threads` threads (the
// pool's workers and this one), and returns once all are done; throws what
// one of them threw. `name` names the step on a timeline.
template <typename F>
void forEachPart(const char* name, unsigned parts, unsigned threads, F f) {
  if (threads <= 1 || parts <= 1) {
    const Span span(name);
    for (unsigned k = 0; k < parts; ++k) f(k);
    return;
  }
  Pool& pool = Pool::shared();
  pool.reserve(threads);
  Job job(name, parts, f);
  pool.start(job);
  pool.finish(job);
}

// The same with a part a thread.
template <typename F>
void forEachThread(const char* name, unsigned threads, F f) {
  forEachPart(name, threads, threads, f);
}

}  // namespace queries
