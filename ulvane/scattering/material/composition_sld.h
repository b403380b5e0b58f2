#pragma once

#include <complex>

#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/record_t.h"
#include "ulvane/scattering/source/source_t.h"

// The scattering length density of a composition: the database's forward scattering factors of a
// record's entries, per volume of one formula unit at a mass density. Shared by the database-backed
// amorphous and crystal materials.
namespace ulvane::scattering::material {

inline constexpr double avogadro_number = 6.02214179e23;

// The sums over a record's entries: Σ f r o of the factors f (ångström) and Σ m r o of the masses
// (g/mol), with r the repeats and o the occupation of each entry.
struct composition_sums_t {
    std::complex<double> factor;
    double mass = 0.0;
};

// The database of a material; ulvane_exc "material database has not been initialized" when empty.
const mdb::abc_mdbi_h& database_of(const mdb_t& database);

// An entry's mass times its repeats and occupation.
double weighed_mass(const mdb::abc_mdbi_h& database, const mdb::element_t& entry);

// The sums of the record's entries for the source, in entry order (two lookups per entry).
composition_sums_t sum_composition(const mdb_t& database, const record_t& record, const source_t& source);

// The volume of one formula unit in Å³: V = M / (ρ N_A) × 1e24 for M in g/mol and ρ in g/cm³.
double formula_volume(double mass, double density);

// sum / V for a composition of that mass at that density. A composition without mass (no entries)
// has no volume: a zero sum then gives 0, any other is refused with an ulvane_exc naming the record.
std::complex<double> per_formula_volume(std::complex<double> sum, double mass, double density, const record_t& record);

// (Re S / V × a, Im S / V × b) in Å⁻², or in nm⁻² (× 100) when the source's wavelength unit is
// exactly "nm".
std::complex<double> composition_sld(const composition_sums_t& sums, double density, double re_scale, double im_scale,
                                     const record_t& record, const source_t& source);

// 100 when the source's wavelength unit is exactly "nm" (Å⁻² to nm⁻²), otherwise 1.
double inverse_area_unit_factor(const source_t& source);

}  // namespace ulvane::scattering::material
