#include "ulvane/scattering/shape/shape_t.h"

#include <utility>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::shape::abc_shape_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::shape::abc_shape_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::shape::abc_shape_i>;

namespace ulvane::scattering {

shape_t shape_t::make_from_handler(std::unique_ptr<shape::abc_shape_i> impl) { return shape_t(std::move(impl)); }

shape_t* shape_t::clone() const {
    if (empty()) core::throw_object_impl_exc(__FILE__, "clone", __LINE__);
    return new shape_t(core::deep_copy, *this);
}

core::functor_t<std::complex<double>> shape_t::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                                 core::variable_t qz) const {
    return getp()->build_form_factor(std::move(qx), std::move(qy), std::move(qz));
}

shape_t make_named_shape(std::unique_ptr<shape::abc_shape_i> impl, std::string name, std::string notes) {
    shape_t shape = shape_t::make_from_handler(std::move(impl));
    shape.set_name(std::move(name));
    shape.set_notes(std::move(notes));
    return shape;
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_shape_t(output_archive_t& ar, const scattering::shape_t& shape) { save_handle(ar, shape); }
void load_shape_t(input_archive_t& ar, scattering::shape_t& shape) { load_entity_handle(ar, shape); }

}  // namespace ulvane::core::serialization
