#include "fuzz/allocation_budget.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

namespace {

// Allocations left before operator new refuses; the largest value outside any budget's scope.
std::atomic<long> g_left{std::numeric_limits<long>::max()};

}  // namespace

namespace ulvane_fuzz {

allocation_budget_t::allocation_budget_t(long allocations) { g_left = allocations; }

allocation_budget_t::~allocation_budget_t() { g_left = std::numeric_limits<long>::max(); }

}  // namespace ulvane_fuzz

// Every form of new and delete that does not take an alignment, so that they all allocate alike.
void* operator new(std::size_t size) {
    if (g_left.fetch_sub(1, std::memory_order_relaxed) <= 0 && std::uncaught_exceptions() == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

void operator delete(void* p) noexcept { std::free(p); }

void operator delete[](void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
