#pragma once

#include <type_traits>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

// Included after the headers of the member types, whose records the member list looks up here.
namespace ulvane::core {

template <class Self, class Base, class Part>
void member_handler_h<Self, Base, Part>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    if constexpr (!std::is_void_v<Part>) serialization::save_base_part<Part>(ar, *this);
    serialization::save_members(ar, static_cast<const Self&>(*this));
}

template <class Self, class Base, class Part>
void member_handler_h<Self, Base, Part>::load(serialization::input_archive_t& ar, std::uint32_t) {
    if constexpr (!std::is_void_v<Part>) serialization::load_base_part<Part>(ar, *this);
    serialization::load_members(ar, static_cast<Self&>(*this));
}

}  // namespace ulvane::core
