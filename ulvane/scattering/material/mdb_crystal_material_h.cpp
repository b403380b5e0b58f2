/*
 * Computes the SLD and the structure factors of a crystal whose atoms come from a database record
 * and whose geometry comes from a unit cell. For a reflection, the cell turns the indices into a
 * reciprocal vector G, whose length selects the scattering factors and whose direction sets the
 * atomic phases. Two complex sums run over the record's entries and are then normalised by mass
 * and density and reduced to two scaled magnitudes and one relative phase.
 */
#include "ulvane/scattering/material/mdb_crystal_material_h.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/material/composition_sld.h"

namespace ulvane::scattering::material {

namespace {

struct vector3_t {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Σ exp(−i G·R) over the entry's atoms, R the Cartesian position of each fractional position.
std::complex<double> phase_sum(const abc_unitcell_i& cell, const mdb::element_t& entry, const vector3_t& g) {
    // The x list sets the number of atoms. Surplus y or z values are ignored, while too few would
    // be read past the end, so the check comes before the loop. An entry without positions sums to
    // 0.
    if (entry.y.size() < entry.x.size() || entry.z.size() < entry.x.size())
        throw std::out_of_range("invalid vector subscript");
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < entry.x.size(); ++i) {
        vector3_t r;
        cell.to_cartesian(entry.x[i], entry.y[i], entry.z[i], &r.x, &r.y, &r.z);
        const double phase = g.x * r.x + g.y * r.y + g.z * r.z;
        // Adds cos φ − i·sin φ per atom. Two atoms with phases 0 and π contribute 1 and −1 and
        // cancel; two with phase 0 add up to 2.
        sum += std::complex<double>(std::cos(phase), -std::sin(phase));
    }
    return sum;
}

}  // namespace

template <class M, class P>
abc_mdb_crystal_material_h<M, P>::abc_mdb_crystal_material_h(mdb_t mdb, record_t record, P density, P sld_re_scale,
                                                             P sld_im_scale, P sf_re_scale, P sf_im_scale,
                                                             P magnetic_sld, unitcell_t cell, bool magnetic)
    : abc_mdb_crystal_material_h::base_type(magnetic),
      m_mdb(std::move(mdb)),
      m_record(std::move(record)),
      m_density(std::move(density)),
      m_sld_re_scale(std::move(sld_re_scale)),
      m_sld_im_scale(std::move(sld_im_scale)),
      m_sf_re_scale(std::move(sf_re_scale)),
      m_sf_im_scale(std::move(sf_im_scale)),
      m_magnetic_sld(std::move(magnetic_sld)),
      m_cell(std::move(cell)) {}

template <class M, class P>
abc_mdb_crystal_material_h<M, P>::~abc_mdb_crystal_material_h() = default;

template <class M, class P>
std::complex<double> abc_mdb_crystal_material_h<M, P>::get_sld(const source_t& source) const {
    const composition_sums_t sums = sum_composition(m_mdb, m_record, source);
    const double density = core::operand_value(m_density);
    const double re_scale = core::operand_value(m_sld_re_scale);
    const double im_scale = core::operand_value(m_sld_im_scale);
    return composition_sld(sums, density, re_scale, im_scale, m_record, source);
}

template <class M, class P>
double abc_mdb_crystal_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    return core::operand_value(m_magnetic_sld);
}

template <class M, class P>
void abc_mdb_crystal_material_h<M, P>::get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re,
                                                            double* sf_im, double* phase) const {
    const abc_unitcell_i& cell = *m_cell.getp();
    vector3_t g;
    cell.get_reciprocal_vector(h, k, l, &g.x, &g.y, &g.z);
    // The length |G|, passed to the database with the source: G = (3, 0, 4) gives q = 5.
    const double q = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    // F′ and F″: the structure factors of the real and of the imaginary parts of the factors.
    std::complex<double> f_re = 0.0, f_im = 0.0;
    double mass = 0.0;
    for (const mdb::element_t& entry : m_record.getp()->get_elements()) {
        const mdb::abc_mdbi_h& database = database_of(m_mdb);
        const std::complex<double> f = database.get_scattering_factor(entry, q, source);
        const double o = entry.occupation;
        mass += weighed_mass(database, entry);
        const std::complex<double> p = phase_sum(cell, entry, g);
        // The real and imaginary parts of f weight the same phase sum but stay in separate complex
        // totals, because each needs its own magnitude and angle later. With f = 10 + 2i, p = 2
        // and o = 0.5, f_re grows by 10 and f_im by 2.
        f_re += f.real() * p * o;
        f_im += f.imag() * p * o;
    }
    const double density = core::operand_value(m_density);
    f_re = per_formula_volume(f_re, mass, density, m_record);
    f_im = per_formula_volume(f_im, mass, density, m_record);
    // Angle of F′ minus angle of F″, divided by π. With F′ = 1 and F″ = −i this is 0 − (−0.5) =
    // 0.5. The difference is not wrapped, so it can lie anywhere from −2 to 2. It is taken before
    // scaling: a negative scale turns the sign of its magnitude below and leaves the phase alone.
    const double relative_phase =
        (std::atan2(f_re.imag(), f_re.real()) - std::atan2(f_im.imag(), f_im.real())) / std::numbers::pi;
    const double re = std::hypot(f_re.real(), f_re.imag()) * core::operand_value(m_sf_re_scale);
    const double im = std::hypot(f_im.real(), f_im.imag()) * core::operand_value(m_sf_im_scale);
    // Fetched before the first output is written, so an exception from any call above leaves the
    // caller's three values untouched. The phase is dimensionless and takes no unit factor.
    const double unit = inverse_area_unit_factor(source);
    *sf_re = re * unit;
    *sf_im = im * unit;
    *phase = relative_phase;
}

template <class M, class P>
void abc_mdb_crystal_material_h<M, P>::get_reciprocal_vector(int h, int k, int l, double* gx, double* gy,
                                                             double* gz) const {
    m_cell.getp()->get_reciprocal_vector(h, k, l, gx, gy, gz);
}

template <class M>
mdb_crystal_material_h<M>* mdb_crystal_material_h<M>::clone() const {
    return new mdb_crystal_material_h(*this);
}

template class abc_mdb_crystal_material_h<material_t, core::parameter_t>;
template class abc_mdb_crystal_material_h<material_t, core::functor_t<double>>;
template class mdb_crystal_material_h<material_t>;

}  // namespace ulvane::scattering::material

// These bases are instantiated outside the material namespace, which does not enclose
// ulvane::core, and their definitions come from member_handler_impl.h.
template class ulvane::core::member_handler_h<
    ulvane::scattering::material::abc_mdb_crystal_material_h<ulvane::scattering::material_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_homogeneous_material_h<true>, ulvane::scattering::material::abc_material_i>;
template class ulvane::core::member_handler_h<ulvane::scattering::material::abc_mdb_crystal_material_h<
                                                  ulvane::scattering::material_t, ulvane::core::functor_t<double>>,
                                              ulvane::scattering::material::abc_homogeneous_material_h<true>,
                                              ulvane::scattering::material::abc_material_i>;
