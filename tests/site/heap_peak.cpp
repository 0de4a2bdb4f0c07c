// Counting replacements of the global allocation functions, linked into the
// programs that measure the heap a piece of work holds (the site tests and
// the site benchmark) and into no other.
#include "site/heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

void note_allocation(void* block) {
  const size_t now = in_use += malloc_usable_size(block);
  size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

// Every form without an alignment is replaced, so that none of the library's
// (or a sanitizer's) is paired with these. They pair malloc with free, which
// GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  void* block = std::malloc(size ? size : 1);
  if (block) note_allocation(block);
  return block;
}
void* operator new(size_t size) {
  void* block = operator new(size, std::nothrow);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* block) noexcept {
  if (block) in_use -= malloc_usable_size(block);
  std::free(block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace welm::site::test {

size_t heap_peak_of(const std::function<void()>& work) {
  const size_t base = in_use.load();
  peak = base;
  work();
  const size_t top = peak.load();
  return top > base ? top - base : 0;
}

}  // namespace welm::site::test
