#pragma once
// The heap a piece of work holds at its peak, as the site tests count it:
// their program replaces the allocation functions with counting ones.
#include <cstddef>
#include <functional>

namespace welm::site::test {

// The most heap in use at once while `work` ran, beyond what was in use
// before it; allocations of every thread count.
size_t heap_peak_of(const std::function<void()>& work);

}  // namespace welm::site::test
