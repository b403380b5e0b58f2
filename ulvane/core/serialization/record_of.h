#pragma once

#include <cstdint>

#include "ulvane/core/serialization/archive_fwd.h"

// The record of a type that a member list or a list of records holds, named once beside the
// type's own save and load functions:
//
//   template <>
//   struct record_of<model_t> : record_by<save_model_t, load_model_t> {};
//
// serialization/member_records.h turns every such type into its `save_record` / `load_record`
// and a std::vector of it into a counted list.
namespace ulvane::core::serialization {

// No record: the primary template is empty.
template <class T>
struct record_of {};

// `MinBytes` is the fewest bytes one record takes (a handle record is at least its pointer id),
// so that a list refuses a count the rest of the stream cannot hold.
template <auto Save, auto Load, std::uint64_t MinBytes = 4>
struct record_by {
    static constexpr auto save = Save;
    static constexpr auto load = Load;
    static constexpr std::uint64_t min_bytes = MinBytes;
};

template <class T>
concept has_record = requires {
    record_of<T>::save;
};

}  // namespace ulvane::core::serialization
