#pragma once

// What every fuzz target shares: the fault that keeps an input, and the round trip that catches a
// load which succeeds but builds a wrong object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz/allocation_budget.h"
#include "support/round_trip.h"

namespace ulvane_fuzz {

namespace sz = ulvane::core::serialization;

// The allocations one load may make: many times what the largest seed needs, and well inside
// libFuzzer's one-second budget for an input under the sanitizers.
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

// Loads a T from the bytes; refusing them with an exception is fine. What loaded must save, and
// its record must load again into an object that saves the same record. Unordered tables (an
// entity's constraints, an element's isotopes) save in their iteration order, which a load in
// record order may change (libstdc++ lists a map by bucket, newest entry first): such a record
// may move its entries, which keeps its size. Entries of plain values keep its bytes, in another
// order that may take many reloads to come back; entries that hold handles may renumber their
// pointer ids, and such a record must come back after two more reloads. The first load has an
// allocation budget (a fuzzed repetition count may ask for up to 10^5 layer records); a record
// that loaded within it needs about as much again to reload.
template <class T>
void check_archive(std::string_view bytes) {
    T object;
    try {
        const allocation_budget_t budget(load_allocations);
        object = archive_bytes::loaded<T>(std::string(bytes));
    } catch (const std::exception&) {
        return;
    }
    std::string first;
    try {
        first = archive_bytes::saved(object);
    } catch (const std::exception&) {
        // Some classes cannot be saved at all (a geometry's record is not written).
        return;
    }
    try {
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
