/*
 * Binds the closed-form box, sphere and cylinder kernels to nodes of a complex functor graph. A
 * factory packs its parameters into an array, and the kind's adapter later hands their values to
 * the kernel by index alone, so both must agree on the order. On evaluation the node first turns
 * its parameters into plain doubles, then requires its wave vector, then runs the kernel for one
 * point or for a block. The node classes are instantiated here for the complex functor type only.
 */
#include "ulvane/scattering/ff/analytic_ff_h.h"

#include <memory>
#include <utility>

#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/ff/analytic_ff.h"

namespace ulvane::scattering::ff {

// The indices follow the braced list in make_box_ff: edges at 0 to 2, widths at 3 to 5. Swapping
// two still compiles because all are doubles, so change this, block and the factory together.
double box_ff_kind::value(double qx, double qy, double qz, const std::array<double, parameter_count>& p) {
    return box_ff(qx, qy, qz, p[0], p[1], p[2], p[3], p[4], p[5]);
}

double sphere_ff_kind::value(double qx, double qy, double qz, const std::array<double, parameter_count>& p) {
    return sphere_ff(qx, qy, qz, p[0], p[1]);
}

// With p = {2, 10, 0.5, 0} the radius is 2, the height 10, the in-plane damping width 0.5, and the
// axial component is undamped.
double cylinder_ff_kind::value(double qx, double qy, double qz, const std::array<double, parameter_count>& p) {
    return cylinder_ff(qx, qy, qz, p[0], p[1], p[2], p[3]);
}

// Must unpack p exactly as value does, or a point and a block would disagree; out needs room for n
// doubles.
void box_ff_kind::block(std::size_t n, const double* qx, const double* qy, const double* qz,
                        const std::array<double, parameter_count>& p, double* out) {
    box_ff_block(n, qx, qy, qz, p[0], p[1], p[2], p[3], p[4], p[5], out);
}

void sphere_ff_kind::block(std::size_t n, const double* qx, const double* qy, const double* qz,
                           const std::array<double, parameter_count>& p, double* out) {
    sphere_ff_block(n, qx, qy, qz, p[0], p[1], out);
}

void cylinder_ff_kind::block(std::size_t n, const double* qx, const double* qy, const double* qz,
                             const std::array<double, parameter_count>& p, double* out) {
    cylinder_ff_block(n, qx, qy, qz, p[0], p[1], p[2], p[3], out);
}

template <class F, class Kind>
analytic_ff_h<F, Kind>::analytic_ff_h(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                      parameters_type parameters)
    : base_type(std::move(qx), std::move(qy), std::move(qz)), m_parameters(std::move(parameters)) {}

template <class F, class Kind>
analytic_ff_h<F, Kind>::analytic_ff_h(const analytic_ff_h& other) : base_type(other) {
    // Works from the member list, which leaves out m_values, so the copy starts with a buffer of
    // its own. A new member that is not listed would not be carried over.
    core::copy_members(*this, other);
}

template <class F, class Kind>
std::array<double, analytic_ff_h<F, Kind>::parameter_count> analytic_ff_h<F, Kind>::parameter_values() const {
    // Left uninitialised, since the loop writes every element.
    std::array<double, parameter_count> values;
    for (std::size_t i = 0; i < parameter_count; ++i) values[i] = core::operand_value(m_parameters[i]);
    return values;
}

template <class F, class Kind>
std::complex<double> analytic_ff_h<F, Kind>::evaluate() {
    const std::array<double, parameter_count> values = parameter_values();
    // Has to come before qx(), qy() and qz() are read.
    this->require_wave_vector();
    return {Kind::value(this->qx(), this->qy(), this->qz(), values), 0.0};
}

template <class F, class Kind>
void analytic_ff_h<F, Kind>::evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) {
    const std::array<double, parameter_count> values = parameter_values();
    this->require_wave_vector();
    const auto q = this->wave_vector_columns(block);
    // The kernels write plain doubles while out is complex, so the amplitudes are staged in the
    // node's own buffer, which must hold block.size values.
    double* real = m_values.get();
    Kind::block(block.size, q[0], q[1], q[2], values, real);
    // Amplitudes 2.5 and -1 become (2.5, 0) and (-1, 0).
    for (std::size_t k = 0; k < block.size; ++k) out[k] = {real[k], 0.0};
}

template <class F, class Kind>
void analytic_ff_h<F, Kind>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    // load reads in this same order, so the two must change together. Neither looks at the
    // version.
    this->save_base(ar);
    core::serialization::save_members(ar, *this);
}

template <class F, class Kind>
void analytic_ff_h<F, Kind>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    this->load_base(ar);
    core::serialization::load_members(ar, *this);
}

// The header declares these instantiations extern, so other files link against the ones made here;
// a new kind needs a line in both places.
template class analytic_ff_h<core::functor_t<std::complex<double>>, box_ff_kind>;
template class analytic_ff_h<core::functor_t<std::complex<double>>, sphere_ff_kind>;
template class analytic_ff_h<core::functor_t<std::complex<double>>, cylinder_ff_kind>;

}  // namespace ulvane::scattering::ff

namespace ulvane::scattering {

namespace {

using complex_functor_t = core::functor_t<std::complex<double>>;

// Node must be named by the caller, as it cannot be deduced; the factories can then pass a braced
// list. Too many entries fail to compile, but too few leave the remaining parameters
// default-constructed.
template <class Node>
complex_functor_t make_named(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                             typename Node::parameters_type parameters, std::string name, std::string notes) {
    complex_functor_t f = complex_functor_t::make_from_handler(
        std::make_unique<Node>(std::move(qx), std::move(qy), std::move(qz), std::move(parameters)));
    f.set_name(std::move(name));
    f.set_notes(std::move(notes));
    return f;
}

}  // namespace

complex_functor_t make_box_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz, core::parameter_t wx,
                              core::parameter_t wy, core::parameter_t wz, core::parameter_t swx, core::parameter_t swy,
                              core::parameter_t swz, std::string name, std::string notes) {
    return make_named<ff::box_ff_h<complex_functor_t>>(
        std::move(qx), std::move(qy), std::move(qz),
        {std::move(wx), std::move(wy), std::move(wz), std::move(swx), std::move(swy), std::move(swz)}, std::move(name),
        std::move(notes));
}

complex_functor_t make_sphere_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                 core::parameter_t radius, core::parameter_t sw, std::string name, std::string notes) {
    return make_named<ff::sphere_ff_h<complex_functor_t>>(std::move(qx), std::move(qy), std::move(qz),
                                                          {std::move(radius), std::move(sw)}, std::move(name),
                                                          std::move(notes));
}

complex_functor_t make_cylinder_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                   core::parameter_t radius, core::parameter_t height, core::parameter_t swp,
                                   core::parameter_t swz, std::string name, std::string notes) {
    // This order is the one cylinder_ff_kind reads back by index.
    return make_named<ff::cylinder_ff_h<complex_functor_t>>(
        std::move(qx), std::move(qy), std::move(qz),
        {std::move(radius), std::move(height), std::move(swp), std::move(swz)}, std::move(name), std::move(notes));
}

}  // namespace ulvane::scattering
