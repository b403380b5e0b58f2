/*
 * Combines two shapes into one by a policy type Op, whose two combine overloads work on form
 * factors and on meshes. The combined shape asks both operands for their result and passes the
 * pair to Op, first operand first, so the same template serves sum and difference. Nothing is
 * cached, and the form factor is a new node that owns the two operand functors moved into it.
 */
#include "ulvane/scattering/shape/combined_shape_h.h"

#include <memory>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/shape/parametric_shape_h.h"

namespace ulvane::scattering::shape {

namespace {

using complex_functor_t = core::functor_t<std::complex<double>>;

}  // namespace

complex_functor_t shape_sum_op::combine(complex_functor_t first, complex_functor_t second) {
    return complex_functor_t::make_from_handler(
        std::make_unique<core::functor::plus_functor_h<complex_functor_t, complex_functor_t, complex_functor_t>>(
            std::move(first), std::move(second)));
}

csg::csg_t shape_sum_op::combine(const csg::csg_t& first, const csg::csg_t& second) { return first.unite(second); }

// Order matters here: operand values 5 and 2 give 3, and swapped they would give -3.
complex_functor_t shape_diff_op::combine(complex_functor_t first, complex_functor_t second) {
    return complex_functor_t::make_from_handler(
        std::make_unique<core::functor::minus_functor_h<complex_functor_t, complex_functor_t, complex_functor_t>>(
            std::move(first), std::move(second)));
}

csg::csg_t shape_diff_op::combine(const csg::csg_t& first, const csg::csg_t& second) { return first.subtract(second); }

template <class S, class Op>
combined_shape_h<S, Op>::combined_shape_h() : m_position(origin_vertex()) {}

template <class S, class Op>
combined_shape_h<S, Op>::combined_shape_h(S first, S second, vertex_t position)
    : m_first(std::move(first)), m_second(std::move(second)), m_position(std::move(position)) {}

// The operands' meshes arrive already placed at their own positions, so m_position must not be
// applied again.
template <class S, class Op>
csg::csg_t combined_shape_h<S, Op>::build_geometry() const {
    return Op::combine(m_first.getp()->build_geometry(), m_second.getp()->build_geometry());
}

template <class S, class Op>
complex_functor_t combined_shape_h<S, Op>::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                             core::variable_t qz) const {
    // Both operands receive the same three variables, so one change of q moves both. Building the
    // first in its own statement fixes the order, since C++ leaves the order of evaluating call
    // arguments open.
    complex_functor_t first = m_first.build_form_factor(qx, qy, qz);
    return Op::combine(std::move(first), m_second.build_form_factor(qx, qy, qz));
}

// Throws before the archive is touched, so this call leaves no partial record.
template <class S, class Op>
void combined_shape_h<S, Op>::save(core::serialization::output_archive_t&, std::uint32_t) const {
    throw_ulvane_exc("not implemented");
}

template <class S, class Op>
void combined_shape_h<S, Op>::load(core::serialization::input_archive_t&, std::uint32_t) {
    throw_ulvane_exc("not implemented");
}

// The template bodies live here, so another shape type or Op needs its own instantiation line.
template class combined_shape_h<shape_t, shape_sum_op>;
template class combined_shape_h<shape_t, shape_diff_op>;

}  // namespace ulvane::scattering::shape
