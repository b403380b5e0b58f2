#pragma once

#include <cstddef>
#include <limits>

// Within a budget's scope the global operator new throws std::bad_alloc once the scope has made
// more allocations than its budget, or would take more bytes in all than its budget of bytes, so
// that a load which asks for work or memory in proportion to a count it holds is refused as one
// that ran out of memory. Allocations while an exception unwinds the stack are not refused. The
// operators are replaced for the whole program that links this (the sanitizers then no longer
// tell new from malloc): the archive fuzz target and the serialization tests.
namespace ulvane::test {

class allocation_budget_t {
public:
    explicit allocation_budget_t(long allocations, std::size_t bytes = std::numeric_limits<std::size_t>::max());
    ~allocation_budget_t();
    allocation_budget_t(const allocation_budget_t&) = delete;
    allocation_budget_t& operator=(const allocation_budget_t&) = delete;
};

}  // namespace ulvane::test
