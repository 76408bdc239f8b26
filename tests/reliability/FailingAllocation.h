// A switch that makes the process's operator new throw std::bad_alloc, for
// tests of what operations leave behind when an allocation fails. The
// replacement operator new lives in FailingAllocation.cpp.
#pragma once

#include <cstddef>

namespace zeltest {

/// From now on, on this thread, the allocation after the next `spare` ones
/// throws std::bad_alloc, and so does every one after it until
/// allowAllocations().
void failAllocationsAfter(std::size_t spare) noexcept;
void allowAllocations() noexcept;

/// Fails allocations as above for its lifetime.
class AllocationFailure {
public:
    explicit AllocationFailure(std::size_t spare = 0) noexcept { failAllocationsAfter(spare); }
    ~AllocationFailure() { allowAllocations(); }
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace zeltest
