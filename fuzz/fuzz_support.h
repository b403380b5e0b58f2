#pragma once

// What every fuzz target shares: loading from bytes, and the round trip that catches a load which succeeds but builds a wrong object.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include "ulvane/core/serialization/archive.h"

namespace ulvane_fuzz {

namespace sz = ulvane::core::serialization;

// A broken promise: abort, so that libFuzzer keeps the input.
[[noreturn]] inline void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz fault: %s: %s\n", what, detail.c_str());
    std::abort();
}

template <class T, class Save>
std::string saved(const T& object, Save save) {
    std::ostringstream stream;
    {
        sz::output_archive_t ar(stream);
        save(ar, object);
    }
    return stream.str();
}

template <class T, class Load>
T loaded(const std::string& bytes, Load load) {
    std::istringstream stream(bytes);
    sz::input_archive_t ar(stream);
    T object;
    load(ar, object);
    return object;
}

// Loads a T from the bytes; refusing them with an exception is fine. What loaded must save, and
// its record must load again into an object that saves the same record. Unordered tables (an
// entity's constraints, an element's isotopes) save in their iteration order, which a load in
// record order may change (libstdc++ lists a map by bucket, newest entry first): such a record
// may move its entries, which keeps its size, and must come back after two more reloads.
template <class T, class Load, class Save>
void check_archive(std::string_view bytes, Load load, Save save) {
    T object;
    try {
        object = loaded<T>(std::string(bytes), load);
    } catch (const std::exception&) {
        return;
    }
    std::string first;
    try {
        first = saved(object, save);
    } catch (const std::exception&) {
        // Some classes cannot be saved at all (a geometry's record is not written).
        return;
    }
    try {
        const auto reload = [&](const std::string& record) { return saved(loaded<T>(record, load), save); };
        const std::string second = reload(first);
        if (second == first) return;
        if (second.size() != first.size() || reload(reload(second)) != second)
            fault("record changed by a reload", std::to_string(first.size()) + " bytes");
    } catch (const std::exception& error) {
        fault("a saved record does not load", error.what());
    }
}

}  // namespace ulvane_fuzz
