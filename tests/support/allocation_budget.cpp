#include "support/allocation_budget.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

namespace {

// Allocations and bytes left before operator new refuses; the largest values outside any budget's
// scope.
std::atomic<long> g_left{std::numeric_limits<long>::max()};
std::atomic<std::size_t> g_bytes_left{std::numeric_limits<std::size_t>::max()};

// Takes `size` bytes off what is left, unless fewer are left.
bool take_bytes(std::size_t size) {
    std::size_t left = g_bytes_left.load(std::memory_order_relaxed);
    do {
        if (size > left) return false;
    } while (!g_bytes_left.compare_exchange_weak(left, left - size, std::memory_order_relaxed));
    return true;
}

}  // namespace

namespace ulvane::test {

allocation_budget_t::allocation_budget_t(long allocations, std::size_t bytes) {
    g_left = allocations;
    g_bytes_left = bytes;
}

allocation_budget_t::~allocation_budget_t() {
    g_left = std::numeric_limits<long>::max();
    g_bytes_left = std::numeric_limits<std::size_t>::max();
}

}  // namespace ulvane::test

// Every form of new and delete that does not take an alignment, so that they all allocate alike.
void* operator new(std::size_t size) {
    const bool refused = g_left.fetch_sub(1, std::memory_order_relaxed) <= 0 || !take_bytes(size);
    if (refused && std::uncaught_exceptions() == 0) throw std::bad_alloc();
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
