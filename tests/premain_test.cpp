// Nothing of the three programs allocates before main: there, a failing
// allocation could only end the process with an abort. A plain program, not
// a GoogleTest one, whose own registrations would allocate before main.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "driver.h"
#include "korvane.h"
#include "umbrix.h"

namespace {
long allocationsBeforeMain = 0;
bool inMain = false;
}  // namespace

void* operator new(std::size_t size) {
  if (!inMain) ++allocationsBeforeMain;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Each program's objects linked in, with their static ones.
void* volatile entries[] = {reinterpret_cast<void*>(&queries::runQueries),
                            reinterpret_cast<void*>(&korvane::runKorvane), reinterpret_cast<void*>(&umbrix::runUmbrix)};

int main() {
  inMain = true;
  if (allocationsBeforeMain == 0) return 0;
  std::printf("%ld allocations before main\n", allocationsBeforeMain);
  return 1;
}
