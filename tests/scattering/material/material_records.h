#pragma once

// Readers of the parts of material and unit-cell records, for the record tests.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "scattering/material/materials.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/serialization/archive.h"

namespace test_materials {

// Reads the opening of a handle record of a new object and checks the registered name: the
// handle's version, the pointer id, the name and the class's version.
template <class Handle, class Class>
void read_opening(ulvane::core::serialization::input_archive_t& ar, const std::string& name) {
    namespace sz = ulvane::core::serialization;
    sz::load_class_version<Handle>(ar);
    EXPECT_EQ(sz::load_value<std::uint32_t>(ar), 0x80000001u);
    std::string read_name;
    sz::load_string(ar, read_name);
    EXPECT_EQ(read_name, name);
    ar.class_version(sz::type_hash<Class>());
}

// The constrained-entity part, read into a scratch entity.
inline void read_constrained_part(ulvane::core::serialization::input_archive_t& ar) {
    amorphous_h scratch;
    scratch.ulvane::core::entities::constrained_entity_i::load(ar, 0);
}

}  // namespace test_materials
