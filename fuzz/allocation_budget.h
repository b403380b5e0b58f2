#pragma once

// A record may ask for work in proportion to a count it holds (a stack's repetitions, a graded
// material's slices): that is the load's job, not a fault. The library flattens no sample into more
// than max_layer_records (10^5) layer records, but a fuzzed count below that still makes a load
// under the sanitizers take minutes. Within a budget's scope the global operator new throws std::bad_alloc once the
// scope has made more allocations than its budget, so that such an input is refused as a load that ran out of memory.
// Allocations while an exception unwinds the stack are not refused. The operators are replaced for the whole program
// (the sanitizers then no longer tell new from malloc).

namespace ulvane_fuzz {

class allocation_budget_t {
public:
    explicit allocation_budget_t(long allocations);
    ~allocation_budget_t();
    allocation_budget_t(const allocation_budget_t&) = delete;
    allocation_budget_t& operator=(const allocation_budget_t&) = delete;
};

}  // namespace ulvane_fuzz
