/*
 * Computes the complex amplitude of identical particles: form factor times SLD times 16 pi, times
 * the sum of phase factors over the positions. evaluate() does one point; evaluate_block() and
 * evaluate_in_place() do many. Both first ask closed_form() for a recognised solid with one SLD
 * for the points; failing that, the block goes to evaluate_graph() and the in-place call declines.
 * What is learnt about form factor and material is kept until on_state_changed() drops it.
 * Evaluations write into the object's own buffers, so two threads must not evaluate the same
 * object at once.
 */
#include "ulvane/scattering/potential/potentialh_h.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <variant>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/replacement_walk.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/wiring.h"
#include "ulvane/core/functor/block_operands.h"
#include "ulvane/core/functor/vector_math.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/potential/placed_particle.h"
#include "ulvane/scattering/shape/phase_functor.h"

namespace ulvane::scattering::potential {

namespace {

constexpr double sixteen_pi = 50.26548245743669;

std::complex<double> unit(double angle) { return {std::cos(angle), std::sin(angle)}; }

}  // namespace

// Sums exp(-i(qx x + qy y + qz z)) over the positions. For qx = pi, the other two 0, and positions
// at x = 0 and x = 1 the terms are 1 and about -1, so the sum nearly vanishes. With count 0 the
// result is 0 and r is not read, so it may be null.
std::complex<double> phase_sum(const double* r, std::size_t count, double qx, double qy, double qz) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t j = 0; j < count; ++j, r += 3) {
        const double x = r[0];
        const double y = r[1];
        const double z = r[2];
        const std::complex<double> phase = (unit(-qx * x) * unit(-qy * y)) * unit(-qz * z);
        re += phase.real();
        im += phase.imag();
    }
    return {re, im};
}

// The form factor is built from the members m_shape and m_qx to m_qz, not from the arguments,
// which are moved from by then. Those members must therefore stay declared ahead of m_form_factor,
// as members are initialised in order of declaration.
template <class F>
potentialh_h<F>::potentialh_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, shape_t shape,
                              material_t material, source_t source, position_list_t positions)
    : m_qx(std::move(qx)),
      m_qy(std::move(qy)),
      m_qz(std::move(qz)),
      m_shape(std::move(shape)),
      m_form_factor(m_shape.build_form_factor(m_qx, m_qy, m_qz)),
      m_material(std::move(material)),
      m_source(std::move(source)),
      m_positions(std::move(positions)) {
    // Refuses a potential whose form factor does not have one of the axes; an empty form factor is
    // refused the same way.
    require_variable(m_qx);
    require_variable(m_qy);
    require_variable(m_qz);
}

// The nodes of the form factor that place_form_factor makes of a closed-form solid. The product's
// node is held, so that the others, its operands, stay; a form factor replaced by another (a load)
// is another node, and the parts are found again.
template <class F>
struct potentialh_h<F>::closed_form_graph {
    std::shared_ptr<typename F::implementation_type> product;
    std::variant<std::monostate, const ff::box_ff_h<F>*, const ff::sphere_ff_h<F>*, const ff::cylinder_ff_h<F>*> solid;
    // The same node as in solid, seen through its base, and null when the form factor is none of
    // the three solids. closed_form() tests it before the rest.
    const ff::wave_vector_node_h* solid_node = nullptr;
    const ff::wave_vector_node_h* phase = nullptr;
    const vertex_t* position = nullptr;

    explicit closed_form_graph(const F& form_factor) : product(form_factor.get_shared()) {
        const shape::detail::placed_form_factor_parts parts = shape::detail::placed_parts(form_factor);
        if (!parts.form_factor) return;
        const auto* node = parts.form_factor->get_shared().get();
        // The null pointer argument carries only the type to try. The first match wins, as a set
        // solid_node stops the later calls.
        const auto find = [&]<class Solid>(const Solid*) {
            const auto* typed = dynamic_cast<const Solid*>(node);
            if (!typed || solid_node) return;
            solid = typed;
            solid_node = typed;
        };
        find(static_cast<const ff::box_ff_h<F>*>(nullptr));
        find(static_cast<const ff::sphere_ff_h<F>*>(nullptr));
        find(static_cast<const ff::cylinder_ff_h<F>*>(nullptr));
        phase = parts.phase;
        position = parts.position;
    }
};

// Out of line, like the destructor: the constructors destroy the closed-form member where a later
// member's construction throws, which takes its type complete.
template <class F>
potentialh_h<F>::potentialh_h() = default;

template <class F>
potentialh_h<F>::potentialh_h(const potentialh_h& other) : base_type(other), m_shared(other.m_shared) {
    core::copy_members(*this, other);
}

