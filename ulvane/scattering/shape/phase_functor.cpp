/*
 * Turns a shape's position into a phase factor node and multiplies it onto the shape's form
 * factor. The node takes its wave vector from three variables and reads the coordinates anew at
 * each evaluation, either for one point or for a block of points. place_form_factor builds the
 * product, and placed_parts takes such a product apart again by recognising the node's type, which
 * is local to this file. The two therefore have to agree on the order of the operands.
 */
#include "ulvane/scattering/shape/phase_functor.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "ulvane/core/functor/complex_product.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/vector_math.h"
#include "ulvane/scattering/ff/phase_factor.h"
#include "ulvane/scattering/ff/wave_vector_node_h.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::shape::detail {

namespace {

class phase_functor_h final : public ff::wave_vector_node_h {
public:
    phase_functor_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, vertex_t position)
        : wave_vector_node_h(std::move(qx), std::move(qy), std::move(qz)), m_position(std::move(position)) {}
    // Shares the coordinates, expressions included, so a copy follows the same position.
    phase_functor_h(const phase_functor_h& other)
        : wave_vector_node_h(other), m_position(share_vertex(other.m_position)) {}

    phase_functor_h* clone() const override { return new phase_functor_h(*this); }
    // Single-point path: the current coordinates are read on each call, so a moved position shows
    // in the next result. It has to give the same quantity as evaluate_block.
    std::complex<double> evaluate() override {
        return ff::phase_factor(qx(), qy(), qz(), core::operand_value(m_position.x), core::operand_value(m_position.y),
                                core::operand_value(m_position.z));
    }
    // The position read once; one sine and cosine pass over the block's phases.
    void evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) override {
        const double x = core::operand_value(m_position.x);
        const double y = core::operand_value(m_position.y);
        const double z = core::operand_value(m_position.z);
        const auto q = wave_vector_columns(block);
        // The sine buffer serves twice: it first holds the phases, then sincos overwrites it with
        // their sines.
        double* s = m_sin.get();
        double* c = m_cos.get();
        // The minus sign of the exponent goes into the phase itself, so cosine and sine can be
        // stored below unchanged as real and imaginary part. With position (1, 0, 0) and q = (2,
        // 0, 0) the phase is -2 and the result is cos 2 - i sin 2.
        for (std::size_t k = 0; k < block.size; ++k) s[k] = -((x * q[0][k] + y * q[1][k]) + z * q[2][k]);
        core::functor::vector_math::sincos(block.size, s, s, c);
        for (std::size_t k = 0; k < block.size; ++k) out[k] = {c[k], s[k]};
    }
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override {
        m_position.visit_entities(visitor, depth);
    }
    // Lets placed_parts hand out the node's own position without a copy.
    const vertex_t& position() const { return m_position; }

private:
    vertex_t m_position;
    core::functor::block_buffer<double> m_sin;
    core::functor::block_buffer<double> m_cos;
};

}  // namespace

core::functor_t<std::complex<double>> make_phase_functor(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                         const vertex_t& position) {
    return core::functor_t<std::complex<double>>::make_from_handler(
        std::make_unique<phase_functor_h>(std::move(qx), std::move(qy), std::move(qz), share_vertex(position)));
}

core::functor_t<std::complex<double>> place_form_factor(core::functor_t<std::complex<double>> form_factor,
                                                        core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                        const vertex_t& position) {
    // The phase must stay the second operand, since placed_parts looks for it there.
    return core::functor::make_multiply_complex_functor(
        std::move(form_factor), make_phase_functor(std::move(qx), std::move(qy), std::move(qz), position));
}

placed_form_factor_parts placed_parts(const core::functor_t<std::complex<double>>& placed) {
    const auto [form_factor, phase] = core::functor::complex_product_operands(placed);
    // A null phase means that `placed` is no complex product. The cast then rejects products whose
    // second operand is some other node, such as an ordinary product of two functors.
    const auto* node = phase ? dynamic_cast<const phase_functor_h*>(phase->get_shared().get()) : nullptr;
    // Either miss returns three nulls together, so a caller needs to test just one of the
    // pointers.
    if (!node) return {};
    return {form_factor, node, &node->position()};
}

}  // namespace ulvane::scattering::shape::detail
