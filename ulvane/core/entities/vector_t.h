#pragma once

#include <array>

#include "ulvane/core/entities/deep_copy.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

// Three parameters x, y, z: a vector quantity that can be fitted component by component, such as
// the external magnetic field of the polarised calculators. The ordinary copy shares the three
// parameters; the deep_copy constructor copies each by the parameter copy rule.
class vector_t {
public:
    vector_t() = default;
    vector_t(parameter_t x_, parameter_t y_, parameter_t z_);
    vector_t(deep_copy_t, const vector_t& source);
    virtual ~vector_t();

    // The three values at the current variables (object_impl_exc for an empty component).
    std::array<double, 3> values() const;

    // x, y, z as parameter handle records.
    void save(serialization::output_archive_t& ar) const;
    void load(serialization::input_archive_t& ar);

    parameter_t x;
    parameter_t y;
    parameter_t z;
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

// The class version of vector_t at its first occurrence, then x, y, z.
void save_vector_t(output_archive_t& ar, const vector_t& vector);
void load_vector_t(input_archive_t& ar, vector_t& vector);

template <>
struct record_of<vector_t> : record_by<save_vector_t, load_vector_t> {};

}  // namespace ulvane::core::serialization