template <class F>
potentialh_h<F>::~potentialh_h() = default;

template <class F>
void potentialh_h<F>::require_variable(const core::variable_t& variable) const {
    auto* form_factor = m_form_factor.get_shared().get();
    if (!form_factor || !form_factor->has_variable(variable))
        throw_ulvane_exc("form factor has no variable with name " + variable.name());
}

template <class F>
const double* potentialh_h<F>::position_values() {
    // Null goes with a position count of 0. Otherwise the pointer leads into the block or into
    // m_position_values, which the next call may overwrite.
    return m_positions.empty() ? nullptr : m_positions.getp()->values(m_position_values);
}

template <class F>
potentialh_h<F>* potentialh_h<F>::clone() const {
    return new potentialh_h(*this);
}

template <class F>
std::complex<double> potentialh_h<F>::evaluate() {
    const std::complex<double> f = core::operand_value(m_form_factor);
    const std::complex<double> rho = m_material.getp()->get_sld(m_source);
    // The complex product rho * f, scaled. With rho = 1, f = 2 and one particle at the origin,
    // a_re is about 100.53 and the phase sum is 1, so the result is 100.53; a second particle
    // there doubles it.
    const double a_re = (rho.real() * f.real() - rho.imag() * f.imag()) * sixteen_pi;
    const double a_im = (rho.imag() * f.real() + rho.real() * f.imag()) * sixteen_pi;
    const std::complex<double> s =
        phase_sum(position_values(), m_positions.size(), m_qx.value(), m_qy.value(), m_qz.value());
    return {s.real() * a_re - s.imag() * a_im, s.imag() * a_re + s.real() * a_im};
}

// Returns null where the closed form does not apply, and the caller then needs another route. The
// result is owned by m_closed_form and lasts until that is rebuilt or reset.
template <class F>
const typename potentialh_h<F>::closed_form_graph* potentialh_h<F>::closed_form(const core::variable_t* listed,
                                                                                std::size_t count) {
    if (!m_closed_form || m_closed_form->product != m_form_factor.get_shared())
        m_closed_form = std::make_unique<closed_form_graph>(m_form_factor);
    const closed_form_graph& graph = *m_closed_form;
    // The order matters: phase is looked at only once a solid is known, as it may be null before.
    // Both nodes must read this potential's own three variables, because one set of q values is
    // used for solid and phase alike.
    if (!graph.solid_node || !graph.solid_node->reads(m_qx, m_qy, m_qz) || !graph.phase->reads(m_qx, m_qy, m_qz))
        return nullptr;
    // An SLD that depends on a variable of the evaluation can change from point to point, while
    // the closed form takes one SLD for all its points. A wavelength computed from a listed
    // variable is such a case.
    for (const core::variable_t& read : material_variables().variables())
        for (std::size_t i = 0; i < count; ++i)
            if (listed[i].same_as(read)) return nullptr;
    return &graph;
}

template <class F>
bool potentialh_h<F>::evaluate_in_place(const core::functor::coordinate_columns& coordinates, std::size_t first,
                                        std::size_t count, std::complex<double>* out) {
    const std::vector<core::variable_t>& listed = this->variable_list();
    const closed_form_graph* graph = closed_form(listed.data(), listed.size());
    if (!graph) return false;
    const std::array<const core::variable_t*, 3> axes{&m_qx, &m_qy, &m_qz};
    const double* q[3];
    std::size_t stride[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const auto j =
            static_cast<std::size_t>(std::find_if(listed.begin(), listed.end(),
                                                  [&](const core::variable_t& v) { return v.same_as(*axes[axis]); }) -
                                     listed.begin());
        if (j < listed.size()) {
            // Starts at the first point wanted: with coordinates.first = 100, first = 10 and a
            // stride of 4, point 0 is element 440 of column j and point 1 is element 444.
            q[axis] = coordinates.columns[j] + (coordinates.first + first) * coordinates.stride;
            stride[axis] = coordinates.stride;
            continue;
        }
        // An axis outside the list is constant: stride 0 makes each point read this one number,
        // which lives in a member because q keeps its address.
        m_q_values[axis] = axes[axis]->value();
        q[axis] = &m_q_values[axis];
        stride[axis] = 0;
    }
    evaluate_closed_form(*graph, q, stride, count, out);
    return true;
}

