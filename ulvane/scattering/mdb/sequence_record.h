#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ulvane/core/serialization/archive.h"

// Sequences of records in the database's archives: a u64 count, then each element's record.
// For the .cpp files that write them; the archive header is heavy.
namespace ulvane::scattering::mdb {

template <class T, class SaveItem>
void save_sequence(core::serialization::output_archive_t& ar, const std::vector<T>& items, SaveItem save_item) {
    core::serialization::save_value(ar, static_cast<std::uint64_t>(items.size()));
    for (const T& item : items) save_item(ar, item);
}

// Refuses a count the rest of the stream cannot hold at min_item_bytes an element, and replaces
// `items` only when every element has been read.
template <class T, class LoadItem>
void load_sequence(core::serialization::input_archive_t& ar, std::vector<T>& items, std::uint64_t min_item_bytes,
                   LoadItem load_item) {
    items = core::serialization::load_each<T>(ar, core::serialization::load_count(ar, min_item_bytes), load_item);
}

}  // namespace ulvane::scattering::mdb
