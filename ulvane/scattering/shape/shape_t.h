#pragma once

#include <complex>
#include <memory>
#include <string>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/shape/abc_shape_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::shape::abc_shape_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::shape::abc_shape_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::shape::abc_shape_i>;

namespace ulvane::scattering {

// The handle of a shape. Copies share the implementation; `clone` and the deep_copy
// constructor wrap a wired clone of it. Every operation of an empty handle throws
// object_impl_exc.
class shape_t : public core::constrained_entity_t<shape::abc_shape_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    // Takes over a new implementation and wires it.
    static shape_t make_from_handler(std::unique_ptr<shape::abc_shape_i> impl);

    shape_t* clone() const override;
    // The implementation's form factor over copies of the three variables.
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const;
};

// A new handle around the implementation, with "Name" and "Notes" set: the last step of every
// shape factory.
shape_t make_named_shape(std::unique_ptr<shape::abc_shape_i> impl, std::string name, std::string notes);

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_shape_t(output_archive_t& ar, const scattering::shape_t& shape);
void load_shape_t(input_archive_t& ar, scattering::shape_t& shape);
template <>
struct record_of<scattering::shape_t> : record_by<save_shape_t, load_shape_t> {};

}  // namespace ulvane::core::serialization
