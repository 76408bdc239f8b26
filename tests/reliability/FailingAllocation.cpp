// Replacement global operator new / delete for the reliability tests: plain
// malloc and free, with a per-thread switch that makes allocation fail.
#include "reliability/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local std::size_t t_spare = 0;

void* allocate(std::size_t n) {
    if (t_armed) {
        if (t_spare == 0) throw std::bad_alloc();
        --t_spare;
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace zeltest {

void failAllocationsAfter(std::size_t spare) noexcept {
    t_spare = spare;
    t_armed = true;
}

void allowAllocations() noexcept { t_armed = false; }

}  // namespace zeltest

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
