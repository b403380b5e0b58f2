/*
 * Turns a layer's nuclear and magnetic scattering length densities into one kz for each of two
 * spin states, and those pairs into 2×2 spin matrices about the layer's axis. Layer inputs are
 * taken first, then the magnetization is resolved, then the waves are computed for each k; each
 * step reads fields the one before it stored. The reference record, when it is another one, must
 * have its potentials up to date before the waves are computed. magnetic_wvinfo_t takes a shorter
 * path, from the material straight to kz and a single wave matrix.
 */
#include "ulvane/scattering/layerinfo/magnetic_layer_records.h"

#include <cmath>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/layerinfo/layer_records.h"

namespace ulvane::scattering::reflectivity {

namespace {

const std::complex<double> i_unit(0.0, 1.0);

spin_matrix_t spin_matrix(std::complex<double> u, std::complex<double> v, const spin_vector_t& n) {
    return spin_matrix_t::from_spin_eigenvalues(u, v, n);
}

}  // namespace

// The squared length is compared, so the shortest field accepted has length sqrt(spin_epsilon).
spin_vector_t nonzero_field(const core::vector_t& field, const char* message) {
    const spin_vector_t h = field.values();
    if (dot(h, h) < spin_epsilon) throw_ulvane_exc(message);
    return h;
}

void take_layer_inputs(magnetic_layerinfo_t& record, std::size_t index, const source_t& source) {
    const layer::abc_layer_i& layer = *record.getp();
    record.m_source = source;
    record.m_material = layer.get_material();
    // Roughness is checked before thickness, so a layer with both wrong is reported for its
    // roughness. A throw leaves the source and material already replaced.
    record.m_sigma = checked_sigma(record, index);
    record.m_thickness = checked_thickness(record, index);
    record.m_gamma = layer.get_gamma();
}

spin_vector_t magnetization_direction(const layer::abc_layer_i& layer) {
    spin_vector_t m{};
    layer.get_magnetization_direction(m[0], m[1], m[2]);
    return m;
}

// Needs the material and source already taken, and a_length must be the nonzero length of a.
void magnetic_layerinfo_t::update_magnetization(const spin_vector_t& a, double a_length) {
    const spin_vector_t direction = magnetization_direction(*getp());
    const double rho = m_material.getp()->get_magnetic_sld(m_source);
    const double zeeman = m_zeeman ? zeeman_sld_per_field : 0.0;
    const spin_vector_t layer_vector = scaled(direction, rho);
    spin_vector_t total{};
    for (int c = 0; c < 3; ++c) total[c] = layer_vector[c] + zeeman * m_field[c];
    m_magnetic_sld = length(total);
    // A vector too short to have a direction gets a zero axis instead of a division by nearly 0.
    m_axis = m_magnetic_sld < spin_epsilon ? spin_vector_t{} : scaled(total, 1.0 / m_magnetic_sld);
    m_layer_magnetic_sld = length(layer_vector);
    // Uses the layer's own vector, without the field term. A vector (3, 4, 0) against a = (0, 2,
    // 0) gives 8 / (5 · 2) = 0.8.
    m_cosine = m_layer_magnetic_sld < spin_epsilon ? 0.0 : dot(layer_vector, a) / (m_layer_magnetic_sld * a_length);
    m_polarisation_axis =
        std::abs(m_cosine) >= spin_epsilon ? scaled(a, spin_sign(m_cosine) / a_length) : spin_vector_t{};
}

double magnetic_layerinfo_t::gamma_factor() const {
    // An angle of 0 or NaN leaves the magnetic potentials at full size; any other scales them by
    // |sin γ|, so π/6 halves them.
    return m_gamma == 0.0 || std::isnan(m_gamma) ? 1.0 : std::abs(std::sin(m_gamma));
}

void magnetic_layerinfo_t::update_potentials() {
    m_potential = four_pi * m_material.getp()->get_sld(m_source);
    const double f = gamma_factor();
    m_magnetic_potential = m_magnetic_sld * four_pi * f;
    // The part of the layer's vector along a: length 5 and cosine 0.8 give 4. The cosine's sign is
    // kept in m_polarisation_axis, not here.
    m_parallel_potential = std::abs(m_cosine) * m_layer_magnetic_sld * four_pi * f;
}

void magnetic_layerinfo_t::update_wave_vectors(double k, const magnetic_layerinfo_t& reference) {
    update_spin_waves(k, reference, false);
}

void magnetic_layerinfo_t::update_top_wave_vectors(double k) { update_spin_waves(k, *this, true); }

void magnetic_layerinfo_t::update_spin_waves(double k, const magnetic_layerinfo_t& reference, bool top) {
    update_potentials();
    // The reference is read after the update, so that a record may be its own.
    std::complex<double> w = m_reference;
    if (!m_fixed_reference) {
        // The reference is a single spin state, picked by the polariser's sign, and serves both kz
        // below. Only its real part is shifted.
        const double shift = m_polariser_sign > 0 ? reference.m_magnetic_potential : -reference.m_magnetic_potential;
        w = {reference.m_potential.real() + shift, reference.m_potential.imag()};
    }
    const double vr = m_potential.real(), vi = m_potential.imag();
    // The spin state's potential less the reference before k² is added: for the reference state of
    // the top medium the difference is exactly 0, so its kz is k itself however small k is against
    // the potentials (k² − V + W would lose k² to rounding).
    const auto kz = [&](double v_spin) {
        // For a top medium with V = 3, magnetic potential 1 and a positive sign, W is 4: the
        // raised state gives k² − 0 and the lowered one k² + 2.
        return std::sqrt(std::complex<double>(k * k - ((vr + v_spin) - w.real()), w.imag() - vi));
    };
    // Index 0 is the state whose potential is raised, index 1 the lowered one; the matrices below
    // take their eigenvalues in that order.
    m_kz = {kz(m_magnetic_potential), kz(-m_magnetic_potential)};
    m_kz_parallel = top ? m_kz : spin_pair_t{kz(m_parallel_potential), kz(-m_parallel_potential)};
    m_wave = spin_matrix(m_kz[0], m_kz[1], m_axis);
    // The inverses come from reciprocal eigenvalues about the same axis, so no matrix is inverted.
    // A thickness of 0 makes both phase eigenvalues 1.
    m_inverse_wave = spin_matrix(1.0 / m_kz[0], 1.0 / m_kz[1], m_axis);
    const double d = m_thickness;
    m_phase = spin_matrix(std::exp(i_unit * m_kz[0] * d), std::exp(i_unit * m_kz[1] * d), m_axis);
    m_inverse_phase = spin_matrix(std::exp(-i_unit * m_kz[0] * d), std::exp(-i_unit * m_kz[1] * d), m_axis);
}

void magnetic_wvinfo_t::update_wave_vectors(double k, const magnetic_wvinfo_t& reference) {
    m_potential = four_pi * m_material.getp()->get_sld(m_source);
    // The absolute value keeps index 0 the raised state.
    m_magnetic_potential = std::abs(four_pi * m_material.getp()->get_magnetic_sld(m_source));
    const double wr = reference.m_potential.real(), wi = reference.m_potential.imag();
    const double wm = reference.m_magnetic_potential;
    const double vr = m_potential.real(), vi = m_potential.imag(), vm = m_magnetic_potential;
    // Unlike update_spin_waves, each state is measured from the reference's state of the same
    // index, so a record with the reference's potentials gets |k| in both, up to rounding.
    m_kz = {std::sqrt(std::complex<double>(k * k - (vm + vr) + (wr + wm), wi - vi)),
            std::sqrt(std::complex<double>(k * k - (vr - vm) + (wr - wm), wi - vi))};
    m_direction = magnetization_direction(*getp());
    m_wave = spin_matrix(m_kz[0], m_kz[1], m_direction);
}

}  // namespace ulvane::scattering::reflectivity
