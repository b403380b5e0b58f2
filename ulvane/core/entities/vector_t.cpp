/*
 * Builds, evaluates and serializes a three-component vector by handing each step to its parameters
 * in the fixed order x, y, z.
 */
#include "ulvane/core/entities/vector_t.h"

#include <utility>

#include "ulvane/core/serialization/archive.h"

namespace ulvane::core {

vector_t::vector_t(parameter_t x_, parameter_t y_, parameter_t z_)
    : x(std::move(x_)), y(std::move(y_)), z(std::move(z_)) {}

vector_t::vector_t(deep_copy_t, const vector_t& source)
    : x(deep_copy, source.x), y(deep_copy, source.y), z(deep_copy, source.z) {}

// Declaring a destructor suppresses the implicit moves, so moving a vector_t copies it and shares
// its parameters.
vector_t::~vector_t() = default;

std::array<double, 3> vector_t::values() const { return {operand_value(x), operand_value(y), operand_value(z)}; }

void vector_t::save(serialization::output_archive_t& ar) const {
    serialization::save_parameter_t(ar, x);
    serialization::save_parameter_t(ar, y);
    serialization::save_parameter_t(ar, z);
}

// Must mirror the order in save, since the records are read back by position.
void vector_t::load(serialization::input_archive_t& ar) {
    serialization::load_parameter_t(ar, x);
    serialization::load_parameter_t(ar, y);
    serialization::load_parameter_t(ar, z);
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_vector_t(output_archive_t& ar, const vector_t& vector) {
    save_class_version<vector_t>(ar);
    vector.save(ar);
}

void load_vector_t(input_archive_t& ar, vector_t& vector) {
    // Consumed before the components because save_vector_t writes it first; the layout read next
    // does not depend on it.
    load_class_version<vector_t>(ar);
    vector.load(ar);
}

}  // namespace ulvane::core::serialization