// Gathers the solid, the shape's position, the SLD and the particle positions into one
// placed_particle and hands it to placed_particle_values() with out. For solids other than the
// box, n must fit the member buffers, which are not grown here.
template <class F>
void potentialh_h<F>::evaluate_closed_form(const closed_form_graph& graph, const double* const (&q)[3],
                                           const std::size_t (&stride)[3], std::size_t n, std::complex<double>* out) {
    placed_particle particle{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        particle.q[axis] = q[axis];
        particle.stride[axis] = stride[axis];
    }
    std::visit(
        [&](const auto& solid) {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(solid)>>) {
                using kind = typename std::remove_cvref_t<decltype(*solid)>::kind_type;
                const auto values = solid->parameter_values();
                if constexpr (std::is_same_v<kind, ff::box_ff_kind>) {
                    // A box goes over as its parameters; the other solids go over as form factor
                    // values worked out below.
                    std::copy(values.begin(), values.end(), particle.box);
                } else {
                    // The other solids' own block functions, over columns of their own.
                    const double* columns[3];
                    for (std::size_t axis = 0; axis < 3; ++axis) {
                        // A contiguous column is used as it lies, without a copy.
                        if (stride[axis] == 1) {
                            columns[axis] = q[axis];
                            continue;
                        }
                        double* column = m_q_columns[axis].get();
                        // Stride 4 picks elements 0, 4, 8 and so on; stride 0 repeats the single
                        // value n times.
                        for (std::size_t k = 0; k < n; ++k) column[k] = q[axis][k * stride[axis]];
                        columns[axis] = column;
                    }
                    double* f = m_solid_values.get();
                    kind::block(n, columns[0], columns[1], columns[2], values, f);
                    particle.form_factor = f;
                }
            }
        },
        graph.solid);
    particle.shape_position[0] = core::operand_value(graph.position->x);
    particle.shape_position[1] = core::operand_value(graph.position->y);
    particle.shape_position[2] = core::operand_value(graph.position->z);
    const std::complex<double> sld = m_material.getp()->get_sld(m_source);
    particle.sld_re = sld.real();
    particle.sld_im = sld.imag();
    particle.positions = position_values();
    particle.position_count = m_positions.size();
    placed_particle_values(particle, n, out);
}

template <class F>
void potentialh_h<F>::evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) {
    if (const closed_form_graph* graph = closed_form(block.variables, block.variable_count)) {
        const std::array<const core::variable_t*, 3> axes{&m_qx, &m_qy, &m_qz};
        const double* q[3];
        std::size_t stride[3];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            q[axis] = block.column_of(*axes[axis]);
            stride[axis] = 1;
            if (q[axis]) continue;
            m_q_values[axis] = axes[axis]->value();
            q[axis] = &m_q_values[axis];
            stride[axis] = 0;
        }
        evaluate_closed_form(*graph, q, stride, block.size, out);
        return;
    }
    evaluate_graph(block, out);
}

// The general route, for form factors of other kinds and for an SLD that varies: form factor, SLD
// and phase sum are worked out column by column and multiplied at the end.
template <class F>
void potentialh_h<F>::evaluate_graph(const core::functor::evaluation_block& block, std::complex<double>* out) {
    using cplx = std::complex<double>;
    const std::size_t n = block.size;
    cplx* f = m_form_factor_values.get();
    core::functor::operand_block(m_form_factor, block, f);
    core::functor::member_variables& read = material_variables();
    // The block is prepared only if the SLD reads some variable; a false answer means that one SLD
    // does for the whole block.
    const bool varying = !read.variables().empty() && read.prepare_block(block);
    cplx* rho = varying ? m_slds.get() : nullptr;
    const cplx sld = varying ? cplx() : m_material.getp()->get_sld(m_source);
    if (varying)
        read.for_each_run(n, [&](std::size_t first, std::size_t count) {
            std::fill_n(rho + first, count, m_material.getp()->get_sld(m_source));
        });
    const std::array<const core::variable_t*, 3> axes{&m_qx, &m_qy, &m_qz};
    std::array<const double*, 3> q;
    std::array<double*, 3> s;
    std::array<double*, 3> c;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        q[axis] = core::functor::variable_column(block, *axes[axis], m_unlisted_columns[axis]);
        s[axis] = m_sines[axis].get();
        c[axis] = m_cosines[axis].get();
    }
    cplx* sums = m_phase_sums.get();
    std::fill_n(sums, n, cplx());
    const double* r = position_values();
    for (std::size_t j = 0; j < m_positions.size(); ++j, r += 3) {
        const std::array<double, 3> coordinate{r[0], r[1], r[2]};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // The sine column first holds the angles and is then overwritten with their sines by
            // sincos.
            for (std::size_t k = 0; k < n; ++k) s[axis][k] = -q[axis][k] * coordinate[axis];
            // A particle at (5, 0, 0) needs sines and cosines for x alone; its zero coordinates
            // take the cheap branch.
            if (coordinate[axis] != 0.0) {
                core::functor::vector_math::sincos(n, s[axis], s[axis], c[axis]);
                continue;
            }
            // The angles are +-0 or NaN: sin keeps them, cos is 1 or NaN.
            for (std::size_t k = 0; k < n; ++k) c[axis][k] = 1.0 + s[axis][k] * 0.0;
        }
        // The products by hand, as std::complex forms them for the finite factors these are, so that
        // the loop vectorises.
        for (std::size_t k = 0; k < n; ++k) {
            const double xy_re = c[0][k] * c[1][k] - s[0][k] * s[1][k];
            const double xy_im = c[0][k] * s[1][k] + s[0][k] * c[1][k];
            sums[k] = {sums[k].real() + (xy_re * c[2][k] - xy_im * s[2][k]),
                       sums[k].imag() + (xy_re * s[2][k] + xy_im * c[2][k])};
        }
    }
    // One loop for an SLD of the block and one for an SLD per point, each vectorised as it stands.
    const auto combine = [&](auto sld_at) {
        for (std::size_t k = 0; k < n; ++k) {
            const cplx r = sld_at(k);
            const double a_re = (r.real() * f[k].real() - r.imag() * f[k].imag()) * sixteen_pi;
            const double a_im = (r.imag() * f[k].real() + r.real() * f[k].imag()) * sixteen_pi;
            out[k] = {sums[k].real() * a_re - sums[k].imag() * a_im, sums[k].imag() * a_re + sums[k].real() * a_im};
        }
    };
    if (varying)
        combine([rho](std::size_t k) { return rho[k]; });
    else
        combine([sld](std::size_t) { return sld; });
}

