// The pool of workers: see threads.h.
#include "threads.h"

#include <malloc.h>
#include <sched.h>

#include <chrono>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace queries {

int (*startThread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = pthread_create;

namespace {

// How long a thread spins for what it waits for before it sleeps: longer
// than the calling thread takes between two steps that follow closely,
// short beside a step. In a burst, long enough for a block to be read
// between two jobs (about 10 us from the page cache, more under a tracer,
// or where the system is busy), yet short enough that a worker waiting for
// a slow pipe soon sleeps.
constexpr auto spinFor = std::chrono::microseconds(50);
constexpr auto spinInBurstFor = std::chrono::milliseconds(1);

void relax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Spins until `done()`, or for spinFor (spinInBurstFor while a burst of
// jobs goes on, as `bursts` counts them); whether done() was seen. Past
// spinFor the thread yields between looks, so that on fewer processors
// than threads the one being waited for gets to run.
template <typename Done>
bool spinUntil(Done done, const std::atomic<unsigned>& bursts) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + (bursts.load(std::memory_order_relaxed) != 0 ? spinInBurstFor : spinFor);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      relax();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > end) return done();
    if (now > start + spinFor) sched_yield();
  }
}

}  // namespace

Pool& Pool::shared() {
  // Made at the first call, never before main: its making allocates nothing.
  static Pool pool;
  return pool;
}

Pool::~Pool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (const pthread_t worker : workers_) pthread_join(worker, nullptr);
}

void Pool::reserve(unsigned threads) {
  if (threads <= tried_.load(std::memory_order_acquire)) return;  // as it is on every test case but the first
  const std::lock_guard lock(mutex_);
  if (threads <= tried_) return;
  tried_ = threads;
#ifdef M_ARENA_MAX
  // glibc gives each thread that allocates an arena of its own, 64 MiB of
  // address space each: with one for all, memory does not grow with the
  // workers (they allocate little, and rarely).
  mallopt(M_ARENA_MAX, 1);
#endif
  try {
    workers_.reserve(threads - 1);
  } catch (const std::bad_alloc&) {
    return;  // the run goes on with the workers it has
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  if (pthread_attr_setstacksize(&attributes, workerStack) == 0) {
    while (workers_.size() + 1 < threads) {
      pthread_t worker;
      if (startThread(&worker, &attributes, work, this) != 0) break;
      workers_.push_back(worker);  // reserved: cannot throw
    }
  }
  pthread_attr_destroy(&attributes);
}

unsigned Pool::workers() {
  const std::lock_guard lock(mutex_);
  return static_cast<unsigned>(workers_.size());
}

unsigned Pool::asleep() {
  const std::lock_guard lock(mutex_);
  return sleeping_;
}

void Pool::start(Job& job) {
  {
    const std::lock_guard lock(mutex_);
    if (job.parts_ == 0 || workers_.empty()) return;  // finish() does it all
    job.queued_ = true;
    (last_ != nullptr ? last_->next_ : first_) = &job;
    last_ = &job;
    waitingJobs_.fetch_add(1, std::memory_order_release);
    handedOut_.fetch_add(1, std::memory_order_relaxed);
    if (sleeping_ == 0) return;  // the workers spin, and see it
  }
  work_.notify_all();
}

void Pool::runPart(Job& job, std::unique_lock<std::mutex>& lock) {
  const unsigned part = job.claimed_++;
  if (job.claimed_ == job.parts_ && job.queued_) {
    // Every part claimed: out of the queue, a few jobs long at most.
    Job* before = nullptr;
    for (Job* j = first_; j != &job; j = j->next_) before = j;
    (before != nullptr ? before->next_ : first_) = job.next_;
    if (last_ == &job) last_ = before;
    job.next_ = nullptr;
    job.queued_ = false;
    waitingJobs_.fetch_sub(1, std::memory_order_relaxed);
  }
  lock.unlock();
  std::exception_ptr error;
  try {
    const Span span(job.name_);
    job.call_(job.f_, part);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  if (error && !job.error_) job.error_ = error;
  if (job.done_.fetch_add(1, std::memory_order_release) + 1 == job.parts_) finished_.notify_all();
}

void Pool::finish(Job& job) {
  std::unique_lock lock(mutex_);
  while (job.claimed_ < job.parts_) runPart(job, lock);
  if (job.done_ < job.parts_) {
    const Span span("wait");
    lock.unlock();
    spinUntil([&job] { return job.done_.load(std::memory_order_acquire) == job.parts_; }, bursts_);
    lock.lock();
    finished_.wait(lock, [&job] { return job.done_ == job.parts_; });
  }
  if (job.error_) std::rethrow_exception(job.error_);
}

void* Pool::work(void* self) {
  Pool& pool = *static_cast<Pool*>(self);
  std::unique_lock lock(pool.mutex_);
  trace::setThread(++pool.started_);
  for (;;) {
    if (!pool.stopping_ && pool.first_ == nullptr) {
      lock.unlock();
      spinUntil([&pool] { return pool.waitingJobs_.load(std::memory_order_acquire) != 0; }, pool.bursts_);
      lock.lock();
    }
    ++pool.sleeping_;
    pool.work_.wait(lock, [&pool] { return pool.stopping_ || pool.first_ != nullptr; });
    --pool.sleeping_;
    if (pool.stopping_) return nullptr;
    pool.runPart(*pool.first_, lock);
  }
}

}  // namespace queries
