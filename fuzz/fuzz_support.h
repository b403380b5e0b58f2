#pragma once

// What every fuzz target shares: the fault that keeps an input, and the round trip that catches a
// load which succeeds but builds a wrong object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "support/allocation_budget.h"
#include "support/round_trip.h"

namespace ulvane_fuzz {

namespace sz = ulvane::core::serialization;

// The allocations one load may make: many times what the largest seed needs, and well inside
// libFuzzer's one-second budget for an input under the sanitizers. A record may ask for work in
// proportion to a count it holds (a stack's repetitions, a graded material's slices): that is the
// load's job, not a fault. The library flattens no sample into more than max_layer_records (10^5)
// layer records, but a fuzzed count below that still makes a load under the sanitizers take
// minutes; within the budget such an input is refused as a load that ran out of memory.
inline constexpr long load_allocations = 100000;

// A broken promise: abort, so that libFuzzer keeps the input.
[[noreturn]] inline void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz fault: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Whether two records hold the same bytes, perhaps in another order.
inline bool same_bytes_in_any_order(std::string a, std::string b) {
    std::ranges::sort(a);
    std::ranges::sort(b);
    return a == b;
}

enum class load_outcome_t { loaded, refused, over_budget };

// How `load` ends within the allocation budget: any exception but the budget's is a refusal.
template <class F>
load_outcome_t load_within_budget(F&& load) {
    try {
        const ulvane::test::allocation_budget_t budget(load_allocations);
        load();
        return load_outcome_t::loaded;
    } catch (const std::bad_alloc&) {
        return load_outcome_t::over_budget;
    } catch (const std::exception&) {
        return load_outcome_t::refused;
    }
}

// Loads a T from the bytes, through a seekable stream and through one that cannot seek, as a
// pipe serves them; refusing them with an exception is fine, but both must refuse, or both load
// objects that save the same record (unless one ran out of its allocation budget: a pipe makes a
// long list in growing runs, a few allocations more). What loaded must save, and its record must
// load again into an object that saves the same record. Unordered tables (an entity's
// constraints, an element's isotopes) save in their iteration order, which a load in record order
// may change (libstdc++ lists a map by bucket, newest entry first): such a record may move its
// entries, which keeps its size. Entries of plain values keep its bytes, in another order that
// may take many reloads to come back; entries that hold handles may renumber their pointer ids,
// and such a record must come back after two more reloads. The first loads have an allocation
// budget (a fuzzed repetition count may ask for up to 10^5 layer records); a record that loaded
// within it needs about as much again to reload.
template <class T>
void check_archive(std::string_view bytes) {
    const std::string input(bytes);
    T object;
    T piped;
    const load_outcome_t outcome = load_within_budget([&] { object = archive_bytes::loaded<T>(input); });
    const load_outcome_t piped_outcome =
        load_within_budget([&] { piped = archive_bytes::loaded_through_pipe<T>(input); });
    using enum load_outcome_t;
    if (outcome != over_budget && piped_outcome != over_budget && outcome != piped_outcome)
        fault(outcome == loaded ? "a pipe refuses what a seekable stream loads"
                                : "a pipe loads what a seekable stream refuses",
              std::to_string(input.size()) + " bytes");
    if (outcome != loaded) return;
    std::string first;
    try {
        first = archive_bytes::saved(object);
    } catch (const std::exception&) {
        // Some classes cannot be saved at all (a geometry's record is not written).
        return;
    }
    try {
        if (piped_outcome == loaded && archive_bytes::saved(piped) != first)
            fault("a pipe loads another object than a seekable stream", std::to_string(first.size()) + " bytes");
        const auto reload = [](const std::string& record) {
            return archive_bytes::saved(archive_bytes::loaded<T>(record));
        };
        const std::string second = reload(first);
        if (second == first) return;
        if (second.size() != first.size() ||
            (!same_bytes_in_any_order(first, second) && reload(reload(second)) != second))
            fault("record changed by a reload", std::to_string(first.size()) + " bytes");
    } catch (const std::exception& error) {
        fault("a saved record does not load", error.what());
    }
}

}  // namespace ulvane_fuzz