template <class F>
core::functor::member_variables& potentialh_h<F>::material_variables() {
    // The list stays known until forget(), so a change of material or source that did not reach
    // on_state_changed() would leave an old list in use.
    if (m_material_variables.known()) return m_material_variables;
    // The SLD reads the material and the source, whose wavelength may be a functor of its own.
    m_material_variables.collect(1, [this](std::size_t, const auto& add) {
        m_material.visit_variables(add, true);
        m_source.visit_variables(add, true);
    });
    return m_material_variables;
}

template <class F>
void potentialh_h<F>::on_state_changed() {
    base_type::on_state_changed();
    m_material_variables.forget();
    // Its parts may be other nodes now.
    m_closed_form.reset();
}

template <class F>
void potentialh_h<F>::iterate_dependencies(std::function<void(entity_interface_type*)> visitor, int depth) {
    // The base part's children (it has none of its own to relay), then the members'.
    core::functor::linear_visits_h<core::functor::abc_functor_h<F>>::iterate_children(visitor, depth);
    core::visit_member_dependencies(*this, visitor, depth);
}

template <class F>
void potentialh_h<F>::visit_parameters(std::function<void(core::parameter_t&)> visitor, bool all) {
    // A block of values holds no parameter that the replacement could name.
    if (core::entities::running_replacement(visitor, all) && m_positions.shares_parameters()) {
        // A block of its own keeps the replacement away from the other potentials that share this
        // one: they go on with the old parameters. The disconnect must come first, as
        // get_hash_int() would speak for the new block once m_positions is assigned; the new block
        // then has to be subscribed to, or its events would not arrive.
        this->disconnect_from(m_positions.get_hash_int());
        m_positions = position_list_t(core::deep_copy, m_positions);
        core::entities::subscribe_to_member(*this, m_positions);
    }
    base_type::visit_parameters(std::move(visitor), all);
}

template <class F>
void potentialh_h<F>::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    // Done ahead of the visit, so that the visitor meets the members as own_replaced() leaves
    // them; the list of material variables may be out of date afterwards.
    if (all && material_variables().replaced_by(visitor)) {
        m_shared.own_replaced(*this, visitor);
        m_material_variables.forget();
    }
    this->visit_listed_variables(visitor);
    // Each member's own visit, the positions' through their block, which visits no number.
    this->iterate_dependencies([&](entity_interface_type* member) { member->visit_variables(visitor, all); }, 0);
    for (core::variable_t* q : {&m_qx, &m_qy, &m_qz})
        if (all || q->visible()) visitor(*q);
}

// The template bodies are in this source, so another functor type needs an instantiation here and
// one of member_handler_h below.
template class potentialh_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::potential

template class ulvane::core::member_handler_h<
    ulvane::scattering::potential::potentialh_h<ulvane::core::functor_t<std::complex<double>>>,
    ulvane::core::functor::linear_visits_h<
        ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>,
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;
