#pragma once

#include "ulvane/core/serialization/archive.h"

// Versioned base parts: inside a derived object's record, a base class B that has save and load
// operations of its own is written as B's class version (first occurrence only) followed by what
// B's own save writes. The call is qualified, so B's save runs even where a derived class
// overrides it.
namespace ulvane::core::serialization {

template <class B, class T>
void save_base_part(output_archive_t& ar, const T& object) {
    const B& base = object;
    base.B::save(ar, save_class_version<B>(ar));
}

template <class B, class T>
void load_base_part(input_archive_t& ar, T& object) {
    B& base = object;
    base.B::load(ar, load_class_version<B>(ar));
}

}  // namespace ulvane::core::serialization
