/*
 * Implements the shape handle: it wraps an implementation, forwards form factor requests to it,
 * and gives the factories one common way to name what they make.
 */
#include "ulvane/scattering/shape/shape_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"
#include "ulvane/core/functor/functor_t.h"

namespace ulvane::scattering {

shape_t shape_t::make_from_handler(std::unique_ptr<shape::abc_shape_i> impl) { return shape_t(std::move(impl)); }

core::functor_t<std::complex<double>> shape_t::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                                 core::variable_t qz) const {
    return getp()->build_form_factor(std::move(qx), std::move(qy), std::move(qz));
}

shape_t make_named_shape(std::unique_ptr<shape::abc_shape_i> impl, std::string name, std::string notes) {
    // The handle takes ownership first, since the name and notes are set through it and impl is
    // null after the move.
    shape_t shape = shape_t::make_from_handler(std::move(impl));
    shape.set_name(std::move(name));
    shape.set_notes(std::move(notes));
    return shape;
}

}  // namespace ulvane::scattering

// Supplies what the header only declares, such as clone and the save and load functions.
ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::shape_t, ulvane::scattering::shape::abc_shape_i, CONSTRAINED, REFUSE,
                          save_shape_t, load_shape_t)
