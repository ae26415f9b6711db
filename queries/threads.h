// Work on several threads: f(k) for each k below a thread count, one of
// them on the calling thread, which returns once all are done.
#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace queries {

// Calls f(k) for k = 0 to threads - 1, each on a thread of its own (k = 0
// on this one). A part whose thread cannot be started is done here. What a
// part throws is thrown here, once every part has ended.
template <typename F>
void forEachThread(unsigned threads, F f) {
  std::vector<std::exception_ptr> errors(threads);
  const auto part = [&](unsigned k) {
    try {
      f(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned k = 1; k < threads; ++k) {
      try {
        helpers.emplace_back(part, k);
      } catch (const std::system_error&) {
        part(k);
      }
    }
    if (threads > 0) part(0);
  }  // every helper joined
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace queries
