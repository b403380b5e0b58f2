#pragma once

#include <any>
#include <cstddef>
#include <span>
#include <typeinfo>

#include "ulvane/core/serialization/archive_fwd.h"

// Handles held as type-erased values: for each handle type H, the converters that store a
// handle into a std::any, write and read the handle held by one, and reach it. A consumer picks
// the row whose type (or hash) matches the type that its value holds. The table lists the handle
// types of every subsystem, so it sits above them all.
namespace ulvane::registry {

struct any_converter_t {
    const std::type_info* type;
    std::size_t hash;
    // `handle` points to an H; the destination then holds a copy sharing its implementation.
    void (*to_any)(const void* handle, std::any* destination);
    // Throws std::bad_any_cast, writing nothing, unless the source holds an H.
    void (*save_any)(core::serialization::output_archive_t& ar, const std::any* source);
    // The destination holds an H afterwards, read from the archive.
    void (*load_any)(core::serialization::input_archive_t& ar, std::any* destination);
    // Throws std::bad_any_cast unless the value holds an H; returns that H's address.
    void* (*get_from_any)(std::any* value);
};

// The rows in table order; built once, during static initialisation.
std::span<const any_converter_t> any_converters();

}  // namespace ulvane::registry
