#pragma once

// Save and load bodies of the list holder; included by the .cpp files that instantiate reductions.
#include <cstdint>

#include "ulvane/core/entities/array_math_handler_h.h"
#include "ulvane/core/entities/handle_record.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::core::entities {

template <class Base, class A>
void abc_base_array_math_handler_h<Base, A>::save_record(serialization::output_archive_t& ar) const {
    serialization::save_class_version<abc_base_array_math_handler_h>(ar);
    serialization::save_base_part<Base>(ar, *this);
    serialization::save_value(ar, static_cast<std::uint64_t>(m_args.size()));
    for (const A& arg : m_args) serialization::save_handle(ar, arg);
}

template <class Base, class A>
void abc_base_array_math_handler_h<Base, A>::load_record(serialization::input_archive_t& ar) {
    serialization::load_class_version<abc_base_array_math_handler_h>(ar);
    serialization::load_base_part<Base>(ar, *this);
    // A handle record is at least a pointer id.
    m_args = serialization::load_each<A>(ar, serialization::load_count(ar, 4), serialization::load_entity_handle<A>);
}

}  // namespace ulvane::core::entities
