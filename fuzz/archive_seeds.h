#pragma once

// The archive seeds of the corpus builder: each record behind the byte that picks what
// archive_fuzz.cpp loads from it.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "support/handle_kinds.h"
#include "support/object_graph.h"
#include "support/round_trip.h"

namespace archive_seeds {

struct seed_t {
    std::string name;
    std::string bytes;
};

// The picking byte of a handle kind, or of the object graph one past them.
template <class T>
char kind_byte() {
    if constexpr (std::is_same_v<T, object_graph::graph_t>)
        return static_cast<char>(handle_kinds::all::size);
    else
        return static_cast<char>(handle_kinds::all::index_of(typeid(T)));
}

// Names the seed in the error of a record that cannot be written.
template <class T>
seed_t seed(std::string name, const T& value) {
    try {
        return {name, kind_byte<T>() + archive_bytes::saved(value)};
    } catch (const std::exception& error) {
        throw std::runtime_error("archive seed " + name + ": " + error.what());
    }
}

struct default_instances_t {
    std::vector<seed_t> seeds;
    // The registered names whose default instance cannot be saved.
    std::vector<std::string> unsaved;
};

// The record of the default instance of every registered class, made as the default-instance
// test makes it; the empty handle of each kind.
default_instances_t default_instances();

// Populated graphs, built as the tests build them.
std::vector<seed_t> populated_graphs();

}  // namespace archive_seeds
